// Reading and writing the one kind of BMP the program uses: 24 bits per
// pixel, uncompressed, stored bottom-up, with a 40-byte info header. The
// photograph is read with LoadBMP; animation and view frames are written
// with SaveBMP.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Global {

// Largest width or height LoadBMP accepts, in pixels.
constexpr int BMP_MAX_SIDE = 16384;

// Reads a 24-bit bottom-up BMP file.
//   data       on success, a buffer the caller owns (release it with free()):
//              height rows in the file's order (bottom row of the picture
//              first), each padded_w bytes of red, green, blue triples, where
//              padded_w is 3*width rounded up to a multiple of alignment
//   width, height  on success, the image size in pixels
//   alignment  row alignment of the buffer in bytes (1: rows packed)
// Returns false, with a console message and the three outputs untouched, when
// the file cannot be opened or is not a regular file, is of another kind, or is truncated or larger
// than BMP_MAX_SIDE pixels a side. The file type ("BM") is not checked.
bool LoadBMP(const char* file, unsigned char** data, int* width, int* height, int alignment);

// The same from a file already open at its first byte, of `size` bytes;
// `file` names it in the messages. A refusal's console line and `error`
// (when given) say why, with the field and its byte position.
bool DecodeBMP(std::FILE* in, uint64_t size, const char* file, unsigned char** data, int* width,
               int* height, int alignment, std::string* error);

// Writes data, laid out as LoadBMP returns it for the same alignment, as a
// 24-bit bottom-up BMP file; file rows are padded with zeros to 4 bytes.
// The file is saved safely (io/AtomicFile.h): a write-protected target is
// refused unless `force` is set. Returns false, with a console message,
// when the file cannot be opened or written, or when the size is negative.
bool SaveBMP(const char* file, const unsigned char* data, int width, int height, int alignment,
             bool force = false);

}  // namespace Global
