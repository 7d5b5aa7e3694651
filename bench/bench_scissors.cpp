// Live-wire benchmark: the full search from the centre of two synthetic
// photographs (1024 x 768 and 2048 x 1536: gradients, noise and a few strong
// edges), written as BMP files and read back as the scissors window reads
// them. Cost build and search are timed separately, median of 5 runs, with
// the peak memory per pixel; when OpenCV was found at configure time the same
// image goes through cv::segmentation::IntelligentScissorsMB (applyImage,
// buildMap) in the same run, and the ratio ours / OpenCV is printed.
// The tree checksum identifies the search's result: an optimisation must
// leave it unchanged.
//
// Usage: bench_scissors [RUNS]   (RUNS defaults to 5)
#include "io/Bmp.h"
#include "scissors/ScissorNodeBuffer.h"
#include "scissors/iScissor.h"

#ifdef PHOTORELIEF_HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#endif

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Deterministic picture, top row first: a diagonal colour gradient, value
// noise from a fixed linear congruential generator, a bright disc, a dark
// vertical bar and a diagonal stripe.
std::vector<unsigned char> MakePicture(int width, int height) {
  std::vector<unsigned char> rgb(size_t(3) * width * height);
  uint32_t state = 12345;
  const double cx = 0.35 * width, cy = 0.55 * height, radius = 0.2 * height;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      double v[3] = {40.0 + 120.0 * i / width, 30.0 + 100.0 * j / height,
                     90.0 + 60.0 * (i + j) / (width + height)};
      if ((i - cx) * (i - cx) + (j - cy) * (j - cy) < radius * radius)
        v[0] += 70, v[1] += 60, v[2] += 20;
      if (i > 0.7 * width && i < 0.75 * width) v[0] -= 30, v[1] -= 25, v[2] -= 20;
      if (std::abs((i - 0.1 * width) - 1.3 * j) < 6) v[1] += 80;
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        const double noise = double(state >> 24) / 255.0 * 24.0 - 12.0;
        const double x = v[c] + noise;
        rgb[(size_t(j) * width + i) * 3 + c] = static_cast<unsigned char>(x < 0     ? 0
                                                                          : x > 255 ? 255
                                                                                    : x);
      }
    }
  return rgb;
}

// Writes the picture as a bottom-up BMP, reads it back with LoadBMP and turns
// it as the scissors window does (row 0 the top of the picture).
std::vector<unsigned char> RoundTripThroughBmp(const std::vector<unsigned char>& picture, int width,
                                               int height, const std::string& path) {
  const size_t rowBytes = size_t(3) * width;
  std::vector<unsigned char> bottomUp(picture.size());
  for (int j = 0; j < height; ++j)
    std::memcpy(&bottomUp[(height - 1 - j) * rowBytes], &picture[j * rowBytes], rowBytes);
  unsigned char* loaded = nullptr;
  int w = 0, h = 0;
  if (!Global::SaveBMP(path.c_str(), bottomUp.data(), width, height, 1) ||
      !Global::LoadBMP(path.c_str(), &loaded, &w, &h, 1) || w != width || h != height) {
    std::cerr << "bench_scissors: cannot write and read " << path << std::endl;
    std::exit(1);
  }
  std::vector<unsigned char> image(picture.size());
  for (int j = 0; j < height; ++j)
    std::memcpy(&image[j * rowBytes], loaded + (height - 1 - j) * rowBytes, rowBytes);
  std::free(loaded);
  return image;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Resident-set size and its high-water mark, in bytes, from /proc.
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1) * 1024;
  return -1;
}

// Peak growth of the resident set while work runs after prepare, measured in a child
// process so that its allocator settings do not touch the timed runs: there
// large blocks always come from and go back to the system, so that the
// resident set follows what the work allocates. -1 when the kernel does not
// let the high-water mark be reset.
long PeakExtraBytes(const std::function<void()>& prepare, const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    prepare();
    long peak = -1;
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    if (reset) {
      reset.close();
      const long before = StatusBytes("VmRSS:");
      work();
      peak = StatusBytes("VmHWM:") - before;
    }
    const ssize_t written = write(fds[1], &peak, sizeof peak);
    _exit(written == sizeof peak ? 0 : 1);
  }
  close(fds[1]);
  long peak = -1;
  if (child < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return peak;
}

