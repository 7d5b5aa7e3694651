// Curves: offsets at the nodes, auto-bump constraints along the sides,
// thinning of traced contours, the grid's curve operations, the Contour
// Attributes editor driven by a scripted dialog, and the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"
#include "solver/ContourAttributes.h"
#include "tests/support/TestSupport.h"

namespace {

// A plain aggregate, so a polyline can be written as nested braces such as {{0, 0}, {10, 0}}.
struct XY {
  double x, y;
};

// A curve of the given type through the points, in order.
std::unique_ptr<CCntrCtrl> MakeCurve(const std::vector<XY>& pts, int type = CURVE_NORMAL,
                                     int closed = 0) {
  // Creating a curve prints a line, which is swallowed here. The capture ends with this function,
  // so a console opened later by the caller holds just what its own calls print.
  CConsoleCapture quiet;
  auto c = std::make_unique<CCntrCtrl>(type);
  c->m_bClosed = closed;
  for (const XY& p : pts) {
    auto n = std::make_unique<CCntrNode>();
    n->m_dX = p.x;
    n->m_dY = p.y;
    // List order is the direction of travel, and that decides which side is left and which is
    // right. No offsets are computed here; a caller that needs them runs UpdateNormals itself.
    c->m_lstNodes.push_back(std::move(n));
  }
  return c;
}

std::vector<XY> Positions(const CCntrCtrl& c) {
  std::vector<XY> v;
  for (const auto& n : c.m_lstNodes) v.push_back({n->m_dX, n->m_dY});
  return v;
}

// Puts the constraints in an order that does not depend on how they were generated: by x, then by
// y where x is equal. The pointers are borrowed, so the list must outlive the result.
std::vector<const CPointCstr*> SortedByXY(const PointCstrList& list) {
  std::vector<const CPointCstr*> v;
  for (const auto& r : list) v.push_back(r.get());
  std::sort(v.begin(), v.end(), [](const CPointCstr* a, const CPointCstr* b) {
    return a->m_dX != b->m_dX ? a->m_dX < b->m_dX : a->m_dY < b->m_dY;
  });
  return v;
}

PointCstrList PointList(const std::vector<XY>& pts) {
  PointCstrList list;
  for (const XY& p : pts) {
    auto r = std::make_unique<CPointCstr>();
    r->m_dX = p.x;
    r->m_dY = p.y;
    // Marked as selected so that AddContour can be seen to leave the new nodes unselected.
    r->m_iSelect = SELECT_SELECTED;
    list.push_back(std::move(r));
  }
  return list;
}

void ExpectVec(const CVector2& v, double x, double y, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-12) << what;
  EXPECT_NEAR(v.y, y, 1e-12) << what;
}

// --- offsets ------------------------------------------------------------------------

TEST(ContourOffsets, StraightThreeNodeCurve) {
  // Direction +x, so n = (0, -dx): the right side is -y, the left side +y.
  auto c = MakeCurve({{0, 0}, {10, 0}, {20, 0}});
  // The argument is the offset length. Results are vectors relative to the node, not positions:
  // the middle node at (10, 0) gets a left corner of (0, 1), which stands for the point (10, 1).
  c->UpdateNormals(1.0);
  const CCntrNode& first = *c->m_lstNodes.front();
  const CCntrNode& mid = **std::next(c->m_lstNodes.begin());
  ExpectVec(first.m_vRightCorner, 0, -1, "first right corner");
  ExpectVec(first.m_vLeftCorner, 0, 1, "first left corner");
  ExpectVec(first.m_vLeftOut, 0, 0, "first left out");
  // The middle node: left in, out and corner coincide; right corner at L.
  ExpectVec(mid.m_vLeftCorner, 0, 1, "mid left corner");
  ExpectVec(mid.m_vLeftIn, 0, 1, "mid left in");
  ExpectVec(mid.m_vLeftOut, 0, 1, "mid left out");
  ExpectVec(mid.m_vRightCorner, 0, -1, "mid right corner");
  ExpectVec(mid.m_vRightIn, 0, 0, "mid right in");
  ExpectVec(mid.m_vRightOut, 0, 0, "mid right out");
}

TEST(ContourOffsets, TurnHasThreePointsOutsideAndAMiterInside) {
  // Left turn at (10, 0): the right side (-y, then +x) is the outer side.
  auto c = MakeCurve({{0, 0}, {10, 0}, {10, 10}});
  c->UpdateNormals(1.0);
  const CCntrNode& mid = **std::next(c->m_lstNodes.begin());
  // The outer corner lies on the bisector at the full offset length: (h, -h) has length 1, between
  // the right-in vector (0, -1) and the right-out vector (1, 0).
  const double h = std::sqrt(0.5);
  ExpectVec(mid.m_vRightIn, 0, -1, "right in");
  ExpectVec(mid.m_vRightOut, 1, 0, "right out");
  ExpectVec(mid.m_vRightCorner, h, -h, "right corner");
  // Inner side: the offset lines y = 1 and x = 9 meet at (9, 1).
  ExpectVec(mid.m_vLeftCorner, -1, 1, "left miter");
  // On the mitered side the corner alone carries the offset, and its in vector is zero. Relative
  // to the node (10, 0), the meeting point (9, 1) is (-1, 1), so a miter is longer than the offset
  // length: sqrt(2) against 1.
  ExpectVec(mid.m_vLeftIn, 0, 0, "left in");

  // The same turn the other way round: the left side is now outer.
  auto r = MakeCurve({{10, 10}, {10, 0}, {0, 0}});
  // The first segment now runs towards -y, which makes its left side +x; the second runs towards
  // -x, which makes its left side -y. Those are the left-in and left-out vectors expected below.
  r->UpdateNormals(1.0);
  const CCntrNode& rmid = **std::next(r->m_lstNodes.begin());
  ExpectVec(rmid.m_vRightCorner, -1, 1, "reversed right miter");
  ExpectVec(rmid.m_vLeftIn, 1, 0, "reversed left in");
  ExpectVec(rmid.m_vLeftOut, 0, -1, "reversed left out");
}

