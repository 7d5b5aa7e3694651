// The solver of the tick. In the three bases it is the conjugate-residual
// iteration on the constrained system, a few iterations per GUI tick: the
// vectors p, Kp, r and Kr live in the grid between calls (coefficient part
// first, then one entry per constraint row), so a later tick continues where
// this one left. In WAVE_DIRECT it is one exact solve (solver/DirectSolver).
//
// The iteration works in units scaled to the scene (ChooseUnits): lengths
// to the rectangle, heights to the range of the constraint values, so that
// a rectangle a millionth wide or a billion wide, with heights of 1e30,
// converges as the same scene at ordinary sizes does; the coefficients and
// multipliers it updates stay in world units.
//
// The kernel (products with K, the restart) is apart from the slice logic,
// and one place decides when the iteration stops: ConvergenceVerdict. It
// stops the pump only when the surface is within 1e-6 of the height range of
// the nearest constrained minimum, measured against an exact solve of the
// same system, and it never lets the iteration leave finite numbers.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/Random.h"
#include "grid/RunControl.h"
#include "solver/DirectSolver.h"

namespace {

// Relative accuracy at which the iteration counts as converged: the surface
// is this fraction of its height range from the constrained minimum.
const double kTolerance = 1e-6;
// Above this many points the exact reference is not made (its factor would
// take hundreds of megabytes); the iteration then falls back to a relative
// residual test.
const int kMaxReferencePoints = 300000;

// --- the kernel ---------------------------------------------------------------

// out = K [coef; mult] (n + m entries).
void KTimes(CGrid& g, const double* coef, const double* mult, double* out) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  double* nodal = g.m_pfTmpNodal.data();
  std::copy(coef, coef + n, nodal);
  g.invWTimes(nodal);
  if (g.m_SparseH.Rows() != n) g.m_SparseH.Resize(n);
  g.m_SparseH.Times(nodal, out);
  for (int k = 0; k < m; ++k)
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries)
      out[e.m_iColumn] += e.m_dValue * mult[k];
  g.invWTransposeTimes(out);
  for (int k = 0; k < m; ++k) out[n + k] = g.m_SparseC[k].Dot(nodal);
}

double DotN(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

bool AllFinite(const double* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void RestartIteration(CGrid& g, bool perturbed = false);

// Adds the depth map's part of the right-hand side, S' (w a t d), to the
// coefficient part of a residual (nothing without a map).
void AddDepthRhs(CGrid& g, double* r) {
  const int n = g.m_iNbAPoints;
  if (g.m_pfDepthRhs.size() != static_cast<size_t>(n)) return;
  std::vector<double> f(g.m_pfDepthRhs);
  g.invWTransposeTimes(f.data());
  for (int i = 0; i < n; ++i) r[i] += f[i];
}

// --- the units of the iteration -------------------------------------------------
//
// With lengths in units of L and heights in units of Z, the energy block
// of K scales by L^4 (second differences and twist: area / size^6), a slope
// row by L, and the constraint values by 1/Z. The scaled system
//   K'' = [e A, B' s; s B, 0],  [0; s b / Z]
// (e = energy, s = row, Z = height) has the same minimum: a scaled vector
// [y; mu] stands for the coefficients Z y and the multipliers Z s mu / e.

// 2^round(log2 v), 1 for a v that is not positive and finite. Scaling by a
// power of two is exact: a scene in ordinary units (a rectangle about 100
// wide, heights about 100) iterates digit for digit as it would unscaled.
double PowerOfTwo(double v) {
  if (!(v > 0.0) || !std::isfinite(v)) return 1.0;
  int e = 0;
  const double f = std::frexp(v, &e);  // v = f 2^e, f in [0.5, 1)
  return std::ldexp(1.0, f < std::sqrt(0.5) ? e - 1 : e);
}

// The units of the system as it stands (see above).
void ChooseUnits(CGrid& g) {
  CGrid::CSolveUnits& u = g.m_SolveUnits;
  const int m = g.m_iNbConstraints;
  const double length = PowerOfTwo(std::max(g.m_dXMax - g.m_dXMin, g.m_dYMax - g.m_dYMin) / 100.0);
  u.energy = length * length * length * length;
  u.row.assign(static_cast<size_t>(m), 1.0);
  double range = 0.0;
  for (int k = 0; k < m; ++k) {
    // A slope row's entries are differences (they sum to zero), a position
    // row's are interpolation weights (they sum to the row's scale).
    double sum = 0.0, abs = 0.0;
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries) {
      sum += e.m_dValue;
      abs += std::fabs(e.m_dValue);
    }
    if (std::fabs(sum) <= 1e-6 * abs) u.row[k] = length;
    range = std::max(range, std::fabs(u.row[k] * g.m_pfCstrValues[k]));
  }
  u.height = PowerOfTwo(range / 100.0);
}

// out = K'' y (n + m entries each): the product of the scaled system.
void ScaledTimes(CGrid& g, const double* y, double* out) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  const CGrid::CSolveUnits& u = g.m_SolveUnits;
  std::vector<double> mult(static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) mult[k] = u.row[k] * y[n + k] / u.energy;
  KTimes(g, y, mult.data(), out);
  for (int i = 0; i < n; ++i) out[i] *= u.energy;
  for (int k = 0; k < m; ++k) out[n + k] *= u.row[k];
}

