// The grid file read into memory and checked before anything of the model is
// touched. CGrid::Load parses a whole file into a CGridFileContent and
// only then replaces the model by it; a file that fails to parse leaves the
// model as it was.
#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "illumination/LightSource.h"
#include "io/SceneReferences.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

// Levels a grid file may set (g_iBaseLevel, g_iMaxLevel).
constexpr int kGridFileMinLevel = 1;
constexpr int kGridFileMaxLevel = 10;

struct CGridFileContent {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  int iPointLead = 0, iCurveLead = 0, iRegionLead = 0;
  PointCstrList lstPoints;
  std::list<std::unique_ptr<CCntrCtrl>> lstCurves;
  RegionList lstRegions;
  // Console lines the record readers wrote while the lists were parsed.
  std::string sListTrace;
  // 'Q' old format (no levels, nothing read after the tree) or 'L'.
  char cFormat = 0;
  int iBaseLevel = 0, iMaxLevel = 0;
  // The subdivision record, rewritten canonically ("N", "b...v...e").
  std::string sTree;
  bool bHasHeights = false;
  int iHeightsLine = 0;  // where the height section starts
  std::vector<double> vHeights;
  bool bHasPointOrder = false;
  int iNbOrderPoints = 0;
  // 'E' no lights, 'I' lights read, another mark read and shown; 0 for the
  // old format.
  char cEnd = 0;
  CLightSource aRemoved[kNbLights];
  CLightSource aAdded[kNbLights];
  // The optional references section after the lights; its relative paths
  // are resolved against the grid file's folder by the load.
  bool bHasRefs = false;
  CSceneReferences refs;
};

// Bounds of the values a grid file may hold, chosen so that the model can
// compute with every value inside them: squares and the energy weights
// (which scale with the cell size to the power -6) stay far from overflow.
//   coordinates (rectangle, constraints, curve nodes, region corners)
constexpr double kGridFileMaxCoordinate = 1e9;
//   each extent of the rectangle: at least this, and at least
//   kGridFileMinRelativeExtent times the largest coordinate of its axis (so
//   that the grid's points stay distinct numbers); the longer side at most
//   kGridFileMaxAspect times the shorter
constexpr double kGridFileMinExtent = 1e-6;
constexpr double kGridFileMinRelativeExtent = 1e-9;
constexpr double kGridFileMaxAspect = 1e6;
//   heights (height section, constraint targets, region values) and slopes
constexpr double kGridFileMaxHeight = 1e30;
constexpr double kGridFileMaxSlope = 1e30;
//   the curvature and torsion weights of curve nodes
constexpr double kGridFileMaxWeight = 1e12;
//   the numbers of a light record
constexpr double kGridFileMaxLight = 1e6;

// Whether a world rectangle lies within the bounds above; `why` says which
// bound it breaks. New grids are checked the same way.
bool IsUsableRectangle(double x0, double y0, double x1, double y1, std::string& why);

// Largest grid file a load reads, in bytes. A file of max level 10 with
// every point active holds about 30 MB of heights and point order.
constexpr unsigned long long kGridFileMaxBytes = 256ull << 20;

// Reads and checks a whole grid file. `maxLevelInForce` is the max level an
// old-format file (which has no level section) is read with. On failure
// returns false and says in `error` what was wrong and where (a line number
// and the section).
bool ParseGridFile(std::istream& is, int maxLevelInForce, CGridFileContent& out,
                   std::string& error);
// The same for a file already in memory, parsed in place.
bool ParseGridFile(const char* data, size_t size, int maxLevelInForce, CGridFileContent& out,
                   std::string& error);

class CGrid;
// The file commands' answer to a write-protected target: asks the user
// through the host whether to overwrite it; true to save with force. False
// (no question) for any other target.
bool MayOverwrite(CGrid& grid, const std::string& file);
