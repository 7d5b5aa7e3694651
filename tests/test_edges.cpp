// Cell edges: building and moving the frontier of an edge tree, gap and
// usability tests by basis mode, the transform steps at midpoints, and the
// geometry the area weights and the interpolation rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "tests/support/TestSupport.h"

namespace {

class EdgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 3;  // N = 9
    g_iBaseLevel = 1;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
  }
  // An edge with its whole tree of halves, nothing current.
  std::unique_ptr<CEdge> Tree(int x0, int y0, int x1, int y1) {
    auto e = std::make_unique<CEdge>(x0, y0, x1, y1, grid.get());
    SplitAll(e.get());
    return e;
  }
  static void SplitAll(CEdge* e) {
    if (e->Length() <= 1) return;
    e->Split();
    SplitAll(e->m_pChild[0]);
    SplitAll(e->m_pChild[1]);
  }
  int Mask(int i, int j, int bits) { return grid->GetGridPointMask(i, j, bits); }

  CGlobalsGuard guard;
  std::unique_ptr<CGrid> grid;
};

TEST_F(EdgeTest, SplitMakesHalvesAndRefusesUnitEdges) {
  CEdge e(0, 2, 8, 2, grid.get());
  e.m_bStop = 1;
  e.Split();
  ASSERT_NE(e.m_pChild[0], nullptr);
  EXPECT_EQ(e.m_bStop, 0);
  EXPECT_EQ(e.m_pChild[0]->m_iX0, 0);
  EXPECT_EQ(e.m_pChild[0]->m_iX1, 4);
  EXPECT_EQ(e.m_pChild[1]->m_iX0, 4);
  EXPECT_EQ(e.m_pChild[1]->m_iX1, 8);
  EXPECT_EQ(e.m_pChild[1]->m_iY0, 2);

  struct {
    int x0, y0, x1, y1;
    const char* message;
  } unit[] = {{3, 0, 4, 0, "Error : CEdge::subdiv Attempt to subdivise a 1*1 cell3, 0, 4, 0\n"},
              {2, 5, 2, 6, "Error : CEdge::subdiv Attempt to subdivise a 1*1 cell2, 5, 2, 6\n"}};
  for (const auto& u : unit) {
    CEdge small(u.x0, u.y0, u.x1, u.y1, grid.get());
    CConsoleCapture console;
    small.Split();
    small.subdiv();
    EXPECT_EQ(console.Text(), std::string(u.message) + u.message);
    EXPECT_EQ(small.m_pChild[0], nullptr);
  }
}

TEST_F(EdgeTest, SubdivMergeAndSetLevelMoveTheFrontier) {
  auto e = Tree(0, 0, 8, 0);
  e->SetLevel(2);
  for (CEdge* h : {e->m_pChild[0], e->m_pChild[1]}) {
    EXPECT_EQ(h->IsCurrent(), 0);
    for (CEdge* q : h->m_pChild) {
      EXPECT_EQ(q->IsCurrent(), 1);
      EXPECT_EQ(q->m_pChild[0]->IsCurrent(), 0);
    }
  }
  EXPECT_EQ(e->IsCurrent(), 0);

  e->SetLevel(0);
  e->subdiv();
  EXPECT_EQ(e->IsCurrent(), 0);
  EXPECT_EQ(e->m_pChild[0]->IsCurrent(), 1);
  EXPECT_EQ(e->m_pChild[1]->IsCurrent(), 1);
  // Already split: nothing changes, also below.
  e->m_pChild[1]->subdiv();
  e->subdiv();
  EXPECT_EQ(e->m_pChild[0]->IsCurrent(), 1);
  EXPECT_EQ(e->m_pChild[1]->IsCurrent(), 0);
  EXPECT_EQ(e->m_pChild[1]->m_pChild[0]->IsCurrent(), 1);

  grid->SetGridPointMask(4, 0, 8, 1);
  e->Merge();
  EXPECT_EQ(e->IsCurrent(), 1);
  EXPECT_EQ(e->m_pChild[0]->IsCurrent(), 0);
  EXPECT_EQ(e->m_pChild[1]->IsCurrent(), 0);
  EXPECT_EQ(Mask(4, 0, 8), 0);
  EXPECT_EQ(Mask(0, 0, 8), 8);
  EXPECT_EQ(Mask(8, 0, 8), 8);
}