// Moves the coefficients and multipliers by `step` times the scaled vector p.
void AddScaled(CGrid& g, double step, const std::vector<double>& p) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  const CGrid::CSolveUnits& u = g.m_SolveUnits;
  const double z = step * u.height;
  for (int i = 0; i < n; ++i) g.m_pfWaveCoef[i] += z * p[i];
  for (int k = 0; k < m; ++k) g.m_pfLambda[k] += z * u.row[k] / u.energy * p[n + k];
}

// A residual that lives in the constraint block alone (r = [0; db], as right
// after a change of the constraint values from a converged surface) has
// (r, Kr) = 0: the conjugate residual method breaks down on it. Moving the
// multipliers, which do not change the minimum, gives the coefficient part a
// residual to work on; the move is of the size the residual asks for.
void PerturbMultipliers(CGrid& g) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  if (m == 0) return;
  // Measured in the iteration's units, moved in the world's.
  const CGrid::CSolveUnits& u = g.m_SolveUnits;
  double diag = 0.0, rows = 0.0, rb = 0.0;
  for (int i = 0; i < n; ++i) diag += u.energy * std::fabs(g.m_SparseH[i].Get(i));
  for (int k = 0; k < m; ++k) {
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries)
      rows += u.row[k] * u.row[k] * e.m_dValue * e.m_dValue;
    rb = std::max(rb, std::fabs(g.m_pfR[n + k]));
  }
  if (!(diag > 0.0) || !(rows > 0.0)) return;
  const double size = rb * (diag / n) / (rows / m);
  if (!std::isfinite(size)) return;
  for (int k = 0; k < m; ++k)
    g.m_pfLambda[k] += size * (Rand15() / 32767.0 - 0.5) * u.height * u.row[k] / u.energy;
}

