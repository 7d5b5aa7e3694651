// The depth map readers; see DepthMapFile.h.
#include "io/DepthMapFile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "io/ImageFile.h"
#include "io/Png.h"
#include "io/RegularFile.h"

namespace {

// Turns a picture file or the loaded photograph into the samples of a CDepthMap, and such samples
// back into a picture for display. The first bytes of a file choose the path: a PNG is decoded to
// 16-bit grey, perhaps with heights of its own, and other files go through the general image
// loader. The result is built in a local map and moved into the caller's at the end, so a failed
// read changes nothing there. Numbers are parsed in the classic locale, so a decimal comma in the
// user's settings has no effect.
bool ParseFinite(const std::string& s, double& v) {
  std::istringstream is(s);
  is.imbue(std::locale::classic());
  double x = 0.0;
  if (!(is >> x) || !std::isfinite(x)) return false;
  v = x;
  return true;
}

std::string Absolute(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(file, ec);
  return ec ? file : p.lexically_normal().string();
}

}  // namespace

bool ReadDepthMapFile(const std::string& file, CDepthMap& map, std::string& why) {
  unsigned char head[8] = {};
  size_t got = 0;
  {
    uint64_t size = 0;
    FilePtr in = OpenRegularFile(file.c_str(), Global::IMAGE_MAX_FILE_BYTES, size, why);
    if (!in) return false;
    // A file shorter than 8 bytes is no error here; ImageKindOf is told how many bytes there are.
    got = std::fread(head, 1, sizeof head, in.get());
  }
  CDepthMap read;
  // The move at the end replaces the whole map, so the caller's mapping has to be carried over.
  read.m_Mapping = map.m_Mapping;
  if (Global::ImageKindOf(head, got) == Global::IMAGE_PNG) {
    std::string bytes;
    if (!ReadRegularFile(file.c_str(), Global::IMAGE_MAX_FILE_BYTES, bytes, why)) return false;
    Global::CGrey16 grey;
    if (!Global::DecodePNG_Grey16(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), file.c_str(), grey, &why))
      return false;
    read.m_vGrey = std::move(grey.samples);
    read.m_iWidth = grey.width;
    read.m_iHeight = grey.height;
    double lo = 0.0, hi = 0.0;
    // Heights that are missing, not finite, out of order or too large are ignored, and the PNG
    // still loads as plain samples. Equal ends are accepted.
    if (grey.hasHeights && ParseFinite(grey.heightMin, lo) && ParseFinite(grey.heightMax, hi) &&
        lo <= hi && std::fabs(lo) <= kDepthMaxHeight && std::fabs(hi) <= kDepthMaxHeight) {
      read.m_bOwnHeights = true;
      read.m_dOwnMin = lo;
      read.m_dOwnMax = hi;
    }
  } else {
    unsigned char* data = nullptr;
    int w = 0, h = 0;
    if (!Global::LoadImageFile(file.c_str(), &data, &w, &h, 1, &why)) {
      if (why.empty()) why = "not a PNG, JPEG or BMP picture that can be read";
      return false;
    }
    read.SetFromPicture(data, w, h, static_cast<size_t>(3) * w);
    // SetFromPicture marks the map as taken from the photograph, which is not true of a file.
    read.m_bFromPhoto = false;
    std::free(data);
  }
  read.m_sFile = Absolute(file);
  map = std::move(read);
  return true;
}

void DepthMapFromPicture(const unsigned char* rows, int width, int height, size_t rowBytes,
                         CDepthMap& map) {
  map.SetFromPicture(rows, width, height, rowBytes);
}

bool DepthMapFromPhotograph(const CGrid& grid, CDepthMap& map, std::string& why) {
  const int w = grid.m_iImageWidth, h = grid.m_iImageHeight;
  if (w <= 0 || h <= 0 || grid.m_pucTexOriginal.empty()) {
    why = "no photograph is loaded";
    return false;
  }
  // The stored rows are m_iTexWidth pixels long, so the step between rows comes from there and not
  // from w.
  DepthMapFromPicture(grid.m_pucTexOriginal.data(), w, h, static_cast<size_t>(3) * grid.m_iTexWidth,
                      map);
  return true;
}

void DepthMapPicture(const CDepthMap& map, std::vector<unsigned char>& rgb) {
  const int w = map.m_iWidth, h = map.m_iHeight;
  rgb.assign(static_cast<size_t>(3) * w * h, 0);
  double black = 0.0, white = 1.0;
  map.Heights(1.0, &black, &white);
  // Only the order of the two heights matters here: when black is the higher one, the samples are
  // inverted so that white still shows the highest.
  const bool flip = white < black;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // The samples are stored top row first and the picture bottom row first, so r = 0 reads row
      // h - 1.
      const uint16_t g = map.m_vGrey[static_cast<size_t>(h - 1 - r) * w + c];
      // Keeps the high byte: 65535 gives 255, and a flipped 1000 becomes 64535 and gives 252.
      const unsigned char v = static_cast<unsigned char>((flip ? 65535 - g : g) >> 8);
      unsigned char* out = &rgb[3 * (static_cast<size_t>(r) * w + c)];
      out[0] = out[1] = out[2] = v;
    }
}
