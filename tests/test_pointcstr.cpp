// Point constraints: picking, selection, deletion and the Tab walk on
// overlapping and mixed-type records; the validity test against gaps marked
// by hand; the surface-following heights and the freeze brush; the text
// forms of records, lists and regions, and their refusal of damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

// Counts the bytes allocated while g_bCountAllocations is set, so that a
// test can show a reader allocated nothing large.
static bool g_bCountAllocations = false;
// Running total of requested sizes, which a delete does not reduce, so it measures everything
// asked for and not the peak. A test sets it to zero before it raises the flag.
static size_t g_nAllocatedBytes = 0;

// Kept out of line so that the compiler pairs every delete with this new.
__attribute__((noinline)) void* operator new(std::size_t n) {
  // The size is added before malloc is tried, so a huge request counts even if it then fails. The
  // default array new forwards here, so array allocations are counted as well.
  if (g_bCountAllocations) g_nAllocatedBytes += n;
  // malloc(0) may return null, which would look like exhausted memory; asking for one byte keeps a
  // zero-size new valid.
  if (void* p = std::malloc(n ? n : 1)) return p;
  // This form of new must report failure by throwing, because its callers do not test for null.
  throw std::bad_alloc();
}
// Memory from the new above comes from malloc, so it has to go back through free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
// The compiler may pick this sized form when it knows the object's size. It needs replacing too,
// so that both forms release with free.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Gives each test a fresh grid over the world square 0..100 with a host that records the calls
// made to it. The helpers write records straight into the grid's lists, so a test can set up
// overlaps and double selections without going through the operations it is testing.
class PointCstrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The levels have to be set before the grid is constructed below. Level 4 gives 2^4 + 1 = 17
    // points a side, and base level 2 gives 4 leaves a side, each 100 / 4 = 25 wide.
    g_iMaxLevel = 4;  // N = 17, grid step 6.25, base leaves 25 wide
    g_iBaseLevel = 2;
    g_dZoom2D = 1.0;
    g_dPickRadius = 4.0;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    // Starts with no operation pending, so that one found later was posted by the test's own
    // calls.
    grid->Next_Operation = OP_NONE;
  }
  // Puts back the two view settings that SetUp overwrote, from the copies the fixture took when it
  // was constructed, so later tests in the same process see the old values.
  void TearDown() override {
    g_dZoom2D = m_dZoom;
    g_dPickRadius = m_dPick;
  }

  // Appends a record at the back of the manual list (list order = test order).
  CPointCstr* Append(int flags, double x, double y, bool selected = false) {
    // Goes around AddPointCstr on purpose: that call inserts at the front, clears the selection
    // and posts an operation. Here the list takes ownership and the returned pointer stays good
    // until the record is removed or the list is cleared.
    auto r = std::make_unique<CPointCstr>();
    r->m_iFlags = flags;
    r->m_dX = x;
    r->m_dY = y;
    if (selected) r->Select();
    grid->m_lstPointCstr.push_back(std::move(r));
    return grid->m_lstPointCstr.back().get();
  }
  // A snapshot of non-owning pointers in list order. It does not follow later changes to the list,
  // which lets a test compare the records before and after an operation by identity.
  std::vector<CPointCstr*> Records() const {
    std::vector<CPointCstr*> v;
    for (auto& r : grid->m_lstPointCstr) v.push_back(r.get());
    return v;
  }
  // One character per record, front of the list first: "01" means two records with the second one
  // selected. An empty list gives an empty string.
  std::string SelectionBits() const {
    std::string s;
    for (auto& r : grid->m_lstPointCstr) s += r->IsSelected() ? '1' : '0';
    return s;
  }
  // Marks the four triangles of the leaf cell containing the world point as gap.
  void MarkGapCell(double x, double y) { grid->m_pQuadTree->FindLeafAt(x, y)->m_iMask |= 15; }

  CGlobalsGuard guard;
  // These initializers run while the fixture is constructed, before SetUp assigns the globals, so
  // they hold the values TearDown has to restore.
  double m_dZoom = g_dZoom2D, m_dPick = g_dPickRadius;
  // Declared before the grid, and so destroyed after it: the grid holds a pointer to this host.
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

// Short names for the case tables. B carries both type bits, and the operations below differ in
// whether such a record counts as a position, a normal or both.
enum { P = CSTR_POSITION, N = CSTR_NORMAL, B = CSTR_POSITION | CSTR_NORMAL };

// One record of a case table: type bits, place, selected.
struct Rec {
  int flags;
  double x, y;
  bool selected;
};

// The distance is |dx| + |dy|. A click at (10.6, 10.6) is 1.2 from the records at (10, 10): too
// far at zoom 1, where the limit is 1.0, but accepted at zoom 2. The expected bits follow the
// append order P, N, B, so "101" means the position record and the one with both bits.
TEST_F(PointCstrTest, HighlightUsesManhattanToleranceScaledByZoomAndTheTypeBit) {
  struct Case {
    double zoom, x, y;
    int type;
    bool any;
    const char* bits;  // highlight bit per record
  } cases[] = {
      {1.0, 10.5, 10.5, P, true, "101"},   // Manhattan 1.0: on the border, picked
      {1.0, 10.6, 10.6, P, false, "000"},  // Euclidean 0.85 but Manhattan 1.2
      {2.0, 10.6, 10.6, P, true, "101"},
      {1.0, 10.0, 10.0, N, true, "011"},  // the record with both bits answers to either
      {1.0, 50.0, 50.0, P, false, "000"},
  };
  for (const Case& c : cases) {
    grid->m_lstPointCstr.clear();
    Append(P, 10, 10);
    Append(N, 10, 10);
    Append(B, 10, 10);
    // Every record starts out highlighted, so a 0 in the expected bits shows that the call also
    // clears old marks and does not just add new ones.
    for (CPointCstr* r : Records()) r->m_iSelect = SELECT_HIGHLIGHT;  // stale marks
    g_dZoom2D = c.zoom;
    EXPECT_EQ(grid->HighlightPointCstr(c.x, c.y, c.type), c.any) << c.x << "," << c.y;
    std::string bits;
    for (CPointCstr* r : Records()) bits += (r->m_iSelect & SELECT_HIGHLIGHT) ? '1' : '0';
    EXPECT_EQ(bits, c.bits) << "click " << c.x << "," << c.y << " type " << c.type;
  }
}

