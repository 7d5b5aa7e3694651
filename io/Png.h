// PNG photographs and PNG exports, through libpng. The reader delivers the
// pixel layout of the BMP reader (rows bottom-up, red, green, blue, padded
// to the caller's alignment) whatever the file's colour type and depth; the
// writers encode into memory so that the caller writes the bytes through a
// safe save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Global {

// Decodes a PNG held in memory: 1-, 2-, 4-, 8- or 16-bit grey, grey+alpha,
// RGB, RGBA or palette, interlaced or not; alpha is dropped, 16-bit samples
// are scaled to 8 bits. `name` is used in the messages.
//   data, width, height  on success as Global::LoadBMP gives them (the
//                        caller frees data with free())
// Returns false, with an "Error Global::LoadPNG()" console line saying what
// and where (in `error` too when given), leaving the outputs untouched, for
// a damaged or truncated file, a side over BMP_MAX_SIDE or more pixels than
// IMAGE_MAX_PIXELS (ImageFile.h).
bool DecodePNG(const unsigned char* bytes, size_t size, const char* name, unsigned char** data,
               int* width, int* height, int alignment, std::string* error = nullptr);

// Decodes a PNG of any colour type and depth into 16-bit grey samples, top
// row first: grey as it is (8-bit and smaller samples scaled to 16 bits),
// colour by its luminance, alpha dropped. The picture is checked as
// DecodePNG checks it (the same messages); `heightMin` and `heightMax` get
// the text chunks of those names when the file has both (the 16-bit height
// export's mapping), otherwise `hasHeights` is false.
struct CGrey16 {
  std::vector<uint16_t> samples;
  int width = 0, height = 0;
  bool hasHeights = false;
  std::string heightMin, heightMax;
};
bool DecodePNG_Grey16(const unsigned char* bytes, size_t size, const char* name, CGrey16& out,
                      std::string* error = nullptr);

// Text chunks of an exported PNG: keyword and text.
using PngText = std::vector<std::pair<std::string, std::string>>;

// An 8-bit RGB PNG of a picture held as the readers give it (rows bottom-up,
// packed): the file shows the picture upright. False, with `error`, when
// libpng refuses.
bool EncodePNG_RGB8(const unsigned char* rows, int width, int height,
                    std::vector<unsigned char>& out, std::string& error);

// A 16-bit grey PNG of width x height samples given top row first, with the
// text chunks. False, with `error`, when libpng refuses.
bool EncodePNG_Grey16(const uint16_t* samples, int width, int height, const PngText& text,
                      std::vector<unsigned char>& out, std::string& error);

}  // namespace Global
