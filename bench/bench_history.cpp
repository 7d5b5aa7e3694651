// The scene history: what one step keeps and what an undo costs, at the
// start-up level and at finer max levels, with a few constraints and a curve
// on the grid, before and after the high resolution has been used.
// Prints one line per case; measures, never passes or fails on time.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>

#include "grid/Grid.h"
#include "grid/SceneHistory.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Case(int maxLevel, bool highRes) {
  g_iMaxLevel = maxLevel;
  g_iBaseLevel = 5;
  g_bHighRes = 0;
  std::streambuf* console = std::cout.rdbuf(nullptr);
  CGrid grid;
  for (int k = 0; k < 5; ++k) {
    CPointCstr p;
    p.m_dX = 10 + 20 * k;
    p.m_dY = 50;
    p.m_dHeight = k;
    p.m_iFlags = CSTR_POSITION;
    grid.AddPointCstr(p);
  }
  std::list<std::unique_ptr<CPointCstr>> curve;
  for (const double y : {10.0, 50.0, 90.0}) {
    auto p = std::make_unique<CPointCstr>();
    p->m_dX = 50;
    p->m_dY = y;
    curve.push_back(std::move(p));
  }
  grid.AddContour(curve, CURVE_POSITION, 0);
  grid.SetDiscMap();
  if (highRes) {
    g_bHighRes = 1;
    grid.SwitchResolution(1);
  }
  grid.UpdateGrid();

  const auto t0 = std::chrono::steady_clock::now();
  grid.BeginStep("add constraint");
  const double step = Seconds(t0);
  CPointCstr p;
  p.m_dX = 30;
  p.m_dY = 30;
  p.m_iFlags = CSTR_POSITION;
  grid.AddPointCstr(p);
  const size_t bytes = grid.History().Bytes();
  const auto t1 = std::chrono::steady_clock::now();
  grid.History().Undo(grid);
  const double undo = Seconds(t1);
  std::cout.rdbuf(console);
  std::printf("max level %2d %s  active points %8d  step %10.1f kB  begin step %7.3f s  undo %7.3f s\n",
              maxLevel, highRes ? "high res" : "low res ", grid.m_iNbAPoints, bytes / 1024.0, step,
              undo);
}

}  // namespace

int main() {
  std::printf("history limit %.0f MiB\n", CSceneHistory::kDefaultLimitBytes / 1048576.0);
  for (const int level : {7, 9})
    for (const bool highRes : {false, true}) Case(level, highRes);
  return 0;
}