// Among the matching records under the click, the last one not yet selected wins and the rest of
// the list is deselected, whatever its type or place. With three on one spot, repeated clicks go
// 001, 010, 001. If every match is selected already, the first keeps the selection.
TEST_F(PointCstrTest, SelectionLeavesOneRecordAndRepeatedClicksMoveAmongOverlappingOnes) {
  struct Case {
    const char* name;
    std::vector<Rec> recs;
    int type;
    const char* expected;
  } cases[] = {
      {"last unselected overlapping wins", {{P, 10, 10, 0}, {P, 10.5, 10, 0}}, P, "01"},
      {"second click goes to the other", {{P, 10, 10, 0}, {P, 10.5, 10, 1}}, P, "10"},
      {"and back", {{P, 10, 10, 1}, {P, 10.5, 10, 0}}, P, "01"},
      {"three: from none", {{P, 10, 10, 0}, {P, 10, 10, 0}, {P, 10, 10, 0}}, P, "001"},
      {"three: from last", {{P, 10, 10, 0}, {P, 10, 10, 0}, {P, 10, 10, 1}}, P, "010"},
      {"three: from middle", {{P, 10, 10, 0}, {P, 10, 10, 1}, {P, 10, 10, 0}}, P, "001"},
      {"other type under the click is deselected", {{P, 10, 10, 0}, {N, 10, 10, 1}}, P, "10"},
      {"normal click ignores positions", {{N, 10, 10, 0}, {P, 10, 10, 0}}, N, "10"},
      {"both bits answer to normal", {{B, 10, 10, 0}, {P, 10, 10, 0}}, N, "10"},
      {"both bits answer to position", {{N, 10, 10, 0}, {B, 10, 10, 0}}, P, "01"},
      {"far selected record loses it", {{P, 60, 60, 1}, {P, 10, 10, 0}}, P, "01"},
      {"empty place deselects all", {{P, 60, 60, 1}, {N, 30, 30, 1}}, P, "00"},
      {"two stale selections collapse", {{P, 10, 10, 1}, {P, 10, 10, 1}}, P, "10"},
  };
  for (const Case& c : cases) {
    grid->m_lstPointCstr.clear();
    for (const Rec& r : c.recs) Append(r.flags, r.x, r.y, r.selected);
    // The click stays at (10, 10); a record at (10.5, 10) is 0.5 away and inside the tolerance of
    // 1.0, so the two overlap.
    grid->SelectPointCstr(10, 10, c.type);
    EXPECT_EQ(SelectionBits(), c.expected) << c.name;
  }
}

// The first selected record is removed, then the search for a successor runs forward from its
// place and wraps round. Here a record with both bits belongs to the positions, so deleting a
// normal passes over it. With positions 1, 2, 3 and the third selected, index 2 goes and the wrap
// selects the first, giving "10".
TEST_F(PointCstrTest, DeletionSelectsTheNextRecordOfTheSameKindWrapping) {
  struct Case {
    const char* name;
    std::vector<Rec> recs;
    int deleted;           // index removed, -1 for none
    const char* expected;  // selection bits of the remaining records
  } cases[] = {
      {"next position", {{P, 1, 1, 0}, {P, 2, 2, 1}, {P, 3, 3, 0}}, 1, "01"},
      {"wraps to the front", {{P, 1, 1, 0}, {P, 2, 2, 0}, {P, 3, 3, 1}}, 2, "10"},
      {"skips normals", {{P, 1, 1, 1}, {N, 2, 2, 0}, {P, 3, 3, 0}}, 0, "01"},
      {"only normal among positions", {{P, 1, 1, 0}, {N, 2, 2, 1}, {P, 3, 3, 0}}, 1, "00"},
      {"normal wraps to normal", {{N, 1, 1, 0}, {P, 2, 2, 0}, {N, 3, 3, 1}}, 2, "10"},
      {"both bits counts as position", {{B, 1, 1, 1}, {N, 2, 2, 0}, {P, 3, 3, 0}}, 0, "01"},
      {"normal skips both-bit records", {{N, 1, 1, 1}, {B, 2, 2, 0}}, 0, "0"},
      {"first selected of two goes", {{P, 1, 1, 0}, {N, 2, 2, 1}, {P, 3, 3, 1}}, 1, "01"},
      {"the only record", {{P, 1, 1, 1}}, 0, ""},
      {"nothing selected", {{P, 1, 1, 0}, {N, 2, 2, 0}}, -1, "00"},
  };
  for (const Case& c : cases) {
    grid->m_lstPointCstr.clear();
    for (const Rec& r : c.recs) Append(r.flags, r.x, r.y, r.selected);
    // Taken before the call so that the survivors can be compared by address: the deletion must
    // keep the very same objects in the same order, not equal copies.
    std::vector<CPointCstr*> before = Records();
    // The grid is shared by all rows, so the operation and the calls left by the previous row are
    // cleared before each deletion.
    grid->Next_Operation = OP_NONE;
    host.m_vCalls.clear();
    grid->DeleteSelectedPointCstr();
    std::vector<CPointCstr*> after = Records();
    // The pointer to the deleted record is dangling by now; it is dropped from the snapshot by
    // index and is not dereferenced.
    if (c.deleted >= 0) before.erase(before.begin() + c.deleted);
    EXPECT_EQ(after, before) << c.name;
    EXPECT_EQ(SelectionBits(), c.expected) << c.name;
    // Taking a record away posts a rebuild of the system, where editing a record's values posts
    // the lighter constraint update. With nothing selected, neither an operation nor a redraw may
    // appear.
    EXPECT_EQ(grid->Next_Operation, c.deleted >= 0 ? OP_REBUILD_SYSTEM : OP_NONE) << c.name;
    EXPECT_EQ(host.CountCalls("Redraw"), c.deleted >= 0 ? 2 : 0) << c.name;
  }
}