TEST(ContourOffsets, TwoNodesOneNodeAndAReversal) {
  // Passed in as closed, because UpdateNormals is expected to clear the flag on a curve of two
  // nodes. The direction is +y, so the right side is +x, and length 2 gives (2, 0).
  auto two = MakeCurve({{0, 0}, {0, 5}}, CURVE_NORMAL, 1);
  two->UpdateNormals(2.0);
  EXPECT_EQ(two->m_bClosed, 0);
  for (const auto& n : two->m_lstNodes) {
    ExpectVec(n->m_vRightCorner, 2, 0, "two-node right");
    ExpectVec(n->m_vLeftCorner, -2, 0, "two-node left");
  }

  auto one = MakeCurve({{3, 4}});
  // Non-zero gradients, so that the reset in the single-node branch shows.
  one->m_lstNodes.front()->m_dGradX = 7;
  one->m_lstNodes.front()->m_dGradY = 8;
  CConsoleCapture console;
  one->UpdateNormals(1.1);
  EXPECT_EQ(console.Text(),
            "CCntrCtrl::UpdateNormals() Error : dealing with a single-point curve\n");
  EXPECT_EQ(one->m_lstNodes.front()->m_dGradX, 0.0);
  EXPECT_EQ(one->m_lstNodes.front()->m_dGradY, 0.0);

  // A curve that goes straight back has no miter; its offsets stay finite.
  auto back = MakeCurve({{0, 0}, {10, 0}, {0, 0}});
  // The two segments are parallel, so their offset lines have no intersection to divide out. The
  // loop checks just that no infinity or NaN gets into the vectors.
  back->UpdateNormals(1.0);
  for (const auto& n : back->m_lstNodes)
    for (const CVector2* v :
         {&n->m_vLeftCorner, &n->m_vRightCorner, &n->m_vLeftIn, &n->m_vRightOut})
      EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y));
}

// --- auto bump ----------------------------------------------------------------------

TEST(ContourAutoBump, SpacingRunsOnAcrossNodes) {
  // Offset path of each segment is 12 long; spacing 5 gives 0, 5, 10 on the
  // first and 3, 8 on the second.
  auto c = MakeCurve({{0, 0}, {12, 0}, {24, 0}});
  // Constraints are laid along the offset path, so the offsets must be computed before
  // GenerateConstraints runs.
  c->UpdateNormals(1.0);
  c->m_iAutoBump = AUTOBUMP_LEFT;
  c->m_dOrientLeft = 45.0;
  PointCstrList list;
  CConsoleCapture console;
  c->GenerateConstraints(list);
  // The left side announces itself and prints its spacing, here the default of 5.
  EXPECT_EQ(console.Text(), "CCntrCtrl::AddAutoBumpConstraintsLeft\nDistanceLeft() : 5\n");
  const auto v = SortedByXY(list);
  // After 10 on the first segment, 2 of its 12 units are left over, so the next constraint falls 3
  // into the second segment, at x = 15, and the last at x = 20. Restarting at the node would give
  // 12, 17 and 22 instead.
  const double xs[] = {0, 5, 10, 15, 20};
  ASSERT_EQ(v.size(), 5u);
  for (size_t k = 0; k < v.size(); ++k) {
    EXPECT_NEAR(v[k]->m_dX, xs[k], 1e-12);
    EXPECT_NEAR(v[k]->m_dY, 1.0, 1e-12) << "left is +y";
    EXPECT_EQ(v[k]->m_iFlags, CSTR_NORMAL);
    EXPECT_EQ(v[k]->m_dHeight, 0.0);
    EXPECT_EQ(v[k]->m_iSelect, 0);
    // Slope magnitude 45/45 = 1, rising towards +n (-y).
    EXPECT_NEAR(v[k]->m_dGradX, 0.0, 1e-12);
    EXPECT_NEAR(v[k]->m_dGradY, -1.0, 1e-12);
  }
}

