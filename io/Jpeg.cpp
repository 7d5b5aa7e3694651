// JPEG reading and writing through libjpeg-turbo; see Jpeg.h. libjpeg
// reports errors through a callback that must not return: it long-jumps
// back to the function that set the jump point, which then frees what it
// holds. No C++ object with a destructor is created between the jump point
// and the calls into libjpeg.
#include "io/Jpeg.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jerror.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "io/ImageFile.h"

namespace {

// Progressive files can hold any number of scans, each a pass over the
// whole picture; real files have about ten.
constexpr int kMaxScans = 1000;
// Largest working memory libjpeg may take (a progressive file keeps all its
// coefficients, 2 bytes per sample).
constexpr long kMaxWorkingMemory = 512L * 1024 * 1024;

struct CJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char szMessage[JMSG_LENGTH_MAX + 64];
};

void OnExit(j_common_ptr c) {
  auto* e = reinterpret_cast<CJpegError*>(c->err);
  (*c->err->format_message)(c, e->szMessage);
  std::longjmp(e->jump, 1);
}

// libjpeg goes on after a warning (corrupt data, a file that ends early) and
// fills in what is missing; a damaged photograph is refused instead.
void OnMessageRefusingWarnings(j_common_ptr c, int level) {
  if (level < 0) OnExit(c);
}

void OnMessageIgnoringWarnings(j_common_ptr, int) {}

void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<CJpegError*>(c->err);
    std::snprintf(e->szMessage, sizeof e->szMessage, "more than %d progressive scans", kMaxScans);
    e->mgr.msg_code = 0;
    std::longjmp(e->jump, 1);
  }
}

// The EXIF orientation (1 ... 8) of the first APP1 marker that carries one;
// 1 (upright) otherwise.
int ExifOrientation(jpeg_saved_marker_ptr m) {
  for (; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 ||
        std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    ExifData* ed = exif_data_new();
    if (!ed) return 1;
    // Read the tags as they stand, without adding or repairing any.
    exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(ed, m->data, m->data_length);
    int orientation = 0;
    ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->data && e->size >= 2)
      orientation = exif_get_short(e->data, exif_data_get_byte_order(ed));
    exif_data_unref(ed);
    if (orientation >= 1 && orientation <= 8) return orientation;
  }
  return 1;
}

int64_t PaddedRowSize(int64_t width, int alignment) {
  const int64_t a = alignment < 1 ? 1 : alignment;
  const int64_t bytes = 3 * width;
  return bytes % a == 0 ? bytes : bytes + (a - bytes % a);
}

// Where the displayed pixel (x, y) of an orientation comes from in the
// stored picture of size w x h (y down in both).
void SourceOf(int orientation, int x, int y, int w, int h, int& sx, int& sy) {
  switch (orientation) {
    case 2:
      sx = w - 1 - x;
      sy = y;
      break;  // mirrored
    case 3:
      sx = w - 1 - x;
      sy = h - 1 - y;
      break;  // turned 180
    case 4:
      sx = x;
      sy = h - 1 - y;
      break;  // mirrored top to bottom
    case 5:
      sx = y;
      sy = x;
      break;  // transposed
    case 6:
      sx = y;
      sy = h - 1 - x;
      break;  // to be turned 90 clockwise
    case 7:
      sx = w - 1 - y;
      sy = h - 1 - x;
      break;  // transversed
    case 8:
      sx = w - 1 - y;
      sy = x;
      break;  // to be turned 90 counter-clockwise
    default:
      sx = x;
      sy = y;
      break;
  }
}

struct CDecoded {
  unsigned char* pStored = nullptr;  // the stored picture, top row first, packed
  int iWidth = 0, iHeight = 0, iOrientation = 1;
  char szWhy[JMSG_LENGTH_MAX + 128] = {};
};