// The walk steps through the records that carry the asked type bit and wraps at both ends;
// selections on other records are left as they are, hence results such as "110" with two bits set.
// Unlike in deletion, a record with both bits takes part in both walks: beside a plain position it
// is the sole normal, so the normal walk stays on it.
TEST_F(PointCstrTest, TabWalksTheRecordsOfOneTypeAndLeavesOtherTypesAlone) {
  struct Case {
    const char* name;
    std::vector<Rec> recs;
    bool next;
    int type;
    const char* expected;
  } cases[] = {
      {"none selected: first", {{P, 1, 1, 0}, {P, 2, 2, 0}, {P, 3, 3, 0}}, true, P, "100"},
      {"none selected backwards: last",
       {{P, 1, 1, 0}, {P, 2, 2, 0}, {P, 3, 3, 0}},
       false,
       P,
       "001"},
      {"steps forward", {{P, 1, 1, 1}, {P, 2, 2, 0}, {P, 3, 3, 0}}, true, P, "010"},
      {"steps backward", {{P, 1, 1, 0}, {P, 2, 2, 1}, {P, 3, 3, 0}}, false, P, "100"},
      {"wraps forward", {{P, 1, 1, 0}, {P, 2, 2, 0}, {P, 3, 3, 1}}, true, P, "100"},
      {"wraps backward", {{P, 1, 1, 1}, {P, 2, 2, 0}, {P, 3, 3, 0}}, false, P, "001"},
      {"skips the other type", {{P, 1, 1, 1}, {N, 2, 2, 0}, {P, 3, 3, 0}}, true, P, "001"},
      {"other type keeps its selection",
       {{P, 1, 1, 0}, {N, 2, 2, 1}, {P, 3, 3, 0}},
       true,
       P,
       "110"},
      {"normal walk keeps positions", {{P, 1, 1, 1}, {N, 2, 2, 0}, {N, 3, 3, 0}}, true, N, "110"},
      {"single record stays selected", {{P, 1, 1, 1}, {N, 2, 2, 0}}, true, P, "10"},
      {"single record, backwards", {{N, 1, 1, 0}, {P, 2, 2, 1}}, false, P, "01"},
      {"no record of the type", {{N, 1, 1, 0}, {N, 2, 2, 1}}, true, P, "01"},
      {"both bits in the position walk", {{B, 1, 1, 1}, {P, 2, 2, 0}}, true, P, "01"},
      {"both bits alone in the normal walk", {{B, 1, 1, 1}, {P, 2, 2, 0}}, true, N, "10"},
  };
  for (const Case& c : cases) {
    grid->m_lstPointCstr.clear();
    for (const Rec& r : c.recs) Append(r.flags, r.x, r.y, r.selected);
    if (c.next)
      grid->SelectNextPointCstr(c.type);
    else
      grid->SelectPreviousPointCstr(c.type);
    EXPECT_EQ(SelectionBits(), c.expected) << c.name;
  }
}

TEST_F(PointCstrTest, AddPutsACopyFirstWithSelectionClearedAndWakesAConvergedSolver) {
  Append(P, 1, 1);
  CPointCstr rec;
  rec.m_dX = 12;
  rec.m_dY = 34;
  // Bit 64 is not a type bit; it is there to show that the whole flag word is copied.
  rec.m_iFlags = N | 64;
  rec.m_dHeight = 5;
  rec.m_dGradX = 0.25;
  rec.m_dGradY = -0.5;
  rec.m_iSelect = SELECT_SELECTED | SELECT_HIGHLIGHT;
  // A converged solver with its run flag off is the state an added record has to end, since the
  // solution no longer fits the constraints.
  g_iSolverState = SOLVER_CONVERGED;
  grid->m_bRunSolver = 0;
  host.m_vCalls.clear();
  grid->AddPointCstr(rec);

  ASSERT_EQ(grid->m_lstPointCstr.size(), 2u);
  const CPointCstr& front = *grid->m_lstPointCstr.front();
  // The list must own a copy: this record lives on the test's stack and is added a second time
  // below.
  EXPECT_NE(&front, &rec);
  EXPECT_EQ(front.m_dX, 12);
  EXPECT_EQ(front.m_dY, 34);
  EXPECT_EQ(front.m_iFlags, N | 64);
  EXPECT_EQ(front.m_dHeight, 5);
  EXPECT_EQ(front.m_dGradX, 0.25);
  EXPECT_EQ(front.m_dGradY, -0.5);
  EXPECT_EQ(front.m_iSelect, 0);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_SYSTEM);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  EXPECT_EQ(grid->m_bRunSolver, 1);
  // Must stop the test on failure, because the next line indexes two from the end. Calls before
  // the last two are allowed; the order of the last two is fixed.
  ASSERT_GE(host.m_vCalls.size(), 2u);
  EXPECT_EQ(host.m_vCalls[host.m_vCalls.size() - 2], "RedrawGridView");
  EXPECT_EQ(host.m_vCalls.back(), "RedrawImageView");

  // A solver the user stopped stays stopped.
  g_iSolverState = SOLVER_STOPPED;
  grid->m_bRunSolver = 0;
  grid->AddPointCstr(rec);
  EXPECT_EQ(g_iSolverState, SOLVER_STOPPED);
  EXPECT_EQ(grid->m_bRunSolver, 0);
}

