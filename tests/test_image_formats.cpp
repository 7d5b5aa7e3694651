// Photographs as PNG and JPEG: every colour type and depth decodes to the
// pixels the BMP reader gives for the same picture (within JPEG's loss), the
// EXIF orientation turns a JPEG upright as ImageMagick does, the kind is told
// from the first bytes, and damaged or hostile files are refused quickly,
// with the outputs untouched.
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"
#include "io/Png.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A smooth test picture, upright, as the readers give it: rows bottom-up,
// packed RGB. Smooth so that JPEG's loss stays small.
Bytes Picture(int w, int h) {
  Bytes rgb(3 * size_t(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      unsigned char* p = &rgb[3 * (size_t(r) * w + c)];
      p[0] = static_cast<unsigned char>(40 + 170 * c / std::max(1, w - 1));
      p[1] = static_cast<unsigned char>(30 + 180 * r / std::max(1, h - 1));
      p[2] = static_cast<unsigned char>(200 - 60 * (c + r) / std::max(1, w + h - 2));
    }
  return rgb;
}

void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

struct CImage {
  bool ok = false;
  Bytes rgb;
  int w = -1, h = -1;
  std::string error;
};

CImage Load(const std::string& path, int alignment = 1) {
  CConsoleCapture quiet;
  CImage img;
  unsigned char* data = nullptr;
  img.ok = Global::LoadImageFile(path.c_str(), &data, &img.w, &img.h, alignment, &img.error);
  if (img.ok) {
    const size_t row = (3 * size_t(img.w) + alignment - 1) / alignment * alignment;
    img.rgb.assign(data, data + row * img.h);
    std::free(data);
  }
  return img;
}

// The same picture through the BMP writer and the reader of every kind.
CImage ViaBmp(const CTempDir& dir, const Bytes& rgb, int w, int h, int alignment = 1) {
  const std::string bmp = dir.File("same.bmp");
  {
    CConsoleCapture quiet;
    EXPECT_TRUE(Global::SaveBMP(bmp.c_str(), rgb.data(), w, h, 1));
  }
  return Load(bmp, alignment);
}

// --- PNG files of any colour type and depth, written with libpng ------------------

struct CPngCase {
  const char* name;
  int type, depth, w, h;
  bool interlaced;
};

void AppendToBytes(png_structp png, png_bytep in, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + n);
}

// Grey level of a pixel for a grey case.
int GreyOf(const unsigned char* p) { return (p[0] * 3 + p[1] * 5 + p[2] * 2) / 10; }

