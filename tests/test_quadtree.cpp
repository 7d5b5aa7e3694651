// The cell tree and the subdivision record: frontier edits, lookups and the
// rebuild of the tree from the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "solver/Contour.h"
#include "solver/SparseRow.h"
#include "tests/support/TestSupport.h"

namespace {

// A grid of the default shape (M = 7, base level 5) built with the console
// silenced.
class QuadTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
  }
  CQuadT* Root() { return grid->m_pQuadTree; }
  int Active(int i, int j) { return grid->GetGridPointMask(i, j, 8) != 0; }

  CGlobalsGuard guard;
  std::unique_ptr<CGrid> grid;
};

// Every root-to-bottom path of the cell tree meets exactly one leaf, and the
// same holds for the record.
void ExpectOneLeafPerPath(CQuadT* c, int above) {
  const int here = above + (c->IsLeaf() ? 1 : 0);
  if (!c->HasChildren()) {
    EXPECT_EQ(here, 1) << "cell " << c->m_iI0 << "," << c->m_iJ0 << " level " << c->m_iLevel;
    return;
  }
  for (CQuadT* ch : c->m_pChild) ExpectOneLeafPerPath(ch, here);
}

// Compares the frontier of the cell tree with the record's, node by node.
void ExpectSameFrontier(CQuadT* c, CSaveQuadT* s) {
  ASSERT_EQ(c->IsLeaf(), s->m_bLeaf)
      << "cell " << c->m_iI0 << "," << c->m_iJ0 << " level " << c->m_iLevel;
  if (!c->HasChildren()) return;
  for (int k = 0; k < 4; ++k) ExpectSameFrontier(c->m_pChild[k], s->m_pChild[k]);
}

TEST_F(QuadTreeTest, DefaultGridHasTheBaseSubdivision) {
  EXPECT_EQ(grid->m_iGridSize, 129);
  EXPECT_EQ(Root()->CountLeaves(), 1024);
  EXPECT_EQ(grid->m_iNbAPoints, 1089);
  EXPECT_EQ(grid->CountActivePoints(), 1089);
  EXPECT_EQ(grid->m_iNbIter, 0);
  Root()->ForEachLeaf([](CQuadT* c) {
    EXPECT_EQ(c->m_iI1 - c->m_iI0, 4);
    EXPECT_EQ(c->m_iJ1 - c->m_iJ0, 4);
  });
  ExpectOneLeafPerPath(Root(), 0);
  ExpectSameFrontier(Root(), grid->m_pSaveQuadT);
  EXPECT_EQ(grid->m_pSaveQuadTOther->CountLeaves(), 128 * 128);
}

TEST_F(QuadTreeTest, SplittingInterpolatesTheFiveNewHeights) {
  {
    CConsoleCapture quiet;
    grid->Initialize(6, 1, 0, 0, 100, 100);  // leaves two grid steps wide
  }
  CQuadT* c = Root()->FindCell(0, 0, 2, 2);
  ASSERT_TRUE(c && c->IsLeaf() && c->IsCell(0, 0, 2, 2));
  auto h = [&](int i, int j) -> double& { return grid->m_pfHeightGrid[grid->Index(i, j)]; };
  h(0, 0) = 0;
  h(2, 0) = 2;
  h(0, 2) = 4;
  h(2, 2) = 6;
  c->subdiv(1);
  EXPECT_DOUBLE_EQ(h(1, 0), 1);  // bottom
  EXPECT_DOUBLE_EQ(h(1, 2), 5);  // top
  EXPECT_DOUBLE_EQ(h(0, 1), 2);  // left
  EXPECT_DOUBLE_EQ(h(2, 1), 4);  // right
  EXPECT_DOUBLE_EQ(h(1, 1), 3);  // centre
  EXPECT_FALSE(c->IsLeaf());
  for (CQuadT* ch : c->m_pChild) EXPECT_TRUE(ch->IsLeaf());
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(c->m_pEdge[k]->IsCurrent());
  EXPECT_TRUE(Active(1, 1) && Active(1, 0) && Active(0, 1));
}