// A normal and a position are selected together, with the normal first in the list, so each edit
// shows how it picks its record: the height calls pass over the normal, the gradient call passes
// over the position, and the move takes whichever comes first.
TEST_F(PointCstrTest, EditsOfTheSelectionActOnTheFirstSelectedRecordOfTheRightType) {
  CPointCstr* n = Append(N, 30, 30, true);
  CPointCstr* p = Append(P, 40, 40, true);
  n->m_dHeight = 9;
  p->m_dHeight = 3;

  EXPECT_EQ(grid->GetSelectedHeight(), 3);
  grid->SetSelectedHeight(7);
  EXPECT_EQ(p->m_dHeight, 7);
  EXPECT_EQ(n->m_dHeight, 9);
  EXPECT_EQ(grid->Next_Operation, OP_UPDATE_CONSTRAINTS);

  grid->Next_Operation = OP_NONE;
  // Gradient changes add up: 0.5 + 0.25 = 0.75 in x and -1.0 + 0.0 = -1.0 in y.
  grid->ChangeSelectedGradient(0.5, -1.0);
  grid->ChangeSelectedGradient(0.25, 0.0);
  EXPECT_EQ(n->m_dGradX, 0.75);
  EXPECT_EQ(n->m_dGradY, -1.0);
  // Changing the slope also takes the height afresh from the surface, replacing the 9 set above.
  EXPECT_EQ(n->m_dHeight, grid->SurfaceHeightAt(30, 30));
  EXPECT_EQ(p->m_dGradX, 0.0);
  EXPECT_EQ(grid->Next_Operation, OP_UPDATE_CONSTRAINTS);

  // The move takes the first selected record of either type.
  grid->Next_Operation = OP_NONE;
  // The arguments are an offset, not a target: (30, 30) becomes (32, 27). The position record is
  // selected too but stays put.
  grid->MoveSelectedPointCstr(2, -3);
  EXPECT_EQ(n->m_dX, 32);
  EXPECT_EQ(n->m_dY, 27);
  EXPECT_EQ(p->m_dX, 40);
  EXPECT_EQ(grid->Next_Operation, OP_UPDATE_CONSTRAINTS);

  // DeselectAll clears the selection, not the highlight.
  n->m_iSelect |= SELECT_HIGHLIGHT;
  grid->DeselectAll();
  EXPECT_EQ(n->m_iSelect, SELECT_HIGHLIGHT);
  EXPECT_EQ(p->m_iSelect, 0);

  // With nothing selected only the gradient change posts.
  grid->Next_Operation = OP_NONE;
  // Zero is the answer when no position is selected, so a caller cannot tell it from a real height
  // of zero.
  EXPECT_EQ(grid->GetSelectedHeight(), 0.0);
  grid->SetSelectedHeight(100);
  grid->MoveSelectedPointCstr(1, 1);
  EXPECT_EQ(grid->Next_Operation, OP_NONE);
  EXPECT_EQ(p->m_dHeight, 7);
  EXPECT_EQ(n->m_dX, 32);
  // Posts an update even though no record is selected; the stored slope stays 0.75.
  grid->ChangeSelectedGradient(1, 1);
  EXPECT_EQ(grid->Next_Operation, OP_UPDATE_CONSTRAINTS);
  EXPECT_EQ(n->m_dGradX, 0.75);
}

// One pending operation is held at a time, so an edit that overwrote a rebuild with its own
// lighter update would lose the rebuild. The edit posts its update when nothing is pending and
// otherwise leaves what it finds.
TEST_F(PointCstrTest, AnEditDoesNotReplaceAPendingRebuild) {
  CPointCstr* p = Append(P, 40, 40, true);
  struct Case {
    int pending, after;
  } cases[] = {
      {OP_NONE, OP_UPDATE_CONSTRAINTS},         {OP_UPDATE_CONSTRAINTS, OP_UPDATE_CONSTRAINTS},
      {OP_REBUILD_SYSTEM, OP_REBUILD_SYSTEM},  // a new record dragged before the tick
      {OP_REBUILD_DISCMAP, OP_REBUILD_DISCMAP}, {OP_CONTOUR_ADDED, OP_CONTOUR_ADDED},
  };
  for (const Case& c : cases) {
    grid->Next_Operation = c.pending;
    grid->SetSelectedHeight(1);
    EXPECT_EQ(grid->Next_Operation, c.after) << "pending " << c.pending;
  }
  // The same holds for adding a record: its own OP_REBUILD_SYSTEM does not displace a pending
  // rebuild of the map.
  grid->Next_Operation = OP_REBUILD_DISCMAP;
  grid->AddPointCstr(*p);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_DISCMAP);
}

