// The main window's re-layout in process: a table of window sizes, world
// rectangles and shown parts against the rectangles the panels, groups,
// buttons and views must get; the rounding split; when the layout runs.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "grid/Grid.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// Position and size in pixels, kept as plain ints so that the expected rectangles can be written
// as brace lists in the tables.
struct Rect {
  int x, y, w, h;
};

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
         ", " + std::to_string(r.h) + ")";
}
// FLTK keeps a widget's position relative to its enclosing window, not to its parent group, so
// panels, groups and the buttons inside them can all be compared in the same coordinates.
Rect Of(const Fl_Widget* w) { return {w->x(), w->y(), w->w(), w->h()}; }
bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

class LayoutTest : public ::testing::Test {
 protected:
  // A skip returns before the settings are saved or the window is made, which leaves m_pUI null.
  // TearDown still runs after a skip and uses that null to tell that there is nothing to undo.
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_Settings.Save();
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    m_pGrid = std::make_unique<CGrid>();
    m_pGrid->SetHost(&m_Host);
    m_pUI = std::make_unique<CImageViewUI>();
    AttachToGrid(*m_pUI, *m_pGrid);
  }
  void TearDown() override {
    if (!m_pUI) return;
    // The window goes before the grid it was attached to, so it never outlives that grid.
    m_pUI.reset();
    m_pGrid.reset();
    m_Settings.Restore();
  }
  // The window at W x H with the debugging interface and the status bar as
  // given, over a world rectangle of wx by wy, laid out.
  void LayOut(int W, int H, int debug, int status, double wx = 100, double wy = 100) {
    // Only the upper bounds move: wx and wy are extents added to whatever minimum the grid has,
    // not coordinates.
    m_pGrid->m_dXMax = m_pGrid->m_dXMin + wx;
    m_pGrid->m_dYMax = m_pGrid->m_dYMin + wy;
    g_bShowDebugInterface = debug;
    g_bShowStatusBar = status;
    // The layout is forced because successive calls may differ only in the flags or the world
    // rectangle, and an unforced Layout does nothing at a size already laid out.
    m_pUI->m_pMainWindow->resize(0, 0, W, H);
    m_pUI->Layout(1);
  }
  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  // Declared before the grid that points to it: members are destroyed in reverse order, so the
  // host is still there when the grid goes.
  CRecordingHost m_Host;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  CMainWindowSettings m_Settings;
};

// The third part's share is what f1 and f2 leave. For 10 with 0.44 and 0.44 the shares are 4.4,
// 4.4 and 1.2, which round to 4, 4 and 1; the missing pixel goes to the first of the tied parts,
// giving 5, 4, 1. For 4 with 0.125 twice, 0.5, 0.5 and 3 round to 1, 1 and 3, one too many, so the
// first part drops to 0.
TEST(Repartition, SplitsIntoThreePartsThatSumToTheWhole) {
  struct Case {
    int t;
    double f1, f2;
    int a, b, c;
  };
  const Case cases[] = {
      {421, 163.0 / 421, 168.0 / 421, 163, 168, 90},   // the design left panel
      {417, 155.0 / 417, 100.0 / 417, 155, 100, 162},  // the design right panel
      {4, 0.125, 0.125, 0, 1, 3},                      // sum too large, a tie: the first part gives
      {10, 0.44, 0.44, 5, 4, 1},                       // sum too small, a tie: the first part takes
      {786, 163.0 / 421, 168.0 / 421, 304, 314, 168},
  };
  for (const Case& k : cases) {
    // No expected part is negative, so an output that Repartition left unwritten fails, even where
    // 0 is the right answer.
    int a = -1, b = -1, c = -1;
    CImageViewUI::Repartition(k.t, k.f1, k.f2, a, b, c);
    EXPECT_EQ(a, k.a) << k.t;
    EXPECT_EQ(b, k.b) << k.t;
    EXPECT_EQ(c, k.c) << k.t;
    EXPECT_EQ(a + b + c, k.t);
  }
}

