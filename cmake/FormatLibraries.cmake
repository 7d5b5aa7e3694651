# The image and mesh formats of the core go through Debian's libraries:
# libpng, libjpeg-turbo, libexif (the JPEG orientation) and tinygltf.
# Sets PHOTORELIEF_FORMAT_LIBS for targets that compile core sources
# themselves (the fuzz targets).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET libexif)
find_package(TinyGLTF REQUIRED)
set(PHOTORELIEF_FORMAT_LIBS PNG::PNG JPEG::JPEG PkgConfig::LIBEXIF TinyGLTF::TinyGLTF)