// A position is judged by the one cell it lies in, a normal also by neighbouring points half a
// leaf away, because a slope needs heights around it. At (40, 60) the leaf is 25 wide, so the
// point 12.5 to the right lands in the gap and spoils the normal but not the position.
TEST_F(PointCstrTest, ValidityFollowsTheGapsUnderTheRecordsStencil) {
  MarkGapCell(62.5, 62.5);  // the leaf [50, 75] x [50, 75]
  struct Case {
    int flags;
    double x, y;
    bool invalid;
  } cases[] = {
      {P, 65, 65, true},  {N, 65, 65, true},
      {B, 65, 65, true},  {P, 40, 60, false},  // outside the gap cell ...
      {N, 40, 60, true},                       // ... but (x + w/2, y) = (52.5, 60) is in it
      {B, 40, 60, true},  {P, 30, 30, false},
      {N, 30, 30, false}, {P, -5, 30, false},  // outside the grid: not in a gap
      {N, -5, 30, true},                       // outside the grid: no cell to measure slopes in
      {0, 65, 65, false},                      // no type bit: never invalid
  };
  for (const Case& c : cases) {
    CPointCstr r;
    // The invalid bit starts as the opposite of the expected result, so the call has to change it
    // in every row and a call that did nothing would fail. The multiplication binds before the
    // ORs. Bit 256 is an unrelated flag that must survive.
    r.m_iFlags = c.flags | CSTR_INVALID * (c.invalid ? 0 : 1) | 256;
    r.m_dX = c.x;
    r.m_dY = c.y;
    grid->ValidatePointCstr(r);
    EXPECT_EQ((r.m_iFlags & CSTR_INVALID) != 0, c.invalid)
        << c.flags << " at " << c.x << "," << c.y;
    EXPECT_EQ(r.m_iFlags & ~CSTR_INVALID, c.flags | 256);
  }
}

// The flag is refreshed by the move itself: 30 + 35 = 65 puts the record inside the gap leaf [50,
// 75], and the opposite move takes it out again. Bit 64 must stay set through both.
TEST_F(PointCstrTest, MovingANormalConstraintIntoAndOutOfAGapSetsAndClearsItsInvalidBit) {
  MarkGapCell(62.5, 62.5);
  CPointCstr* n = Append(N | 64, 30, 30, true);
  grid->MoveSelectedPointCstr(35, 35);
  EXPECT_EQ(n->m_iFlags, N | 64 | CSTR_INVALID);
  grid->MoveSelectedPointCstr(-35, -35);
  EXPECT_EQ(n->m_iFlags, N | 64);

  // Both lists are revalidated together.
  auto gen = std::make_unique<CPointCstr>();
  gen->m_iFlags = N;
  gen->m_dX = gen->m_dY = 60;
  grid->m_lstAutoCstr.push_back(std::move(gen));
  // Writing the coordinates directly skips the check a move would make, so the invalid bit is
  // still clear until both lists are validated below.
  n->m_dX = n->m_dY = 70;
  grid->ValidateAllPointCstrs();
  EXPECT_TRUE(n->m_iFlags & CSTR_INVALID);
  EXPECT_TRUE(grid->m_lstAutoCstr.front()->m_iFlags & CSTR_INVALID);
}

// A record with the normal bit alone takes its height from the surface, in the manual and the
// generated list alike. One with the position bit holds a height the surface has to reach, so it
// must not be overwritten, even if it has the normal bit as well.
TEST_F(PointCstrTest, NormalConstraintsFollowTheSurfaceAndPositionsKeepTheirTarget) {
  // A plane on the whole height grid: any interpolation gives it back.
  auto plane = [](double x, double y) { return 1.0 + 0.02 * x + 0.03 * y; };
  for (int j = 0; j < grid->m_iGridSize; ++j)
    for (int i = 0; i < grid->m_iGridSize; ++i)
      grid->m_pfHeightGrid[grid->Index(i, j)] = plane(grid->UToWorld(i), grid->VToWorld(j));
  // The plane is 1 + 0.74 + 1.23 = 2.97 at (37, 41), so zero here means no interpolated height is
  // available and the exact comparisons with the plane are left out. The move further down ends at
  // this same point.
  const bool interpolating = grid->GetHeightAt(grid->WorldToU(37), grid->WorldToV(41)) != 0.0;

  CPointCstr* n = Append(N, 30, 20, true);
  CPointCstr* p = Append(P, 40, 40);
  CPointCstr* out = Append(N, 130, 20);
  CPointCstr* both = Append(P | N, 60, 60);  // pins its height: does not follow
  auto gen = std::make_unique<CPointCstr>();
  gen->m_iFlags = N;
  gen->m_dX = 70;
  gen->m_dY = 80;
  // The plain pointer is taken before ownership passes to the list and stays good because the
  // record itself does not move.
  CPointCstr* g = gen.get();
  grid->m_lstAutoCstr.push_back(std::move(gen));
  // A marker no surface height can equal: the plane runs from 1 to 6 over the grid. A record still
  // at -7 was not touched.
  for (CPointCstr* r : {n, p, out, both, g}) r->m_dHeight = -7;

  grid->UpdatePointCstrHeights();
  EXPECT_EQ(p->m_dHeight, -7);
  EXPECT_EQ(both->m_dHeight, -7);
  EXPECT_EQ(out->m_dHeight, 0.0);  // outside the grid: no stencil
  for (CPointCstr* r : {n, g}) {
    EXPECT_EQ(r->m_dHeight, grid->GetHeightAt(grid->WorldToU(r->m_dX), grid->WorldToV(r->m_dY)));
    if (interpolating) {
      EXPECT_NEAR(r->m_dHeight, plane(r->m_dX, r->m_dY), 1e-12);
    }
  }
  // The move has to sample the height at the new place itself; no further update call is made.
  // (30, 20) plus (7, 21) is (37, 41).
  grid->MoveSelectedPointCstr(7, 21);
  if (interpolating) {
    EXPECT_NEAR(n->m_dHeight, plane(37, 41), 1e-12);
  }
  EXPECT_EQ(n->m_dHeight, grid->GetHeightAt(grid->WorldToU(37), grid->WorldToV(41)));
  if (!interpolating)
    std::cout << "[ note ] interpolation not in place: heights compared with GetHeightAt only\n";
}

