// Assembly of the constrained system: sparse rows, the numbering of the
// active points, area weights, the energy matrix (planes cost nothing,
// discontinuity marks remove exactly their terms, fairness curves) and the
// constraint rows built from point-constraint records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/GridCases.h"
#include "tests/support/TestSupport.h"

namespace {

void Rebuild(CGrid& g) {
  CConsoleCapture quiet;
  g.m_iNbIter = -1;
  g.SetSparseH();
}

// A field by point number from f(world x, world y).
std::vector<double> Field(const CGrid& g, const std::function<double(double, double)>& f) {
  std::vector<double> h(g.m_iNbAPoints);
  for (int n = 0; n < g.m_iNbAPoints; ++n)
    h[n] = f(g.UToWorld(g.m_pfHPoints[2 * n]), g.VToWorld(g.m_pfHPoints[2 * n + 1]));
  return h;
}

double Energy(const CCsrMatrix& H, const std::vector<double>& h) {
  double e = 0.0;
  for (size_t r = 0; r < h.size(); ++r) e += h[r] * H[r].Dot(h.data());
  return e;
}

// Copies a field by number onto the height grid, for GetHeightAt.
void ScatterField(CGrid& g, const std::vector<double>& h) {
  for (int n = 0; n < g.m_iNbAPoints; ++n)
    g.m_pfHeightGrid[g.Index(int(g.m_pfHPoints[2 * n]), int(g.m_pfHPoints[2 * n + 1]))] = h[n];
}

class AssemblyTest : public ::testing::Test {
 protected:
  CGlobalsGuard guard;
};

TEST_F(AssemblyTest, SparseRowMergesColumnsAndGrowsByPowersOfTwo) {
  CSparseRow row;
  const double v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(row.Dot(v), 0.0);
  struct {
    int column;
    double value;
    int count, capacity;
  } steps[] = {{3, 1.0, 1, 1}, {5, 2.0, 2, 2}, {3, 0.5, 2, 2}, {0, -1.0, 3, 4},
               {7, 1.0, 4, 4}, {6, 1.0, 5, 8}, {5, 1.0, 5, 8}};
  for (const auto& s : steps) {
    row.Add(s.column, s.value);
    EXPECT_EQ(row.Count(), s.count) << "after column " << s.column;
    EXPECT_EQ(row.Capacity(), s.capacity) << "after column " << s.column;
  }
  EXPECT_EQ(row.Get(3), 1.5);
  EXPECT_EQ(row.Get(5), 3.0);
  EXPECT_EQ(row.Get(1), 0.0);
  EXPECT_DOUBLE_EQ(row.Dot(v), 1.5 * 4 + 3.0 * 6 - 1.0 * 1 + 8 + 7);
  row.Clear();
  EXPECT_EQ(row.Dot(v), 0.0);
  EXPECT_EQ(row.Capacity(), 8);
}

// The corners first, then the root's side midpoints (codes +2 on sides along
// x, -2 along y), then its centre (3).
TEST_F(AssemblyTest, CoarseGridsAreNumberedInTheirFixedOrder) {
  struct {
    int level;
    std::vector<std::array<int, 3>> points;  // i, j, level code, by number
  } cases[] = {
      {0, {{0, 0, 1}, {8, 0, 1}, {8, 8, 1}, {0, 8, 1}}},
      {1,
       {{0, 0, 1},
        {8, 0, 1},
        {8, 8, 1},
        {0, 8, 1},
        {4, 0, 2},
        {8, 4, -2},
        {4, 8, 2},
        {0, 4, -2},
        {4, 4, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    g_iMaxLevel = 3;
    g_iBaseLevel = c.level;
    CConsoleCapture console;
    CGrid g;
    const std::string line = std::to_string(c.points.size()) + " points\n";
    EXPECT_EQ(console.Count("*** SetSparseH ***\n" + line), 1) << console.Text();
    ASSERT_EQ(g.m_iNbAPoints, static_cast<int>(c.points.size()));
    for (size_t n = 0; n < c.points.size(); ++n) {
      const auto& p = c.points[n];
      EXPECT_EQ(g.m_piHNumber[g.Index(p[0], p[1])], static_cast<int>(n));
      EXPECT_EQ(g.m_piHLevelCode[g.Index(p[0], p[1])], p[2]);
      EXPECT_EQ(g.m_pfHPoints[2 * n], p[0]);
      EXPECT_EQ(g.m_pfHPoints[2 * n + 1], p[1]);
    }
    EXPECT_EQ(g.m_iNbIter, 0);
    EXPECT_EQ(g.m_SparseH.Rows(), g.m_iNbAPoints);
  }
}

// Every active point gets exactly one number, nothing else gets one; the
// passes (|code| with 2k for midpoints, 2k + 1 for centres) never decrease
// with the number; the coefficients come from the coefficient grid.
TEST_F(AssemblyTest, EveryActivePointIsNumberedOnceFromCoarseToFine) {
  for (const CGridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(c);
    const int n2 = g->m_iGridSize * g->m_iGridSize;
    for (int p = 0; p < n2; ++p) g->m_pfWaveCoefGrid[p] = g->m_piPointMask[p] & 8 ? 1000 + p : 0;
    Rebuild(*g);
    EXPECT_EQ(g->m_iNbAPoints, g->CountActivePoints());
    EXPECT_EQ(g->m_iNbCells, g->m_pQuadTree->CountLeaves());
    std::vector<int> positionOf(g->m_iNbAPoints, -1);
    for (int p = 0; p < n2; ++p) {
      const int num = g->m_piHNumber[p];
      const bool active = g->m_piPointMask[p] & 8;
      if (!active) {
        EXPECT_EQ(num, -1) << "inactive position " << p;
        EXPECT_EQ(g->m_piHLevelCode[p], 0) << "inactive position " << p;
        continue;
      }
      ASSERT_GE(num, 0) << "active position " << p;
      ASSERT_LT(num, g->m_iNbAPoints);
      EXPECT_EQ(positionOf[num], -1) << "number " << num << " given twice";
      positionOf[num] = p;
      EXPECT_EQ(g->m_pfWaveCoef[num], 1000 + p);
    }
    int lastPass = 0;
    for (int num = 0; num < g->m_iNbAPoints; ++num) {
      const int p = positionOf[num];
      EXPECT_EQ(g->m_pfHPoints[2 * num], p % 9);
      EXPECT_EQ(g->m_pfHPoints[2 * num + 1], p / 9);
      const int pass = std::abs(g->m_piHLevelCode[p]);
      EXPECT_GE(pass, lastPass) << "number " << num;
      lastPass = pass;
    }
  }
  auto g = MakeGrid(kGridCases[3]);
  EXPECT_EQ(g->m_iNbAPoints, 25 + 5);
  // The finer cell's midpoints along x carry +6, along y -6, its centre 7.
  EXPECT_EQ(g->m_piHLevelCode[g->Index(3, 2)], 6);
  EXPECT_EQ(g->m_piHLevelCode[g->Index(2, 3)], -6);
  EXPECT_EQ(g->m_piHLevelCode[g->Index(3, 3)], 7);
}

TEST_F(AssemblyTest, AreaWeightsOfUniformGridsAndTheirSum) {
  for (int level : {1, 2}) {
    auto g = MakeGrid(kGridCases[level - 1]);
    const double s = 8 >> level;
    SCOPED_TRACE("cell size " + std::to_string(s));
    for (int j = 0; j <= 8; j += int(s))
      for (int i = 0; i <= 8; i += int(s)) {
        const int border = (i == 0 || i == 8) + (j == 0 || j == 8);
        const double expected = border == 0 ? s * s : border == 1 ? s * s / 2 : s * s / 4;
        EXPECT_DOUBLE_EQ(g->m_pfPointArea[g->Index(i, j)], expected) << i << "," << j;
      }
  }
  for (const CGridCase& c : kGridCases) {
    auto g = MakeGrid(c);
    double sum = 0.0;
    for (double a : g->m_pfPointArea) sum += a;
    EXPECT_DOUBLE_EQ(sum, 64.0) << c.name;
  }
}

// H is symmetric, every plane has zero energy (H h = 0 to rounding) and a
// curved field a positive one.
TEST_F(AssemblyTest, EnergyMatrixIsSymmetricAndBlindToPlanes) {
  for (const CGridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(c);
    const auto& H = g->m_SparseH;
    ASSERT_EQ(H.Rows(), g->m_iNbAPoints);
    double largest = 0.0;
    for (int r = 0; r < g->m_iNbAPoints; ++r)
      for (const CSparseEntry& e : H[r]) {
        largest = std::max(largest, std::fabs(e.m_dValue));
        EXPECT_EQ(H[e.m_iColumn].Get(r), e.m_dValue) << "at " << r << "," << e.m_iColumn;
      }
    ASSERT_GT(largest, 0.0);
    const auto plane = Field(*g, [](double x, double y) { return 3.0 - 0.2 * x + 0.7 * y; });
    for (int r = 0; r < g->m_iNbAPoints; ++r) {
      double scale = 0.0;
      for (const CSparseEntry& e : H[r]) scale += std::fabs(e.m_dValue * plane[e.m_iColumn]);
      EXPECT_LE(std::fabs(H[r].Dot(plane.data())), 1e-12 * scale + 1e-300) << "row " << r;
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    for (auto f : std::vector<std::function<double(double, double)>>{
             [](double x, double) { return x * x; }, [](double x, double y) { return x * y; },
             [&](double, double) { return any(rng); }})
      EXPECT_GT(Energy(H, Field(*g, f)), 0.0);
  }
}

// The root cell alone: no point has neighbours on both sides, so the only
// term is the twist t (h0 + h2 - h1 - h3)^2, t = 8 * 8 / (100 * 100)^2 / 16.
TEST_F(AssemblyTest, FourActivePointsGiveOneTorsionTermOnly) {
  auto g = MakeGrid({"root only", 0, {}});
  ASSERT_EQ(g->m_iNbAPoints, 4);
  const double t = 64.0 / (1e4 * 1e4) / 16;
  const double sign[4] = {1, -1, 1, -1};  // numbers 0..3: (0,0), (8,0), (8,8), (0,8)
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(g->m_SparseH[r].Count(), 4);
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(g->m_SparseH[r].Get(c), t * sign[r] * sign[c], 1e-15 * t) << r << "," << c;
  }
}

// A field h = x y has no second differences along rows or columns; its
// energy is the twist of the cells, 1/4 per cell on the uniform level-2
// grid. A marked cell (triangle or crease diagonal) loses exactly its term.
TEST_F(AssemblyTest, MarkedCellsLoseTheirTorsionTerm) {
  for (int mask : {0, 1, 8, 16, 32}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    auto g = MakeGrid(kGridCases[1]);
    g->m_pQuadTree->FindCell(2, 4, 4, 6)->m_iMask = mask;
    Rebuild(*g);
    const double e = Energy(g->m_SparseH, Field(*g, [](double x, double y) { return x * y; }));
    EXPECT_NEAR(e, mask ? 15 * 0.25 : 16 * 0.25, 1e-9);
  }
}

// Second differences on the uniform level-2 grid, P = (4, 4), its left
// neighbour L = (2, 4). A field with a kink along one grid line costs the
// terms of the points on that line; a mark must drop exactly one of them or
// none: kink 0 (column of P) the x-terms, kink 1 (row of P and L) the
// y-terms, kink 2 (column of L) the x-terms.
TEST_F(AssemblyTest, DiscontinuityMarksRemoveSecondDifferenceTerms) {
  struct {
    const char* name;
    std::function<void(CGrid&)> mark;
    bool drops0, drops1, drops2;
  } cases[] = {
      {"no marks", [](CGrid&) {}, false, false, false},
      {"P on a crease", [](CGrid& g) { g.SetGridPointMask(4, 4, 1, 1); }, true, true, false},
      {"L on a crease", [](CGrid& g) { g.SetGridPointMask(2, 4, 1, 1); }, false, true, true},
      {"gap edge between L and P",
       [](CGrid& g) { g.m_pQuadTree->FindEdge(2, 4, 4, 4)->m_iFlags = 6; }, true, false, true},
      {"gap edge from P to the point above",
       [](CGrid& g) { g.m_pQuadTree->FindEdge(4, 4, 4, 6)->m_iFlags = 6; }, false, true, false},
      {"edge L-P marked on one side only",
       [](CGrid& g) { g.m_pQuadTree->FindEdge(2, 4, 4, 4)->m_iFlags = 2; }, false, false, false},
  };
  // Kinks at P along x and y, at L along x; each costs, per point of its
  // line, area / 16 * (slope change / spacing)^2 = 4 / 16 * (2 / 25)^2 inside.
  const std::vector<std::function<double(double, double)>> kinks = {
      [](double x, double) { return std::fabs(x - 50); },
      [](double, double y) { return std::fabs(y - 50); },
      [](double x, double) { return std::fabs(x - 25); }};
  const double term = 4.0 / 16 * (2.0 / 25) * (2.0 / 25);
  auto unmarked = MakeGrid(kGridCases[1]);
  std::vector<double> base;
  for (const auto& k : kinks) base.push_back(Energy(unmarked->m_SparseH, Field(*unmarked, k)));
  EXPECT_NEAR(base[0], 4 * term, 1e-12);  // three inner points and two border halves
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(kGridCases[1]);
    c.mark(*g);
    Rebuild(*g);
    const bool drops[3] = {c.drops0, c.drops1, c.drops2};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(base[k] - Energy(g->m_SparseH, Field(*g, kinks[k])), drops[k] ? term : 0.0, 1e-12)
          << "kink " << k;
  }
}

// A fairness curve along a grid line of the level-3 grid (samples 12.5
// apart at grid points): h = x^2 costs w * 2^2 * 12.5 per inner sample.
class FairnessTest : public AssemblyTest {
 protected:
  void SetUp() override { g = MakeGrid(kGridCases[2]); }
  // Makes the grid's only curve (x, y, curvature weight per node), or none,
  // and rebuilds the system.
  void SetCurve(const std::vector<std::array<double, 3>>& nodes, int type, int closed) {
    CConsoleCapture quiet;
    g->m_lstCurves.clear();
    if (!nodes.empty()) {
      auto curve = std::make_unique<CCntrCtrl>(type);
      curve->m_bClosed = closed;
      for (const auto& n : nodes) {
        auto node = std::make_unique<CCntrNode>();
        node->m_dX = n[0];
        node->m_dY = n[1];
        node->m_dCurvLeft = n[2];
        node->m_dCurvRight = n[2];
        curve->m_lstNodes.push_back(std::move(node));
      }
      g->m_lstCurves.push_back(std::move(curve));
    }
    Rebuild(*g);
  }
  // The energy the curve adds to the field f.
  double CurveEnergy(const std::vector<std::array<double, 3>>& nodes, int type, int closed,
                     const std::function<double(double, double)>& f) {
    SetCurve({}, 0, 0);
    const auto h = Field(*g, f);
    const double before = Energy(g->m_SparseH, h);
    SetCurve(nodes, type, closed);
    return Energy(g->m_SparseH, h) - before;
  }
  std::unique_ptr<CGrid> g;
};

TEST_F(FairnessTest, CurvesAddTheSquaredSecondDerivativeAlongThem) {
  auto x2 = [](double x, double) { return x * x; };
  auto y2 = [](double, double y) { return y * y; };
  auto plane = [](double x, double y) { return 1 + 2 * x - y; };
  const std::vector<std::array<double, 3>> line = {{12.5, 50, 1}, {87.5, 50, 1}};
  EXPECT_NEAR(CurveEnergy(line, CURVE_FAIRNESS, 0, x2), 5 * 4 * 12.5, 1e-6);
  EXPECT_NEAR(CurveEnergy(line, CURVE_FAIRNESS, 0, plane), 0.0, 1e-6);
  EXPECT_EQ(CurveEnergy(line, CURVE_POSITION | CURVE_NORMAL, 0, x2), 0.0);
  // Weight 1 at A and 3 at B: the inner samples weigh 1 + 2 k / 6, k = 1..5.
  const double ramp = 4 * 12.5 * (5 + 2.0 * 15 / 6);
  EXPECT_NEAR(CurveEnergy({{12.5, 50, 1}, {87.5, 50, 3}}, CURVE_FAIRNESS, 0, x2), ramp, 1e-6);
  EXPECT_NEAR(CurveEnergy({{87.5, 50, 3}, {12.5, 50, 1}}, CURVE_FAIRNESS | CURVE_NORMAL, 0, x2),
              ramp, 1e-6);
  // Shorter than one cell: no inner sample, nothing added.
  EXPECT_EQ(CurveEnergy({{20, 50, 1}, {30, 50, 1}}, CURVE_FAIRNESS, 0, x2), 0.0);
  // Three sides of a square; closing it adds the fourth, along y.
  const std::vector<std::array<double, 3>> square = {
      {12.5, 12.5, 1}, {87.5, 12.5, 1}, {87.5, 87.5, 1}, {12.5, 87.5, 1}};
  EXPECT_NEAR(CurveEnergy(square, CURVE_FAIRNESS, 0, y2), 250.0, 1e-6);
  EXPECT_NEAR(CurveEnergy(square, CURVE_FAIRNESS, 1, y2), 500.0, 1e-6);
  // A segment leaving the grid keeps the terms of its samples inside.
  EXPECT_NEAR(CurveEnergy({{62.5, 50, 1}, {137.5, 50, 1}}, CURVE_FAIRNESS, 0, x2), 2 * 4 * 12.5,
              1e-6);
  // A curve of one node, or of two equal nodes, adds nothing.
  EXPECT_EQ(CurveEnergy({{50, 50, 1}}, CURVE_FAIRNESS, 1, x2), 0.0);
  EXPECT_EQ(CurveEnergy({{50, 50, 1}, {50, 50, 1}}, CURVE_FAIRNESS, 0, x2), 0.0);
}

// A segment whose samples coincide both ways (its length a multiple of the
// cell size), off the grid lines so that the stencils mix several points.
TEST_F(FairnessTest, ReversedSegmentWithExchangedWeightsGivesTheSameMatrix) {
  auto matrixOf = [&](const std::vector<std::array<double, 3>>& nodes) {
    SetCurve(nodes, CURVE_FAIRNESS, 0);
    std::vector<std::vector<double>> dense(g->m_iNbAPoints,
                                           std::vector<double>(g->m_iNbAPoints, 0.0));
    for (int r = 0; r < g->m_iNbAPoints; ++r)
      for (const CSparseEntry& e : g->m_SparseH[r]) dense[r][e.m_iColumn] = e.m_dValue;
    return dense;
  };
  const auto none = matrixOf({});
  const auto forward = matrixOf({{12.5, 40, 1}, {87.5, 40, 4}});
  const auto backward = matrixOf({{87.5, 40, 4}, {12.5, 40, 1}});
  double changed = 0.0;
  for (size_t r = 0; r < forward.size(); ++r)
    for (size_t c = 0; c < forward.size(); ++c) {
      EXPECT_NEAR(forward[r][c], backward[r][c], 1e-9 * std::fabs(forward[r][c]) + 1e-15)
          << r << "," << c;
      changed = std::max(changed, std::fabs(forward[r][c] - none[r][c]));
    }
  EXPECT_GT(changed, 0.0);
}

// A rebuild over an unchanged tree fills the pattern in force; the result
// must be the matrix a first assembly gives, whether the curves leave the
// pattern as it was (a new weight), add entries to it, leave some of its
// entries unmet, or meet its columns in another order.
TEST_F(FairnessTest, RebuildsOverTheSameTreeGiveTheMatrixOfAFirstAssembly) {
  using CNodes = std::vector<std::array<double, 3>>;
  const CNodes line = {{12.5, 40, 1}, {87.5, 40, 4}};
  const CNodes heavier = {{12.5, 40, 3}, {87.5, 40, 2}};
  const CNodes reversed = {{87.5, 40, 4}, {12.5, 40, 1}};
  const CNodes across = {{11.3, 37.1, 1.3}, {83.7, 52.9, 4.7}, {40.1, 88.3, 0.7}};
  const struct {
    const char* name;
    CNodes nodes;
  } steps[] = {
      {"none", {}},           {"none again", {}}, {"a line", line},       {"new weights", heavier},
      {"reversed", reversed}, {"across", across}, {"none at the end", {}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    SetCurve(step.nodes, CURVE_FAIRNESS, 1);
    std::unique_ptr<CGrid> fresh = MakeGrid(kGridCases[2]);
    std::swap(fresh->m_lstCurves, g->m_lstCurves);
    fresh->m_SparseH.Clear();
    Rebuild(*fresh);
    std::swap(fresh->m_lstCurves, g->m_lstCurves);
    ASSERT_EQ(g->m_SparseH.Rows(), fresh->m_SparseH.Rows());
    EXPECT_EQ(g->m_SparseH.m_viStart, fresh->m_SparseH.m_viStart);
    EXPECT_EQ(g->m_SparseH.m_viColumn, fresh->m_SparseH.m_viColumn);
    EXPECT_EQ(g->m_SparseH.m_vdValue, fresh->m_SparseH.m_vdValue);
  }
}

// A closed curve crossing cells at odd places: its terms mix many stencil
// entries with arbitrary weights, and the matrix stays exactly symmetric.
TEST_F(FairnessTest, CurveTermsKeepTheMatrixExactlySymmetric) {
  SetCurve({{11.3, 37.1, 1.3}, {83.7, 52.9, 4.7}, {40.1, 88.3, 0.7}}, CURVE_FAIRNESS, 1);
  for (int r = 0; r < g->m_iNbAPoints; ++r)
    for (const CSparseEntry& e : g->m_SparseH[r])
      EXPECT_EQ(g->m_SparseH[e.m_iColumn].Get(r), e.m_dValue) << "at " << r << "," << e.m_iColumn;
}

// A world rectangle of absurd proportions (as a damaged file may give) with a
// fairness curve along its length: the rebuild returns (the samples stay
// bounded by the grid's size instead of one per leaf height along 10^12
// units) and the curve still adds its terms.
TEST_F(FairnessTest, ASkewedRectangleKeepsTheSamplingBounded) {
  g->SetBoundingBox(0, 1e12, 0, 1);
  SetCurve({{0, 0.3, 1}, {1e12, 0.3, 1}}, CURVE_FAIRNESS, 0);
  const auto h = Field(*g, [](double x, double) { return (x / 1e12) * (x / 1e12); });
  EXPECT_GT(Energy(g->m_SparseH, h), 0.0);
}

// A position row applied to the heights gives the interpolated height; its
// value is the target; both scaled by m_dCstrScale.
TEST_F(AssemblyTest, PositionRowsReproduceTheInterpolatedHeight) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> any(0.0, 100.0), h(-3.0, 3.0);
  for (const CGridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(c);
    auto field = Field(*g, [&](double, double) { return h(rng); });
    ScatterField(*g, field);
    g->ClearConstraintRows();
    for (int k = 0; k < 50; ++k) {
      const double x = any(rng), y = any(rng);
      g->AddPositionRow(x, y, 0.5 * k);
      ASSERT_EQ(g->m_iNbConstraints, k + 1);
      EXPECT_NEAR(g->m_SparseC[k].Dot(field.data()) / g->m_dCstrScale,
                  g->GetHeightAt(g->WorldToU(x), g->WorldToV(y)), 1e-9);
      EXPECT_DOUBLE_EQ(g->m_pfCstrValues[k], 0.5 * k * 10.0);
    }
  }
}

// A normal constraint gives the y-slope row, then the x-slope row; applied to
// a plane they give its slopes (to the 1e-10 rounding of the weights, times
// heights of up to 150 and 1 / cell width).
TEST_F(AssemblyTest, NormalRowsMeasureTheSlopesOfAPlane) {
  const double b = 0.35, c = -1.25;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> inner(26.0, 74.0);
  for (const CGridCase& gc : kGridCases) {
    SCOPED_TRACE(gc.name);
    auto g = MakeGrid(gc);
    const auto plane = Field(*g, [&](double x, double y) { return 4 + b * x + c * y; });
    for (int k = 0; k < 30; ++k) {
      g->ClearConstraintRows();
      g->AddNormalRows(inner(rng), inner(rng), 0.1, -0.2);
      ASSERT_EQ(g->m_iNbConstraints, 2);
      EXPECT_NEAR(g->m_SparseC[0].Dot(plane.data()), c * 10.0, 1e-7);
      EXPECT_NEAR(g->m_SparseC[1].Dot(plane.data()), b * 10.0, 1e-7);
      EXPECT_DOUBLE_EQ(g->m_pfCstrValues[0], -2.0);
      EXPECT_DOUBLE_EQ(g->m_pfCstrValues[1], 1.0);
    }
  }
}

// SetConstraintRows reads the manual list, then the generated one, record
// by record: position row, y row, x row; invalid records and records whose
// stencils fall outside the grid give nothing.
TEST_F(AssemblyTest, ConstraintRecordsGiveTheirRowsInOrder) {
  auto g = MakeGrid(kGridCases[1]);
  auto add = [](PointCstrList& list, double x, double y, int flags, double h, double gx,
                double gy) {
    auto r = std::make_unique<CPointCstr>();
    r->m_dX = x;
    r->m_dY = y;
    r->m_iFlags = flags;
    r->m_dHeight = h;
    r->m_dGradX = gx;
    r->m_dGradY = gy;
    list.push_back(std::move(r));
  };
  add(g->m_lstPointCstr, 40, 60, CSTR_POSITION | CSTR_NORMAL, 3, 0.5, 0.25);
  add(g->m_lstPointCstr, 40, 60, CSTR_POSITION | CSTR_INVALID, 7, 0, 0);
  add(g->m_lstPointCstr, 40, 60, CSTR_NORMAL | CSTR_INVALID, 7, 7, 7);
  add(g->m_lstPointCstr, 150, 60, CSTR_POSITION, 7, 0, 0);
  add(g->m_lstPointCstr, 5, 60, CSTR_NORMAL, 7, 7, 7);  // west sample off the grid
  add(g->m_lstPointCstr, 50, 50, CSTR_NORMAL, 0, -1, 2);
  add(g->m_lstAutoCstr, 30, 20, CSTR_POSITION, -4, 0, 0);
  g->m_iNbIter = 0;
  g->SetSparseH();
  const std::vector<double> values = {30, 2.5, 5, 20, -10, -40};
  ASSERT_EQ(g->m_iNbConstraints, static_cast<int>(values.size()));
  for (size_t r = 0; r < values.size(); ++r) EXPECT_DOUBLE_EQ(g->m_pfCstrValues[r], values[r]) << r;
  const auto plane = Field(*g, [](double x, double y) { return 1 + 0.5 * x + 0.25 * y; });
  EXPECT_NEAR(g->m_SparseC[0].Dot(plane.data()), 10 * (1 + 20 + 15), 1e-9);
  EXPECT_NEAR(g->m_SparseC[1].Dot(plane.data()), 2.5, 1e-9);
  EXPECT_NEAR(g->m_SparseC[2].Dot(plane.data()), 5, 1e-9);

  g->m_lstPointCstr.clear();
  g->m_lstAutoCstr.clear();
  g->SetSparseH();
  EXPECT_EQ(g->m_iNbConstraints, 0);
  EXPECT_EQ(g->m_pfCstrValues.capacity(), 0u);
  EXPECT_EQ(g->m_SparseC.capacity(), 0u);
}

// A constraint edit reaches the rows through a tick with m_iNbIter 0,
// without renumbering.
TEST_F(AssemblyTest, TickRebuildsTheRowsWithoutRenumbering) {
  auto g = MakeGrid(kGridCases[1]);
  AddPositionConstraint(*g, 30, 30, 0.0);
  CConsoleCapture console;
  g->Post(OP_UPDATE_CONSTRAINTS);
  g->UpdateGrid();
  EXPECT_EQ(console.Count("*** SetSparseH ***"), 0);
  EXPECT_EQ(console.Count(" points\n"), 0);
  EXPECT_EQ(g->m_iNbConstraints, 1);
}

}  // namespace
