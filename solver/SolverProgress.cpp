/*
 * Turns the grid's solver state into a plain progress record, and that record into a status line
 * and a bar fraction. SolverProgressOf reads the grid and the global g_iSolverState; the two other
 * public functions need only the record. A negative distance means unknown and has to be tested
 * for before it is shown.
 */
#include "solver/SolverProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "grid/Grid.h"
#include "grid/RunControl.h"

namespace {

// The decades the bar spans: a start is about this far from converged.
const double kBarDecades = 6.0;
// The relative residual the iteration stops at when it has no exact
// reference (solver/Solver.cpp).
const double kNoReferenceStop = 1e-12;

double ResidualNorm(const CGrid& g) {
  double s = 0.0;
  for (double v : g.m_pfR) s += v * v;
  return std::sqrt(s);
}

}  // namespace

CSolverProgress SolverProgressOf(const CGrid& g) {
  CSolverProgress p;
  p.bDirect = g.m_iWaveMode == WAVE_DIRECT;
  p.iIterations = std::max(0, g.m_iNbIter);
  if (g.m_SolverJob.Busy()) p.iJob = g.m_SolverJob.Kind();
  // The run flag comes first: the global state is consulted only while the pump is off, which is
  // why SOLVER_RUNNING there reads as paused.
  if (g.m_bRunSolver)
    p.iPhase = g.m_iNbIter > 0 ? PROGRESS_RUNNING : PROGRESS_STARTING;
  else
    switch (g_iSolverState) {
      case SOLVER_CONVERGED:
        p.iPhase = PROGRESS_CONVERGED;
        break;
      case SOLVER_RUNNING:
        p.iPhase = PROGRESS_PAUSED;
        break;
      case SOLVER_FROZEN:
        p.iPhase = PROGRESS_FROZEN;
        break;
      case SOLVER_RECORDING:
        p.iPhase = PROGRESS_RECORDING;
        break;
      default:
        p.iPhase = PROGRESS_STOPPED;
        break;
    }
  if (p.iPhase == PROGRESS_CONVERGED) {
    p.dRatio = 0.0;
    return p;
  }
  const size_t N = static_cast<size_t>(g.m_iNbAPoints) + static_cast<size_t>(g.m_iNbConstraints);
  // A residual whose length is not points plus constraints does not fit the current system, so
  // both distances stay at -1.
  if (p.bDirect || g.m_iNbIter <= 0 || g.m_pfR.size() != N) return p;
  const CGrid::CConvergence& cv = g.m_Convergence;
  const double rn = ResidualNorm(g);
  // With no reference, r0 = 2 and rn = 6e-12 give 6e-12 / 2e-12 = 3. Otherwise kappa = 10, rn =
  // 1e-6 and a tolerance of 1e-7 give 100.
  double ratio = -1.0;
  if (cv.noReference && cv.r0 > 0.0)
    ratio = rn / (kNoReferenceStop * cv.r0);  // the residual is the stopping test then
  else if (cv.kappa >= 0.0 && cv.lastTolerance > 0.0)
    ratio = cv.kappa * rn / cv.lastTolerance;  // the error the last exact measure predicts
  // An overflowed or NaN ratio is dropped here, leaving -1 so that the residual below can stand in
  // for it.
  if (std::isfinite(ratio)) p.dRatio = ratio;
  // The residual alone says little about the error (the error of an
  // ill-conditioned system is far larger), so it is not made a distance.
  if (p.dRatio < 0.0 && cv.r0 > 0.0 && std::isfinite(rn / cv.r0)) p.dResidual = rn / cv.r0;
  return p;
}

std::string SolverProgressText(const CSolverProgress& p) {
  char distance[64] = "";
  if (p.dRatio >= 0.0) {
    // Below 1000 three digits are kept, so 320.4 shows as 320; above, one digit and an exponent,
    // so 4200 shows as 4e+03.
    if (p.dRatio < 1000.0)
      std::snprintf(distance, sizeof distance, ", %.3g× tolerance", p.dRatio);
    else
      std::snprintf(distance, sizeof distance, ", %.0e× tolerance", p.dRatio);
  } else if (p.dResidual >= 0.0) {
    std::snprintf(distance, sizeof distance, ", residual %.0e of its start", p.dResidual);
  }
  const char* plural = p.iIterations == 1 ? "" : "s";
  char seconds[32] = "";
  if (p.dJobSeconds >= 1.0) std::snprintf(seconds, sizeof seconds, " %.0f s", p.dJobSeconds);
  // A direct job's text replaces that of any phase, while a measuring job shows only in the
  // running phase; when paused, the switch below words it as usual.
  if (p.iJob == CGrid::JOB_DIRECT)
    return std::string("Solving exactly: factorising the energy...") + seconds;
  if (p.iJob == CGrid::JOB_MEASURE && p.iPhase == PROGRESS_RUNNING) {
    char text[160];
    std::snprintf(text, sizeof text, "Solving: %d iteration%s, measuring exactly...%s",
                  p.iIterations, plural, seconds);
    return text;
  }
  char text[160];
  switch (p.iPhase) {
    case PROGRESS_STARTING:
      std::snprintf(text, sizeof text, p.bDirect ? "Solving exactly..." : "Solving: starting");
      break;
    case PROGRESS_RUNNING:
      if (p.bDirect)
        std::snprintf(text, sizeof text, "Solving exactly...");
      else
        std::snprintf(text, sizeof text, "Solving: %d iteration%s%s", p.iIterations, plural,
                      distance);
      break;
    case PROGRESS_CONVERGED:
      if (p.bDirect)
        std::snprintf(text, sizeof text, "Converged (exact solve)");
      else
        std::snprintf(text, sizeof text, "Converged after %d iteration%s", p.iIterations, plural);
      break;
    case PROGRESS_PAUSED:
      std::snprintf(text, sizeof text, "Solver paused after %d iteration%s%s", p.iIterations,
                    plural, distance);
      break;
    case PROGRESS_FROZEN:
      std::snprintf(text, sizeof text, "Solver held while freezing");
      break;
    case PROGRESS_RECORDING:
      std::snprintf(text, sizeof text, "Solver held while recording");
      break;
    default:
      std::snprintf(text, sizeof text, "Solver stopped after %d iteration%s%s", p.iIterations,
                    plural, distance);
      break;
  }
  return text;
}

double SolverProgressFraction(const CSolverProgress& p) {
  if (p.iPhase == PROGRESS_CONVERGED) return 1.0;
  if (p.dRatio < 0.0) return -1.0;
  if (p.dRatio <= 1.0) return 1.0;
  // Each decade above the tolerance costs a sixth of the bar: a ratio of 1000 gives 1 - 3/6 = 0.5,
  // and the clamp holds ratios beyond a million at 0.
  return std::clamp(1.0 - std::log10(p.dRatio) / kBarDecades, 0.0, 1.0);
}
