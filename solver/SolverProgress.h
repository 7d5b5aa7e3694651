// How far the solver has come, in the words and the bar the main window
// shows: the iterations made, how far the surface still is from converged
// (as a multiple of the tolerance the iteration stops at) and why it stands
// still when it does. Read from the grid after every tick and every change
// of the run state; nothing here knows the toolkit.
#pragma once

#include <string>

class CGrid;

enum {
  PROGRESS_STARTING,   // nothing iterated since the last rebuild or restart
  PROGRESS_RUNNING,    // the pump runs
  PROGRESS_PAUSED,     // held for a moment (a drag, a dialog); goes on after
  PROGRESS_CONVERGED,  // stopped by itself at the minimum
  PROGRESS_STOPPED,    // stopped by the user, or without progress
  PROGRESS_FROZEN,     // held while the freeze brush is on
  PROGRESS_RECORDING   // held while an animation is recorded
};

struct CSolverProgress {
  int iPhase = PROGRESS_STARTING;
  int iIterations = 0;
  // Estimated distance from the constrained minimum over the tolerance
  // (converged at 1 or below); negative when there is no estimate yet (no
  // exact measure made since the restart).
  double dRatio = -1.0;
  // Until then, the residual against the one at the restart; negative when
  // there is none either.
  double dResidual = -1.0;
  bool bDirect = false;  // the exact (direct) mode
  // An exact solve running beside the event loop: JOB_MEASURE (the
  // convergence test's) or JOB_DIRECT (the direct mode's), -1 none; and
  // the seconds it has run (negative: not said).
  int iJob = -1;
  double dJobSeconds = -1.0;
};

CSolverProgress SolverProgressOf(const CGrid& grid);
// "Solving: 1520 iterations, 320× tolerance", "Solving: 200 iterations,
// residual 3e-05 of its start", "Converged after 1520 iterations", ...
std::string SolverProgressText(const CSolverProgress& p);
// The bar: 0 at a million times the tolerance, 1 at the tolerance, on a
// logarithmic scale; negative for no bar (no estimate of the distance).
double SolverProgressFraction(const CSolverProgress& p);
