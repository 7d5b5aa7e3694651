// The heights as a 16-bit grey PNG: W x H samples of the interpolated
// surface on the raster of the text height field, mapped linearly from the
// surface's lowest height (grey 0) to its highest (grey 65535). The mapping
// is written into the file's text chunks ("HeightMin", "HeightMax",
// "Mapping"). The picture is upright: its top row is the world rectangle's
// ymax row (the text height field's last line).
#pragma once

#include <string>

class CGrid;

// Largest raster: W and H each at most 16384, W x H at most 16777216.
constexpr int HEIGHT_PNG_MAX_SIDE = 16384;
constexpr long HEIGHT_PNG_MAX_SAMPLES = 16L * 1024 * 1024;

// Writes the PNG through a safe save (a write-protected target only with
// force). False, with an "Error ExportHeightPNG" line, a host message and
// the reason in `error`, for a raster outside the bounds, a surface that is
// not finite, or a file that cannot be written.
bool ExportHeightPNG(CGrid& grid, const char* file, int w, int h, bool force = false,
                     std::string* error = nullptr);