TEST(ContourAutoBump, RightSideIsSilentAndSlopeIsOrientationOver45) {
  auto c = MakeCurve({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  c->UpdateNormals(1.1);
  c->m_iAutoBump = AUTOBUMP_RIGHT;
  c->m_dDistRight = 2.0;
  c->m_dOrientRight = -30.0;
  PointCstrList list;
  CConsoleCapture console;
  c->GenerateConstraints(list);
  EXPECT_EQ(console.Text(), "");
  // An assertion, because v.front() below needs a list that is not empty.
  ASSERT_GT(list.size(), 10u);
  for (const auto& r : list) EXPECT_NEAR(std::hypot(r->m_dGradX, r->m_dGradY), 30.0 / 45.0, 1e-12);
  // On the first segment the right corners are (0, -1.1): a negative angle
  // makes the surface fall towards +n.
  const auto v = SortedByXY(list);
  // The last segment also ends at x = 0, but on the far side of y = 10. At equal x the lower y
  // sorts first, so the front entry belongs to the first segment.
  EXPECT_NEAR(v.front()->m_dY, -1.1, 1e-12);
  // The gradient is orientation / 45 times n. With n = (0, -1) and -30 degrees its y part is (-30
  // / 45) * (-1) = +2/3.
  EXPECT_NEAR(v.front()->m_dGradY, 30.0 / 45.0, 1e-12);
}

TEST(ContourAutoBump, OnlyCurvesOfThreeOrMoreNodesGenerate) {
  struct Case {
    std::vector<XY> pts;
    size_t expected;
    // A null pointer means that the console text of this case is not compared.
    const char* console;
  };
  // Two nodes give nothing even at a length of 50. Three nodes over a length of 8 at spacing 5
  // give two constraints, at 0 and 5; the next would be at 10, past the end.
  const Case cases[] = {
      {{}, 0, "CCntrCtrl::AddAutoBumpConstraintsLeft\n"},
      {{{1, 1}},
       0,
       "CCntrCtrl::AddAutoBumpConstraintsLeft\n"
       "CCntrCtrl::UpdateNormals() Error : dealing with a single-point curve\n"},
      {{{0, 0}, {50, 0}}, 0, "CCntrCtrl::AddAutoBumpConstraintsLeft\n"},
      {{{0, 0}, {4, 0}, {8, 0}}, 2, nullptr},
  };
  for (const Case& k : cases) {
    auto c = MakeCurve(k.pts);
    {
      // Silenced in a block of its own, so the single-point message expected below can only come
      // from GenerateConstraints, not from this call.
      CConsoleCapture quiet;
      c->UpdateNormals(1.0);
    }
    c->m_iAutoBump = AUTOBUMP_LEFT;
    PointCstrList list;
    CConsoleCapture console;
    c->GenerateConstraints(list);
    EXPECT_EQ(list.size(), k.expected) << k.pts.size() << " nodes";
    if (k.console) {
      EXPECT_EQ(console.Text(), k.console) << k.pts.size() << " nodes";
    }
  }
}

TEST(ContourAutoBump, ANonPositiveSpacingGeneratesNothing) {
  // A step of zero would stay on the spot and a negative one would walk backwards, so neither
  // could reach the end of a side. Both sides are switched on to cover both generators.
  for (double d : {0.0, -3.0}) {
    auto c = MakeCurve({{0, 0}, {12, 0}, {24, 0}});
    c->UpdateNormals(1.0);
    c->m_iAutoBump = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
    c->m_dDistLeft = c->m_dDistRight = d;
    PointCstrList list;
    CConsoleCapture console;
    c->GenerateConstraints(list);
    EXPECT_TRUE(list.empty()) << d;
  }
}

// --- thinning and node removal ---------------------------------------------------------

class ContourGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the grid is constructed. Level 4 gives 2^4 = 16 steps over a world 100 wide,
    // hence 6.25 for one step.
    g_iMaxLevel = 4;  // N = 17: one grid step is 6.25 world units
    g_iBaseLevel = 2;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
  }
  // Some cases change the global zoom; the value recorded when the fixture was constructed is put
  // back here.
  void TearDown() override { g_dZoom2D = m_dZoom; }
  // The grid owns the curve through a pointer, so the reference stays valid while more curves are
  // added and ends when the curve is deleted. Offsets are not computed here.
  CCntrCtrl& AddCurve(const std::vector<XY>& pts, int type = CURVE_NORMAL) {
    grid->m_lstCurves.push_back(MakeCurve(pts, type));
    return *grid->m_lstCurves.back();
  }
  // Members are destroyed in reverse order: the grid goes first, then the host it was given, and
  // the guard last. Keep this order when adding members.
  CGlobalsGuard guard;
  double m_dZoom = g_dZoom2D;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

TEST_F(ContourGridTest, SimplifyKeepsOnlyNodesFartherThanHalfAStep) {
  // 3.125 world units are exactly 0.5 grid steps.
  struct Case {
    const char* name;
    std::vector<XY> in;
    std::vector<XY> out;
  };
  // The limit is strict: 3.125 / 6.25 = 0.5 is dropped, while 3.2 / 6.25 = 0.512 stays. The corner
  // case shows that the result need not be minimal: (25, 0) survives although it lies on the line
  // from (0, 0) to (50, 0), while (50, 25) goes.
  const Case cases[] = {
      {"straight run", {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, {{0, 0}, {40, 0}}},
      {"exactly 0.5 away", {{0, 0}, {50, 3.125}, {100, 0}}, {{0, 0}, {100, 0}}},
      {"just over 0.5", {{0, 0}, {50, 3.2}, {100, 0}}, {{0, 0}, {50, 3.2}, {100, 0}}},
      {"corner",
       {{0, 0}, {25, 0}, {50, 0}, {50, 25}, {50, 50}},
       {{0, 0}, {25, 0}, {50, 0}, {50, 50}}},
      {"two nodes", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
  };
  for (const Case& k : cases) {
    auto c = MakeCurve(k.in);
    c->Simplify(*grid);
    const auto got = Positions(*c);
    ASSERT_EQ(got.size(), k.out.size()) << k.name;
    for (size_t i = 0; i < got.size(); ++i) {
      // Compared exactly, since thinning removes nodes but does not move the ones it keeps.
      EXPECT_EQ(got[i].x, k.out[i].x) << k.name;
      EXPECT_EQ(got[i].y, k.out[i].y) << k.name;
    }
  }
}

TEST(ContourRemoveBetween, StopsAtTheEndOrBackAtTheStart) {
  const std::vector<XY> pts = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  // Finds a node by its zero-based place in the list at the time of the call. The list owns the
  // node, so the pointer must not be used once that node has been removed.
  auto node = [](CCntrCtrl& c, int k) { return std::next(c.m_lstNodes.begin(), k)->get(); };
  {
    auto c = MakeCurve(pts);
    CConsoleCapture console;
    // Both end nodes stay: nodes 2 and 3 go, leaving 0, 1 and 4.
    c->RemoveBetween(node(*c, 1), node(*c, 4));
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(c->NodeCount(), 3);
  }
  {
    // Open curve, b before a: everything after a goes, then the message.
    auto c = MakeCurve(pts);
    CConsoleCapture console;
    c->RemoveBetween(node(*c, 3), node(*c, 0));
    EXPECT_EQ(console.Text(),
              "Error CCntrCtrl::RemoveBetween : The end of the curve has been reached\n");
    EXPECT_EQ(c->NodeCount(), 4);
  }
  {
    // Closed curve: the walk wraps around to b.
    auto c = MakeCurve(pts, CURVE_NORMAL, 1);
    // From node 3 the walk removes 4, wraps to the front, removes 0 and stops at 1. The list keeps
    // its order, so 1, 2 and 3 remain.
    c->RemoveBetween(node(*c, 3), node(*c, 1));
    const auto got = Positions(*c);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].x, 1);
    EXPECT_EQ(got[2].x, 3);
  }
  {
    auto c = MakeCurve(pts, CURVE_NORMAL, 1);
    CConsoleCapture console;
    CCntrNode* a = node(*c, 2);
    // No node equals a null end, so the walk goes all the way round and stops at its own start,
    // the one node left.
    c->RemoveBetween(a, nullptr);
    EXPECT_EQ(console.Text(),
              "Error CCntrCtrl::RemoveBetween : the original node has been reached\n");
    EXPECT_EQ(c->NodeCount(), 1);
  }
}

// --- the grid's curve operations --------------------------------------------------------

TEST_F(ContourGridTest, AddContourReversesNodesAndPostsTheNewCurve) {
  // Starts from the converged state, so the restart of the solver is visible afterwards.
  g_iSolverState = SOLVER_CONVERGED;
  const PointCstrList pts = PointList({{10, 10}, {20, 10}, {30, 20}});
  CConsoleCapture console;
  grid->AddContour(pts, CURVE_POSITION, 1);
  ASSERT_EQ(grid->m_lstCurves.size(), 1u);
  const CCntrCtrl& c = *grid->m_lstCurves.front();
  EXPECT_EQ(console.Count("CCntrCtrl creation\n"), 1);
  EXPECT_EQ(console.Count("contour with 3 nodes added \n"), 1);
  EXPECT_EQ(c.m_iType, CURVE_POSITION);
  EXPECT_EQ(c.m_bClosed, 1);
  const auto got = Positions(c);
  // The points arrive as (10, 10), (20, 10), (30, 20), so a reversed list begins at x = 30.
  EXPECT_EQ(got.front().x, 30);
  EXPECT_EQ(got.back().x, 10);
  for (const auto& n : c.m_lstNodes) {
    EXPECT_EQ(n->m_iSelect, 0);
    EXPECT_EQ(n->m_dCurvLeft + n->m_dCurvRight + n->m_dTorsLeft + n->m_dTorsRight, 0.0);
  }
  // Offsets of length 5/7 of a finest step's diagonal.
  const double L = 5.0 / 7.0 * std::hypot(6.25, 6.25);
  // The curve is closed, so its front node has an incoming segment too. One of its sides is
  // mitered, with a zero in vector, and the other has one of length L; the sum is L whichever side
  // is the outer one.
  EXPECT_NEAR(
      std::hypot(c.m_lstNodes.front()->m_vLeftIn.x, c.m_lstNodes.front()->m_vLeftIn.y) +
          std::hypot(c.m_lstNodes.front()->m_vRightIn.x, c.m_lstNodes.front()->m_vRightIn.y),
      L, 1e-9);
  EXPECT_EQ(grid->Next_Operation, OP_CONTOUR_ADDED);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  EXPECT_EQ(host.CountCalls("RedrawImageView"), 1);
  EXPECT_EQ(host.CountCalls("RedrawGridView"), 1);

  // Fewer than three points cannot be closed; no points, no curve.
  grid->AddContour(PointList({{1, 1}, {2, 2}}), CURVE_FAIRNESS, 1);
  // A contour added this way goes to the front of the list, so front() is now the two-point curve
  // and not the closed one from above.
  EXPECT_EQ(grid->m_lstCurves.front()->m_bClosed, 0);
  grid->AddContour(PointCstrList(), CURVE_FAIRNESS, 1);
  EXPECT_EQ(grid->m_lstCurves.size(), 2u);
}

TEST_F(ContourGridTest, TracedStraightContourCollapsesToItsEnds) {
  std::vector<XY> pts;
  for (int k = 0; k <= 40; ++k) pts.push_back({10.0 + k, 20.0 + 0.5 * k});
  CConsoleCapture console;
  grid->AddTracedContour(PointList(pts), CURVE_POSITION, 0);
  // The message counts the points as they came in, before thinning.
  EXPECT_EQ(console.Count("contour with 41 nodes added \n"), 1);
  const auto got = Positions(*grid->m_lstCurves.front());
  ASSERT_EQ(got.size(), 2u);
  // The reversal applies here as well: the traced end at x = 50 comes first.
  EXPECT_EQ(got[0].x, 50);
  EXPECT_EQ(got[1].x, 10);
}

TEST_F(ContourGridTest, SelectionMovesAmongOverlappingCurvesAndNodes) {
  CCntrCtrl& a = AddCurve({{10, 10}, {30, 30}}, CURVE_POSITION);
  CCntrCtrl& b = AddCurve({{10.5, 10}, {40, 40}}, CURVE_NORMAL);
  CCntrCtrl& f = AddCurve({{10, 10.2}, {60, 60}}, CURVE_FAIRNESS);
  // The fairness curve is left out by the mask.
  EXPECT_EQ(grid->SelectCurveNode(10, 10, CURVE_POSITION | CURVE_NORMAL), CURVE_NORMAL);
  EXPECT_FALSE(a.m_iSelect & SELECT_SELECTED);
  EXPECT_TRUE(b.m_iSelect & SELECT_SELECTED);
  EXPECT_TRUE(b.m_lstNodes.front()->IsSelected());
  EXPECT_FALSE(f.m_lstNodes.front()->IsSelected());
  // Clicking again picks the other one.
  EXPECT_EQ(grid->SelectCurveNode(10, 10, CURVE_POSITION | CURVE_NORMAL), CURVE_POSITION);
  EXPECT_TRUE(a.m_iSelect & SELECT_SELECTED);
  EXPECT_FALSE(b.m_iSelect & SELECT_SELECTED);
  // Nothing near: every matching curve loses its selection.
  EXPECT_EQ(grid->SelectCurveNode(90, 90, CURVE_ALL_TYPES), 0);
  EXPECT_FALSE(a.m_iSelect & SELECT_SELECTED);
  EXPECT_FALSE(a.m_lstNodes.front()->IsSelected());
  // The tolerance scales with the zoom.
  g_dZoom2D = 0.1;
  // The click is right on the fairness curve's node; the other two are 0.2 and about 0.54 away and
  // are no longer picked. The mask now admits all types, so distance alone keeps them out.
  EXPECT_EQ(grid->SelectCurveNode(10, 10.2, CURVE_ALL_TYPES), CURVE_FAIRNESS);
}

TEST_F(ContourGridTest, HighlightMarksNodesAndTheirCurves) {
  CCntrCtrl& a = AddCurve({{10, 10}, {30, 30}});
  CCntrCtrl& b = AddCurve({{50, 50}, {70, 70}});
  // The click is about 0.57 from the node at (30, 30), still within reach.
  EXPECT_TRUE(grid->HighlightCurveNodes(30.4, 30.4));
  EXPECT_TRUE(a.m_iSelect & SELECT_HIGHLIGHT);
  EXPECT_TRUE(a.m_lstNodes.back()->m_iSelect & SELECT_HIGHLIGHT);
  EXPECT_FALSE(a.m_lstNodes.front()->m_iSelect & SELECT_HIGHLIGHT);
  EXPECT_FALSE(b.m_iSelect & SELECT_HIGHLIGHT);
  // A miss returns false and also clears the highlight left by the previous call.
  EXPECT_FALSE(grid->HighlightCurveNodes(0, 90));
  EXPECT_FALSE(a.m_iSelect & SELECT_HIGHLIGHT);
}

TEST_F(ContourGridTest, MoveDeleteRetypeAndDeselect) {
  CCntrCtrl& a = AddCurve({{10, 10}, {30, 30}, {50, 30}}, CURVE_POSITION);
  CCntrCtrl& b = AddCurve({{70, 70}, {80, 80}}, CURVE_NORMAL);
  // Nodes and curves carry separate selection flags; this sets the node's.
  a.m_lstNodes.front()->Select();
  b.m_lstNodes.back()->Select();
  grid->MoveSelectedCurveNode(1, 2, CURVE_POSITION);
  EXPECT_EQ(a.m_lstNodes.front()->m_dX, 11);
  EXPECT_EQ(a.m_lstNodes.front()->m_dY, 12);
  EXPECT_EQ(b.m_lstNodes.back()->m_dX, 80) << "other type does not move";
  // Moving a node posts no rebuild of its own, unlike the deletions and the type change below.
  EXPECT_EQ(grid->Next_Operation, OP_NONE);

  grid->DeselectCurves(CURVE_NORMAL);
  EXPECT_FALSE(b.m_lstNodes.back()->IsSelected());
  EXPECT_TRUE(a.m_lstNodes.front()->IsSelected());

  grid->DeleteSelectedCurveNodes();
  EXPECT_EQ(a.NodeCount(), 2);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_DISCMAP);
  // Cleared by hand, so a second post would be noticed.
  grid->Next_Operation = OP_NONE;
  grid->DeleteSelectedCurveNodes();
  EXPECT_EQ(grid->Next_Operation, OP_NONE) << "nothing selected: nothing posted";

  g_iSolverState = SOLVER_CONVERGED;
  grid->SetCurveTypeAt(80.5, 80.5, CURVE_FAIRNESS);
  EXPECT_EQ(b.m_iType, CURVE_FAIRNESS);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);

  grid->Next_Operation = OP_NONE;
  grid->DeleteSelectedCurve();
  // Retyping a curve does not select it, so there is nothing to delete yet.
  EXPECT_EQ(grid->m_lstCurves.size(), 2u);
  EXPECT_EQ(grid->Next_Operation, OP_NONE);
  // The curve's own flag is enough for deletion; none of its nodes is selected.
  b.m_iSelect = SELECT_SELECTED;
  grid->DeleteSelectedCurve();
  // The second curve has left the grid, so the reference b must not be used from here on.
  ASSERT_EQ(grid->m_lstCurves.size(), 1u);
  EXPECT_EQ(grid->m_lstCurves.front().get(), &a);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_DISCMAP);
}