TEST_F(QuadTreeTest, SplittingRefusesNonLeavesAndFinestCells) {
  CConsoleCapture console;
  Root()->subdiv(1);
  EXPECT_EQ(console.Count("Error CQuadT::subdiv() Attempt to subdivise a non-leaf cell\n"), 1);
  CQuadT* finest = Root()->subdiv(0, 0, 1, 1, 0);
  ASSERT_TRUE(finest && finest->IsCell(0, 0, 1, 1));
  console.Clear();
  finest->subdiv(1);
  EXPECT_EQ(console.Text(), "Error CQuadT::subdiv()  Attempt to subdivide a highest level cell\n");
  EXPECT_TRUE(finest->IsLeaf());
}

TEST_F(QuadTreeTest, MergeNextToASubdividedNeighbourKeepsThatSideSplit) {
  CQuadT* left = Root()->FindCell(0, 0, 4, 4);
  CQuadT* right = Root()->FindCell(4, 0, 8, 4);
  left->subdiv(0);
  right->subdiv(0);
  ASSERT_TRUE(Active(4, 2) && Active(2, 2) && Active(2, 4));

  CQuadT* merged = Root()->subdiv(0, 0, 4, 4, 0);
  ASSERT_EQ(merged, left);
  EXPECT_TRUE(left->IsLeaf());
  for (CQuadT* ch : left->m_pChild) EXPECT_FALSE(ch->IsLeaf());
  // The right side stays split: its halves are current and its midpoint active.
  CEdge* shared = left->m_pEdge[1];
  EXPECT_FALSE(shared->IsCurrent());
  EXPECT_TRUE(shared->m_pChild[0]->IsCurrent() && shared->m_pChild[1]->IsCurrent());
  EXPECT_TRUE(Active(4, 2));
  // The other sides are whole again; their midpoints and the centre are gone.
  EXPECT_TRUE(left->m_pEdge[2]->IsCurrent());
  EXPECT_FALSE(left->m_pEdge[2]->m_pChild[0]->IsCurrent());
  EXPECT_FALSE(Active(2, 4));
  EXPECT_FALSE(Active(2, 2));
  ExpectOneLeafPerPath(Root(), 0);
}

TEST_F(QuadTreeTest, PointLocation) {
  CQuadT* centre = Root()->PointInCell_g(64, 64);
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(centre->IsCell(64, 64, 68, 68));  // the leaf of child 2's subtree
  EXPECT_EQ(Root()->PointInCell_g(128, 128)->m_iI0, 124);
  EXPECT_EQ(Root()->FindLeafAt(50.0, 50.0), centre);
  EXPECT_TRUE(Root()->IsInsideLeaf(64, 64, 68, 66));
  EXPECT_FALSE(Root()->IsInsideLeaf(62, 64, 66, 66));
  EXPECT_EQ(Root()->FindEdge(64, 64, 68, 64), centre->m_pEdge[0]);
  EXPECT_EQ(Root()->FindEdge(0, 0, 128, 0), Root()->m_pEdge[0]);
}

TEST_F(QuadTreeTest, LookupsOutsideTheTreeAnswerNull) {
  CConsoleCapture console;
  EXPECT_EQ(Root()->PointInCell_g(-0.5, 3), nullptr);
  EXPECT_EQ(Root()->PointInCell_g(3, 128.5), nullptr);
  EXPECT_EQ(Root()->FindLeafAt(100.5, 50), nullptr);
  EXPECT_EQ(Root()->FindCell(200, 0, 204, 4), nullptr);
  EXPECT_EQ(Root()->subdiv(-4, 0, 0, 4, 0), nullptr);
  EXPECT_EQ(Root()->FindEdge(0, 0, 200, 0), nullptr);
  EXPECT_EQ(console.Text(), "");

  CSaveQuadT* node = nullptr;
  EXPECT_EQ(Root()->getManualSetCell(-1, 2, &node), nullptr);
  EXPECT_EQ(console.Text(),
            "Error CQuadT::getManualSetCell : The specified point -1, 2is not in the tree\n");

  console.Clear();
  CQuadT* leaf = Root()->FindCell(4, 4, 8, 8);
  EXPECT_EQ(leaf->FindCell(0, 0, 4, 4), nullptr);
  EXPECT_EQ(console.Text(), "Error : CQuadT::subdiv the cell you want is not in the current one\n");

  console.Clear();
  grid->SetGridCellMask2(0, 0, 1, 1, Root());  // (0,0)-(1,1) is not a current cell
  EXPECT_EQ(console.Text(),
            "Error SetGridCellMask2 : trying to mark a cell that is not currently subdivided\n");
}