// Each case: a window, what is shown and the world rectangle, against the
// rectangles of the parts the layout places.
TEST_F(LayoutTest, TableOfSizesAndShownParts) {
  CImageViewUI& u = *m_pUI;
  struct Case {
    const char* name;
    int W, H, debug, status;
    // The extents of the world rectangle shape the 2D view only; the 3D view is expected to be
    // square in each row.
    double wx, wy;
    // All in main window coordinates with y growing downwards. The status bar's rectangle is
    // expected at the bottom even when it is hidden; the panels then move down over it.
    Rect left, right, status_bar, views, view2D, view3D;
  };
  // First row: 660 less the menu bar (20), the status bar (20) and the compact panels (100) leaves
  // 520 for the views. Half the width, 435, less 5 gives a side of 430, centred at y = 20 + (520 -
  // 430) / 2 = 65. In a low window the height limits instead: 50 - 4 = 46. With debugging shown at
  // height 190 the 180 pixel panels do not fit, so they start at -10 and the views' height stops
  // at 0 instead of going negative. At an odd width, 1201, the left panel gets the extra pixel.
  const Case cases[] = {
      {"design, compact",
       870,
       660,
       0,
       1,
       100,
       100,
       {0, 540, 435, 100},
       {435, 540, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 520},
       {2, 65, 430, 430},
       {438, 65, 430, 430}},
      {"design, debugging shown",
       870,
       660,
       1,
       1,
       100,
       100,
       {0, 460, 435, 180},
       {435, 460, 435, 180},
       {0, 640, 870, 20},
       {0, 20, 870, 440},
       {2, 25, 430, 430},
       {438, 25, 430, 430}},
      {"design, no status bar",
       870,
       660,
       0,
       0,
       100,
       100,
       {0, 560, 435, 100},
       {435, 560, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 540},
       {2, 75, 430, 430},
       {438, 75, 430, 430}},
      {"minimum",
       800,
       190,
       0,
       1,
       100,
       100,
       {0, 70, 400, 100},
       {400, 70, 400, 100},
       {0, 170, 800, 20},
       {0, 20, 800, 50},
       {176, 22, 46, 46},
       {577, 22, 46, 46}},
      {"minimum, debugging shown",
       800,
       190,
       1,
       1,
       100,
       100,
       {0, -10, 400, 180},
       {400, -10, 400, 180},
       {0, 170, 800, 20},
       {0, 20, 800, 0},
       {199, 22, 0, 0},
       {600, 22, 0, 0}},
      {"wide world",
       870,
       660,
       0,
       1,
       200,
       100,
       {0, 540, 435, 100},
       {435, 540, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 520},
       {2, 172, 430, 215},
       {438, 65, 430, 430}},
      {"tall world",
       870,
       660,
       0,
       1,
       100,
       250,
       {0, 540, 435, 100},
       {435, 540, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 520},
       {114, 22, 206, 516},
       {438, 65, 430, 430}},
      {"extremely wide world",
       870,
       660,
       0,
       1,
       1e12,
       1,
       {0, 540, 435, 100},
       {435, 540, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 520},
       {2, 280, 430, 0},
       {438, 65, 430, 430}},
      {"extremely tall world",
       870,
       660,
       0,
       1,
       1,
       1e12,
       {0, 540, 435, 100},
       {435, 540, 435, 100},
       {0, 640, 870, 20},
       {0, 20, 870, 520},
       {217, 22, 0, 516},
       {438, 65, 430, 430}},
      {"wide window",
       1201,
       700,
       0,
       1,
       100,
       100,
       {0, 580, 601, 100},
       {601, 580, 600, 100},
       {0, 680, 1201, 20},
       {0, 20, 1201, 560},
       {21, 22, 556, 556},
       {624, 22, 556, 556}},
      {"tall window",
       800,
       1000,
       0,
       1,
       100,
       100,
       {0, 880, 400, 100},
       {400, 880, 400, 100},
       {0, 980, 800, 20},
       {0, 20, 800, 860},
       {2, 252, 395, 395},
       {403, 252, 395, 395}},
  };
  // One window serves all the rows, so a row also fails if a rectangle from the row before is left
  // behind.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LayOut(k.W, k.H, k.debug, k.status, k.wx, k.wy);
    // Each entry pairs the actual rectangle with the expected one; it is built after LayOut
    // because Of copies the numbers at that moment.
    const std::pair<const char*, std::pair<Rect, Rect>> parts[] = {
        {"left panel", {Of(u.m_pLeftPanel), k.left}},
        {"right panel", {Of(u.m_pRightPanel), k.right}},
        {"status bar", {Of(u.m_pStatusBar), k.status_bar}},
        {"views group", {Of(u.m_pViewsGroup), k.views}},
        {"2D view", {Of(u.m_pImageView), k.view2D}},
        {"3D view", {Of(u.m_pGridView), k.view3D}},
    };
    for (const auto& [name, rects] : parts)
      EXPECT_TRUE(rects.first == rects.second) << name << " " << Show(rects.first);
    EXPECT_EQ(u.m_pMenuBar->h(), 20);
    EXPECT_EQ(u.m_pGridView->w(), u.m_pGridView->h()) << "the 3D view stays square";
    EXPECT_EQ(u.m_iLayoutW, k.W);
    EXPECT_EQ(u.m_iLayoutH, k.H);
  }
  // The capture spans the whole loop, so one check covers every row, including those whose views
  // shrink to nothing.
  EXPECT_EQ(m_Console.Count("Erreur de repartition"), 0);
}

