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

// Converts between 24-bit BMP files, whose rows hold blue, green, red bytes padded to 4, and
// memory rows of red, green, blue padded to a caller's alignment. When reading, the 54 header
// bytes are parsed into a BmpInfo, Refusal checks it against the file length, and only then is the
// pixel buffer allocated and filled row by row; the outputs are set last, so a failure leaves them
// alone. When writing, the header and the swapped rows go through a CAtomicFile, whose Commit
// decides the result. Both directions keep the order of the rows.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kDataOffset = kFileHeaderSize + kInfoHeaderSize;

const char* NameOf(const char* file) { return file ? file : ""; }

// Bytes of one file row: 3*width rounded up to a multiple of 4.
int64_t FileRowSize(int64_t width) { return (3 * width + 3) / 4 * 4; }

// Bytes of one memory row: 3*width rounded up to a multiple of alignment.
int64_t PaddedRowSize(int64_t width, int alignment) {
  // An alignment below 1 counts as 1, which keeps the remainder from dividing by zero. Width 5
  // with alignment 4 has 15 bytes, 15 % 4 is 3, so 1 byte is added to make 16; with alignment 1 it
  // stays 15.
  const int64_t a = alignment < 1 ? 1 : alignment;
  const int64_t bytes = 3 * width;
  return bytes % a == 0 ? bytes : bytes + (a - bytes % a);
}

// Builds the value from little-endian bytes, so neither the machine's byte order nor the alignment
// of p matters. Each byte is widened before its shift, because an int shifted by 24 could run into
// the sign bit.
uint32_t ReadU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// The inverse of ReadU32, lowest byte first: 54 becomes 36 00 00 00 in hexadecimal.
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

// Reads up to byte 33 of h, so the caller's buffer must hold at least 34 bytes, filled or zeroed.
BmpInfo ParseHeaders(const unsigned char* h) {
  BmpInfo info;
  info.dataOffset = ReadU32(h + 10);
  info.headerSize = ReadU32(h + 14);
  // Width and height are signed in the format. A negative height marks rows stored top-down, which
  // Refusal has to tell from a very tall picture.
  info.width = static_cast<int32_t>(ReadU32(h + 18));
  info.height = static_cast<int32_t>(ReadU32(h + 22));
  info.planes = ReadU16(h + 26);
  info.bitsPerPixel = ReadU16(h + 28);
  info.compression = ReadU32(h + 30);
  return info;
}

// The compression names of the BMP format, for the refusal's reason.
const char* CompressionName(uint32_t c) {
  switch (c) {
    case 0:
      return "no compression";
    case 1:
      return "RLE8 compression";
    case 2:
      return "RLE4 compression";
    case 3:
      return "bit-field masks";
    case 4:
      return "embedded JPEG";
    case 5:
      return "embedded PNG";
    default:
      return "an unknown compression";
  }
}

// What the file is, in a BMP's words: "an 8-bit BMP with RLE8 compression".
std::string KindOf(const BmpInfo& info) {
  const std::string bits = std::to_string(info.bitsPerPixel);
  // Picks the article by how the number is spoken: "an 8-bit", "an 18-bit", but "a 24-bit".
  const bool vowel = bits[0] == '8' || bits == "11" || bits == "18";
  return (vowel ? "an " : "a ") + bits + "-bit BMP with " + CompressionName(info.compression);
}

// Why the image is not of the one accepted kind, naming the field and its
// byte position, or "" when it is and its pixel rows fit in a file of
// fileLength bytes with a size the program is willing to allocate.
std::string Refusal(const BmpInfo& info, int64_t fileLength) {
  auto field = [](const char* what, int at, int64_t value) {
    return std::string(what) + " (byte " + std::to_string(at) + ") is " + std::to_string(value);
  };
  const std::string only = ", and only 24-bit uncompressed bottom-up BMPs are read";
  // The header size comes first, because the other fields lie at these positions only in a 40-byte
  // info header.
  if (info.headerSize != kInfoHeaderSize)
    return field("the info header size", 14, info.headerSize) + ", not 40" + only;
  if (info.bitsPerPixel != 24 || info.compression != 0)
    return KindOf(info) + ": " + field("the bits per pixel", 28, info.bitsPerPixel) + " and " +
           field("the compression", 30, info.compression) + only;
  if (info.planes != 1) return field("the plane count", 26, info.planes) + ", not 1" + only;
  if (info.height < 0)
    return field("the height", 22, info.height) + ": the rows are stored top-down" + only;
  if (info.width < 0) return field("the width", 18, info.width) + ", which is negative";
  // Bounds both sides before a size is computed from them: at the limit a file row has 49152 bytes
  // and all rows together 805306368. A width or height of 0 passes and gives an empty picture.
  if (info.width > Global::BMP_MAX_SIDE || info.height > Global::BMP_MAX_SIDE)
    return "the picture of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
           " pixels (bytes 18 and 22) has a side longer than 16384 pixels";
  // A 2 x 2 picture has file rows of 8 bytes and needs 54 + 16 = 70 bytes. Extra bytes after the
  // rows are accepted. Testing this before the allocation keeps a short file from claiming a huge
  // buffer through its header.
  const int64_t needed = kDataOffset + FileRowSize(info.width) * info.height;
  if (needed > fileLength)
    return "the file ends at byte " + std::to_string(fileLength) + ", before the " +
           std::to_string(needed) + " bytes its pixel rows need";
  return "";
}

