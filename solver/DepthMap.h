// A depth map: a grey picture laid over the grid's rectangle whose values,
// mapped to heights, are a soft target for the surface. The solver adds
// w * sum over the active points p of a_p t_p (h_p - d_p)^2 to the energy
// (solver/DepthTerm.cpp): d_p the map's height at p, a_p the point's area
// weight, t_p the trust in the map there (it fades near position
// discontinuities) and w the map's weight. The samples follow the 16-bit
// height-map export: sample k of n lies at k / (n - 1) of the rectangle,
// the first and last columns on its xmin and xmax edges, the top row on
// its ymax edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How grey values become heights, and how much the map counts.
struct CDepthMapping {
  // Z0 and Z1 given: black is Z0 and white Z1. Otherwise the map's own
  // heights (a map of this program's export) or 0 ... 20 % of the shorter
  // side of the rectangle.
  bool bRange = false;
  double dZ0 = 0.0, dZ1 = 0.0;
  // White gives Z0 and black Z1.
  bool bInvert = false;
  // Relative to the default weight (1): larger follows the map more
  // tightly, smaller lets pins and curves reach farther.
  double dWeight = 1.0;
};

// Bounds of a mapping's values: the weight in (0, kDepthMaxWeight], each
// end of the range within kDepthMaxHeight.
constexpr double kDepthMaxWeight = 1e6;
constexpr double kDepthMaxHeight = 1e9;
// The default range of a map without one: this fraction of the shorter side.
constexpr double kDepthDefaultRangeFraction = 0.2;

// Why a mapping's values are refused, or null when they are usable.
const char* DepthMappingRefusal(const CDepthMapping& m);

class CDepthMap {
 public:
  // Grey samples, top row first, 0 (black) ... 65535 (white).
  std::vector<uint16_t> m_vGrey;
  int m_iWidth = 0, m_iHeight = 0;
  // A map of the 16-bit height export carries the heights grey 0 and 65535
  // stood for.
  bool m_bOwnHeights = false;
  double m_dOwnMin = 0.0, m_dOwnMax = 0.0;
  // Where the map came from: a file (absolute path), or the photograph.
  std::string m_sFile;
  bool m_bFromPhoto = false;
  CDepthMapping m_Mapping;

  // False for a reference whose file could not be read: it is kept so that
  // a save writes it back, but it adds nothing to the energy.
  bool HasSamples() const { return m_iWidth > 0 && m_iHeight > 0; }
  // The heights black and white stand for over a rectangle whose shorter
  // side is `side`, inversion applied.
  void Heights(double side, double* black, double* white) const;
  // The grey at fraction (fx, fy) of the rectangle (fx from xmin, fy from
  // ymin, each clamped to 0 ... 1), bilinear, as 0 ... 1.
  double GreyAt(double fx, double fy) const;
  // The height at that place.
  double HeightAt(double fx, double fy, double side) const;
  // The samples become a picture's luminance (Rec. 709): `rows` bottom-up,
  // packed RGB rows of `rowBytes` bytes; the map is then one taken from the
  // photograph.
  void SetFromPicture(const unsigned char* rows, int width, int height, size_t rowBytes);
};
