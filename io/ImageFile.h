// Reading the photograph whatever its kind: a BMP, a PNG or a JPEG, told by
// its first bytes, not its name. Every kind decodes into the layout of the
// BMP reader (Bmp.h), so nothing downstream depends on the kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Global {

// Largest number of pixels a PNG or JPEG photograph may have (64 M, e.g.
// 8192 x 8192, 192 MB of RGB): a small compressed file can declare a huge
// picture, and this bounds the memory its decoding takes. Each side is also
// bounded by BMP_MAX_SIDE (a BMP is bounded by its file size).
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(64) * 1024 * 1024;
// Largest PNG or JPEG file read, in bytes.
constexpr int64_t IMAGE_MAX_FILE_BYTES = int64_t(256) * 1024 * 1024;

enum EImageKind {
  IMAGE_BMP,   // anything that is neither of the two below goes to the BMP reader
  IMAGE_PNG,   // the 8-byte PNG signature
  IMAGE_JPEG,  // FF D8 FF
};

// The kind of image the first bytes announce.
EImageKind ImageKindOf(const unsigned char* head, size_t size);

// Reads a photograph of any of the three kinds; the outputs and the
// result as Global::LoadBMP gives them (the BMP reader's messages for a
// BMP). A file that is not a regular file, is larger than
// IMAGE_MAX_FILE_BYTES, or fails to decode leaves the outputs untouched,
// with a console line saying why (in `error` too when given).
// With `jpegFile`, a JPEG's bytes as read are moved there (it is emptied
// for the other kinds), so that exports can carry the file as it is.
bool LoadImageFile(const char* file, unsigned char** data, int* width, int* height, int alignment,
                   std::string* error = nullptr, std::string* jpegFile = nullptr);

// A photograph held in memory: rows bottom-up, packed RGB.
struct CPhoto {
  std::vector<unsigned char> rgb;
  int width = 0;
  int height = 0;
  // The JPEG file the picture was decoded from, as read; empty when it came
  // from another kind of file (the exports then encode the pixels).
  std::string jpeg;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// LoadImageFile into a CPhoto (rows packed).
bool ReadPhoto(const char* file, CPhoto& photo, std::string* error = nullptr);

// Why the declared size of a PNG or JPEG picture is refused (a side over
// BMP_MAX_SIDE, more than IMAGE_MAX_PIXELS, or nothing), or null when it is
// accepted.
const char* ImageSizeRefusal(int64_t width, int64_t height);

}  // namespace Global
