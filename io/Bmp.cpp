// 24-bit BMP reader and writer; see Bmp.h for the layouts.
#include "io/Bmp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "io/AtomicFile.h"
#include "io/RegularFile.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kDataOffset = kFileHeaderSize + kInfoHeaderSize;

const char* NameOf(const char* file) { return file ? file : ""; }

// Bytes of one file row: 3*width rounded up to a multiple of 4.
int64_t FileRowSize(int64_t width) { return (3 * width + 3) / 4 * 4; }

// Bytes of one memory row: 3*width rounded up to a multiple of alignment.
int64_t PaddedRowSize(int64_t width, int alignment) {
  const int64_t a = alignment < 1 ? 1 : alignment;
  const int64_t bytes = 3 * width;
  return bytes % a == 0 ? bytes : bytes + (a - bytes % a);
}

uint32_t ReadU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

void PutU32(unsigned char* p, uint32_t v) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(v >> (8 * b));
}

void PutU16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void ReportFormat(const char* file) {
  std::cout << NameOf(file)
            << " format is not 24bit uncompressed bitmap with orig at left-bottom corner!"
            << std::endl;
}

// The fields of the two headers that the reader looks at.
struct BmpInfo {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
};

BmpInfo ParseHeaders(const unsigned char* h) {
  BmpInfo info;
  info.dataOffset = ReadU32(h + 10);
  info.headerSize = ReadU32(h + 14);
  info.width = static_cast<int32_t>(ReadU32(h + 18));
  info.height = static_cast<int32_t>(ReadU32(h + 22));
  info.planes = ReadU16(h + 26);
  info.bitsPerPixel = ReadU16(h + 28);
  info.compression = ReadU32(h + 30);
  return info;
}

// Whether the image is of the one accepted kind and its pixel rows fit in a
// file of fileLength bytes, with a size the program is willing to allocate.
bool IsAcceptedImage(const BmpInfo& info, int64_t fileLength) {
  if (info.headerSize != kInfoHeaderSize || info.height < 0 || info.planes != 1 ||
      info.bitsPerPixel != 24 || info.compression != 0)
    return false;
  if (info.width < 0 || info.width > Global::BMP_MAX_SIDE || info.height > Global::BMP_MAX_SIDE)
    return false;
  return kDataOffset + FileRowSize(info.width) * info.height <= fileLength;
}

}  // namespace

namespace Global {

bool LoadBMP(const char* file, unsigned char** data, int* width, int* height, int alignment) {
  // Only a regular file is read; the reader never reads past the pixel
  // rows its header announces, whatever the file's length.
  uint64_t size = 0;
  std::string why;
  FilePtr in = OpenRegularFile(file, UINT64_MAX, size, why);
  if (!in) {
    std::cout << "fail to open file " << NameOf(file) << std::endl;
    std::cout << "Error Global::LoadBMP()  " << why << std::endl;
    return false;
  }
  const int64_t fileLength = static_cast<int64_t>(size);

  unsigned char header[kDataOffset] = {};
  if (std::fread(header, 1, kFileHeaderSize, in.get()) != size_t(kFileHeaderSize) ||
      ReadU32(header + 10) != kDataOffset) {
    std::cout << NameOf(file) << " file header not accepted!" << std::flush;
    return false;
  }
  const bool infoRead =
      std::fread(header + kFileHeaderSize, 1, kInfoHeaderSize, in.get()) == size_t(kInfoHeaderSize);
  const BmpInfo info = ParseHeaders(header);
  if (!infoRead || !IsAcceptedImage(info, fileLength)) {
    ReportFormat(file);
    return false;
  }

  const int w = info.width, h = info.height;
  const int64_t paddedW = PaddedRowSize(w, alignment);
  const int64_t fileRow = FileRowSize(w);
  const int64_t bytes = paddedW * h;
  // calloc leaves the alignment padding of each row at zero.
  unsigned char* pixels = static_cast<unsigned char*>(std::calloc(bytes > 0 ? bytes : 1, 1));
  if (!pixels) {
    std::cout << "Error Global::LoadBMP()  not enough memory for " << w << " x " << h << " pixels"
              << std::endl;
    return false;
  }
  std::cout << "Global::LoadBMP\t\twidth = " << w << "; padded_w = " << paddedW
            << "; height = " << h << std::endl;

  std::vector<unsigned char> row(static_cast<size_t>(fileRow));
  for (int r = 0; r < h; ++r) {
    if (std::fread(row.data(), 1, size_t(fileRow), in.get()) != size_t(fileRow)) {
      // The file shrank after its length was taken.
      std::free(pixels);
      ReportFormat(file);
      return false;
    }
    unsigned char* out = pixels + r * paddedW;
    for (int i = 0; i < w; ++i) {
      out[3 * i + 0] = row[3 * i + 2];
      out[3 * i + 1] = row[3 * i + 1];
      out[3 * i + 2] = row[3 * i + 0];
    }
  }
  *data = pixels;
  *width = w;
  *height = h;
  return true;
}

bool SaveBMP(const char* file, const unsigned char* data, int width, int height, int alignment,
             bool force) {
  const int64_t fileRow = FileRowSize(width);
  const int64_t fileSize = kDataOffset + fileRow * height;
  if (width < 0 || height < 0 || fileSize > UINT32_MAX || (!data && width > 0 && height > 0)) {
    std::cout << "Error Global::SaveBMP()  cannot write an image of " << width << " x " << height
              << " pixels" << std::endl;
    return false;
  }
  CAtomicFile out(NameOf(file), force);
  if (!out.IsOpen()) {
    std::cout << "fail to open file " << NameOf(file) << std::endl;
    std::cout << "Error Global::SaveBMP()  " << out.Error() << std::endl;
    return false;
  }

  unsigned char header[kDataOffset] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header + 2, static_cast<uint32_t>(fileSize));
  PutU32(header + 10, kDataOffset);
  PutU32(header + 14, kInfoHeaderSize);
  PutU32(header + 18, static_cast<uint32_t>(width));
  PutU32(header + 22, static_cast<uint32_t>(height));
  PutU16(header + 26, 1);
  PutU16(header + 28, 24);
  out.Write(header, kDataOffset);

  const int64_t paddedW = PaddedRowSize(width, alignment);
  std::vector<unsigned char> row(static_cast<size_t>(fileRow), 0);
  for (int r = 0; r < height && out.Stream(); ++r) {
    const unsigned char* in = data + r * paddedW;
    for (int i = 0; i < width; ++i) {
      row[3 * i + 0] = in[3 * i + 2];
      row[3 * i + 1] = in[3 * i + 1];
      row[3 * i + 2] = in[3 * i + 0];
    }
    out.Write(row.data(), size_t(fileRow));
  }
  std::string error;
  if (!out.Commit(error)) {
    std::cout << "Error Global::SaveBMP()  " << error << std::endl;
    return false;
  }
  return true;
}

}  // namespace Global
