// What each kind of curve does to the solved surface: a position curve cuts
// it into two independent sides, a normal curve lets it crease, a fairness
// curve straightens the profile along it. Every case is solved to
// convergence through the tick, in each basis the solver offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

const int kModes[] = {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW};

// Heights are compared relative to the range of the surface. The solver
// stops once its search direction vanishes (residual near 1e-11 of the
// constraint values here); the energy's weights, of order 1/h^4 in world
// units, leave the hierarchical bases about 1e-6 of the range from the exact
// planes at that point, while smoothing across a curve would be off by units.
const double kTolerance = 1e-5;

class CurveSurfaceTest : public ::testing::Test {
 protected:
  // A 17 x 17 grid over 0..100 (6.25 world units per step).
  void Build(int baseLevel, int mode) {
    g_iMaxLevel = 4;
    g_iBaseLevel = baseLevel;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    grid->m_iWaveMode = mode;
  }
  void AddPosition(double x, double y, double h) { AddPositionConstraint(*grid, x, y, h); }
  CCntrCtrl& AddCurve(int type, const std::vector<std::pair<double, double>>& world) {
    CConsoleCapture quiet;
    auto curve = std::make_unique<CCntrCtrl>();
    curve->m_iType = type;
    for (const auto& p : world) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = p.first;
      n->m_dY = p.second;
      curve->m_lstNodes.push_back(std::move(n));
    }
    grid->m_lstCurves.push_back(std::move(curve));
    return *grid->m_lstCurves.back();
  }
  // Rebuilds the map on the next tick and runs ticks until the solver stops
  // itself; false when the cap is reached first.
  bool Solve() {
    CConsoleCapture quiet;
    grid->Post(OP_REBUILD_DISCMAP);
    grid->m_bRunSolver = 1;
    for (int tick = 0; tick < 5000; ++tick) {
      grid->UpdateGrid();
      if (grid->m_bRunSolver == 0) return true;
    }
    return false;
  }
  // Calls f(i, j, height) for every active point.
  template <class F>
  void ForEachActive(F f) const {
    const int n = grid->m_iGridSize;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        if (grid->GetGridPointMask(i, j, 8)) f(i, j, grid->GetHeight(i, j));
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

std::string ModeName(int mode) {
  return mode == WAVE_NONE ? "WAVE_NONE" : mode == WAVE_SIMPLE ? "WAVE_SIMPLE" : "WAVE_NEW";
}

// A [p] curve across the whole grid through the middle of cell row 8
// (y = 53.125): three constraints at 0 below it and three at 20 above give
// two flat sides; the points of row 8 belong to the side below, those of row
// 9 to the side above.
TEST_F(CurveSurfaceTest, APositionCurveSeparatesTwoFlatSides) {
  for (int mode : kModes) {
    SCOPED_TRACE(ModeName(mode));
    Build(2, mode);
    for (auto xy : {std::make_pair(25.0, 25.0), {75.0, 25.0}, {50.0, 37.5}})
      AddPosition(xy.first, xy.second, 0.0);
    for (auto xy : {std::make_pair(25.0, 75.0), {75.0, 75.0}, {50.0, 62.5}})
      AddPosition(xy.first, xy.second, 20.0);
    AddCurve(CURVE_POSITION, {{-10.0, 53.125}, {110.0, 53.125}});
    ASSERT_TRUE(Solve());
    double worst = 0.0;
    int rows8 = 0, rows9 = 0;
    ForEachActive([&](int i, int j, double h) {
      const double target = j <= 8 ? 0.0 : 20.0;
      worst = std::max(worst, std::fabs(h - target));
      rows8 += j == 8;
      rows9 += j == 9;
      if (std::fabs(h - target) > kTolerance * 20.0)
        ADD_FAILURE() << "(" << i << ", " << j << ") at " << h;
    });
    EXPECT_EQ(rows8, 17);  // the row on either side of the gap is refined
    EXPECT_EQ(rows9, 17);
    EXPECT_LT(worst, kTolerance * 20.0);
  }
}

// Without the curve the same constraints give a smooth transition: the
// rows next to the curve take heights between the two sides.
TEST_F(CurveSurfaceTest, WithoutThePositionCurveTheSurfaceIsSmoothAcross) {
  Build(2, WAVE_NEW);
  for (auto xy : {std::make_pair(25.0, 25.0), {75.0, 25.0}, {50.0, 37.5}})
    AddPosition(xy.first, xy.second, 0.0);
  for (auto xy : {std::make_pair(25.0, 75.0), {75.0, 75.0}, {50.0, 62.5}})
    AddPosition(xy.first, xy.second, 20.0);
  ASSERT_TRUE(Solve());
  const double h = grid->GetHeight(8, 8);
  EXPECT_GT(h, 2.0);
  EXPECT_LT(h, 18.0);
}

// The roof: z = x left of a vertical [n] curve at x = 50, z = 100 - x right
// of it. The surface is exactly those two planes, with the crease on the curve.
TEST_F(CurveSurfaceTest, ANormalCurveLetsTheSurfaceCrease) {
  for (int mode : kModes) {
    SCOPED_TRACE(ModeName(mode));
    Build(2, mode);
    for (auto xy : {std::make_pair(12.5, 12.5), {37.5, 12.5}, {25.0, 75.0}})
      AddPosition(xy.first, xy.second, xy.first);
    for (auto xy : {std::make_pair(62.5, 12.5), {87.5, 12.5}, {75.0, 75.0}})
      AddPosition(xy.first, xy.second, 100.0 - xy.first);
    AddCurve(CURVE_NORMAL, {{50.0, 0.0}, {50.0, 100.0}});
    ASSERT_TRUE(Solve());
    double worst = 0.0;
    ForEachActive([&](int i, int j, double h) {
      const double x = grid->UToWorld(i);
      const double target = x <= 50.0 ? x : 100.0 - x;
      worst = std::max(worst, std::fabs(h - target));
      if (std::fabs(h - target) > kTolerance * 50.0)
        ADD_FAILURE() << "(" << i << ", " << j << ") at " << h << " for " << target;
    });
    EXPECT_LT(worst, kTolerance * 50.0);
    for (int j = 0; j < grid->m_iGridSize; ++j) EXPECT_TRUE(grid->GetGridPointMask(8, j, 1)) << j;
  }
}

// The height profile along y = 50 under a bump pinned at (50, 50): its
// squared second differences, a measure of how far it is from straight.
double Bending(const CGrid& g) {
  std::vector<double> h;
  for (int i = 1; i < g.m_iGridSize - 1; ++i) h.push_back(g.GetHeight(i, 8));
  double s = 0.0;
  for (size_t k = 1; k + 1 < h.size(); ++k) {
    const double d = h[k - 1] - 2 * h[k] + h[k + 1];
    s += d * d;
  }
  return s;
}

TEST_F(CurveSurfaceTest, AFairnessCurveStraightensTheProfileAlongIt) {
  for (int mode : kModes) {
    SCOPED_TRACE(ModeName(mode));
    double bending[2] = {0.0, 0.0};
    for (int withCurve = 0; withCurve < 2; ++withCurve) {
      Build(4, mode);
      AddPosition(50.0, 50.0, 20.0);
      for (auto xy : {std::make_pair(12.5, 12.5), {87.5, 12.5}, {12.5, 87.5}, {87.5, 87.5}})
        AddPosition(xy.first, xy.second, 0.0);
      if (withCurve) {
        // One segment: the fairness energy bends no profile within a segment
        // but leaves the turn at a node free.
        CCntrCtrl& c = AddCurve(CURVE_FAIRNESS, {{6.25, 50.0}, {93.75, 50.0}});
        for (auto& n : c.m_lstNodes) n->m_dCurvLeft = n->m_dCurvRight = 1000.0;
      }
      ASSERT_TRUE(Solve());
      ASSERT_NEAR(grid->GetHeight(8, 8), 20.0, kTolerance * 20.0);
      bending[withCurve] = Bending(*grid);
    }
    EXPECT_GT(bending[0], 1.0);
    EXPECT_LT(bending[1], 0.1 * bending[0]) << "without " << bending[0] << ", with " << bending[1];
  }
}

}  // namespace