TEST_F(QuadTreeTest, ThreeMarkedTrianglesMarkTheFourth) {
  CQuadT* c = Root()->subdiv(8, 8, 12, 12, 1 | 2);
  EXPECT_EQ(c->m_iMask & 15, 3);
  Root()->subdiv(8, 8, 12, 12, 8);
  EXPECT_EQ(c->m_iMask & 15, 15);
  // Marking below the frontier refines down to the cell.
  CQuadT* fine = Root()->subdiv(16, 16, 17, 17, 4);
  ASSERT_TRUE(fine && fine->IsCell(16, 16, 17, 17));
  EXPECT_TRUE(fine->IsLeaf());
  EXPECT_EQ(fine->m_iMask & 15, 4);
  ExpectOneLeafPerPath(Root(), 0);
}

TEST_F(QuadTreeTest, RecordErrors) {
  CSaveQuadT* bottom = grid->m_pSaveQuadT;
  while (bottom->CanSplit()) {
    bottom->MakeChildren();
    bottom = bottom->m_pChild[0];
  }
  CConsoleCapture console;
  bottom->subdiv();
  EXPECT_EQ(console.Text(), "Error: Attempt to subdivise a leaf in CSaveQuadT\n");

  // A selected bottom node cannot be split: error, nothing changes.
  CSaveQuadT& rec = *grid->m_pSaveQuadTOther;  // the finest subdivision
  CSaveQuadT* b = &rec;
  while (b->CanSplit()) {
    b->MakeChildren();
    b = b->m_pChild[3];
  }
  b->m_bSelected = 1;
  console.Clear();
  rec.subdivSelected();
  EXPECT_EQ(console.Text(),
            "Error CSaveQuadT::subdivSelected()  Attempt to subdivise a highest level cell\n");
  EXPECT_TRUE(b->m_bLeaf && b->m_bSelected);

  // Three of four selected siblings do not merge.
  CSaveQuadT* parent = grid->m_pSaveQuadT;
  for (int d = 0; d < 4; ++d) parent = parent->m_pChild[1];
  for (int k = 0; k < 3; ++k) parent->m_pChild[k]->m_bSelected = 1;
  grid->m_pSaveQuadT->MergeSelected();
  EXPECT_FALSE(parent->m_bLeaf);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(parent->m_pChild[k]->m_bLeaf);
  parent->m_pChild[3]->m_bSelected = 1;
  grid->m_pSaveQuadT->MergeSelected();
  EXPECT_TRUE(parent->m_bLeaf && parent->m_bSelected);
  for (CSaveQuadT* ch : parent->m_pChild) EXPECT_FALSE(ch->m_bLeaf || ch->m_bSelected);
}