// Fresh search vectors from the current c and lambda: r = [0; b] - K [c; lambda],
// p = r, Kp = Kr. A start on which the method would break down at once is
// moved first (once).
void RestartIteration(CGrid& g, bool perturbed) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  const size_t N = static_cast<size_t>(n + m);
  if (!perturbed) ChooseUnits(g);
  const CGrid::CSolveUnits& u = g.m_SolveUnits;
  for (auto* v : {&g.m_pfP, &g.m_pfAP, &g.m_pfR, &g.m_pfAR}) v->assign(N, 0.0);
  // r = [0; s b / Z] - K'' [c / Z; e lambda / (Z s)] = scaled [0; b] - K [c; lambda].
  g.SystemTimesCurrent(g.m_pfR.data());
  for (int i = 0; i < n; ++i) g.m_pfR[i] = -g.m_pfR[i];
  AddDepthRhs(g, g.m_pfR.data());
  for (int i = 0; i < n; ++i) g.m_pfR[i] *= u.energy / u.height;
  for (int k = 0; k < m; ++k)
    g.m_pfR[n + k] = u.row[k] / u.height * (g.m_pfCstrValues[k] - g.m_pfR[n + k]);
  ScaledTimes(g, g.m_pfR.data(), g.m_pfAR.data());
  g.m_dRAR = DotN(g.m_pfR, g.m_pfAR);
  // (A residual that is not zero can give (r, Kr) = 0 exactly: a
  // coefficient part below the smallest double in the scene's units.)
  const double bound = std::sqrt(DotN(g.m_pfR, g.m_pfR) * DotN(g.m_pfAR, g.m_pfAR));
  if (!perturbed && std::fabs(g.m_dRAR) <= 1e-9 * bound && bound > 0.0) {
    PerturbMultipliers(g);
    RestartIteration(g, true);
    return;
  }
  g.m_pfP = g.m_pfR;
  g.m_pfAP = g.m_pfAR;
  g.m_Convergence = CGrid::CConvergence();
  ++g.m_iRestarts;  // a measure under way is of the iteration before
  g.m_Convergence.rarMax = std::fabs(g.m_dRAR);
  g.m_Convergence.r0 = std::sqrt(DotN(g.m_pfR, g.m_pfR));
}

double Range(const std::vector<double>& h) {
  if (h.empty()) return 0.0;
  const auto mm = std::minmax_element(h.begin(), h.end());
  return *mm.second - *mm.first;
}

// The scale errors are measured against: the height range of the minimum,
// but at least a thousandth of its largest height, so that a surface almost
// flat at some height is not asked for digits that rounding does not keep.
double Scale(const std::vector<double>& h, double range) {
  double s = 0.0;
  for (double v : h) s = std::max(s, std::fabs(v));
  s = std::max(range, 1e-3 * s);
  return s > 0.0 ? s : DBL_MIN;
}

}  // namespace

void CGrid::SystemTimes(const double* v, double* out) { KTimes(*this, v, v + m_iNbAPoints, out); }

void CGrid::SystemTimesCurrent(double* out) {
  KTimes(*this, m_pfWaveCoef.data(), m_pfLambda.data(), out);
}

CDirectSolver& CGrid::Direct() {
  if (!m_pDirect) m_pDirect.reset(new CDirectSolver);
  return *m_pDirect;
}

void CGrid::ScatterSolution() {
  SurfaceChanged();
  const int n = m_iNbAPoints;
  for (int k = 0; k < n; ++k) {
    const int p =
        Index(static_cast<int>(m_pfHPoints[2 * k]), static_cast<int>(m_pfHPoints[2 * k + 1]));
    m_pfHeightGrid[p] = m_pfHeights[k];
    m_pfWaveCoefGrid[p] = m_pfWaveCoef[k];
  }
}

std::shared_ptr<const CCsrMatrix> CGrid::SharedEnergy() {
  UpdateSolverTables();
  if (!m_pSharedH || m_iSharedHVersion != m_iSystemVersion) {
    m_pSharedH = std::make_shared<const CCsrMatrix>(m_SparseH);
    m_iSharedHVersion = m_iSystemVersion;
  }
  return m_pSharedH;
}

bool CGrid::WaitingForSolverJob() const {
  return m_SolverJob.Busy() && !m_SolverJob.Ready() &&
         (m_iWaitingVerdict >= 0 || m_iWaveMode == WAVE_DIRECT);
}

