// Peak memory and time of the two programs as whole processes, as the
// kernel counts them, for the cases a user meets: a 12 MP JPEG opened on the
// window's command line and shown in both views (and an 8192 x 8192 PNG,
// the largest photograph taken), the batch tool with the same photograph,
// the batch tool with a grid switched to high resolution at max level 8 and
// two ticks, and the batch run with and without --glb. Each case runs
// several times; the table gives medians, beside the same cases for a
// reference build (--ref DIR holding its photorelief and
// photorelief-batch, e.g. copies made from main before a change).
//   bench_process [--runs N] [--ref DIR] [--photo FILE] [--no-window]
// The window cases need an X display (DISPLAY); the pictures are made by
// this program in a temporary folder and removed at the end.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/Jpeg.h"
#include "io/Png.h"

namespace fs = std::filesystem;

namespace {

struct CRun {
  double peakMB = 0.0;  // VmHWM (the window) or ru_maxrss (the batch tool)
  double seconds = 0.0;
  double cpu = 0.0;  // user + system time of a batch run (0 for the window)
  bool ok = false;
};

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Starts `argv` with its output into `log`; returns the child's id.
pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out || !std::freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// A batch run to its end: its peak resident memory from the kernel's
// accounting of the finished child, and its wall time.
CRun RunBatch(const std::vector<std::string>& argv, const std::string& log) {
  CRun r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Start(argv, log);
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakMB = usage.ru_maxrss * 1024.0 / 1e6;
    r.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
            1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return r;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

bool FileHas(const std::string& file, const char* text) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str().find(text) != std::string::npos;
}

// The window with the photograph on its command line: once the photograph
// has become a texture, both views draw it at every solver tick; the peak
// is read two seconds later, and the window is ended.
CRun RunWindow(const std::string& program, const std::string& photo, const std::string& log) {
  CRun r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Start({program, "--seed", "1", photo}, log);
  if (pid <= 0) return r;
  bool shown = false;
  for (int k = 0; k < 1200 && !shown; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = FileHas(log, "glTexImage2D : no error");
    if (waitpid(pid, nullptr, WNOHANG) == pid) return r;
  }
  if (shown) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    r.peakMB = StatusKb(pid, "VmHWM:") / 1e3 * 1.024;
    r.ok = r.peakMB > 0;
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return r;
}

// A picture with the look of a photograph to its encoder: smooth light
// over a fine texture, bottom row first.
std::vector<unsigned char> SyntheticPhoto(int w, int h, bool smooth) {
  std::vector<unsigned char> rgb(3 * static_cast<size_t>(w) * h);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
      seed = seed * 1103515245u + 12345u;
      const int noise = smooth ? 0 : static_cast<int>((seed >> 16) % 48) - 24;
      const double s = std::sin(x * 0.002) * std::cos(y * 0.003);
      for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>(128 + 90 * s + 30 * c) + noise;
        p[c] = static_cast<unsigned char>(std::clamp(v, 0, 255));
      }
    }
  return rgb;
}

struct CCase {
  const char* name;
  bool window;
  std::vector<std::string> args;  // after the program
  double perUnit;                 // pixels or points the bytes are counted per (0: none)
};

struct CProgram {
  std::string label, window, batch;
};