TEST_F(QuadTreeTest, RebuildFromTheRecordAfterEditsGivesTheRecordsFrontier) {
  srand(7);
  CSaveQuadT* rec = grid->m_pSaveQuadT;
  CConsoleCapture quiet;
  for (int round = 0; round < 6; ++round) {
    // Select a few random leaves (by a random point), then split or merge.
    for (int k = 0; k < 12; ++k) {
      CSaveQuadT* node = nullptr;
      const double u = rand() % 1280 / 10.0, v = rand() % 1280 / 10.0;
      if (Root()->getManualSetCell(u, v, &node) && node) node->m_bSelected = 1;
    }
    if (round % 3 == 2) {
      rec->MergeSelected();
      rec->MergeSelected();
    } else {
      rec->subdivSelected();
    }
    rec->ClearSelection();
    Root()->BuildFromSaveQuadT();
    ExpectSameFrontier(Root(), rec);
    ExpectOneLeafPerPath(Root(), 0);
    // The active points are exactly the leaf corners and the split sides' midpoints.
    std::vector<int> expected(grid->m_piPointMask.size(), 0);
    Root()->ForEachLeaf([&](CQuadT* c) {
      for (CEdge* e : c->m_pEdge) {
        std::function<void(CEdge*)> mark = [&](CEdge* s) {
          if (s->IsCurrent() || !s->m_pChild[0]) {
            expected[grid->Index(s->m_iX0, s->m_iY0)] = 1;
            expected[grid->Index(s->m_iX1, s->m_iY1)] = 1;
            return;
          }
          mark(s->m_pChild[0]);
          mark(s->m_pChild[1]);
        };
        mark(e);
      }
    });
    for (size_t p = 0; p < expected.size(); ++p)
      ASSERT_EQ(expected[p], (grid->m_piPointMask[p] & 8) ? 1 : 0) << "position " << p;
  }
}

TEST_F(QuadTreeTest, SelectionIsCopiedFromTheRecord) {
  // A rectangle over the four leaves around the world point (50, 50).
  Root()->SelectInRect(49, 49, 51, 51, grid->m_pSaveQuadT);
  Root()->CopySelection(grid->m_pSaveQuadT);
  int selected = 0;
  Root()->ForEachLeaf([&](CQuadT* c) { selected += (c->m_iMask & 0x400) ? 1 : 0; });
  EXPECT_EQ(selected, 4);
  CConsoleCapture quiet;
  grid->SubdivideSelected();
  selected = 0;
  Root()->ForEachLeaf([&](CQuadT* c) { selected += (c->m_iMask & 0x400) ? 1 : 0; });
  EXPECT_EQ(selected, 16);
  EXPECT_EQ(Root()->CountLeaves(), 1024 + 12);
  grid->MergeSelected();
  EXPECT_EQ(Root()->CountLeaves(), 1024);
  Root()->ClearSelection();
  selected = 0;
  Root()->ForEachLeaf([&](CQuadT* c) { selected += (c->m_iMask & 0x400) ? 1 : 0; });
  EXPECT_EQ(selected, 0);
}

struct MarkedTriangleCase {
  double u, v;  // grid coordinates inside the leaf (0,0)-(4,4)
  int bit;      // the triangle the point falls in
};

TEST_F(QuadTreeTest, MarkedTriangleOfAPoint) {
  CQuadT* c = Root()->FindCell(0, 0, 4, 4);
  const MarkedTriangleCase cases[] = {
      {2, 0.5, 1}, {3.5, 2, 2}, {2, 3.5, 4},
      {0.5, 2, 8}, {1, 1, 1},  // on the main diagonal: the i1/j0 side
      {3, 1, 1},               // on the other diagonal: the j0/i0 side
      {2, 2, 1},               // the centre
      {3, 3, 2},               // main diagonal, upper half: d1 = 0, d2 > 0
  };
  for (const MarkedTriangleCase& tc : cases) {
    const double x = tc.u * 100.0 / 128, y = tc.v * 100.0 / 128;
    for (int bit : {1, 2, 4, 8}) {
      c->m_iMask = bit;
      EXPECT_EQ(grid->IsPointInMarkedTriangle(x, y), bit == tc.bit ? 1 : 0)
          << "point " << tc.u << "," << tc.v << " mask " << bit;
    }
  }
  c->m_iMask = 0;
  EXPECT_EQ(grid->IsPointInMarkedTriangle(-1, -1), 0);
}

// --- cells made where a subdivision asks for them ------------------------------