TEST_F(ContourGridTest, GeneratedListIsMadeAnewFromTheCurves) {
  CCntrCtrl& a = AddCurve({{10, 50}, {40, 50}, {70, 50}});
  a.m_iAutoBump = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
  // AddCurve leaves the offsets unset, so they are computed before anything is generated.
  grid->UpdateAllNormals();
  // A stray entry that the update has to drop; if the list were merely extended, the count would
  // be 25.
  grid->m_lstAutoCstr.push_back(std::make_unique<CPointCstr>());
  CConsoleCapture console;
  // Each side is filled at 0, 5, ... 55. The end of the curve at 60 gets no constraint, otherwise
  // there would be 13 per side and 26 in all.
  grid->UpdateConstraintsFormCurves();
  EXPECT_EQ(console.Count("CGrid::UpdateConstraintsFormCurves\n"), 1);
  // 60 long on each side at spacing 5: 12 constraints per side.
  EXPECT_EQ(grid->m_lstAutoCstr.size(), 24u);
  a.m_iAutoBump = 0;
  grid->UpdateConstraintsFormCurves();
  EXPECT_TRUE(grid->m_lstAutoCstr.empty());
}

// --- the Contour Attributes editor ---------------------------------------------------------

// Plays one user: toggles "Enable" boxes on the curve while open, edits the
// values, and presses a button.
class CScriptedDialog : public CContourAttributesDialog {
 public:
  int Run(CCntrCtrl& curve, CContourAttributes& values) override {
    ++m_iRuns;
    // Copied before any edit, so a test can see what the editor was opened with.
    m_Shown = values;
    // The boxes act on the live curve while the dialog is open, so a cancel has to undo them. The
    // same bits are flipped in the values to keep the two in step; being an exclusive or, it turns
    // set bits off as well as clear bits on.
    curve.m_iAutoBump ^= m_iToggle;
    values.m_iAutoBump ^= m_iToggle;
    if (m_pfnEdit) m_pfnEdit(values);
    return m_iButton;
  }
  void Close() override { ++m_iCloses; }
  int m_iButton = CONTOUR_ATTR_OK;
  int m_iToggle = 0;
  // A plain function pointer, so the lambdas assigned to it cannot capture anything.
  void (*m_pfnEdit)(CContourAttributes&) = nullptr;
  CContourAttributes m_Shown;
  int m_iRuns = 0, m_iCloses = 0;
};

