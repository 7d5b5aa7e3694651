// The hierarchical basis: synthesis S (invWTimes), analysis (WTimes) and the
// transpose (invWTransposeTimes), each property checked on a table of grids
// (uniform, adaptive, with a hand-made depth gap) in every basis mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "tests/support/TestSupport.h"

namespace {

const int kModes[3] = {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW};

void MarkGapCell(CQuadT* cell) {
  // Every triangle of the cell's children is in the gap, so every inner
  // half-edge has gap on both sides; the outer sides on one side only.
  for (CQuadT* c : cell->m_pChild) c->m_iMask |= 15;
  for (int k = 0; k < 4; ++k) cell->m_pEdge[k]->SetFlags(2);
  cell->m_pChild[0]->m_pEdge[1]->SetFlags(6);
  cell->m_pChild[0]->m_pEdge[2]->SetFlags(6);
  cell->m_pChild[2]->m_pEdge[0]->SetFlags(6);
  cell->m_pChild[2]->m_pEdge[3]->SetFlags(6);
}

struct GridCase {
  std::string name;
  int maxLevel, baseLevel;
  // Refines the subdivision record before the rebuild (null: uniform).
  std::function<void(CSaveQuadT*)> refine;
  // 1: cut two cells out by hand after the rebuild; 2: cut out one cell
  // whose split top side borders a larger leaf that was never split.
  int gap;
};

std::vector<GridCase> Cases() {
  auto adaptive = [](CSaveQuadT* root) {
    CSaveQuadT* a = root->m_pChild[0];
    a->subdiv();
    a->m_pChild[2]->subdiv();
    a->m_pChild[2]->m_pChild[0]->subdiv();
    a->m_pChild[2]->m_pChild[1]->subdiv();
    root->m_pChild[2]->subdiv();
    root->m_pChild[1]->subdiv();
    root->m_pChild[1]->m_pChild[3]->subdiv();
  };
  auto besideWhole = [adaptive](CSaveQuadT* root) {
    adaptive(root);
    root->m_pChild[0]->m_pChild[3]->subdiv();  // (0, 4)-(4, 8), below a whole (0, 8)-(8, 16)
  };
  return {{"uniform level 2 of 4", 4, 2, nullptr, 0},
          {"uniform full level 3", 3, 3, nullptr, 0},
          {"adaptive", 4, 1, adaptive, 0},
          {"adaptive with a gap beside a whole leaf", 4, 1, besideWhole, 2},
          {"adaptive with a gap", 4, 1, adaptive, 1}};
}

class TransformTest : public ::testing::Test {
 protected:
  // Builds the grid of a case; for a gap grid, returns the isolated points.
  void Build(const GridCase& c) {
    g_iMaxLevel = c.maxLevel;
    g_iBaseLevel = c.baseLevel;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    if (c.refine) {
      c.refine(grid->m_pSaveQuadT);
      grid->SetDiscMap();
    }
    n = grid->m_iNbAPoints;
    isolated.clear();
    if (c.gap == 2) {
      CQuadT* cell = grid->m_pQuadTree->FindCell(0, 4, 4, 8);
      ASSERT_TRUE(cell && cell->IsCell(0, 4, 4, 8) && !cell->IsLeaf());
      MarkGapCell(cell);
      cell->m_pEdge[2]->SetFlags(6);
    } else if (c.gap) {
      // Cells (4, 4)-(6, 6) and (6, 4)-(8, 4) are subdivided in the adaptive
      // case; both are cut out, and so is their shared side.
      CQuadT* left = grid->m_pQuadTree->FindCell(4, 4, 6, 6);
      CQuadT* right = grid->m_pQuadTree->FindCell(6, 4, 8, 6);
      ASSERT_TRUE(left && left->IsCell(4, 4, 6, 6) && !left->IsLeaf());
      ASSERT_TRUE(right && right->IsCell(6, 4, 8, 6) && !right->IsLeaf());
      MarkGapCell(left);
      MarkGapCell(right);
      left->m_pEdge[1]->SetFlags(6);
      for (auto ij : {std::pair<int, int>{5, 5}, {7, 5}, {6, 5}})
        isolated.push_back(grid->m_piHNumber[grid->Index(ij.first, ij.second)]);
    }
  }