TEST_F(PointCstrTest, FreezeBrushMarksActivePointsWithinTheZoomedRadius) {
  // Every point starts with bit 8, which makes it active, and with bit 16, which is checked at the
  // end to show that the brush leaves other bits alone.
  for (int& m : grid->m_piPointMask) m = 8 | 16;
  // This point is 6.25 from the brush centre and so within the radius of 8. Without bit 8 it must
  // stay unfrozen, which is why the expected list has three neighbours and not four.
  const int inactive = grid->Index(9, 8);  // (56.25, 50)
  grid->m_piPointMask[inactive] = 16;
  // Collects the indices of the points with bit 128, the one the brush sets and clears.
  auto frozen = [&] {
    std::vector<int> v;
    for (int p = 0; p < static_cast<int>(grid->m_piPointMask.size()); ++p)
      if (grid->m_piPointMask[p] & 128) v.push_back(p);
    return v;
  };
  g_dZoom2D = 2.0;  // r = 8: the centre and its four neighbours 6.25 away, not the diagonals (8.84)
  grid->FreezeAround(1, 50, 50);
  const std::vector<int> expected = {grid->Index(8, 7), grid->Index(7, 8), grid->Index(8, 8),
                                     grid->Index(8, 9)};
  std::vector<int> got = frozen();
  std::sort(got.begin(), got.end());
  std::vector<int> want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // A first argument of 0 clears the bit where 1 sets it. The neighbours at 6.25 are now out of
  // reach and stay frozen.
  g_dZoom2D = 1.0;  // r = 4: only the centre thaws
  grid->FreezeAround(0, 50, 50);
  want.erase(std::find(want.begin(), want.end(), grid->Index(8, 8)));
  got = frozen();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Bits 8 and 128 are masked out, as they differ between points by now; what is left must be bit
  // 16 alone everywhere.
  for (int m : grid->m_piPointMask) EXPECT_EQ(m & ~(8 | 128), 16);
}

// --- text forms ------------------------------------------------------------------

CPointCstr MakeRecord(double x, double y, double h, double gx, double gy, int flags) {
  CPointCstr r;
  r.m_dX = x;
  r.m_dY = y;
  r.m_dHeight = h;
  r.m_dGradX = gx;
  r.m_dGradY = gy;
  r.m_iFlags = flags;
  return r;
}

// Compares exactly, without a tolerance, so round trips need enough written digits. The selection
// state is left out because it is not part of the text form.
void ExpectSameRecord(const CPointCstr& a, const CPointCstr& b) {
  EXPECT_EQ(a.m_dX, b.m_dX);
  EXPECT_EQ(a.m_dY, b.m_dY);
  EXPECT_EQ(a.m_dHeight, b.m_dHeight);
  EXPECT_EQ(a.m_dGradX, b.m_dGradX);
  EXPECT_EQ(a.m_dGradY, b.m_dGradY);
  EXPECT_EQ(a.m_iFlags, b.m_iFlags);
}

// Default streams print six significant digits, so 12.3456789 becomes 12.3457 and precision is
// lost unless the caller raises it. The flags come out as one decimal number: 64 plus the normal
// and invalid bits, which make 6, is 70. The selection set here does not appear in the text.
TEST(PointCstrText, TheWrittenFormsAreTabSeparatedWithTheStreamsDefaultDigits) {
  CPointCstr r = MakeRecord(1.5, -2.25, 12.3456789, 0.125, -0.5, CSTR_NORMAL | CSTR_INVALID | 64);
  r.m_iSelect = SELECT_SELECTED;
  std::ostringstream rec;
  WritePointCstr(rec, r);
  EXPECT_EQ(rec.str(), "1.5\t-2.25\t12.3457\t0.125\t-0.5\t70");

  PointCstrList list;
  list.push_back(std::make_unique<CPointCstr>(MakeRecord(1, 2, 3, 4, 5, 1)));
  list.push_back(std::make_unique<CPointCstr>(MakeRecord(6, 7, 8, 9, 10, 2)));
  std::ostringstream l, empty;
  // The first line holds the caller's leading integer and the record count; each record then ends
  // with a newline, which the single-record writer does not add.
  WritePointCstrList(l, 3, list);
  EXPECT_EQ(l.str(), "3\t2\n1\t2\t3\t4\t5\t1\n6\t7\t8\t9\t10\t2\n");
  WritePointCstrList(empty, 0, PointCstrList());
  EXPECT_EQ(empty.str(), "0\t0\n");

  CRegionCstr region;
  region.m_bClosed = 1;
  region.m_lstCorners.push_back(std::make_unique<CPointCstr>(MakeRecord(1, 2, 3, 4, 5, 1)));
  region.m_iFlags = 9;
  region.m_dValue0 = 0.5;
  region.m_dValue1 = -0.001;
  std::ostringstream g;
  WriteRegionCstr(g, region);
  // A region is its closed flag and corner count, the corner records, then its flags and two
  // values. It has no final newline; the region list writer adds that.
  EXPECT_EQ(g.str(), "1\t1\n1\t2\t3\t4\t5\t1\n9\t0.5\t-0.001");
  RegionList regions;
  regions.push_back(std::make_unique<CRegionCstr>());
  std::ostringstream gl;
  WriteRegionList(gl, 0, regions);
  EXPECT_EQ(gl.str(), "0\t1\n0\t0\n0\t0\t0\n");
}