int CountCells(const CQuadT* c) {
  int n = 1;
  if (c->HasChildren())
    for (const CQuadT* ch : c->m_pChild) n += CountCells(ch);
  return n;
}

int CountNodes(const CSaveQuadT* s) {
  int n = 1;
  if (s->HasChildren())
    for (const CSaveQuadT* ch : s->m_pChild) n += CountNodes(ch);
  return n;
}

// Every side made, of every cell made, is one object: the cells on both
// sides of it and the halves of the side it splits share it.
void ExpectEachSideOnce(const CQuadT* root) {
  std::map<std::tuple<int, int, int, int>, const CEdge*> seen;
  std::function<void(const CEdge*)> addEdge = [&](const CEdge* e) {
    const auto key = std::make_tuple(e->m_iX0, e->m_iY0, e->m_iX1, e->m_iY1);
    const auto it = seen.emplace(key, e).first;
    EXPECT_EQ(it->second, e) << "two edges " << e->m_iX0 << "," << e->m_iY0 << " - " << e->m_iX1
                             << "," << e->m_iY1;
    if (e->m_pChild[0]) {
      addEdge(e->m_pChild[0]);
      addEdge(e->m_pChild[1]);
    }
  };
  std::function<void(const CQuadT*)> addCell = [&](const CQuadT* c) {
    for (const CEdge* e : c->m_pEdge) addEdge(e);
    if (c->HasChildren())
      for (const CQuadT* ch : c->m_pChild) addCell(ch);
  };
  addCell(root);
}

// Every cell made has the world rectangle the halving of the grid's gives
// it, whenever it was made.
void ExpectHalvedRectangles(const CQuadT* c, double x0, double y0, double x1, double y1) {
  EXPECT_EQ(c->m_dX0, x0);
  EXPECT_EQ(c->m_dY0, y0);
  EXPECT_EQ(c->m_dWidth, x1 - x0);
  EXPECT_EQ(c->m_dHeight, y1 - y0);
  if (!c->HasChildren()) return;
  const double xc = (x0 + x1) / 2, yc = (y0 + y1) / 2;
  ExpectHalvedRectangles(c->m_pChild[0], x0, y0, xc, yc);
  ExpectHalvedRectangles(c->m_pChild[1], xc, y0, x1, yc);
  ExpectHalvedRectangles(c->m_pChild[2], xc, yc, x1, y1);
  ExpectHalvedRectangles(c->m_pChild[3], x0, yc, xc, y1);
}

// A grid at max level M and base level L, made with the console silenced.
std::unique_ptr<CGrid> MakeLevels(int M, int L) {
  CConsoleCapture quiet;
  g_iMaxLevel = M;
  g_iBaseLevel = L;
  g_bHighRes = 0;
  return std::make_unique<CGrid>();
}

// A record edit at grid point (u, v): the record leaf there split down to
// the finest level, or one level.
struct CRecordEdit {
  double u, v;
  int finest;
};

void Apply(CGrid& g, const std::vector<CRecordEdit>& edits) {
  CConsoleCapture quiet;
  for (const CRecordEdit& e : edits) {
    if (e.finest) {
      g.m_pSaveQuadT->SubdivideToFinest(e.u, e.v, g.m_pQuadTree);
      continue;
    }
    CSaveQuadT* node = nullptr;
    g.m_pQuadTree->getManualSetCell(e.u, e.v, &node);
    ASSERT_NE(node, nullptr);
    node->subdiv();
  }
  g.SetDiscMap();
}

double SurfaceAt(int i, int j) { return std::sin(0.7 * i) * std::cos(0.45 * j) + 0.01 * i * j; }

void SetSurface(CGrid& g) {
  for (int j = 0; j < g.m_iGridSize; ++j)
    for (int i = 0; i < g.m_iGridSize; ++i) g.m_pfHeightGrid[g.Index(i, j)] = SurfaceAt(i, j);
  CConsoleCapture quiet;
  g.m_pQuadTree->ComputeNormals();
}