struct Measure {
  double build = 0, search = 0, total = 0;
  double bytesPerPixel = -1;
};

// Hash of every node's predecessor and cost: equal checksums, equal trees.
uint64_t TreeChecksum(const CScissorNodeBuffer& nodes, int width) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t p = 0; p < nodes.Size(); ++p) {
    const CScissorNode& node = nodes.Data()[p];
    uint32_t cost;
    std::memcpy(&cost, &node.m_fTotalCost, sizeof cost);
    const CScissorNode* before = GetPrevNode(nodes.Data(), width, node);
    const uint64_t prev = before ? uint64_t(before - nodes.Data()) : ~0ull;
    for (uint64_t v : {prev, uint64_t(cost)}) hash = (hash ^ v) * 1099511628211ull;
  }
  return hash;
}

// Medians of runs of a two-step job; step(build, search) times one run.
void TimeRuns(int runs, const std::function<void(double*, double*)>& step, Measure* m) {
  std::vector<double> builds, searches, totals;
  for (int r = 0; r < runs; ++r) {
    double b = 0, s = 0;
    step(&b, &s);
    builds.push_back(b);
    searches.push_back(s);
    totals.push_back(b + s);
  }
  m->build = Median(builds);
  m->search = Median(searches);
  m->total = Median(totals);
}

double PerPixel(long bytes, int width, int height) {
  return bytes < 0 ? -1 : double(bytes) / (double(width) * height);
}

// Our live wire as the scissors window runs it: node buffer and link costs
// once per image, then the full search from the centre.
class OurScissors {
 public:
  OurScissors(const std::vector<unsigned char>& image, int width, int height)
      : m_Image(image), m_iWidth(width), m_iHeight(height) {}

  void Run(double* build, double* search, uint64_t* checksum = nullptr) const {
    std::ostringstream sink;  // the search's console line
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    CScissorNodeBuffer nodes;
    *build = Seconds([&] {
      nodes = CScissorNodeBuffer(m_iWidth, m_iHeight);
      ComputeLinkCosts(nodes.Data(), m_Image.data(), m_iWidth, m_iHeight);
    });
    *search = Seconds([&] {
      ComputePathTree(m_iWidth / 2, m_iHeight / 2, nodes.Data(), m_iWidth, m_iHeight,
                      m_iWidth * m_iHeight);
    });
    std::cout.rdbuf(console);
    if (checksum) *checksum = TreeChecksum(nodes, m_iWidth);
  }

 private:
  const std::vector<unsigned char>& m_Image;
  int m_iWidth, m_iHeight;
};

#ifdef PHOTORELIEF_HAVE_OPENCV
// OpenCV's intelligent scissors on the same file: applyImage is its cost
// build, buildMap its search from the centre.
class OpenCVScissors {
 public:
  OpenCVScissors(const std::string& path, const std::vector<unsigned char>& image, int width,
                 int height)
      : m_Path(path), m_Image(image), m_iWidth(width), m_iHeight(height) {}

  void Load() {
    m_Bgr = cv::imread(m_Path, cv::IMREAD_COLOR);
    bool same = m_Bgr.cols == m_iWidth && m_Bgr.rows == m_iHeight;
    // Same pixels as ours, same orientation.
    for (int j = 0; same && j < m_iHeight; j += 97)
      for (int i = 0; same && i < m_iWidth; i += 89)
        for (int c = 0; c < 3; ++c)
          same = same &&
                 m_Bgr.at<cv::Vec3b>(j, i)[2 - c] == m_Image[(size_t(j) * m_iWidth + i) * 3 + c];
    if (!same) {
      std::cerr << "bench_scissors: OpenCV reads " << m_Path << " differently" << std::endl;
      std::exit(1);
    }
  }

  void Run(double* build, double* search) const {
    cv::segmentation::IntelligentScissorsMB tool;
    *build = Seconds([&] { tool.applyImage(m_Bgr); });
    *search = Seconds([&] { tool.buildMap(cv::Point(m_iWidth / 2, m_iHeight / 2)); });
  }

 private:
  std::string m_Path;
  const std::vector<unsigned char>& m_Image;
  int m_iWidth, m_iHeight;
  cv::Mat m_Bgr;
};
#endif

