// The photograph reader of every kind; see ImageFile.h.
#include "io/ImageFile.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "io/Bmp.h"
#include "io/Jpeg.h"
#include "io/Png.h"
#include "io/RegularFile.h"

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

namespace Global {

EImageKind ImageKindOf(const unsigned char* head, size_t size) {
  if (size >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return IMAGE_PNG;
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return IMAGE_JPEG;
  return IMAGE_BMP;
}

const char* ImageSizeRefusal(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "the picture has no pixels";
  if (width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
    return "a side of the picture is longer than 16384 pixels";
  if (width * height > IMAGE_MAX_PIXELS) return "the picture has more than 67108864 pixels";
  return nullptr;
}

bool LoadImageFile(const char* file, unsigned char** data, int* width, int* height, int alignment,
                   std::string* error, std::string* jpegFile) {
  if (jpegFile) jpegFile->clear();
  // The first bytes tell the kind; a file that is not a regular one (a
  // folder, a device, a FIFO) is left to the BMP reader to refuse.
  unsigned char head[8] = {};
  size_t got = 0;
  std::string openWhy;
  {
    uint64_t size = 0;
    if (FilePtr in = OpenRegularFile(file, UINT64_MAX, size, openWhy))
      got = std::fread(head, 1, sizeof head, in.get());
  }
  const EImageKind kind = ImageKindOf(head, got);
  if (kind == IMAGE_BMP) {
    const bool ok = LoadBMP(file, data, width, height, alignment);
    // A file that could not be opened says why (a folder, a FIFO, a
    // missing file), not that its kind is unknown.
    if (!ok && error)
      *error = !openWhy.empty() ? openWhy : "not a BMP of the accepted kind, a PNG or a JPEG";
    return ok;
  }
  std::string bytes, why;
  if (!ReadRegularFile(file, IMAGE_MAX_FILE_BYTES, bytes, why)) {
    std::cout << "fail to open file " << file << ": " << why << std::endl;
    if (error) *error = why;
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (kind == IMAGE_PNG)
    return DecodePNG(p, bytes.size(), file, data, width, height, alignment, error);
  if (!DecodeJPEG(p, bytes.size(), file, data, width, height, alignment, error)) return false;
  if (jpegFile) *jpegFile = std::move(bytes);
  return true;
}

bool ReadPhoto(const char* file, CPhoto& photo, std::string* error) {
  unsigned char* data = nullptr;
  int w = 0, h = 0;
  std::string jpeg;
  if (!LoadImageFile(file, &data, &w, &h, 1, error, &jpeg)) return false;
  photo.jpeg = std::move(jpeg);
  photo.rgb.assign(data, data + static_cast<size_t>(3) * w * h);
  photo.width = w;
  photo.height = h;
  std::free(data);
  return true;
}

}  // namespace Global