void AddPositionCurve(CGrid& g, double u0, double v0, double u1, double v1) {
  CConsoleCapture quiet;
  auto curve = std::make_unique<CCntrCtrl>();
  curve->m_iType = CURVE_POSITION;
  for (const auto& p : {std::make_pair(u0, v0), std::make_pair(u1, v1)}) {
    auto n = std::make_unique<CCntrNode>();
    n->m_dX = g.UToWorld(p.first);
    n->m_dY = g.VToWorld(p.second);
    curve->m_lstNodes.push_back(std::move(n));
  }
  g.m_lstCurves.push_back(std::move(curve));
}

struct CLoadCountCase {
  int maxLevel;
  int cornerDepth;  // the tree splits the lower-left corner this deep ("N": 0)
  int cells, nodes, otherNodes;
};

// The text of a record split along child 0 down to `depth`.
std::string CornerTree(int depth) {
  return depth == 0 ? "N" : "b" + CornerTree(depth - 1) + "vNvNvNe";
}

// A file with base level 1 asks for no cell below what the load starts
// from (its uniform subdivision at level 5, or the max level below that)
// but those its record splits; the current record has the nodes of that
// start and of the file's splits (none for a start at the max level: the
// finest subdivision is one node), the other resolution's record one node.
TEST(LazyTreeTest, ALoadMakesOnlyTheCellsItsRecordAsksFor) {
  const CLoadCountCase cases[] = {
      {10, 0, 1365, 1365, 1},
      {10, 10, 1365 + 5 * 4, 1365 + 5 * 4, 1},
      {8, 7, 1365 + 2 * 4, 1365 + 2 * 4, 1},
      {4, 4, 341, 1 + 4 * 4, 1},
  };
  for (const CLoadCountCase& c : cases) {
    CGlobalsGuard guard;
    std::unique_ptr<CGrid> g = MakeLevels(7, 5);
    const std::string text = "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\n\n\nL\n1\n" +
                             std::to_string(c.maxLevel) + "\n\nT\n" + CornerTree(c.cornerDepth) +
                             "\n\nE\n";
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(g->LoadFromMemory(text.data(), text.size(), "corner.grid"));
    }
    SCOPED_TRACE("max level " + std::to_string(c.maxLevel) + ", corner depth " +
                 std::to_string(c.cornerDepth));
    EXPECT_EQ(CountCells(g->m_pQuadTree), c.cells);
    EXPECT_EQ(CountNodes(g->m_pSaveQuadT), c.nodes);
    EXPECT_EQ(CountNodes(g->m_pSaveQuadTOther), c.otherNodes);
    EXPECT_EQ(g->m_pSaveQuadTOther->CountLeaves(), 1 << (2 * c.maxLevel));
    EXPECT_EQ(g->m_iNbAPoints, c.cornerDepth == 0 ? 4 : 4 + 5 * c.cornerDepth);
    ExpectEachSideOnce(g->m_pQuadTree);
  }
}

struct CRoundTripCase {
  const char* name;
  std::vector<CRecordEdit> first;  // applied to one grid only, then undone
  std::vector<CRecordEdit> final;  // the subdivision both grids end with
  bool curve;                      // a position-discontinuity curve in both
};

