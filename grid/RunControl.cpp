/*
 * Keeps the grid's run flag apart from g_iSolverState, which remembers why the solver last ran or
 * stopped. PauseSolver, SolverConverged and StopSolver record a reason before HaltSolver clears
 * the flag, and the two conditional resumes act only on their own reason. They and RestartSolver
 * go through ResumeSolver, which starts the pump.
 */
#include "grid/RunControl.h"

#include "grid/Grid.h"
#include "grid/GridHost.h"

int g_iSolverState = SOLVER_STOPPED;
int g_bSolverTimerArmed = 0;
int g_iNbPlayTimeouts = 0;
double g_dTimerInterval = 0.02;
int g_bUINotReady = 1;

void HaltSolver(CGrid& grid) {
  grid.m_bRunSolver = 0;
  grid.Host().ShowSolverRunning(0);
}

void PauseSolver(CGrid& grid) {
  // A solver already halted keeps its state, so the later ResumeSolverIfPaused does not wake a
  // stopped or converged one.
  if (grid.m_bRunSolver == 0) return;
  g_iSolverState = SOLVER_RUNNING;
  HaltSolver(grid);
}

void ResumeSolverIfPaused(CGrid& grid) {
  if (g_iSolverState == SOLVER_RUNNING) ResumeSolver(grid);
}

void SolverConverged(CGrid& grid) {
  g_iSolverState = SOLVER_CONVERGED;
  HaltSolver(grid);
}

void ResumeSolverIfConverged(CGrid& grid) {
  if (g_iSolverState == SOLVER_CONVERGED) ResumeSolver(grid);
}

void StopSolver(CGrid& grid) {
  g_iSolverState = SOLVER_STOPPED;
  HaltSolver(grid);
}

void StartPump(CGrid& grid) {
  grid.m_bRunSolver = 1;
  if (g_bSolverTimerArmed == 0) {
    g_bSolverTimerArmed = 1;
    grid.Host().ArmSolverTimer(grid);
  }
}

void ResumeSolver(CGrid& grid) {
  if (g_iSolverState == SOLVER_FROZEN || g_iSolverState == SOLVER_RECORDING) return;
  StartPump(grid);
  grid.Host().ShowSolverRunning(1);
  g_iSolverState = SOLVER_RUNNING;
}

void RestartSolver(CGrid& grid) { ResumeSolver(grid); }
