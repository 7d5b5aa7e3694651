// The cell tree and the subdivision record: frontier edits, lookups and the
// rebuild of the tree from the record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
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
  ASSERT_EQ(c->IsLeaf(), s->m_bLeaf) << "cell " << c->m_iI0 << "," << c->m_iJ0 << " level "
                                     << c->m_iLevel;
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
  EXPECT_EQ(console.Text(), "Error CQuadT::getManualSetCell : The specified point -1, 2is not in the tree\n");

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
      {2, 0.5, 1}, {3.5, 2, 2}, {2, 3.5, 4}, {0.5, 2, 8},
      {1, 1, 1},    // on the main diagonal: the i1/j0 side
      {3, 1, 1},    // on the other diagonal: the j0/i0 side
      {2, 2, 1},    // the centre
      {3, 3, 2},    // main diagonal, upper half: d1 = 0, d2 > 0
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

}  // namespace