// A grid refined (in a corner down to the finest level, along the border,
// next to a neighbour that stays whole) and merged back keeps the cells it
// made; it must then behave exactly like a grid made with the final
// subdivision alone: points, numbering, system, interpolation and normals.
TEST(LazyTreeTest, ARefinedThenMergedGridBehavesLikeOneMadeWithTheFinalSubdivision) {
  const CRoundTripCase cases[] = {
      {"corner to the finest, merged back", {{0.5, 0.5, 1}}, {}, false},
      {"corner again, its whole neighbour split one level",
       {{0.5, 0.5, 1}},
       {{0.5, 0.5, 1}, {20, 3, 0}, {3, 20, 0}},
       false},
      {"top-right border, then elsewhere", {{63.5, 63.5, 1}, {40, 63, 1}}, {{10, 40, 1}}, false},
      {"corner across a depth gap", {{0.5, 0.5, 1}, {30, 33, 1}}, {{33, 30, 1}}, true},
  };
  const int M = 6, L = 2;
  for (const CRoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGlobalsGuard guard;
    std::unique_ptr<CGrid> x = MakeLevels(M, L), y = MakeLevels(M, L);
    for (CGrid* g : {x.get(), y.get()}) g->SetBoundingBox(0.1, 70.3, -3.3, 41.9);
    if (c.curve)
      for (CGrid* g : {x.get(), y.get()}) AddPositionCurve(*g, 2, 30.5, 61, 33.5);
    Apply(*x, c.first);
    const int made = CountCells(x->m_pQuadTree);
    x->m_pSaveQuadT->SetLevel(L);
    Apply(*x, c.final);
    Apply(*y, c.final);
    EXPECT_GE(CountCells(x->m_pQuadTree), made);  // kept for the next split
    ExpectEachSideOnce(x->m_pQuadTree);
    ExpectHalvedRectangles(x->m_pQuadTree, 0.1, -3.3, 70.3, 41.9);

    ASSERT_EQ(x->m_iNbAPoints, y->m_iNbAPoints);
    ASSERT_EQ(x->m_iNbConstraints, y->m_iNbConstraints);
    for (int k = 0; k < 2 * x->m_iNbAPoints; ++k) EXPECT_EQ(x->m_pfHPoints[k], y->m_pfHPoints[k]);
    for (size_t p = 0; p < x->m_piPointMask.size(); ++p)
      EXPECT_EQ(x->m_piPointMask[p] & 9, y->m_piPointMask[p] & 9) << "position " << p;
    EXPECT_TRUE(x->m_SparseH == y->m_SparseH);
    SetSurface(*x);
    SetSurface(*y);
    EXPECT_EQ(x->m_pfNormalGrid, y->m_pfNormalGrid);
    for (double v = 0.25; v < 64; v += 1.7)
      for (double u = 0.1; u < 64; u += 2.3) {
        int nx[8], ny[8];
        double wx[8], wy[8];
        ASSERT_EQ(x->m_pQuadTree->GetInterpolationCoefs(x->UToWorld(u), x->VToWorld(v), nx, wx, 0),
                  y->m_pQuadTree->GetInterpolationCoefs(y->UToWorld(u), y->VToWorld(v), ny, wy, 0));
        for (int k = 0; k < 8; ++k) {
          EXPECT_EQ(nx[k], ny[k]) << u << "," << v;
          EXPECT_EQ(wx[k], wy[k]) << u << "," << v;
        }
        double a[3], b[3];
        x->m_pQuadTree->GetNormal(u, v, &a[0], &a[1], &a[2]);
        y->m_pQuadTree->GetNormal(u, v, &b[0], &b[1], &b[2]);
        for (int d = 0; d < 3; ++d) EXPECT_EQ(a[d], b[d]) << u << "," << v;
      }
  }
}

struct CSeamCase {
  const char* side;
  double u, v;  // the middle cell is split to the finest level here
  bool alongY;  // the seam is the line u = at (else v = at)
  double at;
};

