// The photograph reader of every kind; see ImageFile.h.
#include "io/ImageFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "io/Bmp.h"
#include "io/Jpeg.h"
#include "io/Png.h"

namespace
{

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The whole of a regular file of at most IMAGE_MAX_FILE_BYTES; false with
// the reason in `why`.
bool ReadWholeFile(const char* file, std::vector<unsigned char>& bytes, std::string& why)
{
    struct stat st;
    if (stat(file, &st) != 0)
    {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        why = "not a regular file";
        return false;
    }
    if (st.st_size > Global::IMAGE_MAX_FILE_BYTES)
    {
        why = "larger than " + std::to_string(Global::IMAGE_MAX_FILE_BYTES) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        why = std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that changed size since stat is read as far as it goes.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace

namespace Global
{

EImageKind ImageKindOf(const unsigned char* head, size_t size)
{
    if (size >= 8 && std::memcmp(head, kPngSignature, 8) == 0)
        return IMAGE_PNG;
    if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return IMAGE_JPEG;
    return IMAGE_BMP;
}

const char* ImageSizeRefusal(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return "the picture has no pixels";
    if (width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
        return "a side of the picture is longer than 16384 pixels";
    if (width * height > IMAGE_MAX_PIXELS)
        return "the picture has more than 67108864 pixels";
    return nullptr;
}

bool LoadImageFile(const char* file, unsigned char** data, int* width, int* height, int alignment,
                   std::string* error)
{
    unsigned char head[8] = {};
    size_t got = 0;
    {
        std::ifstream in;
        if (file)
            in.open(file, std::ios::binary);
        if (in)
        {
            in.read(reinterpret_cast<char*>(head), sizeof head);
            got = static_cast<size_t>(in.gcount());
        }
    }
    const EImageKind kind = ImageKindOf(head, got);
    if (kind == IMAGE_BMP)
    {
        const bool ok = LoadBMP(file, data, width, height, alignment);
        if (!ok && error)
            *error = "not a BMP of the accepted kind, a PNG or a JPEG";
        return ok;
    }
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadWholeFile(file, bytes, why))
    {
        std::cout << "fail to open file " << file << ": " << why << std::endl;
        if (error)
            *error = why;
        return false;
    }
    if (kind == IMAGE_PNG)
        return DecodePNG(bytes.data(), bytes.size(), file, data, width, height, alignment, error);
    return DecodeJPEG(bytes.data(), bytes.size(), file, data, width, height, alignment, error);
}

bool ReadPhoto(const char* file, CPhoto& photo, std::string* error)
{
    unsigned char* data = nullptr;
    int w = 0, h = 0;
    if (!LoadImageFile(file, &data, &w, &h, 1, error))
        return false;
    photo.rgb.assign(data, data + static_cast<size_t>(3) * w * h);
    photo.width = w;
    photo.height = h;
    std::free(data);
    return true;
}

}  // namespace Global