// Outside the new basis every edge is usable; in it a current edge must not
// be a gap edge and a split edge needs both halves usable.
TEST_F(EdgeTest, UsabilityDependsOnTheBasisMode) {
  struct {
    const char* name;
    int flags, half1Flags, split;
    int gap, usableNew;
  } cases[] = {
      {"current, no marks", 0, 0, 0, 0, 1},
      {"current, one side marked", 2, 2, 0, 0, 1},
      {"current gap edge", 6, 6, 0, 1, 0},
      {"split, halves clear", 0, 0, 1, 0, 1},
      {"split, second half a gap edge", 0, 6, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Tree(0, 0, 0, 8);
    e->SetLevel(c.split);
    e->m_iFlags = c.flags;
    e->m_pChild[1]->m_iFlags = c.half1Flags;
    EXPECT_EQ(e->IsGapEdge(), c.gap);
    for (int mode : {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW}) {
      grid->m_iWaveMode = mode;
      EXPECT_EQ(e->IsUsable(), mode == WAVE_NEW ? c.usableNew : 1) << "mode " << mode;
    }
  }
}

TEST_F(EdgeTest, SetFlagsReachesEveryDescendant) {
  auto e = Tree(0, 8, 8, 8);
  e->m_pChild[0]->m_iFlags = 4;
  e->SetFlags(2);
  std::vector<CEdge*> all{e.get()};
  for (size_t k = 0; k < all.size(); ++k)
    for (CEdge* h : all[k]->m_pChild)
      if (h) all.push_back(h);
  EXPECT_EQ(all.size(), 15u);
  for (CEdge* h : all) EXPECT_TRUE(h->m_iFlags & 2);
  EXPECT_EQ(e->m_pChild[0]->m_iFlags, 6);
}

// The synthesis step adds the mean of the usable ends to the midpoint; the
// analysis step subtracts it, so one undoes the other. Each acts once per
// pass (point bit 64).
TEST_F(EdgeTest, TransformStepsAtTheMidpoint) {
  // Level-1 numbering: (0,0) 0, (8,0) 1, (4,0) 4.
  ASSERT_EQ(grid->m_piHNumber[grid->Index(4, 0)], 4);
  struct {
    const char* name;
    int half0Gap, half1Gap;
    double expected;  // midpoint after synthesis of v = {2, 6, ., ., 1}
  } cases[] = {{"both halves usable", 0, 0, 1 + 4},
               {"second half a gap", 0, 1, 1 + 2},
               {"no usable half", 1, 1, 1}};
  grid->m_iWaveMode = WAVE_NEW;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Tree(0, 0, 8, 0);
    e->SetLevel(1);
    if (c.half0Gap) e->m_pChild[0]->m_iFlags = 6;
    if (c.half1Gap) e->m_pChild[1]->m_iFlags = 6;
    std::vector<double> v(grid->m_iNbAPoints, 0.0);
    v[0] = 2;
    v[1] = 6;
    v[4] = 1;
    grid->SetGridPointMask(4, 0, 64, 0);
    EXPECT_EQ(e->IsMidpointDone(), 0);
    e->ComputeEdgeIfNeeded(v.data());
    EXPECT_DOUBLE_EQ(v[4], c.expected);
    EXPECT_DOUBLE_EQ(e->GetMidValue(v.data()), c.expected);
    EXPECT_EQ(e->IsMidpointDone(), 1);
    e->ComputeEdgeIfNeeded(v.data());  // same pass: nothing
    EXPECT_DOUBLE_EQ(v[4], c.expected);

    std::vector<double> back(v.size(), -1.0);
    grid->SetGridPointMask(4, 0, 64, 0);
    e->ComputeEdgeIfNeeded_W(v.data(), back.data());
    EXPECT_DOUBLE_EQ(back[4], 1.0);
    EXPECT_EQ(back[0], -1.0);  // only the midpoint is written
    EXPECT_EQ(e->IsMidpointDone(), 1);
  }
  CEdge current(0, 0, 8, 0, grid.get());
  current.m_bStop = 1;
  std::vector<double> v(grid->m_iNbAPoints, 3.0);
  CConsoleCapture console;
  current.ComputeEdgeIfNeeded(v.data());
  current.ComputeEdgeIfNeeded_W(v.data(), v.data());
  EXPECT_EQ(console.Text(),
            "Error CEdge::ComputeEdgeIfNeeded ; current CEdge is a leaf and shouldn't be\n"
            "Error CEdge::ComputeEdgeIfNeeded_W ; current CEdge is a leaf and shouldn't be\n");
  // An edge inside a leaf (not current, midpoint not numbered) has no step.
  auto inner = Tree(0, 2, 4, 2);
  inner->SetLevel(-1);
  ASSERT_EQ(grid->m_piHNumber[grid->Index(2, 2)], -1);
  inner->ComputeEdgeIfNeeded(v.data());
  EXPECT_EQ(Mask(2, 2, 64), 0);
  EXPECT_EQ(inner->GetMidValue(v.data()), 0.0);
}