class ContourAttributesTest : public ContourGridTest {
 protected:
  void SetUp() override {
    ContourGridTest::SetUp();
    curve = &AddCurve({{20, 20}, {50, 20}, {80, 20}, {80, 60}});
    // The order is left curvature, left torsion, right curvature, right torsion, so the right
    // torsion starts at 4.
    curve->SetAllNodeWeights(1, 2, 3, 4);
    grid->UpdateAllNormals();  // as after loading
    host.m_pContourDialog = &dialog;
  }
  // The default click is on the second node, index 1, and the type passed along is the one the
  // curve already has.
  void Run(double x = 50, double y = 20, int type = CURVE_NORMAL) {
    CConsoleCapture quiet;
    grid->RunContourAttributes(x, y, type);
  }
  CScriptedDialog dialog;
  CCntrCtrl* curve = nullptr;
};

TEST_F(ContourAttributesTest, CancelRestoresTheAutoBumpBits) {
  curve->m_iAutoBump = AUTOBUMP_LEFT;
  dialog.m_iButton = CONTOUR_ATTR_CANCEL;
  // Starting from the left bit, the toggle leaves only the right bit set while the dialog is open,
  // so an editor that failed to restore would be caught on both bits.
  dialog.m_iToggle = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
  dialog.m_pfnEdit = [](CContourAttributes& v) { v.m_dDistLeft = 9; };
  Run();
  EXPECT_EQ(dialog.m_iRuns, 1);
  EXPECT_EQ(dialog.m_iCloses, 1);
  EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_LEFT);
  // Values edited in the dialog are dropped on cancel, and the spacing keeps its default.
  EXPECT_EQ(curve->m_dDistLeft, 5.0);
  EXPECT_EQ(curve->m_iType, CURVE_NORMAL);
  EXPECT_EQ(host.CountCalls("Ask"), 0);
}

