// libFuzzer target for the PNG and JPEG readers: any bytes are either
// refused or decoded into a picture within the size bounds, which the PNG
// writer encodes and the PNG reader gives back unchanged; the depth map
// reader's 16-bit grey decoding keeps to the same bounds. Seeds:
// fuzz/corpus_image/.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"
#include "io/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers' console lines are not wanted here.
  std::ostringstream sink;
  std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  const Global::EImageKind kind = Global::ImageKindOf(data, size);
  bool ok = false;
  if (kind == Global::IMAGE_PNG)
    ok = Global::DecodePNG(data, size, "fuzz", &pixels, &w, &h, 1);
  else
    ok = Global::DecodeJPEG(data, size, "fuzz", &pixels, &w, &h, 1);
  if (ok) {
    if (Global::ImageSizeRefusal(w, h)) std::abort();
    std::vector<unsigned char> png;
    std::string error;
    unsigned char* again = nullptr;
    int w2 = 0, h2 = 0;
    if (!Global::EncodePNG_RGB8(pixels, w, h, png, error) ||
        !Global::DecodePNG(png.data(), png.size(), "again", &again, &w2, &h2, 1) || w2 != w ||
        h2 != h || std::memcmp(again, pixels, size_t(3) * w * h) != 0)
      std::abort();
    std::free(again);
    std::free(pixels);
  }
  // The depth map reader of the same PNG: refused, or grey samples within
  // the same bounds, one per pixel.
  if (kind == Global::IMAGE_PNG) {
    Global::CGrey16 grey;
    if (Global::DecodePNG_Grey16(data, size, "fuzz", grey) &&
        (Global::ImageSizeRefusal(grey.width, grey.height) ||
         grey.samples.size() != size_t(grey.width) * grey.height))
      std::abort();
  }
  std::cout.rdbuf(old);
  return 0;
}