TEST_F(LayoutTest, CompactPanelsAtTheDesignSize) {
  CImageViewUI& u = *m_pUI;
  LayOut(870, 660, 0, 1);
  // The widths follow the design splits of the Repartition test. On the left 163 + 168 + 90 = 421,
  // the 90 being the two 45 pixel buttons, and gaps of 3, 3, 2, 3 and 3 make up 435. On the right
  // 155 + 100 + 162 = 417 plus gaps of 2, 8, 5 and 3 also gives 435.
  const std::pair<const char*, std::pair<Fl_Widget*, Rect>> rows[] = {
      {"constraint group", {u.m_pConstraintGroup, {3, 561, 163, 75}}},
      {"curve-type group", {u.m_pCurveTypeGroup, {264, 561, 168, 75}}},
      {"Select", {u.m_pbtnSelect, {169, 561, 45, 75}}},
      {"Reset 2D", {u.m_pbtnReset2D, {216, 561, 45, 75}}},
      {"Position constraint", {u.m_pbtnPositionCstr, {5, 564, 159, 23}}},
      {"Curve constraint", {u.m_pbtnCurveCstr, {5, 610, 159, 23}}},
      {"[p]", {u.m_pbtnCurveP, {269, 569, 158, 17}}},
      {"[f]", {u.m_pbtnCurveF, {269, 611, 158, 17}}},
      {"interfaces group", {u.m_pInterfacesGroup, {437, 561, 155, 75}}},
      {"Light sources", {u.m_pbtnLightSources, {442, 569, 145, 17}}},
      {"Record an animation", {u.m_pbtnRecordAnim, {442, 590, 145, 17}}},
      {"Intelligent scissors", {u.m_pbtnScissors, {442, 611, 145, 17}}},
      {"Reset the solver", {u.m_pbtnResetSolver, {767, 544, 100, 44}}},
      {"Reset the 3D view", {u.m_pbtnReset3D, {767, 591, 100, 45}}},
      {"Switch to HR", {u.m_pbtnSwitchHR_LR, {682, 544, 80, 44}}},
      {"solver group", {u.m_pSolverGroup, {600, 591, 162, 45}}},
  };
  for (const auto& [name, row] : rows)
    EXPECT_TRUE(Of(row.first) == row.second) << name << " " << Show(Of(row.first));
  // The label's line breaks depend on the arrangement: three lines on the 45 pixel wide compact
  // button, two when debugging is shown.
  EXPECT_STREQ(u.m_pbtnReset2D->label(), "Reset\nthe\n2D view");
  // The two buttons that share a design rectangle are apart now.
  EXPECT_GE(u.m_pbtnScissors->y(), u.m_pbtnRecordAnim->y() + u.m_pbtnRecordAnim->h());
}

