// The solver's progress as the status bar words it: the text and the bar
// for each phase, and the progress read from a grid as it converges.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "solver/SolverProgress.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SolverProgressText, NamesThePhaseTheIterationsAndTheDistance) {
  struct Row {
    int phase;
    int iterations;
    double ratio;
    double residual;
    bool direct;
    const char* text;
    double fraction;  // -1: no bar
  } rows[] = {
      {PROGRESS_STARTING, 0, -1.0, -1.0, false, "Solving: starting", -1.0},
      {PROGRESS_RUNNING, 1, -1.0, -1.0, false, "Solving: 1 iteration", -1.0},
      {PROGRESS_RUNNING, 200, -1.0, 3.2e-5, false,
       "Solving: 200 iterations, residual 3e-05 of its start", -1.0},
      {PROGRESS_RUNNING, 1520, 320.0, -1.0, false, "Solving: 1520 iterations, 320× tolerance",
       1 - 2.50515 / 6},
      {PROGRESS_RUNNING, 40, 1e6, -1.0, false, "Solving: 40 iterations, 1e+06× tolerance", 0.0},
      {PROGRESS_RUNNING, 40, 3e9, -1.0, false, "Solving: 40 iterations, 3e+09× tolerance", 0.0},
      {PROGRESS_RUNNING, 900, 0.5, -1.0, false, "Solving: 900 iterations, 0.5× tolerance", 1.0},
      {PROGRESS_CONVERGED, 1520, 0.0, -1.0, false, "Converged after 1520 iterations", 1.0},
      {PROGRESS_PAUSED, 12, 2.5, -1.0, false, "Solver paused after 12 iterations, 2.5× tolerance",
       1 - 0.39794 / 6},
      {PROGRESS_STOPPED, 7, -1.0, -1.0, false, "Solver stopped after 7 iterations", -1.0},
      {PROGRESS_FROZEN, 7, -1.0, -1.0, false, "Solver held while freezing", -1.0},
      {PROGRESS_RECORDING, 7, -1.0, -1.0, false, "Solver held while recording", -1.0},
      {PROGRESS_RUNNING, 0, -1.0, -1.0, true, "Solving exactly...", -1.0},
      {PROGRESS_CONVERGED, 1, 0.0, -1.0, true, "Converged (exact solve)", 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    CSolverProgress p;
    p.iPhase = r.phase;
    p.iIterations = r.iterations;
    p.dRatio = r.ratio;
    p.dResidual = r.residual;
    p.bDirect = r.direct;
    EXPECT_EQ(SolverProgressText(p), r.text);
    EXPECT_NEAR(SolverProgressFraction(p), r.fraction, 1e-4);
  }
}

// An exact solve running beside the event loop is named, with its seconds.
TEST(SolverProgressText, NamesTheExactSolveRunningBesideTheLoop) {
  CSolverProgress p;
  p.iPhase = PROGRESS_RUNNING;
  p.iIterations = 300;
  p.iJob = CGrid::JOB_MEASURE;
  p.dJobSeconds = 0.4;
  EXPECT_EQ(SolverProgressText(p), "Solving: 300 iterations, measuring exactly...");
  p.dJobSeconds = 2.6;
  EXPECT_EQ(SolverProgressText(p), "Solving: 300 iterations, measuring exactly... 3 s");
  p.iJob = CGrid::JOB_DIRECT;
  p.bDirect = true;
  EXPECT_EQ(SolverProgressText(p), "Solving exactly: factorising the energy... 3 s");
}

// A grid solved tick by tick: the progress starts, runs with a distance
// that comes down towards the tolerance, and ends converged at the
// iteration count the grid has; Stop says where it stopped.
TEST(SolverProgressOfGrid, FollowsTheIterationToConvergence) {
  CGlobalsGuard guard;
  g_iMaxLevel = 6;
  g_iBaseLevel = 6;
  CRecordingHost host;
  CConsoleCapture quiet;
  auto grid = std::make_unique<CGrid>();
  grid->SetHost(&host);
  AddPositionConstraint(*grid, 20, 20, 0);
  AddPositionConstraint(*grid, 80, 30, 10);
  AddPositionConstraint(*grid, 50, 80, 30);
  grid->Post(OP_REBUILD_SYSTEM);
  ResumeSolver(*grid);
  EXPECT_EQ(SolverProgressOf(*grid).iPhase, PROGRESS_STARTING);

  double first = -1.0, last = -1.0;
  int ticks = 0;
  for (; ticks < 2000 && grid->m_bRunSolver; ++ticks) {
    grid->UpdateGrid();
    const CSolverProgress p = SolverProgressOf(*grid);
    if (p.iPhase != PROGRESS_RUNNING) continue;
    EXPECT_EQ(p.iIterations, grid->m_iNbIter);
    // Before the first exact measure the residual is said, after it the
    // distance, which comes down to the tolerance.
    EXPECT_TRUE(p.dRatio >= 0.0 || p.dResidual >= 0.0);
    if (p.dRatio < 0.0) continue;
    if (first < 0.0) first = p.dRatio;
    last = p.dRatio;
  }
  ASSERT_EQ(grid->m_bRunSolver, 0) << "no convergence in " << ticks << " ticks";
  EXPECT_GT(first, 1000.0);
  EXPECT_LT(last, first / 100);
  const CSolverProgress done = SolverProgressOf(*grid);
  EXPECT_EQ(done.iPhase, PROGRESS_CONVERGED);
  EXPECT_EQ(SolverProgressText(done),
            "Converged after " + std::to_string(grid->m_iNbIter) + " iterations");

  // An edit starts it again from a new restart; Stop names the count.
  AddPositionConstraint(*grid, 50, 50, 60);
  grid->Post(OP_UPDATE_CONSTRAINTS);
  ResumeSolverIfConverged(*grid);
  grid->UpdateGrid();
  StopSolver(*grid);
  const CSolverProgress stopped = SolverProgressOf(*grid);
  EXPECT_EQ(stopped.iPhase, PROGRESS_STOPPED);
  EXPECT_EQ(SolverProgressText(stopped).rfind(
                "Solver stopped after " + std::to_string(grid->m_iNbIter) + " iterations", 0),
            0u);
}

}  // namespace
