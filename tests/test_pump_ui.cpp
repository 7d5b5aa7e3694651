// The window's pump against the model run headless, as the batch tool runs
// it: with the tick's time budget and the exact solves on a worker thread,
// the window converges to the same surface (within the convergence
// tolerance; the direct mode's to rounding), before and after an edit.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Pump.h"
#include "app/Startup.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"

namespace {

// A scene at max level 6: six heights and two slopes.
void WriteScene(const std::string& file) {
  g_iMaxLevel = 6;
  g_iBaseLevel = 5;
  CConsoleCapture quiet;
  CGrid g;
  g.Reset();
  const double pins[][3] = {{20, 20, 0}, {80, 25, 8}, {50, 50, 20}, {25, 75, 12}, {75, 80, -4}};
  for (const auto& p : pins) AddPositionConstraint(g, p[0], p[1], p[2]);
  AddNormalConstraint(g, 35, 60, 0.2, -0.1);
  AddNormalConstraint(g, 65, 40, -0.15, 0.25);
  ASSERT_TRUE(g.Save(file.c_str(), true));
}

// The first constraint's new height: the edit both runs make.
void Edit(CGrid& g) {
  CPointCstr& c = *g.m_lstPointCstr.front();
  c.m_iSelect = 2;
  g.SetSelectedHeight(c.m_dHeight + 7.0);
}

std::vector<double> Heights(const CGrid& g) {
  return std::vector<double>(g.m_pfHeights.begin(), g.m_pfHeights.begin() + g.m_iNbAPoints);
}

double Range(const std::vector<double>& h) {
  const auto mm = std::minmax_element(h.begin(), h.end());
  return *mm.second - *mm.first;
}

double MaxDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

bool Converged(const CGrid& g) { return g.m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED; }

// The headless model: ticks until it stops, before and after the edit.
std::vector<std::vector<double>> RunHeadless(const std::string& file, int mode) {
  CConsoleCapture quiet;
  CGrid g;
  EXPECT_TRUE(g.Load(file.c_str()));
  g.SetBasisMode(mode);
  std::vector<std::vector<double>> out;
  for (int edit = 0; edit < 2; ++edit) {
    if (edit) Edit(g);
    g.m_bRunSolver = 1;
    g_iSolverState = SOLVER_RUNNING;
    for (int t = 0; t < 100000 && g.m_bRunSolver; ++t) g.UpdateGrid();
    EXPECT_TRUE(Converged(g)) << quiet.Text();
    out.push_back(Heights(g));
  }
  return out;
}

// The real window opening the file: its own pump, until the solver has
// converged, before and after the edit.
std::vector<std::vector<double>> RunWindow(const std::string& file, int mode) {
  CConsoleCapture quiet;
  std::unique_ptr<CApplication> app = StartApplication(1);
  CGrid& g = *app->m_pGrid;
  CCommandLine line;
  line.sGrid = file;
  EXPECT_TRUE(OpenCommandLineFiles(*app, line));
  g.SetBasisMode(mode);
  std::vector<std::vector<double>> out;
  for (int edit = 0; edit < 2; ++edit) {
    if (edit) Edit(g);
    RestartSolver(g);
    const auto t0 = std::chrono::steady_clock::now();
    while (!Converged(g) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
      Fl::wait(0.01);
    EXPECT_TRUE(Converged(g)) << quiet.Text();
    out.push_back(Heights(g));
  }
  Fl::remove_timeout(UpdateGridTimeout, &g);
  g.m_bRunSolver = 0;
  app->m_pUI->m_pMainWindow->hide();
  Fl::flush();
  return out;
}

TEST(PumpTest, TheWindowConvergesToTheHeadlessSurface) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  CGlobalsGuard guard;
  CTempDir dir;
  const std::string file = dir.File("scene.grid");
  WriteScene(file);
  for (int mode : {WAVE_NEW, WAVE_DIRECT}) {
    SCOPED_TRACE(mode == WAVE_NEW ? "WAVE_NEW" : "WAVE_DIRECT");
    const auto headless = RunHeadless(file, mode);
    const auto window = RunWindow(file, mode);
    ASSERT_EQ(window.size(), headless.size());
    for (size_t k = 0; k < headless.size(); ++k) {
      ASSERT_EQ(window[k].size(), headless[k].size());
      // Each is within 1e-6 of the range from the exact minimum.
      const double tolerance = (mode == WAVE_DIRECT ? 1e-9 : 2e-6) * Range(headless[k]);
      EXPECT_LT(MaxDiff(window[k], headless[k]), tolerance) << (k ? "after the edit" : "first");
    }
  }
}

}  // namespace