int CGrid::MeasureSolverError(double* error, double* range) {
  // The answer to an earlier call, if it is for this iteration.
  if (m_SolverJob.Busy()) {
    if (!m_SolverJob.Ready()) return MEASURE_PENDING;
    const bool mine = m_SolverJob.Kind() == JOB_MEASURE && m_SolverJob.Tag() == m_iRestarts;
    const CSolverJob::COutput out = m_SolverJob.Collect();
    if (mine) return FinishMeasure(out, error, range);
  }
  const int n = m_iNbAPoints, m = m_iNbConstraints;
  std::vector<double> h(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + n), rh(n), rb(m);
  invWTimes(h.data());
  // The nodal residual: -(H h + G' lambda) and b - G h.
  UpdateSolverTables();
  m_SparseH.Times(h.data(), rh.data());
  for (int k = 0; k < m; ++k)
    for (const CSparseEntry& e : m_SparseC[k].m_vEntries)
      rh[e.m_iColumn] += e.m_dValue * m_pfLambda[k];
  bool zero = true;
  const bool depth = m_pfDepthRhs.size() == static_cast<size_t>(n);
  for (int i = 0; i < n; ++i) {
    rh[i] = (depth ? m_pfDepthRhs[i] : 0.0) - rh[i];
    zero = zero && rh[i] == 0.0;
  }
  for (int k = 0; k < m; ++k) {
    rb[k] = m_pfCstrValues[k] - m_SparseC[k].Dot(h.data());
    zero = zero && rb[k] == 0.0;
  }
  if (!AllFinite(rh.data(), n) || !AllFinite(rb.data(), m)) return MEASURE_NONE;
  if (zero) {
    *error = 0.0;
    *range = Scale(h, Range(h));
    return MEASURE_DONE;
  }
  if (n > kMaxReferencePoints) return MEASURE_NONE;
  // The smallest correction u of the surface: K [u; v] = [rh; rb].
  CSolverJob::CInput in;
  in.H = SharedEnergy();
  in.rows = m_SparseC;
  in.fh = std::move(rh);
  in.fb = std::move(rb);
  in.x.assign(n, 0.0);
  m_pfMeasureHeights = std::move(h);
  m_SolverJob.Start(Direct(), std::move(in), Host().SolveInBackground(), JOB_MEASURE, m_iRestarts);
  if (!m_SolverJob.Ready()) return MEASURE_PENDING;
  return FinishMeasure(m_SolverJob.Collect(), error, range);
}

int CGrid::FinishMeasure(const CSolverJob::COutput& out, double* error, double* range) {
  if (!out.prepared || !out.solved || out.x.size() != m_pfMeasureHeights.size())
    return MEASURE_NONE;
  std::vector<double>& h = m_pfMeasureHeights;
  double e = 0.0;
  for (size_t i = 0; i < h.size(); ++i) {
    e = std::max(e, std::fabs(out.x[i]));
    h[i] += out.x[i];
  }
  *error = e;
  *range = Scale(h, Range(h));
  return MEASURE_DONE;
}

void CGrid::DirectSolve() {
  const int n = m_iNbAPoints, m = m_iNbConstraints;
  if (static_cast<int>(m_pfLambda.size()) != m) ResizeLambda();
  if (m_iNbIterPerStep < 0) return;
  if (m_SolverJob.Busy()) {
    // The views keep the last surface until the worker answers.
    if (!m_SolverJob.Ready()) return;
    const bool mine = m_SolverJob.Kind() == JOB_DIRECT && m_SolverJob.Tag() == m_iDirectRequests;
    const CSolverJob::COutput out = m_SolverJob.Collect();
    if (mine && m_iNbIter > 0) {
      ApplyDirectAnswer(out);
      return;
    }
    // An answer for a system edited since (the edit set m_iNbIter to 0 or
    // -1) is not the minimum any more, and the solve starts again below;
    // during a drag it is still the surface of the last step, shown
    // meanwhile when the points are numbered as they were (only rows or
    // values changed).
    if (mine && m_iNbIter == 0 && m_iDirectVersion == m_iSystemVersion && out.prepared &&
        out.solved && out.x.size() == static_cast<size_t>(n) &&
        out.mu.size() == static_cast<size_t>(m)) {
      std::copy(out.x.begin(), out.x.end(), m_pfWaveCoef.begin());
      std::copy(out.mu.begin(), out.mu.end(), m_pfLambda.begin());
    }
  }
  // Nothing changed since the last solve (a Resume): it stands.
  if (m_iNbIter > 0) {
    SolverConverged(*this);
    return;
  }
  // The coefficients of this mode are the heights; they are the start.
  CSolverJob::CInput in;
  in.H = SharedEnergy();
  in.rows = m_SparseC;
  if (m_pfDepthRhs.size() == static_cast<size_t>(n)) in.fh = m_pfDepthRhs;
  in.fb = m_pfCstrValues;
  in.fb.resize(m);
  in.x.assign(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + n);
  // m_iNbIter 1 marks the solve asked for; an edit meanwhile sets it back.
  m_iNbIter = 1;
  m_iDirectVersion = m_iSystemVersion;
  m_SolverJob.Start(Direct(), std::move(in), Host().SolveInBackground(), JOB_DIRECT,
                    ++m_iDirectRequests);
  if (m_SolverJob.Ready()) ApplyDirectAnswer(m_SolverJob.Collect());
}

