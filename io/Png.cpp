// PNG reading and writing through libpng; see Png.h. libpng reports errors
// through a callback that must not return: it long-jumps back to the
// function that set the jump point, which then frees what it holds. No C++
// object with a destructor is created between the jump point and the calls
// into libpng.
#include "io/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "io/Bmp.h"
#include "io/ImageFile.h"

namespace {

// Largest ancillary chunk libpng may allocate (a compressed text or ICC
// chunk can expand far beyond its size); the picture needs none of them.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
// The most that deflate can expand a byte to: a picture whose rows need
// more than this many times the file's size cannot be in the file.
constexpr int64_t kMaxDeflateRatio = 1032;

// The ancillary chunks libpng knows, as its chunk list wants them (four
// letters and a zero each).
const png_byte kAncillaryChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0tRNS\0zTXt";

struct CPngContext {
  const unsigned char* pData = nullptr;
  size_t iSize = 0;
  size_t iPos = 0;
  char szError[256] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<CPngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->szError, sizeof ctx->szError, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* ctx = static_cast<CPngContext*>(png_get_io_ptr(png));
  if (n > ctx->iSize - ctx->iPos) png_error(png, "the file ends early");
  std::memcpy(out, ctx->pData + ctx->iPos, n);
  ctx->iPos += n;
}

void WriteToVector(png_structp png, png_bytep in, png_size_t n) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + n);
}

void Flush(png_structp) {}

int64_t PaddedRowSize(int64_t width, int alignment) {
  const int64_t a = alignment < 1 ? 1 : alignment;
  const int64_t bytes = 3 * width;
  return bytes % a == 0 ? bytes : bytes + (a - bytes % a);
}

void Report(const char* name, const std::string& why, std::string* error) {
  std::cout << "Error Global::LoadPNG()  " << (name ? name : "") << ": " << why << std::endl;
  if (error) *error = why;
}

// The pixels of a decoded PNG, or the reason it was refused. Kept out of
// DecodePNG so that only plain data lives across the jump point.
struct CDecoded {
  unsigned char* pPixels = nullptr;
  png_bytep* pRows = nullptr;
  int iWidth = 0, iHeight = 0;
  char szWhy[320] = {};
};

// Reads from memory with the readers' bounds and the header of the file:
// its size and kind, refused (through png_error, so inside the caller's
// jump point) when the picture is too large or larger than the file can
// hold. The picture needs no ancillary chunk (alpha is dropped, no colour
// management): every one of them is skipped unread, which also keeps
// libpng from allocating what a chunk's length field claims.
void ReadHeader(png_structp png, png_infop info, CPngContext& ctx, png_uint_32& w, png_uint_32& h,
                int& depth, int& type) {
  png_set_read_fn(png, &ctx, ReadFromMemory);
  png_set_user_limits(png, Global::BMP_MAX_SIDE, Global::BMP_MAX_SIDE);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, 1000);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kAncillaryChunks,
                              int(sizeof kAncillaryChunks / 5));
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  depth = png_get_bit_depth(png, info);
  type = png_get_color_type(png, info);
  if (const char* why = Global::ImageSizeRefusal(w, h)) png_error(png, why);
  const int64_t rawBytes = int64_t(h) * (int64_t(png_get_rowbytes(png, info)) + 1);
  if (rawBytes > kMaxDeflateRatio * int64_t(ctx.iSize) + 4096)
    png_error(png, "the declared picture is larger than the file can hold");
}

// Decodes into `d`; returns false with d.szWhy set. Frees nothing of `d`.
bool Decode(CPngContext& ctx, int alignment, CDecoded& d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(d.szWhy, sizeof d.szWhy, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    std::snprintf(d.szWhy, sizeof d.szWhy, "%s (at byte %zu of %zu)", ctx.szError, ctx.iPos,
                  ctx.iSize);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  ReadHeader(png, info, ctx, w, h, depth, type);

  // Every colour type and depth becomes 8-bit RGB without alpha.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_scale_16(png);
  if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != 3 * size_t(w))
    png_error(png, "unexpected row layout after conversion");

  const int64_t paddedW = PaddedRowSize(w, alignment);
  d.pPixels = static_cast<unsigned char*>(std::calloc(size_t(paddedW * h), 1));
  d.pRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!d.pPixels || !d.pRows) png_error(png, "not enough memory");
  // The file's first row is the top of the picture: it goes last.
  for (png_uint_32 r = 0; r < h; ++r) d.pRows[r] = d.pPixels + (int64_t(h) - 1 - r) * paddedW;
  png_read_image(png, d.pRows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.iWidth = int(w);
  d.iHeight = int(h);
  return true;
}

// A grey picture decoded for a depth map, as plain data across the jump.
struct CDecodedGrey {
  uint16_t* pSamples = nullptr;
  png_bytep* pRows = nullptr;
  int iWidth = 0, iHeight = 0;
  char szWhy[320] = {};
};

// The text of the uncompressed text chunks named `key`, found by walking the
// file's chunks in memory (libpng skips every text chunk unread: it would
// allocate what a chunk's length field claims). A chunk that claims more
// than the file holds ends the walk; the decoder then reports the damage.
bool FindPngText(const unsigned char* p, size_t size, const char* key, std::string& text) {
  constexpr size_t kMaxText = 4096;
  const size_t keyLength = std::strlen(key);
  for (size_t at = 8; at + 12 <= size;) {
    const size_t length =
        (size_t(p[at]) << 24) | (size_t(p[at + 1]) << 16) | (size_t(p[at + 2]) << 8) | p[at + 3];
    if (length > size - at - 12) return false;
    const unsigned char* type = p + at + 4;
    const unsigned char* data = p + at + 8;
    if (std::memcmp(type, "IEND", 4) == 0) return false;
    if (std::memcmp(type, "tEXt", 4) == 0 && length > keyLength && length <= kMaxText &&
        std::memcmp(data, key, keyLength) == 0 && data[keyLength] == 0) {
      text.assign(reinterpret_cast<const char*>(data) + keyLength + 1, length - keyLength - 1);
      return true;
    }
    at += 12 + length;
  }
  return false;
}

