# The image and mesh formats of the core go through Debian's libraries:
# libpng, libjpeg-turbo, libexif (the JPEG orientation), tinygltf, FFmpeg's
# libavcodec/libavformat/libswscale (MP4 animations) and libzip (3MF packages).
# Sets PHOTORELIEF_FORMAT_LIBS for targets that compile core sources
# themselves (the fuzz targets).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET libexif)
find_package(TinyGLTF REQUIRED)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
set(PHOTORELIEF_FORMAT_LIBS PNG::PNG JPEG::JPEG PkgConfig::LIBEXIF TinyGLTF::TinyGLTF
    PkgConfig::LIBAV PkgConfig::LIBZIP)