void CGrid::ApplyDirectAnswer(const CSolverJob::COutput& out) {
  const size_t n = m_iNbAPoints, m = m_iNbConstraints;
  if (!out.prepared) {
    std::cout << "CGrid::DirectSolve() : " << out.error << "; the surface is kept" << std::endl;
    StopSolver(*this);
    return;
  }
  if (!out.solved || out.x.size() != n || out.mu.size() != m) {
    std::cout << "CGrid::DirectSolve() : the solution is not finite; the surface is kept"
              << std::endl;
    StopSolver(*this);
    return;
  }
  std::copy(out.x.begin(), out.x.end(), m_pfWaveCoef.begin());
  std::copy(out.mu.begin(), out.mu.end(), m_pfLambda.begin());
  m_iNbIter = 1;
  SolverConverged(*this);
}

// --- the one place that decides when the iteration stops ----------------------

int CGrid::ConvergenceVerdict(int when, double value) {
  CConvergence& cv = m_Convergence;
  const bool smallValue = when == VERDICT_RR || when == VERDICT_PP;
  // First what the iteration does next, and the console line that says why
  // it stops; then that is done, in one place.
  enum { GO_ON, CONVERGED, STOP, RESTART, NOT_FINITE, WAIT } next = GO_ON;
  std::string line;
  // Formats as the console does; made only when the iteration stops.
  const auto say = [&line](const auto&... parts) {
    std::ostringstream text;
    text.copyfmt(std::cout);
    (text << ... << parts);
    line = text.str();
  };

  if (when == VERDICT_NONFINITE || !std::isfinite(value)) {
    next = NOT_FINITE;
    say("CGrid::IterateSolver() : the iteration would leave finite numbers; "
        "it stops and the last finite surface is kept");
  } else if (smallValue) {
    // (r, Kr) or (Kp, Kp) has fallen to rounding level against the largest
    // it took since the restart: at the minimum, or a breakdown short of it.
    double& top = when == VERDICT_RR ? cv.rarMax : cv.ppMax;
    top = std::max(top, std::fabs(value));
    if (std::fabs(value) <= 1e-30 * top || value == 0.0) {
      double error, range;
      const int measured = MeasureSolverError(&error, &range);
      if (measured == MEASURE_PENDING)
        next = WAIT;
      else if (measured == MEASURE_NONE || error <= kTolerance * range)
        next = CONVERGED;
      else
        next = cv.slices < 0 ? STOP : RESTART;  // a breakdown restarts once
      if (next != RESTART && next != WAIT)
        say(when == VERDICT_RR ? "|r_rr| is too small " : "|pp_pp| is too small ", value);
    }
  } else {
    // End of a slice: measure when it is worth it, stop when within tolerance.
    if (cv.slices < 0) cv.slices = 0;
    ++cv.slices;
    double rn = std::sqrt(DotN(m_pfR, m_pfR));
    const bool measure = cv.measuring || (cv.kappa < 0.0 ? rn <= 1e-6 * cv.r0 || cv.slices >= 100
                                                         : cv.slices >= cv.nextMeasure ||
                                                               cv.kappa * rn <= cv.lastTolerance);
    double error = 0.0, range = 0.0;
    // A measure under way answers for the surface of the slice end that
    // asked for it; the iteration goes on meanwhile.
    const int measured =
        !measure || cv.noReference ? MEASURE_NONE : MeasureSolverError(&error, &range);
    if (measured == MEASURE_PENDING && !cv.measuring) cv.measuredRn = rn;
    cv.measuring = measured == MEASURE_PENDING;
    if (cv.measuring) {
      // The answer comes at a later slice end.
    } else if (measure && measured == MEASURE_DONE && cv.measuredRn > 0.0) {
      rn = cv.measuredRn;
      cv.measuredRn = 0.0;
    }
    if (!measure || cv.measuring) {
      // Not yet worth an exact measure, or not there yet.
    } else if (cv.noReference || measured == MEASURE_NONE) {
      // No exact reference: the residual relative to its start.
      if (rn <= 1e-12 * cv.r0) {
        next = CONVERGED;
        say("CGrid::IterateSolver() : residual 1e-12 of its start after ", m_iNbIter,
            " iterations");
      } else {
        cv.noReference = true;
      }
    } else if (error <= kTolerance * range) {
      next = CONVERGED;
      say("CGrid::IterateSolver() : within ", error / range, " of the height range after ",
          m_iNbIter, " iterations");
    } else {
      cv.kappa = rn > 0.0 ? error / rn : 0.0;
      cv.lastTolerance = kTolerance * range;
      cv.nextMeasure = cv.slices + cv.gap;
      cv.gap *= 2;
      // An iteration that no longer gains (rounding holds it above the
      // tolerance) stops, without claiming convergence. A slow one (nodal
      // heights on a fine grid) still gains a percent in that time.
      if (cv.bestError < 0.0 || error < 0.99 * cv.bestError) {
        cv.bestError = error;
        cv.bestIter = m_iNbIter;
      } else if (m_iNbIter - cv.bestIter >= 20000) {
        next = STOP;
        say("CGrid::IterateSolver() : no progress, ", error / range,
            " of the height range from the minimum after ", m_iNbIter, " iterations");
      }
    }
  }

  if (!line.empty()) std::cout << line << std::endl;
  switch (next) {
    case NOT_FINITE:
      // Back to the finite values this slice started from.
      if (m_pfSafeCoef.size() == static_cast<size_t>(m_iNbAPoints))
        std::copy(m_pfSafeCoef.begin(), m_pfSafeCoef.end(), m_pfWaveCoef.begin());
      if (m_pfSafeLambda.size() == static_cast<size_t>(m_iNbConstraints))
        m_pfLambda = m_pfSafeLambda;
      m_iNbIter = 0;
      StopSolver(*this);
      break;
    case CONVERGED:
      SolverConverged(*this);
      break;
    case STOP:
      StopSolver(*this);
      break;
    case RESTART:
      PerturbMultipliers(*this);
      RestartIteration(*this, true);
      cv.slices = -1;  // after the restart, which starts the count afresh
      break;
    case WAIT:
      // The slice ends here; the next one takes the measure's answer first.
      m_iWaitingVerdict = when;
      m_dWaitingValue = value;
      return VERDICT_STOP;
    case GO_ON:
      break;
  }
  return next == GO_ON ? VERDICT_GO_ON : next == RESTART ? VERDICT_RESTARTED : VERDICT_STOP;
}

