// libFuzzer target for the BMP reader: any bytes, written to a file, must be
// either refused or read into an image that SaveBMP writes back and LoadBMP
// reads again unchanged. Seeds: fuzz/corpus_bmp/.
#include "io/Bmp.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string TempPath(const char* stem) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_" + std::to_string(getpid()) +
         ".bmp";
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

// The two scratch files of this process, removed when it exits.
struct ScratchFiles {
  const std::string input = TempPath("fuzz_bmp_in");
  const std::string output = TempPath("fuzz_bmp_out");
  ~ScratchFiles() {
    std::remove(input.c_str());
    std::remove(output.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFiles files;
  const std::string& input = files.input;
  const std::string& output = files.output;
  static std::ostringstream console;
  std::streambuf* old = std::cout.rdbuf(console.rdbuf());
  console.str("");

  if (!WriteFile(input, data, size)) std::abort();
  unsigned char* pixels = nullptr;
  int width = -1, height = -1;
  if (Global::LoadBMP(input.c_str(), &pixels, &width, &height, 1)) {
    if (width < 0 || height < 0 || width > Global::BMP_MAX_SIDE || height > Global::BMP_MAX_SIDE)
      std::abort();
    unsigned char* again = nullptr;
    int width2 = -1, height2 = -1;
    if (!Global::SaveBMP(output.c_str(), pixels, width, height, 1) ||
        !Global::LoadBMP(output.c_str(), &again, &width2, &height2, 1) || width2 != width ||
        height2 != height ||
        std::memcmp(pixels, again, static_cast<size_t>(3) * width * height) != 0)
      std::abort();
    std::free(again);
    std::free(pixels);
  } else if (pixels != nullptr || width != -1 || height != -1) {
    std::abort();  // a refused file must leave the outputs untouched
  }
  std::cout.rdbuf(old);
  return 0;
}