// Decodes into `d` as 16-bit grey; returns false with d.szWhy set.
bool DecodeGrey(CPngContext& ctx, CDecodedGrey& d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(d.szWhy, sizeof d.szWhy, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    std::snprintf(d.szWhy, sizeof d.szWhy, "%s (at byte %zu of %zu)", ctx.szError, ctx.iPos,
                  ctx.iSize);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  ReadHeader(png, info, ctx, w, h, depth, type);

  // Every colour type and depth becomes one 16-bit grey sample per pixel.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if ((type & PNG_COLOR_MASK_COLOR) || type == PNG_COLOR_TYPE_PALETTE)
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  if (depth < 16) png_set_expand_16(png);
  {
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) png_set_swap(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != 2 * size_t(w) || png_get_channels(png, info) != 1)
    png_error(png, "unexpected row layout after conversion");

  d.pSamples = static_cast<uint16_t*>(std::calloc(size_t(w) * h, sizeof(uint16_t)));
  d.pRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!d.pSamples || !d.pRows) png_error(png, "not enough memory");
  for (png_uint_32 r = 0; r < h; ++r)
    d.pRows[r] = reinterpret_cast<png_bytep>(d.pSamples + size_t(w) * r);
  png_read_image(png, d.pRows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.iWidth = int(w);
  d.iHeight = int(h);
  return true;
}

// Runs one encoding; `fill` sets the header and writes the rows.
template <class F>
bool Encode(std::vector<unsigned char>& out, std::string& error, F&& fill) {
  CPngContext ctx;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    error = "libpng could not start";
    return false;
  }
  out.clear();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = ctx.szError;
    return false;
  }
  png_set_write_fn(png, &out, WriteToVector, Flush);
  fill(png, info);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace Global {

bool DecodePNG(const unsigned char* bytes, size_t size, const char* name, unsigned char** data,
               int* width, int* height, int alignment, std::string* error) {
  CPngContext ctx;
  ctx.pData = bytes;
  ctx.iSize = bytes ? size : 0;
  CDecoded d;
  const bool ok = Decode(ctx, alignment, d);
  std::free(d.pRows);
  if (!ok) {
    std::free(d.pPixels);
    Report(name, d.szWhy, error);
    return false;
  }
  std::cout << "Global::LoadPNG\t\twidth = " << d.iWidth << "; height = " << d.iHeight << std::endl;
  *data = d.pPixels;
  *width = d.iWidth;
  *height = d.iHeight;
  return true;
}

bool DecodePNG_Grey16(const unsigned char* bytes, size_t size, const char* name, CGrey16& out,
                      std::string* error) {
  CPngContext ctx;
  ctx.pData = bytes;
  ctx.iSize = bytes ? size : 0;
  CDecodedGrey d;
  const bool ok = DecodeGrey(ctx, d);
  std::free(d.pRows);
  if (!ok) {
    std::free(d.pSamples);
    Report(name, d.szWhy, error);
    return false;
  }
  out.samples.assign(d.pSamples, d.pSamples + size_t(d.iWidth) * d.iHeight);
  std::free(d.pSamples);
  out.width = d.iWidth;
  out.height = d.iHeight;
  out.hasHeights = FindPngText(bytes, size, "HeightMin", out.heightMin) &&
                   FindPngText(bytes, size, "HeightMax", out.heightMax);
  std::cout << "Global::LoadPNG\t\twidth = " << d.iWidth << "; height = " << d.iHeight << std::endl;
  return true;
}

bool EncodePNG_RGB8(const unsigned char* rows, int width, int height,
                    std::vector<unsigned char>& out, std::string& error) {
  if (!rows || width <= 0 || height <= 0) {
    error = "an empty picture";
    return false;
  }
  return Encode(out, error, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int r = height - 1; r >= 0; --r) png_write_row(png, rows + size_t(3) * width * r);
  });
}

bool EncodePNG_Grey16(const uint16_t* samples, int width, int height, const PngText& text,
                      std::vector<unsigned char>& out, std::string& error) {
  if (!samples || width <= 0 || height <= 0) {
    error = "an empty picture";
    return false;
  }
  std::vector<png_text> chunks(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    chunks[k] = png_text();
    chunks[k].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[k].key = const_cast<char*>(text[k].first.c_str());
    chunks[k].text = const_cast<char*>(text[k].second.c_str());
    chunks[k].text_length = text[k].second.size();
  }
  // PNG stores 16-bit samples most significant byte first.
  std::vector<unsigned char> row(size_t(2) * width);
  return Encode(out, error, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!chunks.empty()) png_set_text(png, info, chunks.data(), int(chunks.size()));
    png_write_info(png, info);
    for (int r = 0; r < height; ++r) {
      const uint16_t* in = samples + size_t(width) * r;
      for (int c = 0; c < width; ++c) {
        row[2 * c] = static_cast<unsigned char>(in[c] >> 8);
        row[2 * c + 1] = static_cast<unsigned char>(in[c] & 0xFF);
      }
      png_write_row(png, row.data());
    }
  });
}

}  // namespace Global