  // Grid position of point number k.
  int Pos(int k) const {
    return grid->Index(static_cast<int>(grid->m_pfHPoints[2 * k]),
                       static_cast<int>(grid->m_pfHPoints[2 * k + 1]));
  }

  std::vector<double> Random(unsigned seed) const {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
  }

  std::vector<double> S(std::vector<double> v) {
    grid->invWTimes(v.data());
    return v;
  }
  std::vector<double> W(const std::vector<double>& h) {
    std::vector<double> c(n, 12345.0);
    grid->WTimes(h.data(), c.data());
    return c;
  }
  std::vector<double> ST(std::vector<double> v) {
    grid->invWTransposeTimes(v.data());
    return v;
  }

  CGlobalsGuard guard;
  std::unique_ptr<CGrid> grid;
  int n = 0;
  std::vector<int> isolated;
};

double MaxDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

TEST_F(TransformTest, AnalysisUndoesSynthesisAndTheTransposeIsTheAdjoint) {
  for (const GridCase& c : Cases()) {
    Build(c);
    ASSERT_GT(n, 9) << c.name;
    for (int mode : kModes) {
      SCOPED_TRACE(c.name + ", mode " + std::to_string(mode));
      grid->m_iWaveMode = mode;
      CConsoleCapture console;
      const std::vector<double> u = Random(1), v = Random(2);
      EXPECT_LT(MaxDiff(W(S(u)), u), 1e-12);
      EXPECT_LT(MaxDiff(S(W(u)), u), 1e-12);
      const double lhs = Dot(S(u), v), rhs = Dot(u, ST(v));
      EXPECT_NEAR(lhs, rhs, 1e-12 * (std::fabs(lhs) + 1.0));
      EXPECT_EQ(console.Count("level not decreasing"), 0);
      EXPECT_EQ(console.Count("Error"), 0) << console.Text();
    }
  }
}

TEST_F(TransformTest, NoBasisIsTheIdentity) {
  for (const GridCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Build(c);
    grid->m_iWaveMode = WAVE_NONE;
    const std::vector<double> u = Random(3);
    EXPECT_EQ(S(u), u);
    EXPECT_EQ(W(u), u);
    EXPECT_EQ(ST(u), u);
  }
}

TEST_F(TransformTest, WithoutGapsTheNewBasisIsTheSimpleOne) {
  for (const GridCase& c : Cases()) {
    if (c.gap) continue;
    SCOPED_TRACE(c.name);
    Build(c);
    const std::vector<double> u = Random(4);
    grid->m_iWaveMode = WAVE_SIMPLE;
    const auto s = S(u), w = W(u), st = ST(u);
    grid->m_iWaveMode = WAVE_NEW;
    EXPECT_EQ(S(u), s);
    EXPECT_EQ(W(u), w);
    EXPECT_EQ(ST(u), st);
  }
}

// The solver's flat table of parents reproduces the tree walks bit for bit,
// and only for the mode it was built in.
TEST_F(TransformTest, TheFlatTableGivesTheTreeWalksResults) {
  for (const GridCase& c : Cases()) {
    Build(c);
    const std::vector<double> u = Random(8);
    grid->m_iWaveMode = WAVE_SIMPLE;
    const auto simple = S(u);
    for (int mode : {WAVE_SIMPLE, WAVE_NEW}) {
      SCOPED_TRACE(c.name + ", mode " + std::to_string(mode));
      grid->m_iWaveMode = mode;
      const auto s = S(u), w = W(u), st = ST(u);
      grid->BuildPredictionTable();
      EXPECT_EQ(grid->m_iPredMode, mode);
      EXPECT_EQ(S(u), s);
      EXPECT_EQ(W(u), w);
      EXPECT_EQ(ST(u), st);
      grid->m_iWaveMode = WAVE_SIMPLE + WAVE_NEW - mode;
      if (c.gap) {
        EXPECT_NE(S(u), s);  // the other mode's walk, not the table
      }
      grid->m_iPredMode = 0;
    }
    grid->m_iWaveMode = WAVE_SIMPLE;
    EXPECT_EQ(S(u), simple);
  }
}

// A plane is predicted exactly, so only the four corners carry coefficients;
// this pins the choice of parents, not only the consistency of the three.
TEST_F(TransformTest, APlaneHasCoefficientsOnlyAtTheCorners) {
  for (const GridCase& c : Cases()) {
    if (c.gap) continue;
    Build(c);
    std::vector<double> h(n);
    for (int k = 0; k < n; ++k)
      h[k] = 3.0 + 0.5 * grid->m_pfHPoints[2 * k] - 2.0 * grid->m_pfHPoints[2 * k + 1];
    for (int mode : {WAVE_SIMPLE, WAVE_NEW}) {
      SCOPED_TRACE(c.name + ", mode " + std::to_string(mode));
      grid->m_iWaveMode = mode;
      const std::vector<double> coef = W(h);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(coef[k], h[k]);
      for (int k = 4; k < n; ++k) EXPECT_NEAR(coef[k], 0.0, 1e-12) << "point " << k;
    }
  }
}

TEST_F(TransformTest, APointCutOffByGapEdgesKeepsItsValue) {
  const GridCase c = Cases().back();
  ASSERT_TRUE(c.gap);
  Build(c);
  ASSERT_EQ(isolated.size(), 3u);
  const std::vector<double> u = Random(5);
  for (int p : isolated) {
    ASSERT_GE(p, 4);
    grid->m_iWaveMode = WAVE_NEW;
    EXPECT_EQ(S(u)[p], u[p]) << "point " << p;
    EXPECT_EQ(W(u)[p], u[p]) << "point " << p;
    // Its height is its coefficient alone: the transpose maps e_p to e_p.
    std::vector<double> e(n, 0.0);
    e[p] = 1.0;
    EXPECT_EQ(ST(e), e) << "point " << p;
    // The simple basis still predicts it.
    grid->m_iWaveMode = WAVE_SIMPLE;
    EXPECT_NE(S(u)[p], u[p]) << "point " << p;
  }
}

TEST_F(TransformTest, ChangingTheBasisKeepsTheSurfaceAndRestarts) {
  Build(Cases()[3]);
  std::vector<double> c0 = Random(6);
  std::copy(c0.begin(), c0.end(), grid->m_pfWaveCoef.begin());
  grid->m_iWaveMode = WAVE_NEW;
  const std::vector<double> h = S(c0);
  for (int mode : {WAVE_SIMPLE, WAVE_NONE, WAVE_NEW, WAVE_NONE, WAVE_SIMPLE}) {
    SCOPED_TRACE(mode);
    grid->m_iNbIter = 5;
    CRecordingHost host;
    grid->SetHost(&host);
    grid->SetBasisMode(mode);
    grid->SetHost(nullptr);
    EXPECT_EQ(host.CountCalls("SetWaveletModeMenu " + std::to_string(mode)), 1);
    EXPECT_EQ(grid->m_iWaveMode, mode);
    EXPECT_EQ(grid->m_iNbIter, 0);
    std::vector<double> c(grid->m_pfWaveCoef.begin(), grid->m_pfWaveCoef.begin() + n);
    EXPECT_LT(MaxDiff(S(c), h), 1e-12);
    // A rebuild reads the solution back from the coefficient grid.
    for (int k = 0; k < n; ++k) {
      const int p = Pos(k);
      ASSERT_EQ(grid->m_pfWaveCoefGrid[p], c[k]) << "point " << k;
      ASSERT_NEAR(grid->m_pfHeightGrid[p], h[k], 1e-12) << "point " << k;
    }
  }
  grid->SetBasisMode(3);  // not a mode: nothing changes
  EXPECT_EQ(grid->m_iWaveMode, WAVE_SIMPLE);
}

TEST_F(TransformTest, TheRoundTripTestShowsTheCoefficientsAsAHeightField) {
  Build(Cases()[2]);
  const std::vector<double> c0 = Random(7);
  std::copy(c0.begin(), c0.end(), grid->m_pfWaveCoef.begin());
  CRecordingHost host;
  grid->SetHost(&host);
  grid->m_iNbIter = 3;
  grid->TestWInvW();
  EXPECT_EQ(grid->m_iNbIter, 0);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(grid->m_pfWaveCoef[k], c0[k], 1e-12);
    const int p = Pos(k);
    EXPECT_EQ(grid->m_pfHeightGrid[p], grid->m_pfWaveCoef[k]);
    EXPECT_EQ(grid->m_pfWaveCoefGrid[p], grid->m_pfWaveCoef[k]);
  }
  EXPECT_EQ(host.CountCalls("Redraw"), 2);
}

}  // namespace