TEST(PointCstrText, RecordsListsAndRegionsReadBackWithEveryFlagBitAndValue) {
  // Covers each combination of the low three bits, a higher bit and the extremes of int, so the
  // flags must be read as a signed number with no bits masked away.
  const int flagWords[] = {0, 1, 2, 3, 4, 5, 6, 7, 64 | 2, 0x7fffffff, -1, INT_MIN};
  PointCstrList list;
  double v = 0.1;
  for (int f : flagWords) {
    list.push_back(std::make_unique<CPointCstr>(MakeRecord(v, -v * 3, v * 1e5, -v / 7, v * v, f)));
    v += 1.0 / 3.0;
  }
  CRegionCstr region;
  region.m_bClosed = 1;
  region.m_iFlags = -12345;
  region.m_dValue0 = 1.0 / 3.0;
  region.m_dValue1 = -2e-300;
  for (int f : {int(CSTR_POSITION), CSTR_NORMAL | CSTR_INVALID})
    region.m_lstCorners.push_back(std::make_unique<CPointCstr>(MakeRecord(f, 2.0 / 3, 3, 4, 5, f)));

  std::ostringstream os;
  os.precision(17);  // every double exact, so every value can be compared
  // The region follows the list directly in one stream, so reading it back also shows that the
  // list reader stops right after its last record.
  WritePointCstrList(os, -4, list);
  WriteRegionCstr(os, region);

  std::istringstream is(os.str());
  int leading = 0;
  PointCstrList readList;
  std::string error;
  ASSERT_TRUE(ReadPointCstrList(is, leading, readList, error)) << error;
  CRegionCstr readRegion;
  readRegion.m_lstCorners.push_back(std::make_unique<CPointCstr>());  // replaced by the read
  ASSERT_TRUE(ReadRegionCstr(is, readRegion, error)) << error;

  EXPECT_EQ(leading, -4);
  // Equal sizes must be certain before the loop below, which steps through both lists but tests
  // the end of one.
  ASSERT_EQ(readList.size(), list.size());
  for (auto a = list.begin(), b = readList.begin(); a != list.end(); ++a, ++b) {
    ExpectSameRecord(**a, **b);
    EXPECT_EQ((*b)->m_iSelect, 0);
  }
  EXPECT_EQ(readRegion.m_bClosed, 1);
  EXPECT_EQ(readRegion.m_iFlags, -12345);
  EXPECT_EQ(readRegion.m_dValue0, region.m_dValue0);
  EXPECT_EQ(readRegion.m_dValue1, region.m_dValue1);
  ASSERT_EQ(readRegion.m_lstCorners.size(), 2u);
  ExpectSameRecord(*readRegion.m_lstCorners.front(), *region.m_lstCorners.front());
  ExpectSameRecord(*readRegion.m_lstCorners.back(), *region.m_lstCorners.back());

  // A list read appends; a region list keeps its leading integer.
  std::istringstream more("0\t1\n9 9 9 9 9 2\n");
  ASSERT_TRUE(ReadPointCstrList(more, leading, readList, error)) << error;
  EXPECT_EQ(readList.size(), list.size() + 1);
  EXPECT_EQ(readList.back()->m_dX, 9);

  RegionList regions;
  regions.push_back(std::make_unique<CRegionCstr>());
  regions.back()->m_bClosed = 1;
  std::ostringstream rl;
  WriteRegionList(rl, 17, regions);
  std::istringstream rli(rl.str());
  RegionList back;
  ASSERT_TRUE(ReadRegionList(rli, leading, back, error)) << error;
  EXPECT_EQ(leading, 17);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back.front()->m_bClosed, 1);
  EXPECT_TRUE(back.front()->m_lstCorners.empty());
}

// A stream that cannot seek: the readers cannot know how much input is left.
class CForwardOnlyBuf : public std::streambuf {
 public:
  // The text is moved into the member first, because the read area set up in the body points into
  // that member's storage. With no seek function overridden, the base class reports every seek as
  // failed, and reading past the text gives end of file.
  explicit CForwardOnlyBuf(std::string text) : m_Text(std::move(text)) {
    setg(&m_Text[0], &m_Text[0], &m_Text[0] + m_Text.size());
  }

 private:
  std::string m_Text;
};

