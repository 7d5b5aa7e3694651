// Depth map benchmark: what a depth map costs the solver. On the grid of
// max level 7 fully refined (16641 points, world 0..100) a scene of 10 pins
// and one [p] curve is solved without a map and with a 257 x 257 map (a
// dome with the pins' scene blurred into it): the direct mode's first solve
// (numbering, assembly and factorisation included) and its re-solve after a
// pin's height changes, and each iterative basis from the start-up's small
// random heights until the solver stops itself (its convergence test: within
// 1e-6 of the height range of the exact minimum). It prints a table and
// the ratios with / without the map. Times are medians of the repeats.
//
// Usage: bench_depth [REPEATS]   (5)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "solver/Contour.h"
#include "solver/DepthMap.h"
#include "solver/PointCstr.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

class CQuiet {
 public:
  CQuiet() : m_pOld(std::cout.rdbuf(m_Sink.rdbuf())) {}
  ~CQuiet() { std::cout.rdbuf(m_pOld); }

 private:
  std::ostringstream m_Sink;
  std::streambuf* m_pOld;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::shared_ptr<const CDepthMap> MakeMap() {
  auto map = std::make_shared<CDepthMap>();
  const int n = 257;
  map->m_iWidth = map->m_iHeight = n;
  map->m_vGrey.resize(n * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double fx = c / double(n - 1), fy = 1.0 - r / double(n - 1);
      const double d = std::hypot(fx - 0.5, fy - 0.5) / 0.45;
      const double dome = d < 1 ? std::cos(d * M_PI / 2) * std::cos(d * M_PI / 2) : 0.0;
      const double step = 0.5 * std::erfc(-(fx - 0.7) / (0.015 * std::sqrt(2.0)));
      map->m_vGrey[r * n + c] =
          static_cast<uint16_t>(std::lround(65535 * (0.7 * dome + 0.3 * step)));
    }
  map->m_Mapping.bRange = true;
  map->m_Mapping.dZ0 = 0.0;
  map->m_Mapping.dZ1 = 20.0;
  return map;
}

// The scene in the start-up state, fully refined at max level 7, the
// system about to be assembled.
std::unique_ptr<CGrid> MakeScene(int mode, bool withMap) {
  CQuiet quiet;
  g_iMaxLevel = 7;
  g_iBaseLevel = 7;
  g_bHighRes = 0;
  srand(7);
  auto g = std::make_unique<CGrid>();
  g->Reset();
  g->Next_Operation = OP_NONE;
  g->m_iWaveMode = mode;
  srand(11);
  for (int k = 0; k < 10; ++k) {
    CPointCstr p;
    p.m_dX = 10 + 80 * (rand() / (RAND_MAX + 1.0));
    p.m_dY = 10 + 80 * (rand() / (RAND_MAX + 1.0));
    p.m_iFlags = CSTR_POSITION;
    p.m_dHeight = 20 * (rand() / (RAND_MAX + 1.0));
    g->AddPointCstr(p);
  }
  auto curve = std::make_unique<CCntrCtrl>();
  curve->m_iType = CURVE_POSITION;
  for (double y : {-5.0, 105.0}) {
    auto n = std::make_unique<CCntrNode>();
    n->m_dX = 70.3;
    n->m_dY = y;
    curve->m_lstNodes.push_back(std::move(n));
  }
  g->m_lstCurves.push_back(std::move(curve));
  if (withMap) g->SetDepthMap(MakeMap());
  g->Next_Operation = OP_NONE;
  g->m_iNbIter = -1;
  g->SetDiscMap();
  g->ResizeLambda();
  g->m_iNbIter = 0;
  return g;
}

struct CDirectTimes {
  double first = 0, resolve = 0;
};

CDirectTimes TimeDirect(bool withMap, int repeats) {
  std::vector<double> first, resolve;
  for (int r = 0; r < repeats; ++r) {
    // The first solve: the system's assembly and the factorisation.
    std::unique_ptr<CGrid> g = MakeScene(WAVE_DIRECT, withMap);
    CQuiet quiet;
    g->m_bRunSolver = 1;
    g_iSolverState = SOLVER_RUNNING;
    g->m_iNbIter = -1;
    auto t0 = Clock::now();
    g->UpdateGrid();
    first.push_back(Seconds(t0, Clock::now()));
    // A pin's new height: the rows are rebuilt, the factor is kept.
    g->m_lstPointCstr.front()->m_dHeight += 3.0;
    g->Post(OP_UPDATE_CONSTRAINTS);
    g->m_bRunSolver = 1;
    g_iSolverState = SOLVER_RUNNING;
    t0 = Clock::now();
    g->UpdateGrid();
    resolve.push_back(Seconds(t0, Clock::now()));
  }
  return {Median(first), Median(resolve)};
}

struct CIterative {
  int iterations = 0;
  double seconds = 0;
  bool converged = false;
};

CIterative Iterate(int mode, bool withMap, int maxTicks) {
  std::unique_ptr<CGrid> g = MakeScene(mode, withMap);
  CQuiet quiet;
  g->m_bRunSolver = 1;
  g_iSolverState = SOLVER_RUNNING;
  const auto t0 = Clock::now();
  for (int t = 0; t < maxTicks && g->m_bRunSolver; ++t) g->UpdateGrid();
  CIterative r;
  r.seconds = Seconds(t0, Clock::now());
  r.iterations = g->m_iNbIter;
  r.converged = g->m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED;
  return r;
}

const char* Name(int mode) {
  return mode == WAVE_NEW ? "WAVE_NEW" : mode == WAVE_SIMPLE ? "WAVE_SIMPLE" : "WAVE_NONE";
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("max level 7 fully refined, 10 pins and one [p] curve; map 257 x 257\n\n");
  std::printf("%-28s %12s %12s %8s\n", "direct mode (median s)", "no map", "with map", "ratio");
  const CDirectTimes a = TimeDirect(false, repeats), b = TimeDirect(true, repeats);
  std::printf("%-28s %12.4f %12.4f %8.2f\n", "first solve", a.first, b.first, b.first / a.first);
  std::printf("%-28s %12.4f %12.4f %8.2f\n", "re-solve (a pin's height)", a.resolve, b.resolve,
              b.resolve / a.resolve);
  std::printf("\n%-14s %22s %22s %8s\n", "iterative", "no map: iter (s)", "with map: iter (s)",
              "iter ratio");
  for (int mode : {WAVE_NEW, WAVE_SIMPLE, WAVE_NONE}) {
    const CIterative x = Iterate(mode, false, 20000), y = Iterate(mode, true, 20000);
    std::printf("%-14s %12d%s (%6.2f) %12d%s (%6.2f) %8.2f\n", Name(mode), x.iterations,
                x.converged ? " " : "*", x.seconds, y.iterations, y.converged ? " " : "*",
                y.seconds, double(y.iterations) / x.iterations);
  }
  std::printf("(* the solver stopped without converging, or the tick cap was reached)\n");
  return 0;
}
