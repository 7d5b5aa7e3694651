// The discontinuity map: gap triangles of position curves, crease points and
// diagonals of normal curves, gap edges, and the rebuild that SetDiscMap runs.
// A 17 x 17 grid (16 finest cells a side) over 0..100 keeps every case small;
// the rasteriser tables work in grid coordinates directly.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "solver/ScanConv.h"
#include "tests/support/TestSupport.h"

namespace {

using CellMarks = std::map<std::pair<int, int>, int>;
using Points = std::set<std::pair<int, int>>;

class DiscMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
  }

  // Triangle marks of every leaf that has one; a marked leaf must be finest.
  CellMarks Marks() const {
    CellMarks marks;
    grid->m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
      if (!(c->m_iMask & 15)) return;
      EXPECT_EQ(c->m_iLevel, 0) << "marked leaf at " << c->m_iI0 << ", " << c->m_iJ0;
      marks[{c->m_iI0, c->m_iJ0}] = c->m_iMask & 15;
    });
    return marks;
  }
  // Points carrying point bit 1.
  Points CreasePoints() const {
    Points p;
    const int n = grid->m_iGridSize;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        if (grid->GetGridPointMask(i, j, 1)) p.insert({i, j});
    return p;
  }
  // Leaves with diagonal bit `bit`.
  CellMarks Diagonals(int bit) const {
    CellMarks d;
    grid->m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
      if (c->m_iMask & bit) d[{c->m_iI0, c->m_iJ0}] = bit;
    });
    return d;
  }
  // The finest cell (i, j), leaf or not (made below the frontier if need be).
  CQuadT* Finest(int i, int j) const {
    CQuadT* c = grid->m_pQuadTree;
    while (c->CanSplit()) {
      c->MakeChildren();
      c = c->m_pChild[CQuadT::Quadrant(i + 0.5, j + 0.5, c->CenterI(), c->CenterJ())];
    }
    return c;
  }
  // A curve given in grid coordinates, pushed at the back of the list.
  CCntrCtrl& AddCurve(int type, std::vector<std::pair<double, double>> nodes, int closed = 0) {
    CConsoleCapture quiet;  // the record announces its creation
    auto curve = std::make_unique<CCntrCtrl>();
    curve->m_iType = type;
    curve->m_bClosed = closed;
    for (const auto& g : nodes) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = grid->UToWorld(g.first);
      n->m_dY = grid->VToWorld(g.second);
      curve->m_lstNodes.push_back(std::move(n));
    }
    grid->m_lstCurves.push_back(std::move(curve));
    return *grid->m_lstCurves.back();
  }
  void Rebuild() {
    CConsoleCapture quiet;
    grid->SetDiscMap();
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

std::string Show(const CellMarks& m) {
  std::string s;
  for (const auto& [ij, bits] : m)
    s += "(" + std::to_string(ij.first) + "," + std::to_string(ij.second) +
         ")=" + std::to_string(bits) + " ";
  return s;
}

std::string Show(const Points& p) {
  std::string s;
  for (const auto& ij : p)
    s += "(" + std::to_string(ij.first) + "," + std::to_string(ij.second) + ") ";
  return s;
}

const double e = 1e-7;

struct GapCase {
  const char* name;
  double x0, y0, x1, y1;
  CellMarks expected;
};

// Triangle bits: 1 on the y0 side, 2 on x1, 4 on y1, 8 on x0.
const GapCase kGapCases[] = {
    // Through the middle of a row: the first and last cells only between the
    // end point and the side the line leaves or enters by.
    {"horizontal",
     2.7,
     5.5,
     7.3,
     5.5,
     {{{2, 5}, 2}, {{3, 5}, 15}, {{4, 5}, 15}, {{5, 5}, 15}, {{6, 5}, 15}, {{7, 5}, 8}}},
    {"vertical",
     5.5,
     2.7,
     5.5,
     7.3,
     {{{5, 2}, 4}, {{5, 3}, 15}, {{5, 4}, 15}, {{5, 5}, 15}, {{5, 6}, 15}, {{5, 7}, 1}}},
    {"horizontal, ends in the near halves",
     2.3,
     5.5,
     7.6,
     5.5,
     {{{2, 5}, 15}, {{3, 5}, 15}, {{4, 5}, 15}, {{5, 5}, 15}, {{6, 5}, 15}, {{7, 5}, 15}}},
    {"one cell, left to right", 3.2, 4.5, 3.8, 4.6, {{{3, 4}, 15}}},
    {"one column, two rows", 3.2, 4.8, 3.8, 5.3, {{{3, 4}, 12}, {{3, 5}, 3}}},
    // Slope 1/2 through the lattice corners (3, 2) and (5, 3): going up, a
    // line through a corner takes the row step.
    {"x walk up, through corners",
     1.5,
     1.25,
     5.5,
     3.25,
     {{{1, 1}, 3},
      {{2, 1}, 12},
      {{2, 2}, 3},
      {{3, 2}, 15},
      {{4, 2}, 12},
      {{4, 3}, 3},
      {{5, 3}, 9}}},
    {"x walk up, 1e-7 above the corners",
     1.5,
     1.25 + e,
     5.5,
     3.25 + e,
     {{{1, 1}, 3},
      {{2, 1}, 12},
      {{2, 2}, 3},
      {{3, 2}, 15},
      {{4, 2}, 12},
      {{4, 3}, 3},
      {{5, 3}, 9}}},
    {"x walk up, 1e-7 below the corners",
     1.5,
     1.25 - e,
     5.5,
     3.25 - e,
     {{{1, 1}, 3},
      {{2, 1}, 15},
      {{3, 1}, 12},
      {{3, 2}, 3},
      {{4, 2}, 15},
      {{5, 2}, 12},
      {{5, 3}, 1}}},
    // Going down, a line through a corner goes on into the cell on the right.
    {"x walk down, through corners",
     1.5,
     6.75,
     5.5,
     4.75,
     {{{1, 6}, 6}, {{2, 6}, 15}, {{3, 6}, 9}, {{3, 5}, 6}, {{4, 5}, 15}, {{5, 5}, 9}, {{5, 4}, 4}}},
    {"x walk down, 1e-7 below the corners",
     1.5,
     6.75 - e,
     5.5,
     4.75 - e,
     {{{1, 6}, 6}, {{2, 6}, 9}, {{2, 5}, 6}, {{3, 5}, 15}, {{4, 5}, 9}, {{4, 4}, 6}, {{5, 4}, 12}}},
    // Going right, a line through a corner goes on into the cell above.
    {"y walk right, through corners",
     1.25,
     1.5,
     3.25,
     5.5,
     {{{1, 1}, 12},
      {{1, 2}, 15},
      {{1, 3}, 3},
      {{2, 3}, 12},
      {{2, 4}, 15},
      {{2, 5}, 3},
      {{3, 5}, 8}}},
    {"y walk right, 1e-7 right of the corners",
     1.25 + e,
     1.5,
     3.25 + e,
     5.5,
     {{{1, 1}, 12},
      {{1, 2}, 3},
      {{2, 2}, 12},
      {{2, 3}, 15},
      {{2, 4}, 3},
      {{3, 4}, 12},
      {{3, 5}, 9}}},
    // Going left, a line through a corner takes the column step.
    {"y walk left, through corners",
     6.75,
     1.5,
     4.75,
     5.5,
     {{{6, 1}, 6}, {{6, 2}, 9}, {{5, 2}, 6}, {{5, 3}, 15}, {{5, 4}, 9}, {{4, 4}, 6}, {{4, 5}, 3}}},
    {"y walk left, 1e-7 right of the corners",
     6.75 + e,
     1.5,
     4.75 + e,
     5.5,
     {{{6, 1}, 6}, {{6, 2}, 15}, {{6, 3}, 9}, {{5, 3}, 6}, {{5, 4}, 15}, {{5, 5}, 9}, {{4, 5}, 2}}},
};

TEST_F(DiscMapTest, PositionSegmentsMarkTheTrianglesOfTheTableInBothDirections) {
  const int W = grid->m_iGridSize - 1;
  for (const GapCase& c : kGapCases) {
    for (int reversed = 0; reversed < 2; ++reversed) {
      grid->m_pQuadTree->BuildFromSaveQuadT();
      const double a[2] = {c.x0, c.y0}, b[2] = {c.x1, c.y1};
      CConsoleCapture console;
      if (reversed)
        scan_conv_line0(b, a, W, W, grid->m_pQuadTree);
      else
        scan_conv_line0(a, b, W, W, grid->m_pQuadTree);
      EXPECT_EQ(console.Text(), "") << c.name;
      EXPECT_EQ(Show(Marks()), Show(c.expected)) << c.name << (reversed ? ", reversed" : "");
    }
  }
}

TEST_F(DiscMapTest, AZeroLengthPositionSegmentMarksNothing) {
  const int W = grid->m_iGridSize - 1;
  grid->m_pQuadTree->BuildFromSaveQuadT();
  const int leaves = grid->m_pQuadTree->CountLeaves();
  const double p[2] = {4.5, 4.5};
  CConsoleCapture console;
  scan_conv_line0(p, p, W, W, grid->m_pQuadTree);
  EXPECT_EQ(console.Text(), "Error scan_conv_line0_y : y0==y1\n");
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(grid->m_pQuadTree->CountLeaves(), leaves);
}

TEST_F(DiscMapTest, MarkingSkipsCellsOutsideTheWindowAndCompletesThreeTriangles) {
  grid->m_pQuadTree->BuildFromSaveQuadT();
  const int leaves = grid->m_pQuadTree->CountLeaves();
  CQuadT* root = grid->m_pQuadTree;
  EXPECT_EQ(MarkGridCell(root, 16, 3, 1, 16, 16), nullptr);
  EXPECT_EQ(MarkGridCell(root, -1, 3, 1, 16, 16), nullptr);
  EXPECT_EQ(MarkGridCell(root, 3, 3, 1, 2, 16), nullptr);    // beyond the window
  EXPECT_EQ(MarkGridCell(root, 16, 3, 0, 17, 17), nullptr);  // beyond the root
  EXPECT_EQ(root->CountLeaves(), leaves);

  MarkGridCell(root, 3, 3, 1, 16, 16);
  MarkGridCell(root, 3, 3, 2, 16, 16);
  EXPECT_EQ(Marks()[std::make_pair(3, 3)], 3);
  MarkGridCell(root, 3, 3, 8, 16, 16);
  EXPECT_EQ(Marks()[std::make_pair(3, 3)], 15);
  // Marking with 0 refines only.
  MarkGridCell(root, 9, 9, 0, 16, 16);
  EXPECT_EQ(Finest(9, 9)->IsLeaf(), 1);
  EXPECT_EQ(Finest(9, 9)->m_iMask & 15, 0);
}

struct CreaseCase {
  const char* name;
  double x0, y0, x1, y1;
  Points points;
  CellMarks diag16, diag32;
};

const CreaseCase kCreaseCases[] = {
    {"x walk up",
     2,
     3,
     10,
     6,
     {{2, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 4}, {7, 5}, {8, 5}, {9, 6}, {10, 6}},
     {{{3, 3}, 16}, {{6, 4}, 16}, {{8, 5}, 16}},
     {}},
    {"x walk down",
     2,
     6,
     10,
     3,
     {{2, 6}, {3, 6}, {4, 5}, {5, 5}, {6, 5}, {7, 4}, {8, 4}, {9, 3}, {10, 3}},
     {},
     {{{3, 5}, 32}, {{6, 4}, 32}, {{8, 3}, 32}}},
    {"y walk right",
     3,
     2,
     6,
     10,
     {{3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {6, 9}, {6, 10}},
     {{{3, 3}, 16}, {{4, 6}, 16}, {{5, 8}, 16}},
     {}},
    {"horizontal", 1, 7, 5, 7, {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, {}, {}},
};

TEST_F(DiscMapTest, NormalSegmentsMarkTheRoundedPointsAndTheirDiagonals) {
  for (const CreaseCase& c : kCreaseCases) {
    for (int reversed = 0; reversed < 2; ++reversed) {
      grid->m_lstCurves.clear();
      if (reversed)
        AddCurve(CURVE_NORMAL, {{c.x1, c.y1}, {c.x0, c.y0}});
      else
        AddCurve(CURVE_NORMAL, {{c.x0, c.y0}, {c.x1, c.y1}});
      Rebuild();
      const std::string where = std::string(c.name) + (reversed ? ", reversed" : "");
      EXPECT_EQ(Show(CreasePoints()), Show(c.points)) << where;
      EXPECT_EQ(Show(Diagonals(16)), Show(c.diag16)) << where;
      EXPECT_EQ(Show(Diagonals(32)), Show(c.diag32)) << where;
      EXPECT_TRUE(Marks().empty()) << where;
      // The walk refined the tree so that every crease point is a grid point.
      for (const auto& ij : CreasePoints())
        EXPECT_TRUE(grid->GetGridPointMask(ij.first, ij.second, 8))
            << where << " " << ij.first << "," << ij.second;
    }
  }
}

// Nodes come from files and drags: far outside the grid the segment is cut
// to the grid, and a node that is not a number stops nothing.
TEST_F(DiscMapTest, SegmentsReachingFarOutsideTheGridStayInsideIt) {
  AddCurve(CURVE_POSITION, {{-1e300, 8.5}, {1e300, 8.5}});
  AddCurve(CURVE_NORMAL, {{3, -1e300}, {3, 1e300}});
  Rebuild();
  CellMarks m = Marks();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[std::make_pair(i, 8)], 15) << i;
  for (int j = 0; j <= 16; ++j) EXPECT_TRUE(grid->GetGridPointMask(3, j, 1)) << j;

  grid->m_lstCurves.clear();
  const double nan = std::nan("");
  AddCurve(CURVE_POSITION, {{nan, 2}, {5, 5}, {nan, nan}});
  AddCurve(CURVE_NORMAL, {{nan, 2}, {5, 5}, {nan, nan}});
  Rebuild();
  EXPECT_EQ(grid->m_iNbCells, grid->m_pQuadTree->CountLeaves());
}

TEST_F(DiscMapTest, AZeroLengthNormalSegmentOnlyRefinesAtItsEnd) {
  const double p[2] = {6.5, 9.5};
  grid->m_pQuadTree->BuildFromSaveQuadT();
  CConsoleCapture console;
  scan_conv_line(p, p, grid->m_piPointMask.data(), 1, grid->m_iGridSize, grid->m_iGridSize,
                 grid->m_pQuadTree);
  EXPECT_EQ(console.Text(), "y0==y1 in scan_conv_line_y\n");
  EXPECT_TRUE(CreasePoints().empty());
  EXPECT_EQ(Finest(6, 9)->IsLeaf(), 1);
}

TEST_F(DiscMapTest, SetDiscMapRasterisesCurvesByType) {
  // [p]+[n]: a gap only.
  AddCurve(CURVE_POSITION | CURVE_NORMAL, {{2.7, 5.5}, {7.3, 5.5}});
  // Fairness curves leave no mark.
  AddCurve(CURVE_FAIRNESS, {{1, 12}, {12, 12}});
  Rebuild();
  EXPECT_EQ(Show(Marks()),
            Show(CellMarks{
                {{2, 5}, 2}, {{3, 5}, 15}, {{4, 5}, 15}, {{5, 5}, 15}, {{6, 5}, 15}, {{7, 5}, 8}}));
  EXPECT_TRUE(CreasePoints().empty());
  EXPECT_EQ(Finest(5, 12)->IsLeaf(), 0);  // the fairness line refined nothing
}

TEST_F(DiscMapTest, BothViewsAreRedrawnAfterEveryCurve) {
  AddCurve(CURVE_POSITION, {{2.7, 5.5}, {7.3, 5.5}});
  AddCurve(CURVE_FAIRNESS, {{1, 12}, {12, 12}});
  AddCurve(CURVE_NORMAL, {{2, 3}, {10, 6}});
  grid->m_pQuadTree->BuildFromSaveQuadT();
  host.m_vCalls.clear();
  grid->RasteriseCurves();
  const std::vector<std::string> pair = {"RedrawImageView", "RedrawGridView"};
  std::vector<std::string> expected;
  for (int k = 0; k < 3; ++k) expected.insert(expected.end(), pair.begin(), pair.end());
  EXPECT_EQ(host.m_vCalls, expected);
}

TEST_F(DiscMapTest, OnlyAClosedCurveMarksItsClosingSegment) {
  // The closing segment runs from (2.5, 9.5) down column 2 to (2.5, 2.5).
  CCntrCtrl& curve = AddCurve(CURVE_POSITION, {{2.5, 2.5}, {10.5, 2.5}, {10.5, 9.5}, {2.5, 9.5}});
  Rebuild();
  CellMarks open = Marks();
  EXPECT_EQ(open[std::make_pair(6, 9)], 15);
  EXPECT_EQ(open.count({2, 6}), 0u);
  curve.m_bClosed = 1;
  Rebuild();
  CellMarks closed = Marks();
  EXPECT_EQ(closed[std::make_pair(6, 9)], 15);
  for (int j = 3; j <= 8; ++j) EXPECT_EQ(closed[std::make_pair(2, j)], 15) << j;
}

TEST_F(DiscMapTest, ZeroLengthAndOnePointCurves) {
  AddCurve(CURVE_POSITION, {{4.5, 4.5}, {4.5, 4.5}});
  AddCurve(CURVE_POSITION, {{3, 3}});
  AddCurve(CURVE_NORMAL, {{8, 8}});
  AddCurve(CURVE_POSITION, {});
  CConsoleCapture console;
  grid->SetDiscMap();
  EXPECT_EQ(console.Count("Error scan_conv_line0_y : y0==y1\n"), 1);
  EXPECT_EQ(console.Count("one point curve"), 0);
  EXPECT_TRUE(Marks().empty());
  // The one-node curves are gone, the empty one stays.
  ASSERT_EQ(grid->m_lstCurves.size(), 2u);
  EXPECT_EQ(grid->m_lstCurves.back()->m_lstNodes.size(), 0u);
}

TEST_F(DiscMapTest, GapEdgesLieBetweenMarkedTrianglesAndOnTheBorderOfAMarkedCell) {
  AddCurve(CURVE_POSITION, {{0.3, 5.5}, {3.3, 5.5}});  // from the left border
  AddCurve(CURVE_POSITION, {{9.5, 0.3}, {9.5, 3.3}});  // from the bottom border
  Rebuild();
  ASSERT_EQ(Marks()[std::make_pair(0, 5)], 15);
  ASSERT_EQ(Marks()[std::make_pair(9, 0)], 15);
  // Border sides of the marked cells.
  EXPECT_TRUE(Finest(0, 5)->m_pEdge[3]->IsGapEdge());
  EXPECT_TRUE(Finest(9, 0)->m_pEdge[0]->IsGapEdge());
  // Between two fully marked cells, and not towards unmarked ones.
  EXPECT_TRUE(Finest(1, 5)->m_pEdge[3]->IsGapEdge());
  EXPECT_FALSE(Finest(1, 5)->m_pEdge[0]->IsGapEdge());
  EXPECT_FALSE(Finest(1, 5)->m_pEdge[2]->IsGapEdge());
  // Border sides of unmarked cells carry only the outside bit.
  EXPECT_EQ(Finest(0, 9)->m_pEdge[3]->m_iFlags & 6, 2);
  EXPECT_EQ(Finest(9, 15)->m_pEdge[2]->m_iFlags & 6, 2);
  EXPECT_EQ(Finest(15, 4)->m_pEdge[1]->m_iFlags & 6, 4);
  EXPECT_EQ(Finest(4, 0)->m_pEdge[0]->m_iFlags & 6, 4);
  // A rebuild without the curves clears the inner flags again.
  grid->m_lstCurves.clear();
  Rebuild();
  EXPECT_FALSE(Finest(1, 5)->m_pEdge[3]->IsGapEdge());
  EXPECT_EQ(Finest(1, 5)->m_pEdge[3]->m_iFlags & 6, 0);
  EXPECT_FALSE(Finest(0, 5)->m_pEdge[3]->IsGapEdge());
}

TEST_F(DiscMapTest, TheRebuildResetsTheTreeCountsAndRenumbers) {
  CQuadT* root = grid->m_pQuadTree;
  root->m_pChild[2]->m_iMask |= 0x400;
  AddCurve(CURVE_POSITION, {{2.7, 5.5}, {7.3, 5.5}});
  Rebuild();
  const int cellsWithCurve = grid->m_iNbCells;
  grid->m_lstCurves.clear();
  CConsoleCapture console;
  host.m_vCalls.clear();
  grid->SetDiscMap();
  EXPECT_EQ(console.Text().rfind("\nCGrid::SetDiscMap()\n", 0), 0u);
  EXPECT_EQ(console.Count("*** SetSparseH ***"), 1);
  EXPECT_EQ(grid->m_iNbIter, 0);
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(grid->m_iNbCells, 16);  // back to the base level 2
  EXPECT_LT(grid->m_iNbCells, cellsWithCurve);
  EXPECT_EQ(grid->m_iNbAPoints, 25);
  EXPECT_EQ(host.m_iCells, 16);
  EXPECT_EQ(host.m_iPoints, 25);
  EXPECT_EQ(root->m_pChild[2]->m_iMask & 0x400, 0x400);  // the selection survives
}

// Generated constraints come from the offsets the curve had before the
// rebuild (here of length 10), then the offsets are made again with 1.1; the
// tree is refined under every generated constraint.
TEST_F(DiscMapTest, GeneratedConstraintsUseThePreviousOffsetsAndRefineTheTree) {
  CCntrCtrl& curve = AddCurve(CURVE_POSITION, {{2, 8.5}, {8, 8.5}, {14, 8.5}});
  curve.m_iAutoBump = 1 | 2;
  curve.m_dOrientLeft = curve.m_dOrientRight = 30.0;
  {
    CConsoleCapture quiet;
    curve.UpdateNormals(10.0);
  }
  Rebuild();
  ASSERT_FALSE(grid->m_lstAutoCstr.empty());
  const double yCurve = grid->VToWorld(8.5);
  for (const auto& c : grid->m_lstAutoCstr) {
    EXPECT_NEAR(std::fabs(c->m_dY - yCurve), 10.0, 1e-9) << c->m_dX;
    EXPECT_EQ(c->m_iFlags & CSTR_INVALID, 0);
    CQuadT* leaf = grid->m_pQuadTree->FindLeafAt(c->m_dX, c->m_dY);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_iLevel, 0) << c->m_dX << ", " << c->m_dY;
  }
  const CCntrNode& middle = **std::next(curve.m_lstNodes.begin());
  EXPECT_NEAR(std::hypot(middle.m_vRightCorner.x, middle.m_vRightCorner.y), 1.1, 1e-9);
  // Two rows per generated normal constraint.
  EXPECT_EQ(grid->m_iNbConstraints, 2 * static_cast<int>(grid->m_lstAutoCstr.size()));
}

// The constraints are validated against the new gap before the rebuild of
// the system: one in the gap gives no row.
TEST_F(DiscMapTest, AConstraintInTheGapIsInvalidAndGivesNoRow) {
  AddCurve(CURVE_POSITION, {{-1, 8.5}, {17, 8.5}});
  for (double v : {8.5, 4.0})
    AddPositionConstraint(*grid, grid->UToWorld(6.5), grid->VToWorld(v), 0.0);
  Rebuild();
  EXPECT_EQ(grid->m_lstPointCstr.front()->m_iFlags & CSTR_INVALID, CSTR_INVALID);
  EXPECT_EQ(grid->m_lstPointCstr.back()->m_iFlags & CSTR_INVALID, 0);
  EXPECT_EQ(grid->m_iNbConstraints, 1);
  // Without the curve it is valid again.
  grid->m_lstCurves.clear();
  Rebuild();
  EXPECT_EQ(grid->m_lstPointCstr.front()->m_iFlags & CSTR_INVALID, 0);
  EXPECT_EQ(grid->m_iNbConstraints, 2);
}

TEST_F(DiscMapTest, SetGridCellMask2ChangesOnlyALeafOfTheFinestLevel) {
  grid->m_pQuadTree->BuildFromSaveQuadT();
  CConsoleCapture console;
  grid->SetGridCellMask2(3, 3, 16, 1, grid->m_pQuadTree);  // inside a 4-wide leaf
  EXPECT_EQ(console.Text(),
            "Error SetGridCellMask2 : trying to mark a cell that is not currently subdivided\n");
  EXPECT_TRUE(Diagonals(16).empty());
  console.Clear();
  MarkGridCell(grid->m_pQuadTree, 3, 3, 0, 16, 16);
  grid->SetGridCellMask2(3, 3, 48, 1, grid->m_pQuadTree);
  EXPECT_EQ(Finest(3, 3)->m_iMask & 63, 48);
  grid->SetGridCellMask2(3, 3, 16, 0, grid->m_pQuadTree);
  EXPECT_EQ(Finest(3, 3)->m_iMask & 63, 32);
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
