// Command-line live wire; see ScissorsCommand.h.
#include "scissors/ScissorsCommand.h"

#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "scissors/ScissorNodeBuffer.h"
#include "scissors/iScissor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The reader's pixel buffer goes back through std::free, so the unique_ptr that owns it needs this
// deleter in place of the default delete.
struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

bool Inside(int c, int r, int width, int height) {
  return c >= 0 && c < width && r >= 0 && r < height;
}

// The picture turned upside down, as the scissors window holds it: image row
// j is file row height - 1 - j.
std::vector<unsigned char> TopRowFirst(const unsigned char* bottomUp, int width, int height) {
  // Source rows are taken as packed: 3 x width bytes with no padding. Working in size_t keeps the
  // offsets of a large image from overflowing int.
  const size_t rowBytes = static_cast<size_t>(3) * width;
  std::vector<unsigned char> image(rowBytes * height);
  for (int j = 0; j < height; ++j)
    std::memcpy(image.data() + j * rowBytes, bottomUp + (height - 1 - j) * rowBytes, rowBytes);
  return image;
}

}  // namespace

int RunScissorsCommand(const char* bmpPath, int c0, int r0, int c1, int r1, std::ostream& out,
                       std::ostream& err) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The reader says why it refuses a file on the console; standard error
  // gets that reason too.
  std::ostringstream trace;
  // std::cout writes into trace only during the load. Its own buffer must be back before the
  // captured text is printed, and before trace goes out of scope, or the stream would be left
  // pointing at a dead buffer.
  std::streambuf* console = std::cout.rdbuf(trace.rdbuf());
  const bool read = Global::LoadImageFile(bmpPath, &pixels, &width, &height, 1);
  std::cout.rdbuf(console);
  std::cout << trace.str() << std::flush;
  if (!read) {
    // Only the last line of the reader's output joins the message: "a\nb\n" loses its final
    // newline and is then cut after the remaining one, which leaves "b". With no output the colon
    // is left out too.
    std::string why = trace.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    why = why.substr(why.rfind('\n') == std::string::npos ? 0 : why.rfind('\n') + 1);
    err << "scissors: cannot read '" << (bmpPath ? bmpPath : "") << "' as a BMP, PNG or JPEG image"
        << (why.empty() ? "" : ": " + why) << std::endl;
    return 2;
  }
  // From here on each early return frees the pixels.
  std::unique_ptr<unsigned char, FreeDeleter> owner(pixels);
  const int points[2][2] = {{c0, r0}, {c1, r1}};
  for (const auto& point : points) {
    if (!Inside(point[0], point[1], width, height)) {
      err << "scissors: point (" << point[0] << ", " << point[1] << ") lies outside the " << width
          << " x " << height << " image" << std::endl;
      return 2;
    }
  }

  if (!CScissorNodeBuffer::Fits(width, height)) {
    err << "scissors: a " << width << " x " << height
        << " image is larger than the live-wire search takes (" << CScissorNodeBuffer::kMaxPixels
        << " pixels)" << std::endl;
    return 2;
  }
  const std::vector<unsigned char> image = TopRowFirst(pixels, width, height);
  // The bottom-up copy is no longer needed; dropping it before the much larger node buffer is
  // allocated lowers the peak memory.
  owner.reset();
  CScissorNodeBuffer nodes(width, height);
  if (nodes.IsEmpty()) {
    err << "scissors: not enough memory for a " << width << " x " << height << " image"
        << std::endl;
    return 2;
  }
  ComputeLinkCosts(nodes.Data(), image.data(), width, height);

  char line[64];
  std::snprintf(line, sizeof line, "current seed position: ( %4d , %4d ).", c0, r0);
  std::cout << line << std::endl;
  // Works on the link costs computed above and must come before GetMinimumPath. Fits() has bounded
  // width * height to 2^26, so the int product cannot overflow.
  ComputePathTree(c0, r0, nodes.Data(), width, height, width * height);
  std::cout << "minimun path tree is finished" << std::endl;

  CScissorPath path;
  GetMinimumPath(path, c1, r1, nodes.Data(), width, height);
  out << "path " << path.size() << "\n";
  for (const CScissorNode* node : path) out << node->m_sColumn << " " << node->m_sRow << "\n";
  out.flush();
  return 0;
}