// Encodes `rgb` (bottom-up) in the case's format and returns the file and,
// in `expected`, the RGB the format can carry (grey, fewer levels, palette).
Bytes MakePng(const CPngCase& c, const Bytes& rgb, Bytes& expected) {
  const int w = c.w, h = c.h, maxv = (1 << c.depth) - 1;
  const bool grey = !(c.type & PNG_COLOR_MASK_COLOR), palette = c.type == PNG_COLOR_TYPE_PALETTE;
  const bool alpha = (c.type & PNG_COLOR_MASK_ALPHA) != 0;
  const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
  expected.assign(rgb.size(), 0);
  // Palette: 2^depth entries of a grey ramp tinted red.
  std::vector<png_color> colours;
  if (palette)
    for (int k = 0; k <= maxv; ++k)
      colours.push_back(
          {static_cast<png_byte>(255 * k / maxv), static_cast<png_byte>(128 * k / maxv), 40});
  std::vector<std::vector<unsigned> > samples(h);  // top row first
  for (int y = 0; y < h; ++y) {
    const int r = h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &rgb[3 * (size_t(r) * w + x)];
      unsigned char* e = &expected[3 * (size_t(r) * w + x)];
      if (palette || (grey && c.depth < 8)) {
        const unsigned v = static_cast<unsigned>(std::lround(GreyOf(p) * maxv / 255.0));
        samples[y].push_back(v);
        if (palette) {
          e[0] = colours[v].red, e[1] = colours[v].green, e[2] = colours[v].blue;
        } else {
          e[0] = e[1] = e[2] = static_cast<unsigned char>(v * 255 / maxv);
        }
      } else {
        const int n = grey ? 1 : 3;
        for (int k = 0; k < n; ++k) {
          const unsigned v8 = grey ? GreyOf(p) : p[k];
          // 16-bit samples v8 * 257 + a little, which scales back to v8.
          samples[y].push_back(c.depth == 16 ? v8 * 257 + (x * 37 + y) % 100 : v8);
          for (int m = 0; m < 3; ++m)
            if (grey || m == k) e[m] = static_cast<unsigned char>(v8);
        }
        if (alpha) samples[y].push_back(c.depth == 16 ? 65535 * (x % 2) : 255 * (x % 3) / 2);
      }
    }
  }
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, w, h, c.depth, c.type,
               c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  // Pack each row as the depth needs.
  std::vector<Bytes> rows(h);
  std::vector<png_bytep> pointers(h);
  for (int y = 0; y < h; ++y) {
    Bytes& row = rows[y];
    const size_t count = size_t(w) * channels;
    if (c.depth < 8) {
      row.assign((count * c.depth + 7) / 8, 0);
      for (size_t k = 0; k < count; ++k)
        row[k * c.depth / 8] |=
            static_cast<unsigned char>(samples[y][k] << (8 - c.depth - (k * c.depth) % 8));
    } else {
      for (size_t k = 0; k < count; ++k) {
        if (c.depth == 16) row.push_back(static_cast<unsigned char>(samples[y][k] >> 8));
        row.push_back(static_cast<unsigned char>(samples[y][k] & 0xFF));
      }
    }
    pointers[y] = row.data();
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(ImageFormatsTest, EveryPngColourTypeAndDepthGivesTheBmpReadersPixels) {
  const CPngCase cases[] = {
      {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 9, 4, false},
      {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 5, 3, false},
      {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 7, 2, false},
      {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 6, 5, false},
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, 3, 3, false},
      {"grey+alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 5, 4, false},
      {"grey+alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 4, 3, false},
      {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, 13, 7, false},
      {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, 5, 6, false},
      {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 3, false},
      {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, 3, 5, false},
      {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, 11, 2, false},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, 6, 3, false},
      {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, 5, 5, false},
      {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, 9, 9, false},
      {"RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, 17, 11, true},
      {"RGB 1 x 1", PNG_COLOR_TYPE_RGB, 8, 1, 1, false},
      {"grey 16-bit 1 x 1 interlaced", PNG_COLOR_TYPE_GRAY, 16, 1, 1, true},
  };
  CTempDir dir;
  for (const CPngCase& c : cases) {
    Bytes expected;
    const Bytes file = MakePng(c, Picture(c.w, c.h), expected);
    // Named .bmp: the kind comes from the first bytes, not the name.
    const std::string path = dir.File("picture.bmp");
    WriteBytes(path, file);
    for (int alignment : {1, 4}) {
      const CImage png = Load(path, alignment);
      const CImage bmp = ViaBmp(dir, expected, c.w, c.h, alignment);
      ASSERT_TRUE(png.ok) << c.name << ": " << png.error;
      ASSERT_TRUE(bmp.ok) << c.name;
      EXPECT_EQ(png.w, c.w) << c.name;
      EXPECT_EQ(png.h, c.h) << c.name;
      EXPECT_EQ(png.rgb, bmp.rgb) << c.name << ", alignment " << alignment;
    }
  }
}

// --- JPEG files written with libjpeg ------------------------------------------------

struct CJpegCase {
  const char* name;
  int w, h;
  bool grey, progressive;
  int orientation;  // 0: no EXIF marker
};

// A little-endian EXIF block holding only the orientation tag.
Bytes ExifOrientationMarker(int orientation) {
  const unsigned char block[] = {'E',
                                 'x',
                                 'i',
                                 'f',
                                 0,
                                 0,  // header
                                 'I',
                                 'I',
                                 42,
                                 0,
                                 8,
                                 0,
                                 0,
                                 0,  // TIFF, IFD0 at 8
                                 1,
                                 0,  // one entry
                                 0x12,
                                 0x01,
                                 3,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0,  // orientation, SHORT, 1
                                 static_cast<unsigned char>(orientation),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};  // no next IFD
  return Bytes(block, block + sizeof block);
}

// Encodes `rgb` (bottom-up, upright) as the case says; the stored picture is
// the upright one (the orientation tag then says how to turn it).
Bytes MakeJpeg(const CJpegCase& c, const Bytes& rgb, int quality = 95) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = c.w;
  cinfo.image_height = c.h;
  cinfo.input_components = c.grey ? 1 : 3;
  cinfo.in_color_space = c.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  for (int k = 0; k < cinfo.num_components; ++k)
    cinfo.comp_info[k].h_samp_factor = cinfo.comp_info[k].v_samp_factor = 1;
  if (c.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (c.orientation) {
    const Bytes exif = ExifOrientationMarker(c.orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  Bytes row(3 * size_t(c.w));
  while (cinfo.next_scanline < cinfo.image_height) {
    const unsigned char* src = &rgb[3 * size_t(c.w) * (c.h - 1 - cinfo.next_scanline)];
    if (c.grey)
      for (int x = 0; x < c.w; ++x) row[x] = static_cast<unsigned char>(GreyOf(src + 3 * x));
    else
      std::memcpy(row.data(), src, row.size());
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

// Largest difference of two equal-sized pictures.
int MaxDifference(const Bytes& a, const Bytes& b) {
  int d = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

TEST(ImageFormatsTest, JpegsDecodeToTheBmpReadersPixelsWithinTheirLoss) {
  const CJpegCase cases[] = {
      {"baseline colour", 24, 16, false, false, 0},
      {"progressive colour", 33, 17, false, true, 0},
      {"baseline grey", 9, 7, true, false, 0},
      {"progressive grey", 15, 31, true, true, 0},
      {"1 x 1", 1, 1, false, false, 0},
      {"odd width", 7, 3, false, false, 0},
      {"EXIF upright", 12, 8, false, false, 1},
  };
  CTempDir dir;
  for (const CJpegCase& c : cases) {
    const Bytes picture = Picture(c.w, c.h);
    Bytes expected = picture;
    if (c.grey)
      for (size_t k = 0; k < expected.size(); k += 3)
        expected[k] = expected[k + 1] = expected[k + 2] =
            static_cast<unsigned char>(GreyOf(&picture[k]));
    const std::string path = dir.File("photo.png");  // the name lies
    WriteBytes(path, MakeJpeg(c, picture));
    const CImage jpg = Load(path);
    const CImage bmp = ViaBmp(dir, expected, c.w, c.h);
    ASSERT_TRUE(jpg.ok) << c.name << ": " << jpg.error;
    EXPECT_EQ(jpg.w, c.w) << c.name;
    EXPECT_EQ(jpg.h, c.h) << c.name;
    ASSERT_EQ(jpg.rgb.size(), bmp.rgb.size()) << c.name;
    EXPECT_LE(MaxDifference(jpg.rgb, bmp.rgb), 12) << c.name;
  }
}

bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// Each EXIF orientation turns the stored picture as ImageMagick's
// -auto-orient does; orientations 5 to 8 swap width and height.
TEST(ImageFormatsTest, ExifOrientationTurnsTheJpegAsImageMagickDoes) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  CTempDir dir;
  // Four flat quadrants of different colours, so the turn is unmistakable.
  const int w = 32, h = 16;
  Bytes quadrants(3 * w * h);
  const unsigned char colours[4][3] = {
      {220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {230, 230, 230}};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      std::memcpy(&quadrants[3 * (r * w + c)], colours[(r < h / 2 ? 0 : 2) + (c < w / 2 ? 0 : 1)],
                  3);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const CJpegCase c = {"EXIF", w, h, false, false, orientation};
    const std::string jpg = dir.File("turned.jpg"), bmp = dir.File("reference.bmp");
    WriteBytes(jpg, MakeJpeg(c, quadrants, 100));
    ASSERT_EQ(std::system(("convert " + jpg + " -auto-orient -type TrueColor BMP3:" + bmp).c_str()),
              0);
    const CImage ours = Load(jpg), reference = Load(bmp);
    ASSERT_TRUE(ours.ok) << orientation << ": " << ours.error;
    ASSERT_TRUE(reference.ok) << orientation;
    EXPECT_EQ(ours.w, orientation >= 5 ? h : w) << orientation;
    EXPECT_EQ(ours.w, reference.w) << orientation;
    EXPECT_EQ(ours.h, reference.h) << orientation;
    EXPECT_LE(MaxDifference(ours.rgb, reference.rgb), 8) << orientation;
  }
}

// --- damaged and hostile files -------------------------------------------------------

// Overwrites 4 big-endian bytes.
void PutU32BE(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (24 - 8 * k));
}

// Rewrites the CRC of the PNG chunk starting at `at` (its length field).
void FixCrc(Bytes& b, size_t at) {
  const uint32_t len =
      uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  PutU32BE(b, at + 8 + len, static_cast<uint32_t>(crc32(0, &b[at + 4], 4 + len)));
}

// A valid grey PNG of w x h pixels, all black: tiny for any size (a bomb).
Bytes BlackPng(int w, int h, int depth) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row((size_t(w) * depth + 7) / 8, 0);
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

long MaxRssKiB() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(ImageFormatsTest, DamagedAndHostileFilesAreRefusedWithTheOutputsUntouched) {
  CTempDir dir;
  Bytes expected;
  const Bytes png =
      MakePng({"rgb", PNG_COLOR_TYPE_RGB, 8, 40, 30, false}, Picture(40, 30), expected);
  const Bytes jpg = MakeJpeg({"jpg", 40, 30, false, false, 0}, Picture(40, 30));
  const Bytes progressive = MakeJpeg({"jpg", 40, 30, false, true, 0}, Picture(40, 30));
  // Byte 16 of a PNG is IHDR's width, byte 20 its height (the IHDR chunk starts at 8).
  auto pngSized = [&](uint32_t w, uint32_t h) {
    Bytes b = png;
    PutU32BE(b, 16, w);
    PutU32BE(b, 20, h);
    FixCrc(b, 8);
    return b;
  };
  // A JPEG's SOF0 holds the height at +5 and the width at +7 from its marker.
  auto jpegSized = [&](unsigned w, unsigned h) {
    Bytes b = jpg;
    for (size_t k = 0; k + 9 < b.size(); ++k)
      if (b[k] == 0xFF && b[k + 1] == 0xC0) {
        b[k + 5] = static_cast<unsigned char>(h >> 8), b[k + 6] = static_cast<unsigned char>(h);
        b[k + 7] = static_cast<unsigned char>(w >> 8), b[k + 8] = static_cast<unsigned char>(w);
        break;
      }
    return b;
  };
  Bytes badCrc = png;
  badCrc[png.size() - 20] ^= 0x55;  // inside the IDAT data
  Bytes corruptScan = jpg;
  // A restart marker where the scan (the last bytes before EOI) has none.
  corruptScan[corruptScan.size() - 40] = 0xFF;
  corruptScan[corruptScan.size() - 39] = 0xD5;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;  // a part of the reason
  } cases[] = {
      {"PNG truncated", Bytes(png.begin(), png.begin() + png.size() / 2), "at byte"},
      {"PNG signature only", Bytes(png.begin(), png.begin() + 8), "ends early"},
      {"PNG with damaged IDAT data", badCrc, "IDAT"},
      {"PNG declaring 8000 x 8000 in a small file", pngSized(8000, 8000),
       "larger than the file can hold"},
      {"PNG declaring 16384 x 16384", pngSized(16384, 16384), "more than 67108864 pixels"},
      {"PNG declaring 100000 x 10", pngSized(100000, 10), "at byte"},
      {"PNG declaring 0 x 5", pngSized(0, 5), "at byte"},
      {"PNG bomb: a valid black 16384 x 4097", BlackPng(16384, 4097, 1),
       "more than 67108864 pixels"},
      {"JPEG truncated", Bytes(jpg.begin(), jpg.begin() + jpg.size() / 2),
       "Premature end of JPEG file"},
      {"progressive JPEG truncated",
       Bytes(progressive.begin(), progressive.begin() + progressive.size() * 2 / 3),
       "Premature end"},
      {"JPEG with a corrupt scan", corruptScan, "at byte"},
      {"JPEG declaring 16000 x 16000", jpegSized(16000, 16000), "more than 67108864 pixels"},
      {"JPEG declaring 0 x 0", jpegSized(0, 0), "at byte"},
      {"JPEG header only", Bytes(jpg.begin(), jpg.begin() + 3), "at byte"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("hostile");
    WriteBytes(path, c.bytes);
    const long rssBefore = MaxRssKiB();
    CConsoleCapture console;
    unsigned char* data = reinterpret_cast<unsigned char*>(&dir);
    int w = -7, h = -9;
    std::string error;
    EXPECT_FALSE(Global::LoadImageFile(path.c_str(), &data, &w, &h, 1, &error)) << c.name;
    EXPECT_EQ(data, reinterpret_cast<unsigned char*>(&dir)) << c.name;
    EXPECT_EQ(w, -7) << c.name;
    EXPECT_EQ(h, -9) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(console.Text().find("Error Global::Load"), std::string::npos)
        << c.name << console.Text();
    EXPECT_NE(console.Text().find(path), std::string::npos) << c.name;
    // Refused before the picture is allocated.
    EXPECT_LT(MaxRssKiB() - rssBefore, 64 * 1024) << c.name;
  }
  // Not regular files.
  for (const std::string& path : {dir.Path().string(), std::string("/dev/zero")}) {
    unsigned char* data = nullptr;
    int w = -7, h = -9;
    std::string error;
    CConsoleCapture console;
    EXPECT_FALSE(Global::LoadImageFile(path.c_str(), &data, &w, &h, 1, &error)) << path;
    EXPECT_EQ(w, -7);
  }
}

TEST(ImageFormatsTest, KindComesFromTheFirstBytes) {
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const unsigned char jpg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  const unsigned char bmp[] = {'B', 'M', 0, 0};
  const unsigned char other[] = {'X', 'Y', 0, 0};
  EXPECT_EQ(Global::ImageKindOf(png, sizeof png), Global::IMAGE_PNG);
  EXPECT_EQ(Global::ImageKindOf(png, 7), Global::IMAGE_BMP);
  EXPECT_EQ(Global::ImageKindOf(jpg, sizeof jpg), Global::IMAGE_JPEG);
  EXPECT_EQ(Global::ImageKindOf(bmp, sizeof bmp), Global::IMAGE_BMP);
  // The BMP reader takes any type field, so an unknown start is its to judge.
  EXPECT_EQ(Global::ImageKindOf(other, sizeof other), Global::IMAGE_BMP);
}

// What the writers make reads back: the texture PNG and JPEG show the
// picture upright (the readers' layout in, the same layout out).
TEST(ImageFormatsTest, WrittenPngAndJpegReadBack) {
  CTempDir dir;
  const int w = 21, h = 13;
  const Bytes picture = Picture(w, h);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(Global::EncodePNG_RGB8(picture.data(), w, h, bytes, error)) << error;
  WriteBytes(dir.File("t.png"), bytes);
  CImage back = Load(dir.File("t.png"));
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.rgb, picture);
  ASSERT_TRUE(Global::EncodeJPEG(picture.data(), w, h, 95, bytes, error)) << error;
  WriteBytes(dir.File("t.jpg"), bytes);
  back = Load(dir.File("t.jpg"));
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_LE(MaxDifference(back.rgb, picture), 16);
  EXPECT_FALSE(Global::EncodeJPEG(picture.data(), 0, h, 95, bytes, error));
}

}  // namespace
