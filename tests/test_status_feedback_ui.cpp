// What the main window says about the work going on, through the real pump
// and the application's host: the solver's progress in the status bar while
// it runs and when it has converged, the parts of the surface nothing holds
// (named in the bar and hatched in the 2D view until they are held), and
// long work shown in place of the progress with a busy cursor.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/AppHost.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "app/Pump.h"
#include "app/StatusBar.h"
#include "base/BusyCursor.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawFlags.h"
#include "views/ImageView.h"

namespace {

// The application's host, calling `tick` after each tick has been shown.
class CWatchedAppHost : public CAppHost {
 public:
  using CAppHost::CAppHost;
  void SetNumberIter(int n) override {
    CAppHost::SetNumberIter(n);
    if (tick) tick();
  }
  std::function<void()> tick;
};

class StatusFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_Settings.Save();
    // Fine enough for the iteration to take a few hundred ticks.
    g_iMaxLevel = 6;
    g_iBaseLevel = 6;
    g_bSolverTimerArmed = 0;
    m_pGrid = std::make_unique<CGrid>();
    m_pUI = std::make_unique<CImageViewUI>();
    m_pHost = std::make_unique<CWatchedAppHost>(m_pUI.get());
    m_pGrid->SetHost(m_pHost.get());
    m_pUI->show();
    AttachToGrid(*m_pUI, *m_pGrid);
    ui::RunUntil([this] { return m_pUI->m_pMainWindow->visible() != 0; });
    Fl::wait(0.05);
  }
  void TearDown() override {
    if (!m_pUI) return;
    Fl::remove_timeout(UpdateGridTimeout, m_pGrid.get());
    m_pUI.reset();
    m_pGrid.reset();
    m_Settings.Restore();
  }
  CStatusBar& Bar() { return *m_pUI->m_pStatusBar; }
  // Runs the pump until the solver stops by itself, calling `seen` after
  // every tick.
  bool RunToConvergence(const std::function<void()>& seen = [] {}) {
    m_pHost->tick = seen;
    ResumeSolver(*m_pGrid);
    const bool done = ui::RunUntil([&] { return g_iSolverState == SOLVER_CONVERGED; });
    m_pHost->tick = nullptr;
    return done;
  }
  // Runs a few ticks of the pump (the posted rebuild and some iterations),
  // then stops it.
  void RunTicks(int ticks) {
    int seen = 0;
    m_pHost->tick = [&] {
      if (++seen >= ticks) StopSolver(*m_pGrid);
    };
    ResumeSolver(*m_pGrid);
    ui::RunUntil([&] { return m_pGrid->m_bRunSolver == 0; });
    m_pHost->tick = nullptr;
  }
  void AddClosedPositionCurve(double x0, double y0, double x1, double y1) {
    auto curve = std::make_unique<CCntrCtrl>();
    curve->m_iType = CURVE_POSITION;
    curve->m_bClosed = 1;
    for (const auto& p :
         std::vector<std::pair<double, double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = p.first;
      n->m_dY = p.second;
      curve->m_lstNodes.push_back(std::move(n));
    }
    m_pGrid->m_lstCurves.push_back(std::move(curve));
    m_pGrid->Post(OP_REBUILD_DISCMAP);
  }
  // The 2D view's pixels in world rectangle x0..x1 x y0..y1 that have the
  // hatch's colours (orange or yellow, with no blue in them), drawn without
  // the pins' yellow marks.
  int HatchPixels(double x0, double y0, double x1, double y1) {
    CImageView& view = *m_pUI->m_pImageView;
    const unsigned pins = view.GetShowFlag(DRAW_POINT_CSTR);
    view.SetShowFlag(DRAW_POINT_CSTR, 0);
    view.make_current();
    view.draw();
    view.SetShowFlag(DRAW_POINT_CSTR, pins != 0);
    glFinish();
    const int w = view.w(), h = view.h();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int count = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        double x, y;
        view.ScreenToWorld(px, py, &x, &y);
        if (x < x0 || x > x1 || y < y0 || y > y1) continue;
        const unsigned char* c = &rgb[3 * (static_cast<size_t>(h - 1 - py) * w + px)];
        if (c[0] > 200 && c[1] > 100 && c[2] < 60) ++count;
      }
    return count;
  }

  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  std::unique_ptr<CWatchedAppHost> m_pHost;
  CMainWindowSettings m_Settings;
};

