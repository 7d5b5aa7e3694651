// The photograph reader of every kind; see ImageFile.h.
#include "io/ImageFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "io/Bmp.h"
#include "io/Jpeg.h"
#include "io/Png.h"
#include "io/RegularFile.h"

namespace {

// Loads a photograph by looking at its first eight bytes and handing the file to one of three
// decoders. A BMP is decoded from the open stream, while a PNG or JPEG is first read whole into
// memory under a size cap. ReadPhoto wraps this for callers that want a CPhoto, copying the
// decoder's buffer and keeping a JPEG's own bytes beside the pixels.
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

namespace Global {

EImageKind ImageKindOf(const unsigned char* head, size_t size) {
  // The size tests come first, so a file too short for a signature falls through to the BMP
  // reader.
  if (size >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return IMAGE_PNG;
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return IMAGE_JPEG;
  return IMAGE_BMP;
}

const char* ImageSizeRefusal(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "the picture has no pixels";
  if (width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
    return "a side of the picture is longer than 16384 pixels";
  // The sides are bounded by now, so the product cannot overflow. 8192 x 8192 is exactly the limit
  // and passes; 10000 x 8000 is refused although each side fits.
  if (width * height > IMAGE_MAX_PIXELS) return "the picture has more than 67108864 pixels";
  return nullptr;
}

bool LoadImageFile(const char* file, unsigned char** data, int* width, int* height, int alignment,
                   std::string* error, std::string* jpegFile) {
  // Emptied before anything can fail, so the caller never keeps the bytes of an earlier picture.
  if (jpegFile) jpegFile->clear();
  // The file is opened once; its first bytes tell the kind, and the one
  // decoder of that kind reads it from there.
  const char* name = file ? file : "";
  uint64_t size = 0;
  std::string why;
  FilePtr in = OpenRegularFile(file, UINT64_MAX, size, why);
  if (!in) {
    std::cout << "fail to open file " << name << std::endl;
    std::cout << "Error Global::LoadImageFile()  " << why << std::endl;
    if (error) *error = why;
    return false;
  }
  unsigned char head[8] = {};
  const size_t got = std::fread(head, 1, sizeof head, in.get());
  const EImageKind kind = ImageKindOf(head, got);
  if (kind == IMAGE_BMP) {
    // The BMP decoder takes the stream itself, so the bytes used for the test must be given back.
    std::rewind(in.get());
    return DecodeBMP(in.get(), size, file, data, width, height, alignment, error);
  }
  const char* reader =
      kind == IMAGE_PNG ? "Error Global::LoadPNG()  " : "Error Global::LoadJPEG()  ";
  if (size > static_cast<uint64_t>(IMAGE_MAX_FILE_BYTES)) {
    why = "it has " + std::to_string(size) + " bytes, more than the " +
          std::to_string(IMAGE_MAX_FILE_BYTES) + " this reader takes";
    std::cout << reader << name << ": " << why << std::endl;
    if (error) *error = why;
    return false;
  }
  // The rest of the file, after the bytes already read (a file that grows
  // meanwhile is read up to the size it had).
  std::string bytes(reinterpret_cast<const char*>(head), got);
  bytes.resize(static_cast<size_t>(size));
  // For a file of 1000 bytes, 8 are already in place and 992 are read behind them; a short read
  // cuts the string to what arrived.
  const size_t rest = size > got ? std::fread(&bytes[got], 1, size - got, in.get()) : 0;
  bytes.resize(got + rest);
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
  // Alignment 1 asks for rows without padding, which the copy of 3 * w * h bytes below relies on.
  // On failure the photo keeps its former contents.
  if (!LoadImageFile(file, &data, &w, &h, 1, error, &jpeg)) return false;
  photo.jpeg = std::move(jpeg);
  photo.rgb.assign(data, data + static_cast<size_t>(3) * w * h);
  photo.width = w;
  photo.height = h;
  std::free(data);
  return true;
}

}  // namespace Global