void PrintRow(const char* name, const std::string& label, const std::vector<CRun>& runs,
              double perUnit) {
  std::vector<double> peaks, times, cpus;
  int failed = 0;
  for (const CRun& r : runs) {
    if (!r.ok) {
      ++failed;
      continue;
    }
    peaks.push_back(r.peakMB);
    times.push_back(r.seconds);
    cpus.push_back(r.cpu);
  }
  const double peak = Median(peaks);
  std::printf("%-36s %-10s %9.1f MB %7.0f B %8.3f s %8.3f s  (%zu runs%s)\n", name, label.c_str(),
              peak, perUnit > 0 ? peak * 1e6 / perUnit : 0.0, Median(times), Median(cpus),
              peaks.size(), failed ? ", some failed" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool window = std::getenv("DISPLAY") != nullptr;
  std::string ref, photo;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--runs" && k + 1 < argc)
      runs = std::max(1, std::atoi(argv[++k]));
    else if (a == "--ref" && k + 1 < argc)
      ref = argv[++k];
    else if (a == "--photo" && k + 1 < argc)
      photo = argv[++k];
    else if (a == "--no-window")
      window = false;
  }
  const fs::path here = fs::canonical("/proc/self/exe").parent_path().parent_path();
  std::vector<CProgram> programs;
  if (!ref.empty())
    programs.push_back({"reference", ref + "/photorelief", ref + "/photorelief-batch"});
  programs.push_back(
      {"this", (here / "photorelief").string(), (here / "tools" / "photorelief-batch").string()});

  char pattern[] = "/tmp/bench_process.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  std::string why;
  const int w = 4000, h = 3000;
  if (photo.empty()) {
    photo = (dir / "photo12.jpg").string();
    std::vector<unsigned char> jpeg;
    const std::vector<unsigned char> rgb = SyntheticPhoto(w, h, false);
    if (!Global::EncodeJPEG(rgb.data(), w, h, 90, jpeg, why)) return 1;
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  }
  const std::string big = (dir / "big8k.png").string();
  if (window) {
    std::vector<unsigned char> png;
    const std::vector<unsigned char> rgb = SyntheticPhoto(8192, 8192, true);
    if (!Global::EncodePNG_RGB8(rgb.data(), 8192, 8192, png, why)) return 1;
    std::ofstream(big, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  const std::string grid8 = (dir / "m8.grid").string();
  std::ofstream(grid8) << "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\n\n\nL\n5\n8\n\nT\nN\n\nE\n";
  const std::string glb = (dir / "out.glb").string();
  const double pixels = double(w) * h;

  std::printf("photograph %s (%.1f MB), %d runs a case\n", photo.c_str(),
              fs::file_size(photo) / 1e6, runs);
  std::printf("load average at start: %s\n", LoadAverage().c_str());
  const std::vector<CCase> cases = {
      {"window, 12 MP JPEG shown", true, {photo}, pixels},
      {"window, 8192 x 8192 PNG shown", true, {big}, 8192.0 * 8192.0},
      {"batch, 12 MP JPEG, 2 ticks",
       false,
       {"--seed", "1", "--image", photo, "--ticks", "2"},
       pixels},
      {"batch, 12 MP JPEG, 2 ticks, --glb",
       false,
       {"--seed", "1", "--image", photo, "--ticks", "2", "--glb", glb, "--force"},
       pixels},
      {"batch, high resolution M=8, 2 ticks",
       false,
       {"--seed", "1", "--load", grid8, "--hr", "--ticks", "2"},
       66049.0},
  };
  std::printf("%-36s %-10s %12s %9s %10s %10s\n", "case", "program", "peak", "px/point", "wall",
              "cpu");
  // Wall and CPU times of the runs without and with --glb, per program.
  std::vector<std::vector<double>> glbTimes(programs.size() * 2), glbCpu(programs.size() * 2);
  for (const CCase& c : cases) {
    if (c.window && !window) continue;
    // The programs take turns, so that a change of the machine's load falls
    // on both alike.
    std::vector<std::vector<CRun>> results(programs.size());
    for (int k = 0; k < runs; ++k)
      for (size_t p = 0; p < programs.size(); ++p) {
        const std::string log = (dir / "log.txt").string();
        if (c.window) {
          results[p].push_back(RunWindow(programs[p].window, c.args[0], log));
        } else {
          std::vector<std::string> argv = {programs[p].batch};
          argv.insert(argv.end(), c.args.begin(), c.args.end());
          results[p].push_back(RunBatch(argv, log));
        }
      }
    for (size_t p = 0; p < programs.size(); ++p) {
      PrintRow(c.name, programs[p].label, results[p], c.perUnit);
      if (std::strstr(c.name, "JPEG, 2 ticks") && !c.window) {
        const bool withGlb = std::strstr(c.name, "--glb") != nullptr;
        for (const CRun& r : results[p])
          if (r.ok) {
            glbTimes[2 * p + (withGlb ? 1 : 0)].push_back(r.seconds);
            glbCpu[2 * p + (withGlb ? 1 : 0)].push_back(r.cpu);
          }
      }
    }
  }
  for (size_t p = 0; p < programs.size(); ++p) {
    const double without = Median(glbTimes[2 * p]), with = Median(glbTimes[2 * p + 1]);
    const double cpuWithout = Median(glbCpu[2 * p]), cpuWith = Median(glbCpu[2 * p + 1]);
    if (without > 0 && cpuWithout > 0)
      std::printf(
          "%-10s batch run with --glb / without: wall %.3f s / %.3f s = %.2fx, cpu %.3f s / "
          "%.3f s = %.2fx\n",
          programs[p].label.c_str(), with, without, with / without, cpuWith, cpuWithout,
          cpuWith / cpuWithout);
  }
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  fs::remove_all(dir);
  return 0;
}