void PrintRow(const char* who, int width, int height, const Measure& m) {
  char memory[32] = "n/a";
  if (m.bytesPerPixel >= 0) std::snprintf(memory, sizeof memory, "%.1f", m.bytesPerPixel);
  std::printf("%-11s %4d x %-5d %10.1f %10.1f %10.1f %12s\n", who, width, height, 1e3 * m.build,
              1e3 * m.search, 1e3 * m.total, memory);
}

struct Picture {
  int width, height;
  std::string path;
  std::vector<unsigned char> image;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string pattern = (fs::temp_directory_path() / "bench_scissors_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::cerr << "bench_scissors: cannot make a temporary folder" << std::endl;
    return 1;
  }
  const fs::path dir = pattern;

  std::vector<Picture> pictures;
  for (const auto& size : {std::pair<int, int>{1024, 768}, std::pair<int, int>{2048, 1536}}) {
    Picture p{size.first, size.second, "", {}};
    p.path =
        (dir / ("synthetic_" + std::to_string(p.width) + "x" + std::to_string(p.height) + ".bmp"))
            .string();
    std::ostringstream sink;  // LoadBMP's console line
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    p.image = RoundTripThroughBmp(MakePicture(p.width, p.height), p.width, p.height, p.path);
    std::cout.rdbuf(console);
    pictures.push_back(std::move(p));
  }

  // Memory first, each run in a child process, before this process starts
  // any of OpenCV's threads.
  std::vector<Measure> ours(pictures.size()), theirs(pictures.size()), theirs1(pictures.size());
  for (size_t k = 0; k < pictures.size(); ++k) {
    const Picture& p = pictures[k];
    const OurScissors mine(p.image, p.width, p.height);
    double b, s;
    ours[k].bytesPerPixel =
        PerPixel(PeakExtraBytes([] {}, [&] { mine.Run(&b, &s); }), p.width, p.height);
#ifdef PHOTORELIEF_HAVE_OPENCV
    OpenCVScissors cv(p.path, p.image, p.width, p.height);
    theirs[k].bytesPerPixel =
        PerPixel(PeakExtraBytes([&] { cv.Load(); }, [&] { cv.Run(&b, &s); }), p.width, p.height);
    theirs1[k].bytesPerPixel = theirs[k].bytesPerPixel;
#endif
  }

  std::printf("median of %d runs; times in ms; memory: peak resident growth per pixel (bytes)\n",
              runs);
  std::printf("%-11s %-12s %10s %10s %10s %12s\n", "", "image", "cost build", "search", "total",
              "bytes/pixel");
  for (size_t k = 0; k < pictures.size(); ++k) {
    const Picture& p = pictures[k];
    const OurScissors mine(p.image, p.width, p.height);
    uint64_t checksum = 0;
    double b, s;
    mine.Run(&b, &s, &checksum);
    TimeRuns(
        runs, [&](double* build, double* search) { mine.Run(build, search); }, &ours[k]);
    PrintRow("ours", p.width, p.height, ours[k]);
#ifdef PHOTORELIEF_HAVE_OPENCV
    OpenCVScissors cv(p.path, p.image, p.width, p.height);
    cv.Load();
    cv::setNumThreads(-1);
    TimeRuns(
        runs, [&](double* build, double* search) { cv.Run(build, search); }, &theirs[k]);
    PrintRow("OpenCV", p.width, p.height, theirs[k]);
    cv::setNumThreads(1);
    TimeRuns(
        runs, [&](double* build, double* search) { cv.Run(build, search); }, &theirs1[k]);
    cv::setNumThreads(-1);
    PrintRow("OpenCV 1t", p.width, p.height, theirs1[k]);
    const Measure& o = ours[k];
    const Measure& t = theirs[k];
    std::printf(
        "%-11s %4d x %-5d %10.2f %10.2f %10.2f %12.2f\n", "ours/OpenCV", p.width, p.height,
        o.build / t.build, o.search / t.search, o.total / t.total,
        o.bytesPerPixel > 0 && t.bytesPerPixel > 0 ? o.bytesPerPixel / t.bytesPerPixel : 0.0);
#endif
    std::printf("tree checksum %dx%d: %016llx\n", p.width, p.height,
                static_cast<unsigned long long>(checksum));
    std::fflush(stdout);
  }
#ifndef PHOTORELIEF_HAVE_OPENCV
  std::printf("OpenCV was not found at configure time: no comparison\n");
#endif
  fs::remove_all(dir);
  return 0;
}