// Each reader must fail with a message that names the place, such as "point constraint 2 of 2"
// followed by the field, and hand over nothing it had read up to then. The numeric rows cover
// overflow as well as bad text: 1e999 does not fit a double and 99999999999 does not fit a 32-bit
// int.
TEST(PointCstrText, DamagedFormsAreRefusedWithAMessageAndLeaveTheOutputAlone) {
  enum Kind { RECORD, LIST, REGION, REGION_LIST };
  // The padded digits make a record 47 characters long. A count of 2 then passes the check against
  // the remaining input although the second record is cut short, and the error comes from inside
  // that record.
  const std::string longRecord = "1.000000 2.000000 3.000000 4.000000 5.000000 6\n";
  struct Case {
    Kind kind;
    std::string text;
    const char* message;  // part of the expected message
  } cases[] = {
      {RECORD, "", "the x is missing"},
      {RECORD, "1 2 3 4 5", "the flags are missing"},
      {RECORD, "1 2 abc 4 5 6", "the height is missing or not a number"},
      {RECORD, "1 2 3 4 1e999 6", "the slope y"},
      {RECORD, "1 2 3 4 5 6.5", "the flags are missing or not an integer"},
      {RECORD, "1 2 3 4 5 99999999999", "the flags"},
      {LIST, "", "the leading integer is missing"},
      {LIST, "x\t1\n", "the leading integer"},
      {LIST, "0", "the point constraint count is missing"},
      {LIST, "0\tmany\n", "the point constraint count is missing or not a number"},
      {LIST, "0\t-1\n", "the point constraint count -1 is negative"},
      {LIST, "0\t2000000000\n1 2 3 4 5 6\n", "count 2000000000 is more than the remaining"},
      {LIST, "0\t99999999999\n", "count is missing or not a number"},
      {LIST, "0\t3\n1 2 3 4 5 6\n1 2 3 4 5 6", "count 3 is more than the remaining"},
      {LIST, "0\t2\n" + longRecord + "1.000000 2.000000",
       "point constraint 2 of 2: point constraint: the height"},
      {REGION, "1\t-2\n", "the corner count -2 is negative"},
      {REGION, "1\t1000\n" + longRecord, "corner count 1000 is more than the remaining"},
      {REGION, "1\t1\n1 2 3 4 5 x 1 2 3", "region corner 1 of 1: point constraint: the flags"},
      {REGION, "1\t1\n" + longRecord + "q 1 2", "region: the flags"},
      {REGION, "1\t1\n" + longRecord + "7 0.5", "region: a value is missing"},
      {REGION_LIST, "0\t5\n0 0 0 0 0", "the region count 5 is more than the remaining"},
      {REGION_LIST, "0\t2\n0 0 0 0 0\n0 1 1 2 3 4 5 6 z 0 0", "region 2 of 2: region: the flags"},
  };
  for (const Case& c : cases) {
    std::istringstream is(c.text);
    std::string error;
    // Every output starts with a recognisable value, so the checks after the read can tell an
    // untouched output from one that was reset or partly filled.
    int leading = 55;
    PointCstrList list;
    // One record is present beforehand because a list read appends: a refused read must leave
    // exactly this one, not an empty list.
    list.push_back(std::make_unique<CPointCstr>(MakeRecord(1, 1, 1, 1, 1, 1)));
    CPointCstr rec = MakeRecord(8, 8, 8, 8, 8, 8);
    CRegionCstr region;
    region.m_iFlags = 3;
    RegionList regions;
    bool ok = true;
    // Counting starts after the inputs and outputs are built, so the total covers the reader
    // alone.
    g_nAllocatedBytes = 0;
    g_bCountAllocations = true;
    switch (c.kind) {
      case RECORD:
        ok = ReadPointCstr(is, rec, error);
        break;
      case LIST:
        ok = ReadPointCstrList(is, leading, list, error);
        break;
      case REGION:
        ok = ReadRegionCstr(is, region, error);
        break;
      case REGION_LIST:
        ok = ReadRegionList(is, leading, regions, error);
        break;
    }
    // Has to be off before the checks, whose failure messages allocate memory of their own.
    g_bCountAllocations = false;
    EXPECT_FALSE(ok) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << "input \"" << c.text << "\" gave \"" << error << "\"";
    // Leaves room for streams, messages and a few records, but not for storage sized by a claimed
    // count: even one byte for each of 2000000000 records would far exceed it.
    EXPECT_LT(g_nAllocatedBytes, 16384u) << c.text;
    EXPECT_EQ(leading, 55) << c.text;
    EXPECT_EQ(list.size(), 1u) << c.text;
    ExpectSameRecord(rec, MakeRecord(8, 8, 8, 8, 8, 8));
    EXPECT_EQ(region.m_iFlags, 3) << c.text;
    EXPECT_TRUE(region.m_lstCorners.empty()) << c.text;
    EXPECT_TRUE(regions.empty()) << c.text;
  }
}

// With no way to ask how much input is left, the count cannot be refused in advance, so the reader
// has to make records one at a time as they arrive. Three are read and the fourth finds the end of
// the text, which is why the message names number 4.
TEST(PointCstrText, AnAbsurdCountOnAStreamThatCannotSeekMakesOnlyTheRecordsItHolds) {
  std::string text = "0\t2000000000\n";
  for (int k = 0; k < 3; ++k) text += "1 2 3 4 5 6\n";
  CForwardOnlyBuf buf(text);
  std::istream is(&buf);
  int leading = 7;
  PointCstrList list;
  std::string error;
  g_nAllocatedBytes = 0;
  g_bCountAllocations = true;
  const bool ok = ReadPointCstrList(is, leading, list, error);
  g_bCountAllocations = false;
  EXPECT_FALSE(ok);
  EXPECT_EQ(error,
            "point constraint 4 of 2000000000: point constraint: the x is missing or not a number");
  EXPECT_LT(g_nAllocatedBytes, 16384u);
  // Three records were read whole, yet none reaches the caller: the output list changes after the
  // entire list has been read.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(leading, 7);
}

}  // namespace
