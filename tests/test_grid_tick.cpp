// The solver tick: the operation slot, the multiplier array, the run-state
// machine and the two resolutions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "tests/support/TestSupport.h"

namespace {

class GridTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 4;  // N = 17 keeps every tick small
    g_iBaseLevel = 2;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
  }
  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

TEST_F(GridTickTest, OnlyTheLastPostedCodeRuns) {
  CConsoleCapture console;
  grid->Post(OP_REBUILD_SYSTEM);
  grid->Post(OP_UPDATE_CONSTRAINTS);
  grid->UpdateGrid();
  EXPECT_EQ(console.Count("*** SetSparseH ***"), 0);
  EXPECT_EQ(grid->Next_Operation, OP_NONE);

  console.Clear();
  grid->Post(OP_UPDATE_CONSTRAINTS);
  grid->Post(OP_REBUILD_SYSTEM);
  grid->UpdateGrid();
  EXPECT_EQ(console.Count("*** SetSparseH ***\n"), 1);
}

TEST_F(GridTickTest, AnUnknownCodeIsReportedOnceAndTheNextTickIsNormal) {
  CConsoleCapture console;
  grid->Post(3);
  grid->UpdateGrid();
  EXPECT_EQ(console.Count("Error : CGrid::UpdateGrid() unknown Next_Operation\n"), 1);
  EXPECT_EQ(grid->Next_Operation, OP_NONE);
  console.Clear();
  grid->UpdateGrid();
  EXPECT_EQ(console.Count("Error"), 0);
  EXPECT_EQ(host.m_iLastIter, grid->m_iNbIter);
}

TEST_F(GridTickTest, EveryCodeOfTheTableIsConsumed) {
  CConsoleCapture console;
  for (int code = 1; code <= 16384; code <<= 1) {
    grid->Post(code);
    grid->UpdateGrid();
    EXPECT_EQ(grid->Next_Operation, OP_NONE) << "code " << code;
  }
  EXPECT_EQ(console.Count("unknown Next_Operation"), 0);
  // The resolution codes left the grid in the resolution each asked for.
  EXPECT_EQ(g_bHighRes, 0);  // 64 came after 32
}

TEST_F(GridTickTest, TheTickRedrawsBothViewsAndShowsTheIterationCount) {
  CConsoleCapture quiet;
  host.m_vCalls.clear();
  grid->UpdateGrid();
  const auto& c = host.m_vCalls;
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[c.size() - 3], "RedrawGridView");
  EXPECT_EQ(c[c.size() - 2], "RedrawImageView");
  EXPECT_EQ(c.back(), "SetNumberIter " + std::to_string(grid->m_iNbIter));
  // No event checks while the interface is not ready...
  EXPECT_EQ(host.CountCalls("CheckEvents"), 0);
  // ...and at least the five of the tick once it is.
  g_bUINotReady = 0;
  grid->UpdateGrid();
  EXPECT_GE(host.CountCalls("CheckEvents"), 5);
}

TEST_F(GridTickTest, MultipliersKeepTheirValuesWhenTheArrayGrowsAndShrinks) {
  srand(3);
  const double top = 1.0 / grid->m_iNbAPoints;
  grid->m_iNbConstraints = 0;
  grid->ResizeLambda();
  EXPECT_EQ(grid->m_iNbLambda, 0);
  EXPECT_TRUE(grid->m_pfLambda.empty());

  grid->m_iNbConstraints = 1;
  grid->ResizeLambda();
  ASSERT_EQ(grid->m_iNbLambda, 1);
  EXPECT_GE(grid->m_pfLambda[0], 0.0);
  EXPECT_LE(grid->m_pfLambda[0], top);

  grid->m_iNbConstraints = 5;
  grid->ResizeLambda();
  const std::vector<double> five = grid->m_pfLambda;
  ASSERT_EQ(grid->m_iNbLambda, 5);
  for (double l : five) {
    EXPECT_GE(l, 0.0);
    EXPECT_LE(l, top);
  }
  grid->m_iNbConstraints = 2;
  grid->ResizeLambda();
  ASSERT_EQ(grid->m_iNbLambda, 2);
  EXPECT_EQ(grid->m_pfLambda[0], five[0]);
  EXPECT_EQ(grid->m_pfLambda[1], five[1]);
  grid->m_iNbConstraints = 4;
  grid->ResizeLambda();
  EXPECT_EQ(grid->m_pfLambda[1], five[1]);
  EXPECT_NE(grid->m_pfLambda[2], five[2]);  // drawn afresh for the new rows
}