TEST_F(ContourAttributesTest, DialogOpensWithTheClickedNodeAndTheCurve) {
  (**std::next(curve->m_lstNodes.begin(), 1)).m_dCurvLeft = 7;
  curve->m_dOrientRight = -12;
  curve->m_bClosed = 1;
  dialog.m_iButton = CONTOUR_ATTR_CANCEL;
  // About 0.64 from the second node. The weights shown come from that node; closed flag, type and
  // orientation come from the curve.
  Run(50.5, 20.4);
  EXPECT_EQ(dialog.m_Shown.m_dCurvLeft, 7);
  EXPECT_EQ(dialog.m_Shown.m_dTorsRight, 4);
  EXPECT_EQ(dialog.m_Shown.m_dOrientRight, -12);
  EXPECT_EQ(dialog.m_Shown.m_bClosed, 1);
  EXPECT_EQ(dialog.m_Shown.m_iType, CURVE_NORMAL);

  // No node near the click: nothing opens, both views redraw.
  host.m_vCalls.clear();
  Run(5, 95);
  // Still the single run from before.
  EXPECT_EQ(dialog.m_iRuns, 1);
  EXPECT_EQ(host.CountCalls("RedrawImageView"), 1);
  EXPECT_EQ(host.CountCalls("RedrawGridView"), 1);
}

TEST_F(ContourAttributesTest, OkAppliesTheSettingsAndAsksAboutWeights) {
  dialog.m_pfnEdit = [](CContourAttributes& v) {
    v.m_dCurvLeft = 100;
    v.m_dDistRight = 3;
    v.m_dOrientLeft = 95;
    v.m_dOrientRight = -90;
    v.m_bClosed = 1;
  };
  // Answers queued for the host's questions: 0 is no, 1 is yes.
  host.m_qAnswers = {0};
  Run(50, 20, CURVE_FAIRNESS);
  EXPECT_EQ(host.CountCalls("Ask weights applied to all contour nodes?"), 1);
  // The new type comes from the argument to Run; the edit above does not touch it.
  EXPECT_EQ(curve->m_iType, CURVE_FAIRNESS);
  EXPECT_EQ(curve->m_bClosed, 1);
  EXPECT_EQ(curve->m_dDistRight, 3);
  EXPECT_EQ(curve->m_dOrientLeft, 80) << "clamped";
  EXPECT_EQ(curve->m_dOrientRight, -80) << "clamped";
  // "No": only the clicked node changed.
  int k = 0;
  for (const auto& n : curve->m_lstNodes) {
    EXPECT_EQ(n->m_dCurvLeft, k == 1 ? 100 : 1) << "node " << k;
    EXPECT_EQ(n->m_dTorsLeft, 2);
    ++k;
  }
  EXPECT_EQ(dialog.m_iCloses, 1);

  // "Yes": every node takes the four values.
  dialog.m_pfnEdit = [](CContourAttributes& v) { v.m_dTorsRight = 0.5; };
  host.m_qAnswers = {1};
  // Clicks the last node, whose weights are 1, 2, 3 and 4 with the last edited to 0.5. All four
  // are copied to every node, so the second node's curvature of 100 from the first round goes back
  // to 1.
  Run(80, 60);
  for (const auto& n : curve->m_lstNodes) {
    EXPECT_EQ(n->m_dTorsRight, 0.5);
    EXPECT_EQ(n->m_dCurvLeft, 1) << "the clicked node's own curvature";
  }

  // Unchanged weights: no question.
  host.m_vCalls.clear();
  dialog.m_pfnEdit = nullptr;
  Run();
  EXPECT_EQ(host.CountCalls("Ask"), 0);
}

