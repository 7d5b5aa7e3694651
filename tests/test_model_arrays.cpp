// The arrays the views draw the model from, checked without a window: the
// surface's triangles follow the leaves and their split sides and leave the
// gap triangles out, face the viewer, lie flat or on the heights; the 3D
// grid lines leave gap edges out; and every model operation that changes
// what they show moves the revision the views rebuild them by.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/ModelArrays.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "tests/support/TestSupport.h"

namespace {

const double kColors[2][3] = {{1, 0, 0}, {0, 0, 1}};
const CGridLineStyle kStyle = {kColors, 2, 1.0f};

class ModelArraysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 3;   // N = 9, world 0..100
    g_iBaseLevel = 1;  // four leaves of 4 x 4 grid steps
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    for (size_t p = 0; p < grid->m_pfHeightGrid.size(); ++p)
      grid->m_pfHeightGrid[p] = static_cast<double>(p % 7);
    grid->m_pQuadTree->ComputeNormals();
  }
  int Triangles(bool onSurface = true) {
    CSurfaceArrays s;
    EXPECT_TRUE(BuildSurfaceArrays(*grid, onSurface, &s));
    return static_cast<int>(s.vIndices.size() / 3);
  }

  CGlobalsGuard guard;
  std::unique_ptr<CGrid> grid;
};

// One triangle per current sub-edge of every unmarked triangle of a leaf.
TEST_F(ModelArraysTest, TheSurfaceHasATrianglePerCurrentSubEdgeOfEveryUnmarkedTriangle) {
  const struct {
    const char* what;
    std::function<void(CGrid&)> change;
    int triangles;
  } cases[] = {
      {"four leaves", [](CGrid&) {}, 16},
      // The lower-left leaf split: four leaves of its own (16), and its two
      // neighbours' sides along it are split in two (+2).
      {"a split leaf", [](CGrid& g) { g.m_pQuadTree->subdiv(0, 0, 2, 2, 0); }, 12 + 16 + 2},
      {"a marked triangle", [](CGrid& g) { g.m_pQuadTree->FindCell(4, 4, 8, 8)->m_iMask |= 1; },
       15},
      {"a leaf all in a gap", [](CGrid& g) { g.m_pQuadTree->FindCell(0, 4, 4, 8)->m_iMask |= 15; },
       12},
  };
  for (const auto& c : cases) {
    SetUp();
    c.change(*grid);
    EXPECT_EQ(Triangles(), c.triangles) << c.what;
  }
}

// Seen from +z every triangle turns counter-clockwise, and its vertices are
// shared: one per grid point used and one per leaf centre.
TEST_F(ModelArraysTest, TrianglesFaceUpAndShareTheirGridPoints) {
  grid->m_pQuadTree->subdiv(0, 0, 2, 2, 0);
  grid->m_pQuadTree->subdiv(4, 4, 5, 5, 0);
  CSurfaceArrays s;
  ASSERT_TRUE(BuildSurfaceArrays(*grid, true, &s));
  const auto& P = s.vPositions;
  for (size_t t = 0; t + 2 < s.vIndices.size(); t += 3) {
    const float* a = &P[3 * s.vIndices[t]];
    const float* b = &P[3 * s.vIndices[t + 1]];
    const float* c = &P[3 * s.vIndices[t + 2]];
    const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(area, 0) << "triangle " << t / 3;
  }
  const int leaves = grid->m_pQuadTree->CountLeaves();
  int points = 0;
  for (int m : grid->m_piPointMask) points += (m & 8) != 0;
  EXPECT_EQ(s.VertexCount(), points + leaves);
  EXPECT_EQ(s.vNormals.size(), s.vPositions.size());
}

