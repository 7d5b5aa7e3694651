// JPEG photographs and the JPEG texture of the VRML export, through
// libjpeg-turbo (the EXIF orientation through libexif). The reader delivers
// the pixel layout of the BMP reader; the writer encodes into memory so that
// the caller writes the bytes through a safe save.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Global {

// Decodes a JPEG held in memory: baseline or progressive, grey or colour,
// turned upright by its EXIF orientation. `name` is used in the messages.
//   data, width, height  on success as Global::LoadBMP gives them (the
//                        caller frees data with free())
// Returns false, with an "Error Global::LoadJPEG()" console line saying what
// and where (in `error` too when given), leaving the outputs untouched, for a
// damaged or truncated file (libjpeg's warnings about corrupt data count as
// errors), a CMYK file, a side over BMP_MAX_SIDE, more than IMAGE_MAX_PIXELS
// pixels, or more than 1000 progressive scans.
bool DecodeJPEG(const unsigned char* bytes, size_t size, const char* name, unsigned char** data,
                int* width, int* height, int alignment, std::string* error = nullptr);

// A baseline JPEG (quality 1 ... 100) of a picture held as the readers give
// it (rows bottom-up, packed RGB): the file shows the picture upright.
// False, with `error`, when libjpeg refuses.
bool EncodeJPEG(const unsigned char* rows, int width, int height, int quality,
                std::vector<unsigned char>& out, std::string& error);

// The EXIF orientation (1 ... 8) a JPEG file held in memory declares in the
// markers before its first scan; 1 (upright) when it declares none or the
// bytes are not a JPEG. The decoder turns the picture by it, so only a file
// that answers 1 shows the decoded picture as it is.
int JpegOrientation(const unsigned char* bytes, size_t size);

}  // namespace Global