bool Decode(const unsigned char* bytes, size_t size, CDecoded& d) {
  jpeg_decompress_struct cinfo;
  CJpegError jerr;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = OnExit;
  jerr.mgr.emit_message = OnMessageRefusingWarnings;
  if (setjmp(jerr.jump)) {
    size_t at = size;
    if (cinfo.src && jerr.mgr.msg_code != JWRN_JPEG_EOF && cinfo.src->bytes_in_buffer <= size)
      at = size - cinfo.src->bytes_in_buffer;
    std::snprintf(d.szWhy, sizeof d.szWhy, "%s (at byte %zu of %zu)", jerr.szMessage, at, size);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (const char* why = Global::ImageSizeRefusal(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(jerr.szMessage, sizeof jerr.szMessage, "%s", why);
    std::longjmp(jerr.jump, 1);
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    std::snprintf(jerr.szMessage, sizeof jerr.szMessage, "CMYK pictures are not read");
    std::longjmp(jerr.jump, 1);
  }
  d.iOrientation = ExifOrientation(cinfo.marker_list);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t w = cinfo.output_width, h = cinfo.output_height;
  if (cinfo.output_components != 3) {
    std::snprintf(jerr.szMessage, sizeof jerr.szMessage, "unexpected component count");
    std::longjmp(jerr.jump, 1);
  }
  d.pStored = static_cast<unsigned char*>(std::malloc(3 * w * h));
  if (!d.pStored) {
    std::snprintf(jerr.szMessage, sizeof jerr.szMessage, "not enough memory");
    std::longjmp(jerr.jump, 1);
  }
  while (cinfo.output_scanline < h) {
    JSAMPROW row = d.pStored + 3 * w * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  d.iWidth = static_cast<int>(w);
  d.iHeight = static_cast<int>(h);
  return true;
}

}  // namespace

namespace Global {

bool DecodeJPEG(const unsigned char* bytes, size_t size, const char* name, unsigned char** data,
                int* width, int* height, int alignment, std::string* error) {
  CDecoded d;
  const bool ok = bytes && size > 0 && Decode(bytes, size, d);
  unsigned char* pixels = nullptr;
  const bool turned = d.iOrientation >= 5;
  const int w = turned ? d.iHeight : d.iWidth, h = turned ? d.iWidth : d.iHeight;
  const int64_t paddedW = PaddedRowSize(w, alignment);
  if (ok) pixels = static_cast<unsigned char*>(std::calloc(size_t(paddedW) * h + 1, 1));
  if (!ok || !pixels) {
    std::free(d.pStored);
    const char* why = !bytes || size == 0 ? "an empty file" : ok ? "not enough memory" : d.szWhy;
    std::cout << "Error Global::LoadJPEG()  " << (name ? name : "") << ": " << why << std::endl;
    if (error) *error = why;
    return false;
  }
  // Upright, and with the bottom row of the picture first as the BMP reader gives it.
  for (int y = 0; y < h; ++y) {
    unsigned char* out = pixels + (int64_t(h) - 1 - y) * paddedW;
    for (int x = 0; x < w; ++x) {
      int sx = 0, sy = 0;
      SourceOf(d.iOrientation, x, y, d.iWidth, d.iHeight, sx, sy);
      std::memcpy(out + 3 * x, d.pStored + 3 * (size_t(sy) * d.iWidth + sx), 3);
    }
  }
  std::free(d.pStored);
  std::cout << "Global::LoadJPEG\t\twidth = " << w << "; height = " << h
            << "; orientation = " << d.iOrientation << std::endl;
  *data = pixels;
  *width = w;
  *height = h;
  return true;
}

bool EncodeJPEG(const unsigned char* rows, int width, int height, int quality,
                std::vector<unsigned char>& out, std::string& error) {
  if (!rows || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION ||
      height > JPEG_MAX_DIMENSION) {
    error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels cannot be a JPEG";
    return false;
  }
  jpeg_compress_struct cinfo;
  CJpegError jerr;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = OnExit;
  jerr.mgr.emit_message = OnMessageIgnoringWarnings;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    error = jerr.szMessage;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The file's first row is the top of the picture, the buffer's last.
    JSAMPROW row =
        const_cast<JSAMPROW>(rows + size_t(3) * width * (height - 1 - cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  out.assign(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return true;
}

int JpegOrientation(const unsigned char* bytes, size_t size) {
  if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
  // The segments from the start-of-image to the first scan: FF, the marker,
  // then a big-endian length that counts itself.
  size_t at = 2;
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF) return 1;
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // the scan or the end: no EXIF before it
    const size_t length = (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length < 2 || at + 2 + length > size) return 1;
    if (marker == JPEG_APP0 + 1) {
      jpeg_marker_struct m{};
      m.marker = marker;
      m.original_length = m.data_length = static_cast<unsigned>(length - 2);
      m.data = const_cast<JOCTET*>(bytes + at + 4);
      const int orientation = ExifOrientation(&m);
      if (orientation != 1) return orientation;
    }
    at += 2 + length;
  }
  return 1;
}

}  // namespace Global
