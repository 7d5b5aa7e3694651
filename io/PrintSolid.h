// The closed solid that the printing exports (STL, 3MF) write: the surface
// on top, vertical walls around its border and a flat base under it, in
// millimetres, as one indexed triangle mesh whose every edge two triangles
// share.
#pragma once

#include <array>
#include <string>
#include <vector>

class CGrid;

// The printed sizes, in millimetres: the model's width along x (y follows
// the world rectangle's proportions), the relief depth given to the
// surface's range of heights, and the thickness of the base under its
// lowest point. With bTrueScale the depth is not fitted: heights take the
// scale of x and y, so the relief keeps the model's own proportions.
struct CStlSize {
  double dWidthMM = 100.0;
  double dDepthMM = 10.0;
  double dBaseMM = 2.0;
  bool bTrueScale = false;
};

// Largest size accepted for each of the three, in millimetres.
constexpr double STL_MAX_MM = 100000.0;

// Whether the sizes can be printed: finite, width and base above 0, depth
// at least 0, each at most STL_MAX_MM; false with the reason in `why`.
bool CheckStlSize(const CStlSize& size, std::string& why);

struct CPrintSolid {
  std::vector<std::array<float, 3>> vVertices;        // x, y, z in millimetres
  std::vector<std::array<int, 3>> vTriangles;         // counter-clockwise seen from outside
  double dWidthMM = 0, dLengthMM = 0, dHeightMM = 0;  // the solid's extent
};

// Builds the solid of the grid's current surface. The top is the VRML mesh
// with the triangles of depth gaps kept (the step of a position
// discontinuity becomes a steep wall of the print, so the solid stays
// closed). False, with the reason in `why`, when the sizes are refused, the
// surface is not finite, or a true-scale relief would pass STL_MAX_MM.
bool BuildPrintSolid(CGrid& grid, const CStlSize& size, CPrintSolid& solid, std::string& why);
