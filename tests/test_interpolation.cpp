// Interpolation inside leaf cells and the surface normals, checked as
// properties over uniform and adaptive grids: stencils are convex
// combinations that reproduce linear functions, the surface is continuous
// across a split side, and a plane has its own normal everywhere.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "tests/support/GridCases.h"
#include "tests/support/TestSupport.h"

namespace {

// Grid coordinates of a point number.
double NumU(const CGrid& g, int n) { return g.m_pfHPoints[2 * n]; }
double NumV(const CGrid& g, int n) { return g.m_pfHPoints[2 * n + 1]; }

// Heights of f(u, v) at every active point.
template <class F>
void SetHeights(CGrid& g, F f) {
  for (int j = 0; j < g.m_iGridSize; ++j)
    for (int i = 0; i < g.m_iGridSize; ++i)
      if (g.GetGridPointMask(i, j, 8)) g.m_pfHeightGrid[g.Index(i, j)] = f(i, j);
}

// Random grid points: uniform ones plus points on grid lines, half-steps and
// lattice points, where the ray meets corners and sub-edge ends exactly.
std::vector<std::array<double, 2>> SamplePoints(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> any(0.0, 8.0);
  std::uniform_int_distribution<int> half(0, 16);
  std::vector<std::array<double, 2>> pts;
  for (int k = 0; k < n; ++k) {
    switch (k % 4) {
      case 0:
        pts.push_back({any(rng), any(rng)});
        break;
      case 1:
        pts.push_back({half(rng) / 2.0, any(rng)});
        break;
      case 2:
        pts.push_back({any(rng), half(rng) / 2.0});
        break;
      default:
        pts.push_back({half(rng) / 2.0, half(rng) / 2.0});
        break;
    }
  }
  return pts;
}

class InterpolationTest : public ::testing::Test {
 protected:
  CGlobalsGuard guard;
};

// Every stencil is a convex combination of numbered points and reproduces a
// linear function; so do the triangle weights of the direct descent, and
// GetHeightAt on a linear height field.
TEST_F(InterpolationTest, StencilsAreConvexAndReproduceLinearFunctions) {
  auto f = [](double u, double v) { return 0.3 + 0.7 * u - 1.1 * v; };
  for (const CGridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(c);
    SetHeights(*g, f);
    CConsoleCapture console;
    for (const auto& p : SamplePoints(400, 7)) {
      SCOPED_TRACE("u " + std::to_string(p[0]) + " v " + std::to_string(p[1]));
      int nb[8];
      double w[8];
      ASSERT_EQ(
          g->m_pQuadTree->GetInterpolationCoefs(g->UToWorld(p[0]), g->VToWorld(p[1]), nb, w, 0), 1);
      double sum = 0.0, value = 0.0;
      for (int k = 0; k < 8; ++k) {
        EXPECT_GE(w[k], 0.0);
        if (nb[k] < 0) {
          EXPECT_EQ(w[k], 0.0);
          continue;
        }
        ASSERT_LT(nb[k], g->m_iNbAPoints);
        sum += w[k];
        value += w[k] * f(NumU(*g, nb[k]), NumV(*g, nb[k]));
      }
      EXPECT_NEAR(sum, 1.0, 1e-9);
      EXPECT_NEAR(value, f(p[0], p[1]), 1e-9);
      EXPECT_NEAR(g->GetHeightAt(p[0], p[1]), f(p[0], p[1]), 1e-9);

      int nA, nB;
      double wA, wB, wC;
      CQuadT* leaf = g->m_pQuadTree->GetBilinearInterpolation2(p[0], p[1], &nA, &nB, &wA, &wB, &wC);
      ASSERT_NE(leaf, nullptr);
      EXPECT_TRUE(leaf->IsLeaf());
      EXPECT_GE(wA, 0.0);
      EXPECT_GE(wB, 0.0);
      EXPECT_GE(wC, 0.0);
      const double cu = (leaf->m_iI0 + leaf->m_iI1) / 2.0, cv = (leaf->m_iJ0 + leaf->m_iJ1) / 2.0;
      double v2 = wC * f(cu, cv);
      if (nA >= 0) v2 += wA * f(NumU(*g, nA), NumV(*g, nA));
      if (nB >= 0) v2 += wB * f(NumU(*g, nB), NumV(*g, nB));
      EXPECT_NEAR(wA + wB + wC, 1.0, 1e-9);
      EXPECT_NEAR(v2, f(p[0], p[1]), 1e-9);
    }
    EXPECT_EQ(console.Count("Error"), 0) << console.Text();
    EXPECT_EQ(console.Count("Problem"), 0) << console.Text();
  }
}

// Across the side between the large cell (4,0)-(8,4) and its split left
// neighbours the surface of random heights has no jump, and on the side
// itself the large cell's fan is linear between the current sub-edge's ends.
TEST_F(InterpolationTest, SurfaceIsContinuousAcrossASplitSide) {
  auto g = MakeGrid(kGridCases[4]);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> h(-5.0, 5.0);
  SetHeights(*g, [&](int, int) { return h(rng); });
  const double eps = 1e-9;
  for (double v = 0.0; v <= 4.0; v += 0.125) {
    SCOPED_TRACE("v " + std::to_string(v));
    EXPECT_NEAR(g->GetHeightAt(4.0 - eps, v), g->GetHeightAt(4.0 + eps, v), 1e-6);
  }
  // On (4,2)-(4,3), the large cell sees only that sub-edge.
  const double expected = 0.25 * g->GetHeight(4, 2) + 0.75 * g->GetHeight(4, 3);
  EXPECT_NEAR(g->GetHeightAt(4.0 + eps, 2.75), expected, 1e-6);
}

// One row per case: a grid, the cell the search starts from (empty: the
// root), a grid point, and the only (position, weight) pairs the stencil may
// have; pairs 6 and 7 stay empty exactly at a centre.
struct CPointCase {
  const char* name;
  int gridCase;
  std::vector<int> start;  // i0, j0, i1, j1
  double u, v;
  std::vector<std::array<double, 3>> pairs;  // i, j, weight
  bool centre;
};

TEST_F(InterpolationTest, SpecialPointsGetTheirExactWeights) {
  const std::vector<CPointCase> cases = {
      {"centre of a whole cell: mean of the corners",
       1,
       {},
       3,
       3,
       {{2, 2, 0.25}, {4, 2, 0.25}, {4, 4, 0.25}, {2, 4, 0.25}},
       true},
      {"corner of a leaf", 1, {}, 4, 2, {{4, 2, 1.0}}, false},
      {"grid corner", 0, {}, 8, 8, {{8, 8, 1.0}}, false},
      {"lower half of the right side, split by the finer neighbour",
       3,
       {0, 2, 2, 4},
       2,
       2.5,
       {{2, 2, 0.5}, {2, 3, 0.5}},
       false},
      {"the same point seen from the finer cell", 3, {}, 2, 2.5, {{2, 2, 0.5}, {2, 3, 0.5}}, false},
      {"centre of a cell with one split side",
       3,
       {},
       1,
       3,
       {{0, 2, 0.25}, {2, 2, 0.125}, {2, 3, 0.25}, {2, 4, 0.125}, {0, 4, 0.25}},
       true},
      {"middle of a one-step cell",
       2,
       {},
       5.5,
       6.5,
       {{5, 6, 0.25}, {6, 6, 0.25}, {6, 7, 0.25}, {5, 7, 0.25}},
       true},
  };
  for (const CPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(kGridCases[c.gridCase]);
    int nb[8];
    double w[8];
    CQuadT* start = g->m_pQuadTree;
    if (!c.start.empty()) {
      start = start->FindCell(c.start[0], c.start[1], c.start[2], c.start[3]);
      ASSERT_TRUE(start && start->IsLeaf() &&
                  start->IsCell(c.start[0], c.start[1], c.start[2], c.start[3]));
    }
    CConsoleCapture console;
    ASSERT_EQ(start->GetInterpolationCoefs(g->UToWorld(c.u), g->VToWorld(c.v), nb, w, 0), 1);
    std::vector<double> byPosition(g->m_iGridSize * g->m_iGridSize, 0.0);
    for (int k = 0; k < 8; ++k)
      if (nb[k] >= 0) byPosition[g->Index(int(NumU(*g, nb[k])), int(NumV(*g, nb[k])))] += w[k];
    std::vector<double> expected(byPosition.size(), 0.0);
    for (const auto& p : c.pairs) expected[g->Index(int(p[0]), int(p[1]))] += p[2];
    for (size_t p = 0; p < expected.size(); ++p)
      EXPECT_NEAR(byPosition[p], expected[p], 1e-12) << "at i " << p % 9 << " j " << p / 9;
    if (c.centre) {
      EXPECT_EQ(nb[6], -1);
      EXPECT_EQ(nb[7], -1);
    }
    EXPECT_EQ(console.Text(), "");
  }
}

TEST_F(InterpolationTest, PointsOutsideTheGridHaveNoStencilAndHeightZero) {
  auto g = MakeGrid(kGridCases[1]);
  SetHeights(*g, [](int, int) { return 7.0; });
  for (const auto& p : std::vector<std::array<double, 2>>{
           {-0.01, 4}, {8.01, 4}, {4, -1e-9}, {4, 9}, {NAN, 4}, {4, NAN}}) {
    int nb[8];
    double w[8];
    EXPECT_EQ(g->m_pQuadTree->GetInterpolationCoefs(g->UToWorld(p[0]), g->VToWorld(p[1]), nb, w, 0),
              0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(nb[k], -1);
    EXPECT_EQ(g->GetHeightAt(p[0], p[1]), 0.0);
    int nA, nB;
    double wA, wB, wC;
    EXPECT_EQ(g->m_pQuadTree->GetBilinearInterpolation2(p[0], p[1], &nA, &nB, &wA, &wB, &wC),
              nullptr);
  }
  // Inside, the constant comes back.
  EXPECT_NEAR(g->GetHeightAt(8, 8), 7.0, 1e-12);
}

// Points on the diagonals of cells, where the weight of the far corner is
// zero in exact arithmetic: in a world rectangle that does not map to grid
// units exactly, some come out as tiny negatives before rounding. None may
// be reported or rejected.
TEST_F(InterpolationTest, RoundOffOnADiagonalIsNotANegativeWeight) {
  auto g = MakeGrid(kGridCases[1]);
  {
    CConsoleCapture quiet;
    g->Initialize(2, 1, 0.1, 0.3, 0.7, 1.1);
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> t(0.0, 1.0);
  CConsoleCapture console;
  int offDiagonal = 0;
  for (int k = 0; k < 400; ++k) {
    const int ci = 2 * (k % 4), cj = 2 * ((k / 4) % 4);
    const double s = t(rng);
    // From the centre (ci + 1, cj + 1) towards the corner (ci, cj).
    const double x = g->UToWorld(ci + 1 - s), y = g->VToWorld(cj + 1 - s);
    const double u = g->WorldToU(x), v = g->WorldToV(y);
    // The unrounded weight of the far end is proportional to this; it has
    // either sign once the point leaves the diagonal by round-off.
    if ((u - ci) - (v - cj) != 0.0) ++offDiagonal;
    int nb[8];
    double w[8];
    EXPECT_EQ(g->m_pQuadTree->GetInterpolationCoefs(x, y, nb, w, 0), 1);
    for (int m = 0; m < 8; ++m) EXPECT_GE(w[m], 0.0);
  }
  EXPECT_GT(offDiagonal, 10) << "the fixture never leaves the diagonal";
  EXPECT_EQ(console.Count("negative"), 0) << console.Text();
}

// The debugging display highlights the two ends of the sub-edge (bit 16)
// and clears earlier highlights.
TEST_F(InterpolationTest, DebugModeHighlightsTheSubEdgeEnds) {
  auto g = MakeGrid(kGridCases[1]);
  g->SetGridPointMask(0, 0, 16 | 32, 1);
  int nb[8];
  double w[8];
  CRecordingHost host;
  g->SetHost(&host);
  ASSERT_EQ(g->m_pQuadTree->GetInterpolationCoefs(g->UToWorld(5.8), g->VToWorld(3.1), nb, w, 1), 1);
  // The debugging panel gets the centre weight and both end points.
  ASSERT_EQ(host.CountCalls("SetInterpolationCoefs "), 1);
  std::istringstream shown(host.m_vCalls.back().substr(22));
  double wC = 0, wA = 0, wB = 0;
  int nA = -1, nB = -1;
  shown >> wC >> nA >> wA >> nB >> wB;
  EXPECT_EQ(nA, nb[6]);
  EXPECT_EQ(nB, nb[7]);
  EXPECT_NEAR(wA, w[6], 1e-5);
  EXPECT_NEAR(wB, w[7], 1e-5);
  EXPECT_NEAR(wC + wA + wB, 1.0, 1e-5);
  g->SetHost(nullptr);
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i) {
      const bool end = (i == 6 && j == 2) || (i == 6 && j == 4);
      EXPECT_EQ(g->GetGridPointMask(i, j, 16 | 32), end ? 16 : 0) << i << "," << j;
    }
}

// Marked triangles drop their sides from the centre stencil; a fully marked
// cell uses all four.
TEST_F(InterpolationTest, MarkedTrianglesLeaveTheCentreStencil) {
  auto g = MakeGrid(kGridCases[1]);
  CQuadT* c = g->m_pQuadTree->FindCell(2, 2, 4, 4);
  ASSERT_TRUE(c && c->IsCell(2, 2, 4, 4));
  struct {
    int mask;
    std::vector<std::array<double, 3>> pairs;
  } cases[] = {
      {1, {{4, 2, 1.0 / 6}, {4, 4, 1.0 / 3}, {2, 4, 1.0 / 3}, {2, 2, 1.0 / 6}}},
      {1 | 4, {{2, 2, 0.25}, {4, 2, 0.25}, {4, 4, 0.25}, {2, 4, 0.25}}},
      {15, {{2, 2, 0.25}, {4, 2, 0.25}, {4, 4, 0.25}, {2, 4, 0.25}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("mask " + std::to_string(k.mask));
    c->m_iMask = k.mask;
    int nb[6];
    double w[6];
    const int n = c->GetCenterStencil(nb, w);
    EXPECT_EQ(n, static_cast<int>(k.pairs.size()));
    for (const auto& p : k.pairs) {
      double got = 0.0;
      for (int m = 0; m < n; ++m)
        if (NumU(*g, nb[m]) == p[0] && NumV(*g, nb[m]) == p[1]) got += w[m];
      EXPECT_NEAR(got, p[2], 1e-12) << p[0] << "," << p[1];
    }
  }
}

TEST_F(InterpolationTest, PointInsideDiscontinuityFollowsTheLeafMask) {
  auto g = MakeGrid(kGridCases[3]);
  g->m_pQuadTree->FindCell(2, 2, 3, 3)->m_iMask = 4;
  g->m_pQuadTree->FindCell(4, 4, 6, 6)->m_iMask = 16;  // a crease diagonal is not a gap
  EXPECT_EQ(g->m_pQuadTree->IsPointInsideDiscontinuity(2.5, 2.5), 1);
  EXPECT_EQ(g->m_pQuadTree->IsPointInsideDiscontinuity(3.0, 3.0), 0);  // the upper-right neighbour
  EXPECT_EQ(g->m_pQuadTree->IsPointInsideDiscontinuity(5.0, 5.0), 0);
  EXPECT_EQ(g->m_pQuadTree->IsPointInsideDiscontinuity(0.5, 7.5), 0);
}

// A plane (in world coordinates) has its unit normal at every triangle,
// leaf, active point and interpolated position.
TEST_F(InterpolationTest, NormalsOfAPlaneAreItsNormal) {
  const double b = 0.4, c = -0.25;
  const double len = std::sqrt(b * b + c * c + 1);
  const double n[3] = {-b / len, -c / len, 1 / len};
  auto expectNormal = [&](const double* got, const std::string& where) {
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(got[d], n[d], 1e-9) << where << " component " << d;
  };
  for (const CGridCase& gc : kGridCases) {
    SCOPED_TRACE(gc.name);
    auto g = MakeGrid(gc);
    SetHeights(*g, [&](int i, int j) { return 2.0 + b * g->UToWorld(i) + c * g->VToWorld(j); });
    g->m_pQuadTree->ComputeNormals();
    g->m_pQuadTree->ForEachLeaf([&](CQuadT* leaf) {
      const std::string where =
          "leaf " + std::to_string(leaf->m_iI0) + "," + std::to_string(leaf->m_iJ0);
      expectNormal(leaf->m_pShading->normal, where);
      expectNormal(&g->m_pfCellNormalGrid[3 * (8 * leaf->m_iJ0 + leaf->m_iI0)], where + " grid");
      for (int k = 0; k < 4; ++k) {
        expectNormal(leaf->m_pShading->triNormal[k], where + " triangle " + std::to_string(k));
        double t[3];
        leaf->Triangle(k, t);
        const double x = t[0], y = t[1];
        EXPECT_NEAR(t[2], 2.0 + b * x + c * y, 1e-9) << where << " triangle " << k;
      }
    });
    for (int j = 0; j < 9; ++j)
      for (int i = 0; i < 9; ++i)
        if (g->GetGridPointMask(i, j, 8))
          expectNormal(&g->m_pfNormalGrid[3 * g->Index(i, j)],
                       "point " + std::to_string(i) + "," + std::to_string(j));
    for (const auto& p : SamplePoints(100, 5)) {
      double got[3];
      g->m_pQuadTree->GetNormal(p[0], p[1], &got[0], &got[1], &got[2]);
      expectNormal(got, "at " + std::to_string(p[0]) + "," + std::to_string(p[1]));
    }
  }
}

// A leaf with all four triangles marked, and the grid corner whose only cell
// it is, have no unmarked triangle to take a normal from: both get (0, 0, 1).
// Outside the grid GetNormal reports and answers (0, 0, 1).
TEST_F(InterpolationTest, NormalsWithoutAnUnmarkedTriangleAreUp) {
  auto g = MakeGrid(kGridCases[1]);
  SetHeights(*g, [&](int i, int j) {
    return 0.5 * g->UToWorld(i) + 0.1 * g->VToWorld(j) * g->VToWorld(j);
  });
  CQuadT* cell = g->m_pQuadTree->FindCell(0, 0, 2, 2);
  cell->m_iMask = 15;
  g->m_pQuadTree->ComputeNormals();
  EXPECT_EQ(cell->m_pShading->normal[0], 0.0);
  EXPECT_EQ(cell->m_pShading->normal[1], 0.0);
  EXPECT_EQ(cell->m_pShading->normal[2], 1.0);
  const double* corner = &g->m_pfNormalGrid[0];
  EXPECT_EQ(corner[0], 0.0);
  EXPECT_EQ(corner[1], 0.0);
  EXPECT_EQ(corner[2], 1.0);
  const double* mid = &g->m_pfNormalGrid[3 * g->Index(2, 0)];  // shared with an unmarked cell
  EXPECT_LT(mid[0], -0.1);
  CConsoleCapture console;
  double nx, ny, nz;
  g->m_pQuadTree->GetNormal(-1, 3, &nx, &ny, &nz);
  EXPECT_EQ(console.Text(), "CQuadT::GetNormal\t\tcell == NULL)\n");
  EXPECT_EQ(nx, 0.0);
  EXPECT_EQ(ny, 0.0);
  EXPECT_EQ(nz, 1.0);
}

}  // namespace