// A cell split to the finest level next to a neighbour that was never split:
// the neighbour's side is split by the halves the cell made, and the surface
// and its normals do not jump across the seam.
TEST(LazyTreeTest, TheSurfaceIsContinuousAcrossASideOnlyOneNeighbourSplit) {
  const CSeamCase cases[] = {
      {"right", 15.5, 12.3, true, 16},
      {"left", 8.5, 12.3, true, 8},
      {"top", 12.3, 15.5, false, 16},
      {"bottom", 12.3, 8.5, false, 8},
  };
  for (const CSeamCase& c : cases) {
    SCOPED_TRACE(c.side);
    CGlobalsGuard guard;
    std::unique_ptr<CGrid> g = MakeLevels(5, 2);  // leaves 8 grid steps wide
    Apply(*g, {{c.u, c.v, 1}});
    ExpectEachSideOnce(g->m_pQuadTree);
    SetSurface(*g);
    const double eps = 1e-9;
    for (double t = 8; t <= 16; t += 0.37) {
      const double u0 = c.alongY ? c.at - eps : t, v0 = c.alongY ? t : c.at - eps;
      const double u1 = c.alongY ? c.at + eps : t, v1 = c.alongY ? t : c.at + eps;
      EXPECT_NEAR(g->GetHeightAt(u0, v0), g->GetHeightAt(u1, v1), 1e-6) << "at " << t;
      double a[3], b[3];
      g->m_pQuadTree->GetNormal(u0, v0, &a[0], &a[1], &a[2]);
      g->m_pQuadTree->GetNormal(u1, v1, &b[0], &b[1], &b[2]);
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-6) << "at " << t;
    }
  }
}

// Halves made on the grid's border after a rebuild carry the gap bit the
// outside gave the side (bit 4 below and right, 2 above and left), as the
// halves made before it do.
TEST(LazyTreeTest, HalvesMadeOnTheBorderAfterARebuildCarryItsGapBit) {
  const CRecordEdit corners[] = {{0.5, 0.5, 1}, {31.5, 0.5, 1}, {31.5, 31.5, 1}, {0.5, 31.5, 1}};
  for (const CRecordEdit& corner : corners) {
    CGlobalsGuard guard;
    std::unique_ptr<CGrid> g = MakeLevels(5, 1);
    Apply(*g, {});
    {
      CConsoleCapture quiet;
      CQuadT* leaf = g->m_pQuadTree->PointInCell_g(corner.u, corner.v);
      while (leaf->CanSplit()) {
        leaf->subdiv(1);
        leaf = g->m_pQuadTree->PointInCell_g(corner.u, corner.v);
      }
    }
    std::function<void(const CEdge*, int)> check = [&](const CEdge* e, int bit) {
      EXPECT_EQ(e->m_iFlags & bit, bit)
          << e->m_iX0 << "," << e->m_iY0 << " - " << e->m_iX1 << "," << e->m_iY1;
      if (e->m_pChild[0]) {
        check(e->m_pChild[0], bit);
        check(e->m_pChild[1], bit);
      }
    };
    const int bits[4] = {4, 4, 2, 2};
    for (int s = 0; s < 4; ++s) check(g->m_pQuadTree->m_pEdge[s], bits[s]);
  }
}

// Normals computed for the leaves of one grid are theirs alone: the cells
// above them and every cell of another grid keep the initial values.
TEST(LazyTreeTest, ComputedNormalsBelongToTheLeavesTheyWereComputedFor) {
  CGlobalsGuard guard;
  std::unique_ptr<CGrid> tilted = MakeLevels(4, 2), other = MakeLevels(4, 2);
  for (int j = 0; j < tilted->m_iGridSize; ++j)
    for (int i = 0; i < tilted->m_iGridSize; ++i)
      tilted->m_pfHeightGrid[tilted->Index(i, j)] = 3.0 * i;
  {
    CConsoleCapture quiet;
    tilted->m_pQuadTree->ComputeNormals();
  }
  auto expectInitial = [](const CQuadT* c) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(c->m_pShading->triZ[k], 0.0);
      EXPECT_EQ(c->m_pShading->triNormal[k][2], 1.0);
    }
    EXPECT_EQ(c->m_pShading->normal[0], 0.0);
    EXPECT_EQ(c->m_pShading->normal[2], 1.0);
  };
  tilted->m_pQuadTree->ForEachLeaf([](CQuadT* c) { EXPECT_LT(c->m_pShading->normal[0], 0.0); });
  expectInitial(tilted->m_pQuadTree);
  expectInitial(tilted->m_pQuadTree->m_pChild[2]);
  other->m_pQuadTree->ForEachLeaf(expectInitial);
}

}  // namespace