// While the pump runs the bar counts the iterations and, once measured,
// the distance from converged with a bar; at the end it says converged, and
// the help text stays the standing message throughout.
TEST_F(StatusFeedbackTest, TheBarFollowsTheSolverToConvergence) {
  AddPositionConstraint(*m_pGrid, 20, 20, 0);
  AddPositionConstraint(*m_pGrid, 80, 30, 10);
  AddPositionConstraint(*m_pGrid, 50, 80, 30);
  m_pGrid->Post(OP_REBUILD_SYSTEM);
  std::set<std::string> running;
  double lowest = 2.0, highest = -1.0;
  ASSERT_TRUE(RunToConvergence([&] {
    const std::string& t = Bar().Progress();
    if (t.rfind("Solving: ", 0) != 0) return;
    running.insert(t);
    if (Bar().ProgressFraction() >= 0.0) {
      lowest = std::min(lowest, Bar().ProgressFraction());
      highest = std::max(highest, Bar().ProgressFraction());
    }
  }));
  // How many ticks the run takes depends on the pump's pacing: at least one
  // shows it under way.
  EXPECT_GE(running.size(), 1u);
  if (highest >= 0.0) {
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 1.0);
  }
  EXPECT_EQ(Bar().Progress(),
            "Converged after " + std::to_string(m_pGrid->m_iNbIter) + " iterations");
  EXPECT_EQ(Bar().ProgressFraction(), 1.0);
  // The help field still holds a help text (the pointer of another test on
  // the same display may hover a view meanwhile), and the standing one is
  // the tool's.
  EXPECT_STREQ(Bar().value(), g_apszHelpTexts[Bar().m_iShownMessage]);
  EXPECT_EQ(Bar().m_iMessage, HELP_NORMAL);

  // The Stop button's state is said at once.
  ResumeSolver(*m_pGrid);
  StopSolver(*m_pGrid);
  EXPECT_EQ(Bar().Progress().rfind("Solver stopped after ", 0), 0u) << Bar().Progress();
}

// A closed [p] curve with one pin inside: the bar names the free region and
// the view hatches the inside of the curve, not the outside; two more pins
// inside hold it, and both go.
TEST_F(StatusFeedbackTest, AFreeRegionIsNamedAndMarkedUntilItIsHeld) {
  for (const auto& p : std::vector<std::pair<double, double>>{{10, 10}, {90, 10}, {50, 90}})
    AddPositionConstraint(*m_pGrid, p.first, p.second, 5);
  AddPositionConstraint(*m_pGrid, 50, 50, 20);
  AddClosedPositionCurve(30, 30, 70, 70);
  RunTicks(3);
  EXPECT_EQ(Bar().Notice(), "Free region: it can tilt (fewer than 3 pins inside)");
  EXPECT_GT(HatchPixels(35, 35, 65, 65), 50);
  EXPECT_EQ(HatchPixels(0, 0, 25, 100), 0);

  AddPositionConstraint(*m_pGrid, 40, 40, 20);
  AddPositionConstraint(*m_pGrid, 60, 40, 20);
  m_pGrid->Post(OP_REBUILD_SYSTEM);
  RunTicks(3);
  EXPECT_EQ(Bar().Notice(), "");
  EXPECT_EQ(HatchPixels(35, 35, 65, 65), 0);
}

// Long work replaces the progress while it runs, innermost first; blocking
// work has the busy cursor, which a question in the middle of it lifts.
TEST_F(StatusFeedbackTest, LongWorkIsShownWithABusyCursorWhileItRuns) {
  m_pHost->SetNumberIter(0);
  const std::string before = Bar().Progress();
  m_pHost->BeginLongTask("Loading the grid file", true);
  EXPECT_EQ(Bar().Progress(), "Loading the grid file...");
  EXPECT_LT(Bar().ProgressFraction(), 0.0);
  EXPECT_TRUE(CBusyCursor::Active());
  {
    const CBusyCursor::CPause question;
    EXPECT_FALSE(CBusyCursor::Active());
  }
  EXPECT_TRUE(CBusyCursor::Active());
  m_pHost->BeginLongTask("Factorising the energy", false);
  EXPECT_EQ(Bar().Progress(), "Factorising the energy...");
  m_pHost->EndLongTask();
  EXPECT_EQ(Bar().Progress(), "Loading the grid file...");
  // A tick in the middle does not take the text away.
  m_pHost->SetNumberIter(1);
  EXPECT_EQ(Bar().Progress(), "Loading the grid file...");
  m_pHost->EndLongTask();
  EXPECT_FALSE(CBusyCursor::Active());
  EXPECT_EQ(Bar().Progress(), before);
}

}  // namespace