// --- the slice ----------------------------------------------------------------

void CGrid::IterateForTick() {
  using Clock = std::chrono::steady_clock;
  const double budget = Host().TickBudget();
  const Clock::time_point start = Clock::now();
  const double events = m_dEventSeconds;
  // Iteration time: the time since the start without the event checks
  // (the first of them draws what the last tick computed).
  auto iterated = [&] {
    return std::chrono::duration<double>(Clock::now() - start).count() - (m_dEventSeconds - events);
  };
  IterateSolver();
  // The direct mode's one solve is a whole tick; a restart or a rebuild
  // (m_iNbIter 0 or -1) waits for the next tick, which does it first.
  while (budget > 0.0 && m_bRunSolver && Next_Operation == OP_NONE && m_iNbIter > 0 &&
         m_iNbIterPerStep >= 0 && m_iWaveMode != WAVE_DIRECT && iterated() < budget) {
    const int before = m_iNbIter;
    IterateSolver();
    if (m_iNbIter == before) break;
  }
  m_dTickIterationSeconds = iterated();
}

void CGrid::IterateSolver() {
  CheckEvents();
  if (m_iWaveMode == WAVE_DIRECT) {
    DirectSolve();
    return;
  }
  UpdateSolverTables();
  const int n = m_iNbAPoints, m = m_iNbConstraints;
  if (static_cast<int>(m_pfLambda.size()) != m) ResizeLambda();
  // Vectors of another size than the system (nothing kept yet, or a system
  // changed without a restart) cannot be continued.
  m_pfSafeCoef.assign(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + n);
  m_pfSafeLambda = m_pfLambda;
  // A breakdown waits for the measure that tells whether it is the
  // minimum; an edit since makes the question moot.
  if (m_iWaitingVerdict >= 0) {
    if (m_iNbIter == 0 || static_cast<int>(m_pfP.size()) != n + m) {
      m_iWaitingVerdict = -1;
    } else {
      if (m_SolverJob.Busy() && !m_SolverJob.Ready()) return;
      const int when = m_iWaitingVerdict;
      m_iWaitingVerdict = -1;
      if (ConvergenceVerdict(when, m_dWaitingValue) == VERDICT_STOP) return;
    }
  }
  if (m_iNbIter == 0 || static_cast<int>(m_pfP.size()) != n + m ||
      static_cast<int>(m_SolveUnits.row.size()) != m)
    RestartIteration(*this);
  if (m_iNbIterPerStep < 0) return;

  // Event handlers that re-express the solution (a basis change, the
  // transform test) ask for a restart; the slice must not go on with search
  // vectors of the old basis.
  int expectedIter = m_iNbIter;
  const int mode = m_iWaveMode;
  auto interrupted = [&]() {
    CheckEvents();
    if (m_iWaveMode == mode) return m_iNbIter != expectedIter;
    m_iNbIter = 0;
    return true;
  };

  const size_t N = m_pfP.size();
  for (int t = 1;; ++t) {
    if (interrupted()) return;
    expectedIter = ++m_iNbIter;
    int verdict = ConvergenceVerdict(VERDICT_RR, m_dRAR);
    if (verdict == VERDICT_STOP) return;
    const double pp = DotN(m_pfAP, m_pfAP);
    if (interrupted()) return;
    if (verdict == VERDICT_GO_ON) verdict = ConvergenceVerdict(VERDICT_PP, pp);
    if (verdict == VERDICT_STOP) return;
    if (verdict == VERDICT_GO_ON) {
      const double alpha = m_dRAR / pp;
      if (!std::isfinite(alpha)) {
        ConvergenceVerdict(VERDICT_NONFINITE, alpha);
        return;
      }
      AddScaled(*this, alpha, m_pfP);
      if (interrupted()) return;
      for (size_t i = 0; i < N; ++i) m_pfR[i] -= alpha * m_pfAP[i];
      if (interrupted()) return;
      ScaledTimes(*this, m_pfR.data(), m_pfAR.data());
      if (interrupted()) return;
      const double rho = DotN(m_pfR, m_pfAR);
      if (interrupted()) return;
      const double beta = rho / m_dRAR;
      if (!std::isfinite(beta) || !std::isfinite(rho)) {
        ConvergenceVerdict(VERDICT_NONFINITE, beta);
        return;
      }
      m_dRAR = rho;
      for (size_t i = 0; i < N; ++i) {
        m_pfP[i] = beta * m_pfP[i] + m_pfR[i];
        m_pfAP[i] = beta * m_pfAP[i] + m_pfAR[i];
      }
    }
    if (g_bUINotReady == 0) {
      if (interrupted()) return;
      if (Next_Operation != 0) return;
    }
    if (t > m_iNbIterPerStep) break;
  }
  if (!AllFinite(m_pfWaveCoef.data(), n) || !AllFinite(m_pfLambda.data(), m)) {
    ConvergenceVerdict(VERDICT_NONFINITE, NAN);
    return;
  }
  ConvergenceVerdict(VERDICT_SLICE_END, 0.0);
}