TEST_F(EdgeTest, LengthDistanceAndArea) {
  CEdge h(0, 2, 8, 2, grid.get());
  CEdge v(4, 0, 4, 8, grid.get());
  EXPECT_EQ(h.Length(), 8);
  EXPECT_EQ(v.Length(), 8);
  EXPECT_EQ(h.DistanceTo(3, 5.5), 3.5);
  EXPECT_EQ(h.DistanceTo(3, 0), 2);
  EXPECT_EQ(v.DistanceTo(1, 7), 3);

  // Split once: each current half gives length 4 * distance 2 / 4 to both
  // its ends, so the midpoint gets it twice; the non-current edge nothing.
  auto e = Tree(0, 0, 8, 0);
  e->SetLevel(1);
  std::fill(grid->m_pfPointArea.begin(), grid->m_pfPointArea.end(), 0.0);
  e->AddArea(4, 2);
  auto area = [&](int i, int j) { return grid->m_pfPointArea[grid->Index(i, j)]; };
  EXPECT_EQ(area(0, 0), 2);
  EXPECT_EQ(area(4, 0), 4);
  EXPECT_EQ(area(8, 0), 2);
  EXPECT_EQ(area(2, 0), 0);
}

TEST_F(EdgeTest, FindCurrentAtReturnsTheSubEdgeHoldingThePoint) {
  auto e = Tree(8, 0, 8, 8);  // the right border of the grid
  e->SetLevel(1);
  e->m_pChild[1]->subdiv();  // (8,4)-(8,6) and (8,6)-(8,8) current
  for (int k = 0; k < 9; ++k) grid->m_piHNumber[grid->Index(8, k)] = 100 + k;
  struct {
    double v;
    int found, y0, y1;
  } cases[] = {{0.0, 1, 0, 4}, {3.9, 1, 0, 4},  {4.0, 1, 4, 6}, {6.0, 1, 6, 8},
               {8.0, 1, 6, 8}, {-0.1, 0, 0, 0}, {8.5, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("v " + std::to_string(c.v));
    double p0[2] = {-1, -1}, p1[2] = {-1, -1};
    int n0 = -1, n1 = -1;
    ASSERT_EQ(e->FindCurrentAt(8, c.v, p0, p1, &n0, &n1), c.found);
    if (!c.found) continue;
    EXPECT_EQ(p0[0], 8);
    EXPECT_EQ(p0[1], c.y0);
    EXPECT_EQ(p1[0], 8);
    EXPECT_EQ(p1[1], c.y1);
    EXPECT_EQ(n0, 100 + c.y0);
    EXPECT_EQ(n1, 100 + c.y1);
  }
  // No current sub-edge at all: none is found.
  e->SetLevel(-1);
  double p0[2], p1[2];
  int n0, n1;
  EXPECT_EQ(e->FindCurrentAt(8, 2, p0, p1, &n0, &n1), 0);
}

}  // namespace
