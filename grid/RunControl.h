// The solver pump's shared state and the run-state machine of the solver.
// The model stops and resumes the pump through these; the interface shows the
// state through the grid's host (radio buttons, timer arming).
#pragma once

class CGrid;

enum {
  SOLVER_STOPPED = 0,
  SOLVER_RUNNING = 1,
  SOLVER_CONVERGED = 2,
  SOLVER_FROZEN = 3,
  SOLVER_RECORDING = 4
};

extern int g_iSolverState;       // one of SOLVER_*
extern int g_bSolverTimerArmed;  // number of armed solver-timer callbacks (0 or 1)
extern int g_iNbPlayTimeouts;    // number of armed playback-timer callbacks (0 or 1)
extern double g_dTimerInterval;  // seconds before the first tick / between playback ticks
extern int g_bUINotReady;        // while 1, long computations make no event checks

// The run flag off; the interface shows Stop. Leaves g_iSolverState alone.
void HaltSolver(CGrid& grid);
// Before a modal step: remembers a running solver as SOLVER_RUNNING and halts it.
void PauseSolver(CGrid& grid);
// The partner of PauseSolver: resumes a solver that was running.
void ResumeSolverIfPaused(CGrid& grid);
// Called by the solver when the residual is too small to go on.
void SolverConverged(CGrid& grid);
// Called after edits of the constraint system: wakes a converged solver.
void ResumeSolverIfConverged(CGrid& grid);
// The Stop button's action.
void StopSolver(CGrid& grid);
// The Resume button's action, unless frozen or held for recording.
void ResumeSolver(CGrid& grid);
// Same as ResumeSolver; used after loads, curve edits and resolution switches.
void RestartSolver(CGrid& grid);
// Sets the run flag and arms the solver timer if none is armed.
void StartPump(CGrid& grid);
