// 16-bit height-map export; see HeightPng.h.
#include "io/HeightPng.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/Png.h"
#include "io/SurfaceMesh.h"

namespace {

// Samples the grid's interpolated surface into 16-bit grey levels, encodes them as a PNG in memory
// and saves that through CAtomicFile. A first pass over the active points finds the lowest and
// highest height, since the scale must be known before a sample can become a grey. The same two
// numbers go into the text chunks, so a reader can undo the scaling.
std::string RoundTrip(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

bool ExportHeightPNG(CGrid& grid, const char* file, int w, int h, bool force, std::string* error) {
  const char* who = "ExportHeightPNG";
  const std::string name = file ? file : "";
  if (w < 1 || h < 1 || w > HEIGHT_PNG_MAX_SIDE || h > HEIGHT_PNG_MAX_SIDE ||
      static_cast<long>(w) * h > HEIGHT_PNG_MAX_SAMPLES)
    return RefuseExport(grid, who, "height map", name,
                        "a raster of " + std::to_string(w) + " x " + std::to_string(h) +
                            " samples (each side 1 ... 16384, at most 16777216 samples)",
                        error);
  // The surface's range: its heights at the active points (every
  // interpolated value lies between them).
  double lo = 0, hi = 0;
  for (int k = 0; k < grid.m_iNbAPoints; ++k) {
    const double z = grid.GetHeight(int(grid.m_pfHPoints[2 * k]), int(grid.m_pfHPoints[2 * k + 1]));
    if (!std::isfinite(z))
      return RefuseExport(grid, who, "height map", name,
                          "the surface holds a height that is not a finite number", error);
    // The first point seeds both ends; starting from 0 would stretch the range of a surface lying
    // wholly above or below it.
    lo = k == 0 ? z : std::min(lo, z);
    hi = k == 0 ? z : std::max(hi, z);
  }
  // Two finite heights can still differ by infinity, as 1e308 and -1e308 do, and the division
  // below would then lose every grey.
  if (!std::isfinite(hi - lo))
    return RefuseExport(grid, who, "height map", name,
                        "the surface's heights span more than a double holds", error);
  const double last = grid.m_iGridSize - 1;
  auto at = [last](int k, int n) { return n > 1 ? k / static_cast<double>(n - 1) * last : 0.0; };
  std::vector<uint16_t> samples(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int r = h - 1 - y;  // the top row of the picture is the raster's last
    for (int c = 0; c < w; ++c) {
      const double z = grid.GetHeightAt(at(c, w), at(r, h));
      // A flat surface would divide 0 by 0, so it becomes grey 0 throughout.
      const double t =
          hi > lo && std::isfinite(z) ? std::clamp((z - lo) / (hi - lo), 0.0, 1.0) : 0.0;
      // With heights 10 ... 20, a sample of 12.5 gives t = 0.25, then 16383.75, stored as 16384.
      samples[static_cast<size_t>(y) * w + c] = static_cast<uint16_t>(std::lround(t * 65535.0));
    }
  }
  const Global::PngText text = {
      {"Software", "photorelief"},
      {"HeightMin", RoundTrip(lo)},
      {"HeightMax", RoundTrip(hi)},
      {"Mapping",
       "height = HeightMin + (HeightMax - HeightMin) * grey / 65535; the top row is the "
       "world rectangle's ymax, the left column its xmin"},
  };
  std::vector<unsigned char> png;
  std::string why;
  if (!Global::EncodePNG_Grey16(samples.data(), w, h, text, png, why))
    return RefuseExport(grid, who, "height map", name, why, error);
  CAtomicFile out(name, force);
  out.Write(png.data(), png.size());
  if (!CommitExport(grid, out, who, "height map", name, error)) return false;
  std::cout << "ExportHeightPNG\t\t" << w << " x " << h << " samples, heights " << lo << " ... "
            << hi << std::endl;
  return true;
}
