// Memory of the model per active point at max levels 7, 8 and 10: a grid at
// base level 5 as made, the same grid in high resolution (every lattice
// point active), and the load of a 200-byte file that asks for max level M
// with a single leaf. Each case runs in a child process of its own, which
// reports its peak resident memory (VmHWM) above the process's own size
// before the grid was made, its resident memory with the grid made
// ("now"), and the number of cells made.
//   bench_memory [LEVEL...]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "grid/Operations.h"

namespace {

// A field of /proc/self/status in kB.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

struct CResult {
  long baseKb = 0, peakKb = 0, rssKb = 0;
  int points = 0, cells = 0;
  double seconds = 0.0;
};

// Cells made (leaves and the cells above and below the frontier).
int CountCells(const CQuadT* c) {
  int n = 1;
  if (c->HasChildren())
    for (const CQuadT* ch : c->m_pChild) n += CountCells(ch);
  return n;
}

// What a case reports from its grid while it is alive.
struct CReport {
  int points, cells;
  long rssKb;
};
CReport Report(const CGrid& g) {
  return {g.m_iNbAPoints, CountCells(g.m_pQuadTree), StatusKb("VmRSS:")};
}

// Runs `work` in a child; the child reports its memory through a pipe.
template <class F>
CResult InChild(F work) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    CResult r;
    std::streambuf* old = std::cout.rdbuf(nullptr);
    r.baseKb = StatusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    const CReport report = work();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.points = report.points;
    r.cells = report.cells;
    r.rssKb = report.rssKb;
    r.peakKb = StatusKb("VmHWM:");
    std::cout.rdbuf(old);
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  CResult r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r.points = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

void Print(const char* what, int level, const CResult& r) {
  const double bytes = (r.peakKb - r.baseKb) * 1024.0;
  std::printf(
      "%-28s M=%2d  points %8d  cells %8d  peak %8.1f MB  now %8.1f MB  %9.0f B/point  %6.2f s\n",
      what, level, r.points, r.cells, bytes / 1e6, (r.rssKb - r.baseKb) * 1024.0 / 1e6,
      r.points > 0 ? bytes / r.points : 0.0, r.seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> levels;
  for (int k = 1; k < argc; ++k) levels.push_back(std::atoi(argv[k]));
  if (levels.empty()) levels = {7, 8, 10};
  std::printf("sizeof CQuadT %zu, CEdge %zu, CSaveQuadT %zu\n", sizeof(CQuadT), sizeof(CEdge),
              sizeof(CSaveQuadT));
  for (const int M : levels) {
    // The grid as made: base level 5, low resolution.
    Print("base level 5", M, InChild([M] {
            g_iMaxLevel = M;
            g_iBaseLevel = 5;
            CGrid grid;
            return Report(grid);
          }));
    // Every lattice point active: the grid made at base level 5 and switched
    // to high resolution.
    Print("high resolution (all points)", M, InChild([M] {
            g_iMaxLevel = M;
            g_iBaseLevel = 5;
            CGrid grid;
            grid.Post(OP_TO_HR);
            grid.UpdateGrid();
            return Report(grid);
          }));
    // The 200-byte file of the report: max level M, one leaf.
    Print("load of 'L 1 M', tree N", M, InChild([M] {
            g_iMaxLevel = 7;
            g_iBaseLevel = 5;
            CGrid grid;
            const std::string text = "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\n\n\nL\n1\n" +
                                     std::to_string(M) + "\n\nT\nN\n\nE\n";
            grid.LoadFromMemory(text.data(), text.size(), "bench.grid");
            return Report(grid);
          }));
  }
  return 0;
}