TEST_F(ContourAttributesTest, ExportMakesTheGeneratedConstraintsManual) {
  dialog.m_iButton = CONTOUR_ATTR_EXPORT;
  dialog.m_iToggle = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
  const int leavesBefore = grid->m_pSaveQuadT->CountLeaves();
  // One answer is enough: the weights are not edited, so the question about them is not asked and
  // the export question comes first.
  host.m_qAnswers = {1};
  Run();
  EXPECT_EQ(host.CountCalls("Ask You chose to transform auto generated constraints to manual "
                            "constraints\nThere is no way you can reverse that. Are you sure ?"),
            1);
  // The bits switched on in the dialog are cleared again by the export; left on, they would
  // generate the same constraints a second time beside the manual ones.
  EXPECT_EQ(curve->m_iAutoBump, 0);
  // The map built by OK still holds what the curve generated; the manual
  // list now has the same number of normal constraints.
  const size_t generated = grid->m_lstAutoCstr.size();
  EXPECT_GT(generated, 0u);
  EXPECT_EQ(grid->m_lstPointCstr.size(), generated);
  for (const auto& r : grid->m_lstPointCstr) EXPECT_EQ(r->m_iFlags & CSTR_NORMAL, CSTR_NORMAL);
  EXPECT_GT(grid->m_pSaveQuadT->CountLeaves(), leavesBefore)
      << "refined at the exported constraints";
  // The curve generates no more.
  CConsoleCapture quiet;
  grid->UpdateConstraintsFormCurves();
  EXPECT_TRUE(grid->m_lstAutoCstr.empty());
}

TEST_F(ContourAttributesTest, ExportDeclinedKeepsTheCurveGenerating) {
  dialog.m_iButton = CONTOUR_ATTR_EXPORT;
  dialog.m_iToggle = AUTOBUMP_RIGHT;
  host.m_qAnswers = {0};
  Run();
  // Declining the export still applies the dialog as OK would: the bit toggled while it was open
  // stays, and the map is built with the generated constraints.
  EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_RIGHT);
  EXPECT_TRUE(grid->m_lstPointCstr.empty());
  EXPECT_FALSE(grid->m_lstAutoCstr.empty());
}

TEST_F(ContourAttributesTest, TheTickUsesTheStoredClickAndNoDialogMeansCancel) {
  // The overload without arguments reads its click and type from these three fields. (80, 20) is
  // the curve's third node.
  grid->m_dContourAttribX = 80;
  grid->m_dContourAttribY = 20;
  grid->m_iContourAttribType = CURVE_POSITION;
  {
    CConsoleCapture quiet;
    grid->RunContourAttributes();
  }
  EXPECT_EQ(dialog.m_iRuns, 1);
  EXPECT_EQ(curve->m_iType, CURVE_POSITION);

  host.m_pContourDialog = nullptr;
  grid->m_iContourAttribType = CURVE_FAIRNESS;
  curve->m_iAutoBump = AUTOBUMP_RIGHT;
  {
    CConsoleCapture quiet;
    grid->RunContourAttributes();
  }
  // With no dialog the stored fairness type is not applied, and the type set by the first run
  // stands.
  EXPECT_EQ(curve->m_iType, CURVE_POSITION);
  EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_RIGHT);
}

// --- text form ---------------------------------------------------------------------------

TEST(ContourText, WritesTheGivenLayout) {
  // Closed with two nodes is possible here because UpdateNormals, which would clear the flag, is
  // not called.
  auto c = MakeCurve({{1.5, 2}, {3, 4.25}}, CURVE_POSITION, 1);
  CCntrNode& n = *c->m_lstNodes.front();
  // Most fields get values of their own, so a swapped column changes the text. Flags are the sixth
  // column, after the gradient, and each side's curvature is written next to its torsion.
  n.m_iFlags = 6;
  n.m_dHeight = 7;
  n.m_dGradX = -1;
  n.m_dGradY = 0.5;
  n.m_dCurvLeft = 10;
  n.m_dTorsLeft = 11;
  n.m_dCurvRight = 12;
  n.m_dTorsRight = 13;
  c->m_iAutoBump = 3;
  c->m_dOrientLeft = 20;
  c->m_dOrientRight = -30;
  c->m_dDistLeft = 2;
  c->m_dDistRight = 9.5;
  std::ostringstream os;
  WriteContour(os, *c);
  EXPECT_EQ(os.str(),
            "1\t2\n"
            "1.5\t2\t7\t-1\t0.5\t6\t10\t11\t12\t13\n"
            "3\t4.25\t0\t0\t0\t0\t0\t0\t0\t0\n"
            "\n"
            "1\n3\n20\n-30\n2\n9.5\n");
}

