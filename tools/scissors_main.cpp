// photorelief-scissors IMAGE.bmp C0 R0 C1 R1
// Prints the live wire from pixel (C1, R1) back to the seed (C0, R0), row 0
// at the top of the picture. The batch tool offers the same as --scissors.
#include "scissors/ScissorsCommand.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace {

bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int coords[4];
  bool ok = argc == 6;
  for (int a = 0; ok && a < 4; ++a) ok = ParseInt(argv[2 + a], &coords[a]);
  if (!ok) {
    std::cerr << "usage: photorelief-scissors IMAGE.bmp C0 R0 C1 R1 (integer pixel positions)"
              << std::endl;
    return 2;
  }
  return RunScissorsCommand(argv[1], coords[0], coords[1], coords[2], coords[3], std::cout);
}
