// Binary STL export of the current surface as a closed, printable solid:
// the surface on top, vertical walls around the border and a flat base.
#pragma once

#include <string>

class CGrid;

// The printed sizes, in millimetres: the model's width along x (y follows
// the world rectangle's proportions), the relief depth given to the
// surface's range of heights, and the thickness of the base under its
// lowest point.
struct CStlSize {
  double dWidthMM = 100.0;
  double dDepthMM = 10.0;
  double dBaseMM = 2.0;
};

// Largest size accepted for each of the three, in millimetres.
constexpr double STL_MAX_MM = 100000.0;

// Whether the sizes can be printed: finite, width and base above 0, depth
// at least 0, each at most STL_MAX_MM; false with the reason in `why`.
bool CheckStlSize(const CStlSize& size, std::string& why);

// Writes the solid. The top is the VRML mesh with the triangles of depth
// gaps kept (the step of a position discontinuity becomes a steep wall of
// the print, so the solid stays closed); every facet's normal points out.
// Written through a safe save (a write-protected target only with force);
// false, with an "Error ExportSTL" line, a host message and the reason in
// `error`, when the sizes are refused, the surface is not finite or the file
// cannot be written.
bool ExportSTL(CGrid& grid, const char* file, const CStlSize& size, bool force = false,
               std::string* error = nullptr);