TEST(ContourText, RoundTripKeepsEveryValue) {
  auto c = MakeCurve({{0.1, 1.0 / 3}, {12.7, 88.123456789}, {99.99, 0.2}}, CURVE_FAIRNESS, 1);
  // Grows with each assignment, so no two of these fields share a magnitude and a mix-up between
  // them would show.
  double v = 0.1;
  for (auto& n : c->m_lstNodes) {
    n->m_iFlags = 0x7fff;
    n->m_dHeight = v += 1.0 / 7;
    n->m_dGradX = v += 1.0 / 11;
    n->m_dGradY = -(v += 1.0 / 13);
    n->m_dCurvLeft = v += 0.3;
    n->m_dTorsLeft = v += 0.7;
    n->m_dCurvRight = v += 1e-9;
    n->m_dTorsRight = v += 1e5;
    n->m_iSelect = SELECT_SELECTED;
  }
  c->m_iAutoBump = 2;
  c->m_dOrientLeft = -79.99;
  c->m_dOrientRight = 1.0 / 3;
  c->m_dDistLeft = 1.25;
  c->m_dDistRight = 10.0 / 3;
  std::stringstream ss;
  // 17 significant digits are enough to give back any double exactly. At the stream's default of
  // 6, 1/3 would be written as 0.333333 and the exact comparisons below would fail.
  ss.precision(17);
  WriteContour(ss, *c);

  auto back = MakeCurve({});
  back->m_iSelect = SELECT_HIGHLIGHT;
  std::string error;
  ASSERT_TRUE(ReadContour(ss, *back, error)) << error;
  EXPECT_EQ(back->m_bClosed, 1);
  EXPECT_EQ(back->m_iType, CURVE_FAIRNESS);
  EXPECT_EQ(back->m_iAutoBump, 2);
  EXPECT_EQ(back->m_dOrientLeft, c->m_dOrientLeft);
  EXPECT_EQ(back->m_dOrientRight, c->m_dOrientRight);
  EXPECT_EQ(back->m_dDistLeft, c->m_dDistLeft);
  EXPECT_EQ(back->m_dDistRight, c->m_dDistRight);
  // An assertion, because the loop tests the end of the first list only and would run past a
  // shorter second one.
  ASSERT_EQ(back->NodeCount(), 3);
  for (auto a = c->m_lstNodes.begin(), b = back->m_lstNodes.begin(); a != c->m_lstNodes.end();
       ++a, ++b) {
    const CCntrNode &x = **a, &y = **b;
    EXPECT_EQ(x.m_dX, y.m_dX);
    EXPECT_EQ(x.m_dY, y.m_dY);
    EXPECT_EQ(x.m_iFlags, y.m_iFlags);
    EXPECT_EQ(x.m_dHeight, y.m_dHeight);
    EXPECT_EQ(x.m_dGradX, y.m_dGradX);
    EXPECT_EQ(x.m_dGradY, y.m_dGradY);
    EXPECT_EQ(x.m_dCurvLeft, y.m_dCurvLeft);
    EXPECT_EQ(x.m_dTorsLeft, y.m_dTorsLeft);
    EXPECT_EQ(x.m_dCurvRight, y.m_dCurvRight);
    EXPECT_EQ(x.m_dTorsRight, y.m_dTorsRight);
    EXPECT_EQ(y.m_iSelect, 0) << "selection is not stored";
  }
}

TEST(ContourText, DamagedTextIsRefusedAndTheCurveKept) {
  // The ten columns hold 1 to 10, so a value read back tells which column it came from.
  const std::string node = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\n";
  // A blank line, then type, auto-bump bits, left and right orientation, left and right spacing.
  const std::string trailer = "\n2\n1\n0\n0\n5\n5\n";
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  // Each message has to name the part that failed. Nodes are counted from one, so damage in the
  // second line reads "node 2 of 2". The count of two billion must be refused by comparing it with
  // the text that remains.
  const Case cases[] = {
      {"empty", "", "closed flag"},
      {"no count", "0\n", "node count"},
      {"negative count", "0\t-1\n" + trailer, "negative"},
      {"count beyond the input", "0\t2000000000\n" + node + trailer, "remaining"},
      {"fractional count", "0\t1.5\n" + node + trailer, "node count"},
      {"bad node", "0\t2\n" + node + "1\t2\t3\t4\t5\tx\t7\t8\t9\t10\n" + trailer, "node 2 of 2"},
      {"missing weight", "0\t1\n1\t2\t3\t4\t5\t6\t7\t8\tx\t10\n" + trailer, "weight"},
      {"fractional type", "0\t1\n" + node + "\n2.5\n1\n0\n0\n5\n5\n", "type"},
      {"no spacing", "0\t1\n" + node + "\n2\n1\n0\n0\n5\n", "right spacing"},
      {"zero spacing", "0\t1\n" + node + "\n2\n1\n0\n0\n0\n5\n", "spacing"},
  };
  for (const Case& k : cases) {
    // One node and a type of its own, so that a read which fails late but has already stored
    // something would show.
    auto c = MakeCurve({{9, 9}}, CURVE_FAIRNESS);
    std::istringstream is(k.text);
    std::string error;
    EXPECT_FALSE(ReadContour(is, *c, error)) << k.name;
    EXPECT_NE(error.find(k.says), std::string::npos) << k.name << ": " << error;
    EXPECT_EQ(c->NodeCount(), 1) << k.name;
    EXPECT_EQ(c->m_iType, CURVE_FAIRNESS) << k.name;
  }
  // The intact text is read, its node appended.
  auto c = MakeCurve({{9, 9}});
  std::istringstream is("0\t1\n" + node + trailer);
  std::string error;
  EXPECT_TRUE(ReadContour(is, *c, error)) << error;
  // Reading adds to the nodes already there, 1 + 1 = 2, so a caller that wants just the stored
  // curve must start with an empty one.
  EXPECT_EQ(c->NodeCount(), 2);
  EXPECT_EQ(c->m_lstNodes.back()->m_dCurvLeft, 7);
  EXPECT_EQ(c->m_lstNodes.back()->m_dTorsLeft, 8);
}

}  // namespace