TEST_F(LayoutTest, DebuggingArrangementScalesTheDesignRectangles) {
  CImageViewUI& u = *m_pUI;
  LayOut(870, 660, 1, 1);
  // sx = 1: each widget at its design rectangle, moved with the panels to y 460.
  EXPECT_TRUE(Of(u.m_pbtnPopup) == (Rect{150, 462, 38, 30})) << Show(Of(u.m_pbtnPopup));
  EXPECT_TRUE(Of(u.m_pbtnTestWInvW) == (Rect{685, 588, 80, 49})) << Show(Of(u.m_pbtnTestWInvW));
  EXPECT_TRUE(Of(u.m_pbtnResumeSolver) == (Rect{600, 542, 165, 24}));
  EXPECT_STREQ(u.m_pbtnReset2D->label(), "Reset\nthe 2D view");
  // sx = 1740 / 870 = 2: x and widths double.
  LayOut(1740, 660, 1, 1);
  // Only the horizontal values scale: the window is still 660 high, so y and the height stay 462
  // and 30.
  EXPECT_TRUE(Of(u.m_pbtnPopup) == (Rect{300, 462, 76, 30})) << Show(Of(u.m_pbtnPopup));
  EXPECT_TRUE(Of(u.m_pbtnSwitchHR_LR) == (Rect{1370, 464, 160, 49}))
      << Show(Of(u.m_pbtnSwitchHR_LR));
  // The constraint group (10, 480, 280, 66) stacks its buttons in thirds.
  EXPECT_TRUE(Of(u.m_pbtnNormalCstr) == (Rect{12, 503, 276, 20})) << Show(Of(u.m_pbtnNormalCstr));
}

TEST_F(LayoutTest, RunsOnceForASizeUnlessForcedOrToggled) {
  CImageViewUI& u = *m_pUI;
  LayOut(900, 700, 0, 1);
  const Rect laid = Of(u.m_pbtnReset3D);
  // A deliberately wrong rectangle serves as a marker: it survives as long as no layout runs, and
  // any layout overwrites it.
  u.m_pbtnReset3D->resize(1, 1, 5, 5);
  u.Layout(0);
  EXPECT_TRUE(Of(u.m_pbtnReset3D) == (Rect{1, 1, 5, 5})) << "same size: nothing moves";
  u.Layout(1);
  EXPECT_TRUE(Of(u.m_pbtnReset3D) == laid);

  // The menu items re-lay out at once, at the same size.
  u.PickMenuItem(MENU_SHOW_DEBUG);
  EXPECT_EQ(g_bShowDebugInterface, 1);
  EXPECT_EQ(u.m_pLeftPanel->h(), 180);
  u.PickMenuItem(MENU_SHOW_STATUS_BAR);
  EXPECT_EQ(g_bShowStatusBar, 0);
  // Without the status bar the 180 pixel panels reach the bottom edge of the window.
  EXPECT_EQ(u.m_pLeftPanel->y(), 700 - 180);
  u.PickMenuItem(MENU_SHOW_DEBUG);
  u.PickMenuItem(MENU_SHOW_STATUS_BAR);
  // Both items are toggled back, so the panels are compact again: 100 for them and 20 for the
  // status bar.
  EXPECT_EQ(u.m_pLeftPanel->y(), 700 - 120);

  // A new grid twice as wide as high re-lays out through the application's host.
  CAppHost host(&u);
  m_pGrid->SetHost(&host);
  ASSERT_TRUE(m_pGrid->NewGrid(2, 200, 100));
  // The application's host is local to this test while the grid lives until TearDown, so the grid
  // must be given back the fixture's host before this scope ends.
  m_pGrid->SetHost(&m_Host);
  // Half of 900 less 5 makes the view 445 wide; the exact height would be 222.5, and the integer
  // division expects it rounded down to 222.
  EXPECT_EQ(u.m_pImageView->h(), u.m_pImageView->w() / 2);
}

TEST_F(LayoutTest, TheWindowLaysItselfOutWhenItIsDrawnAtANewSize) {
  CImageViewUI& u = *m_pUI;
  u.show();
  ASSERT_TRUE(ui::RunUntil([&u] { return u.m_pMainWindow->visible() != 0; }));
  // Nothing here calls Layout: the new size has to be noticed when the event loop draws the
  // window.
  u.m_pMainWindow->resize(u.m_pMainWindow->x(), u.m_pMainWindow->y(), 1000, 800);
  u.m_pMainWindow->redraw();
  // The result is not checked here; if the wait runs out, the expectations below report the sizes
  // that were reached.
  ui::RunUntil([&u] { return u.m_iLayoutH == 800; });
  EXPECT_EQ(u.m_iLayoutW, 1000);
  EXPECT_EQ(u.m_iLayoutH, 800);
  // This holds with the status bar shown or hidden, which matters because this test does not set
  // that flag.
  EXPECT_EQ(u.m_pStatusBar->y(), 780);
  EXPECT_EQ(u.m_pGridView->w(), u.m_pGridView->h());
  m_pUI->m_pMainWindow->hide();
}

}  // namespace
