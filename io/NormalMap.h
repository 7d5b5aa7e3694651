// The surface normals as an 8-bit RGB PNG, for renderers and game engines:
// W x H samples on the raster of the 16-bit height map (the first and last
// columns on the rectangle's left and right edges, the top row at its top),
// each component mapped from -1 ... 1 to 0 ... 255: red +x to the right,
// green +y up the picture, blue towards the viewer.
#pragma once

#include <string>

class CGrid;

// Largest raster: the height map's bounds.
constexpr int NORMAL_MAP_MAX_SIDE = 16384;
constexpr long NORMAL_MAP_MAX_SAMPLES = 16L * 1024 * 1024;

// One unit normal component as its 8-bit sample: round((n + 1) / 2 * 255).
unsigned char NormalComponentByte(double n);

// Writes the PNG through a safe save (a write-protected target only with
// force). False, with an "Error ExportNormalMap" line, a host message and
// the reason in `error`, for a raster outside the bounds, a surface that is
// not finite or a file that cannot be written.
bool ExportNormalMap(CGrid& grid, const char* file, int w, int h, bool force = false,
                     std::string* error = nullptr);