TEST_F(GridTickTest, ResetStartsFromSmallRandomHeightsAndPostsARebuild) {
  CConsoleCapture console;
  grid->m_iNbConstraints = 0;
  grid->Reset();
  EXPECT_EQ(console.Count("Reset the grid\n"), 1);
  EXPECT_EQ(grid->Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_TRUE(grid->m_pfLambda.empty());
  const double bound = 10.0 / (17 * 17);
  for (int p = 0; p < 17 * 17; ++p) {
    EXPECT_GE(grid->m_pfWaveCoefGrid[p], 0.0);
    EXPECT_LE(grid->m_pfWaveCoefGrid[p], bound);
  }
  EXPECT_LE(grid->m_dMinHeight, grid->m_dMaxHeight);
  EXPECT_EQ(host.m_iLastIter, grid->m_iNbIter);
}

// From max level 8 on (a grid file may ask for up to 10) the point counts
// times 32767 no longer fit an int; the random values must still be small
// and non-negative.
TEST(RandomScales, StayInRangeOnGridsBeyondAnIntProduct) {
  CGlobalsGuard guard;
  g_iMaxLevel = 8;  // N = 257: N^2 * 32767 > 2^31
  g_iBaseLevel = 2;
  std::unique_ptr<CGrid> grid;
  {
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->m_iNbConstraints = 0;
    grid->Reset();
  }
  const double bound = 10.0 / (257.0 * 257.0);
  for (double c : grid->m_pfWaveCoefGrid) {
    ASSERT_GE(c, 0.0);
    ASSERT_LE(c, bound);
  }
  // As many active points as the high resolution of this grid has.
  grid->m_iNbAPoints = 257 * 257;
  grid->m_iNbConstraints = 20;
  grid->ResizeLambda();
  for (double l : grid->m_pfLambda) {
    ASSERT_GE(l, 0.0);
    ASSERT_LE(l, 1.0 / grid->m_iNbAPoints);
  }
}

TEST_F(GridTickTest, RunStatesFollowTheirTransitions) {
  g_bSolverTimerArmed = 0;
  g_iSolverState = SOLVER_RUNNING;
  grid->m_bRunSolver = 1;

  PauseSolver(*grid);
  EXPECT_EQ(grid->m_bRunSolver, 0);
  ResumeSolverIfPaused(*grid);
  EXPECT_EQ(grid->m_bRunSolver, 1);
  EXPECT_EQ(host.CountCalls("ArmSolverTimer"), 1);

  // Stop then start before the timer has fired: no second timer.
  StopSolver(*grid);
  ResumeSolver(*grid);
  EXPECT_EQ(g_bSolverTimerArmed, 1);
  EXPECT_EQ(host.CountCalls("ArmSolverTimer"), 1);

  SolverConverged(*grid);
  EXPECT_EQ(g_iSolverState, SOLVER_CONVERGED);
  EXPECT_EQ(grid->m_bRunSolver, 0);
  ResumeSolverIfPaused(*grid);  // a converged solver is not a paused one
  EXPECT_EQ(grid->m_bRunSolver, 0);
  ResumeSolverIfConverged(*grid);
  EXPECT_EQ(grid->m_bRunSolver, 1);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);

  for (int held : {SOLVER_FROZEN, SOLVER_RECORDING}) {
    g_iSolverState = held;
    grid->m_bRunSolver = 0;
    ResumeSolver(*grid);
    RestartSolver(*grid);
    EXPECT_EQ(grid->m_bRunSolver, 0);
    EXPECT_EQ(g_iSolverState, held);
  }
}

TEST_F(GridTickTest, TheHighResolutionSurfaceComesBackAsItWasLeft) {
  CConsoleCapture console;
  grid->Post(OP_TO_HR_TRANSMIT);
  grid->UpdateGrid();
  EXPECT_EQ(console.Count("Transmit : m_iNbAPoints : "), 1);
  EXPECT_EQ(g_bHighRes, 1);
  EXPECT_EQ(grid->m_iNbAPoints, 17 * 17);
  for (int k = 0; k < grid->m_iNbAPoints; ++k) grid->m_pfWaveCoef[k] = 0.25 * k;
  grid->CoefficientsToHeights();
  const std::vector<double> hr = grid->m_pfHeightGrid;

  // The switches the tick makes for codes 64 and 32, without a solver slice
  // in between.
  g_bHighRes = 0;
  grid->SwitchResolution(0);
  EXPECT_EQ(grid->m_iNbAPoints, 5 * 5);
  g_bHighRes = 1;
  grid->SwitchResolution(0);
  ASSERT_EQ(grid->m_iNbAPoints, 17 * 17);
  for (int k = 0; k < grid->m_iNbAPoints; ++k) EXPECT_DOUBLE_EQ(grid->m_pfWaveCoef[k], 0.25 * k);
  for (size_t p = 0; p < hr.size(); ++p) EXPECT_DOUBLE_EQ(grid->m_pfHeightGrid[p], hr[p]);
}

}  // namespace