void ReportReason(const char* file, const std::string& why, std::string* error) {
  std::cout << "Error Global::LoadBMP()  " << NameOf(file) << ": " << why << std::endl;
  if (error) *error = why;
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
  return DecodeBMP(in.get(), size, file, data, width, height, alignment, nullptr);
}

// Reads strictly forward and never seeks, so the file must stand at its first byte. It stays open
// and remains the caller's to close.
bool DecodeBMP(std::FILE* in, uint64_t size, const char* file, unsigned char** data, int* width,
               int* height, int alignment, std::string* error) {
  const int64_t fileLength = static_cast<int64_t>(size);
  // Zeroed so that ParseHeaders finds defined bytes even when the file ends inside the headers.
  unsigned char header[kDataOffset] = {};
  const size_t got = std::fread(header, 1, kDataOffset, in);
  // The pixels are read straight after the 54 header bytes, so any other offset would put the
  // wrong bytes into the picture. A file cut between bytes 14 and 53 with the right offset passes
  // here and is refused below.
  if (got < size_t(kFileHeaderSize) || ReadU32(header + 10) != kDataOffset) {
    std::cout << NameOf(file) << " file header not accepted!" << std::endl;
    std::string reason;
    if (got < size_t(kFileHeaderSize)) {
      reason = "the file ends at byte " + std::to_string(got) + ", inside the 14-byte file header";
    } else if (header[0] != 'B' || header[1] != 'M') {
      // The signature only chooses the wording of the refusal; a file with other first bytes but
      // an offset of 54 does not come here.
      reason =
          "the file starts with neither \"BM\" (a BMP) nor the signature of a PNG or a JPEG: "
          "it is not a BMP of the accepted kind, a PNG or a JPEG";
    } else {
      reason = "the pixel data starts at byte " + std::to_string(ReadU32(header + 10)) +
               " (the offset at byte 10), not at byte 54";
      // A palette or a larger info header moves the pixels: say what the
      // file is when its info header is there to tell.
      if (got == size_t(kDataOffset)) reason += ": " + KindOf(ParseHeaders(header));
      reason += ", and only 24-bit uncompressed BMPs with a 40-byte info header are read";
    }
    ReportReason(file, reason, error);
    return false;
  }
  const BmpInfo info = ParseHeaders(header);
  // The length is tested first, because Refusal would otherwise judge the zeros that stand for the
  // unread fields.
  const std::string refusal =
      got < size_t(kDataOffset)
          ? "the file ends at byte " + std::to_string(got) + ", inside the 40-byte info header"
          : Refusal(info, fileLength);
  if (!refusal.empty()) {
    ReportFormat(file);
    ReportReason(file, refusal, error);
    return false;
  }

  const int w = info.width, h = info.height;
  const int64_t paddedW = PaddedRowSize(w, alignment);
  const int64_t fileRow = FileRowSize(w);
  // This is 0 for an empty picture. The allocation then asks for 1 byte, since calloc may return
  // null for 0 bytes and that would be taken for a lack of memory.
  const int64_t bytes = paddedW * h;
  // calloc leaves the alignment padding of each row at zero.
  unsigned char* pixels = static_cast<unsigned char*>(std::calloc(bytes > 0 ? bytes : 1, 1));
  if (!pixels) {
    ReportReason(
        file, "not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels",
        error);
    return false;
  }
  std::cout << "Global::LoadBMP\t\twidth = " << w << "; padded_w = " << paddedW
            << "; height = " << h << std::endl;

  // Each file row passes through this buffer because its padding can differ from that of the
  // memory row: width 5 with alignment 1 takes 16 bytes in the file and 15 in memory.
  std::vector<unsigned char> row(static_cast<size_t>(fileRow));
  for (int r = 0; r < h; ++r) {
    // Reads the padding too, so that the next read starts at the next row.
    if (std::fread(row.data(), 1, size_t(fileRow), in) != size_t(fileRow)) {
      // The file shrank after its length was taken.
      std::free(pixels);
      ReportFormat(file);
      ReportReason(file,
                   "the file ends inside pixel row " + std::to_string(r) + ", before byte " +
                       std::to_string(kDataOffset + fileRow * (r + 1)),
                   error);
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
  // The size field of the file header has 32 bits, which limits the whole file. Null data is
  // accepted only for a picture without pixels.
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

  // Fields not set below stay 0, among them the compression, where 0 means none, and the image
  // size, which the format lets be 0 for uncompressed pixels.
  unsigned char header[kDataOffset] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header + 2, static_cast<uint32_t>(fileSize));
  PutU32(header + 10, kDataOffset);
  PutU32(header + 14, kInfoHeaderSize);
  PutU32(header + 18, static_cast<uint32_t>(width));
  // A height that is not negative declares the rows bottom-up, the order in which data holds them.
  PutU32(header + 22, static_cast<uint32_t>(height));
  PutU16(header + 26, 1);
  PutU16(header + 28, 24);
  out.Write(header, kDataOffset);

  const int64_t paddedW = PaddedRowSize(width, alignment);
  // The loop writes only the first 3 * width bytes of the buffer, so the padding keeps the zeros
  // given here.
  std::vector<unsigned char> row(static_cast<size_t>(fileRow), 0);
  // Stops once the stream has failed; Commit then supplies the reason.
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
  // The single writes above are not checked, so the result must come from here.
  if (!out.Commit(error)) {
    std::cout << "Error Global::SaveBMP()  " << error << std::endl;
    return false;
  }
  return true;
}

}  // namespace Global