// On the surface a grid point's vertex has its height and normal; laid
// flat every vertex is at -2.
TEST_F(ModelArraysTest, VerticesLieOnTheHeightsOrFlat) {
  for (bool onSurface : {true, false}) {
    CSurfaceArrays s;
    ASSERT_TRUE(BuildSurfaceArrays(*grid, onSurface, &s));
    // A triangle starts at its leaf's centre; the other vertices are grid
    // points.
    std::set<unsigned> centres;
    for (size_t t = 0; t < s.vIndices.size(); t += 3) centres.insert(s.vIndices[t]);
    bool sawGridPoint = false;
    for (int v = 0; v < s.VertexCount(); ++v) {
      const float* p = &s.vPositions[3 * v];
      if (!onSurface) {
        EXPECT_EQ(p[2], -2.0f);
        continue;
      }
      if (centres.count(static_cast<unsigned>(v))) continue;
      const int i = static_cast<int>(std::lround(grid->WorldToU(p[0])));
      const int j = static_cast<int>(std::lround(grid->WorldToV(p[1])));
      sawGridPoint = true;
      EXPECT_EQ(p[2], static_cast<float>(grid->GetHeight(i, j))) << i << ", " << j;
      EXPECT_EQ(s.vNormals[3 * v + 2],
                static_cast<float>(grid->m_pfNormalGrid[3 * grid->Index(i, j) + 2]));
    }
    if (onSurface) {
      EXPECT_TRUE(sawGridPoint);
    }
  }
}

// Every leaf draws its current sides; a gap edge is left out.
TEST_F(ModelArraysTest, TheGridLinesOverTheSurfaceLeaveGapEdgesOut) {
  CColoredArrays lines;
  BuildGridLines3D(*grid, kStyle, &lines);
  ASSERT_EQ(lines.vRuns.size(), 1u);
  EXPECT_EQ(lines.vRuns[0].iPrimitive, PRIM_LINES);
  EXPECT_EQ(lines.vRuns[0].iCount, 4 * 4 * 2);
  EXPECT_EQ(lines.VertexCount(), 9) << "the grid points are shared";
  CEdge* side = grid->m_pQuadTree->FindCell(0, 0, 4, 4)->m_pEdge[1];  // shared with a neighbour
  side->m_iFlags |= 6;
  BuildGridLines3D(*grid, kStyle, &lines);
  EXPECT_EQ(lines.vRuns[0].iCount, (4 * 4 - 2) * 2);
}

// The views build their arrays again only when a revision moves: every
// operation that changes the surface or the subdivision must move its own.
TEST_F(ModelArraysTest, ModelOperationsMoveTheRevisionOfWhatTheyChange) {
  const struct {
    const char* what;
    std::function<void(CGrid&)> change;
    bool surface, subdivision;
  } cases[] = {
      {"normals", [](CGrid& g) { g.m_pQuadTree->ComputeNormals(); }, true, false},
      {"heights scattered", [](CGrid& g) { g.m_pQuadTree->ScatterHeights(); }, true, false},
      {"a split", [](CGrid& g) { g.m_pQuadTree->subdiv(0, 0, 2, 2, 0); }, false, true},
      {"a marked cell", [](CGrid& g) { g.m_pQuadTree->subdiv(0, 0, 4, 4, 1); }, false, true},
      {"a merge",
       [](CGrid& g) {
         g.m_pQuadTree->subdiv(0, 0, 2, 2, 0);
         const unsigned before = g.m_uSubdivisionRevision;
         g.m_pQuadTree->subdiv(0, 0, 4, 4, 0);
         EXPECT_NE(g.m_uSubdivisionRevision, before) << "a merge";
       },
       false, true},
      {"a selection", [](CGrid& g) { g.m_pQuadTree->ClearSelection(); }, false, true},
      {"the record rebuilt",
       [](CGrid& g) {
         g.m_pSaveQuadT->SetLevel(2);
         g.SetDiscMap();
       },
       true, true},
  };
  for (const auto& c : cases) {
    SetUp();
    const unsigned surface = grid->m_uSurfaceRevision, subdivision = grid->m_uSubdivisionRevision;
    {
      CConsoleCapture quiet;
      c.change(*grid);
    }
    if (c.surface) {
      EXPECT_NE(grid->m_uSurfaceRevision, surface) << c.what;
    }
    if (c.subdivision) {
      EXPECT_NE(grid->m_uSubdivisionRevision, subdivision) << c.what;
    }
  }
}

}  // namespace
