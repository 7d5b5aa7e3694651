// The conjugate-residual iteration on the constrained system in the
// hierarchical basis, run a few iterations per GUI tick. The vectors p, Kp,
// r and Kr live in the grid between calls (coefficient part first, then one
// entry per constraint row), so a later tick continues where this one left.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "grid/Grid.h"
#include "grid/RunControl.h"

namespace {

// out = K [coef; mult] (n + m entries).
void KTimes(CGrid& g, const double* coef, const double* mult, double* out) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  double* nodal = g.m_pfTmpNodal.data();
  double* product = g.m_pfTmpProduct.data();
  std::copy(coef, coef + n, nodal);
  g.invWTimes(nodal);
  for (int i = 0; i < n; ++i) product[i] = g.m_SparseH[i].Dot(nodal);
  for (int k = 0; k < m; ++k)
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries) product[e.m_iColumn] += e.m_dValue * mult[k];
  std::copy(product, product + n, out);
  g.invWTransposeTimes(out);
  for (int k = 0; k < m; ++k) out[n + k] = g.m_SparseC[k].Dot(nodal);
}

double DotN(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Fresh search vectors from the current c and lambda: r = [0; b] - K [c; lambda],
// p = r, Kp = Kr.
void RestartIteration(CGrid& g) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  const size_t N = static_cast<size_t>(n + m);
  for (auto* v : {&g.m_pfP, &g.m_pfAP, &g.m_pfR, &g.m_pfAR}) v->assign(N, 0.0);
  g.SystemTimesCurrent(g.m_pfR.data());
  for (int i = 0; i < n; ++i) g.m_pfR[i] = -g.m_pfR[i];
  for (int k = 0; k < m; ++k) g.m_pfR[n + k] = g.m_pfCstrValues[k] - g.m_pfR[n + k];
  g.SystemTimes(g.m_pfR.data(), g.m_pfAR.data());
  g.m_pfP = g.m_pfR;
  g.m_pfAP = g.m_pfAR;
  g.m_dRAR = DotN(g.m_pfR, g.m_pfAR);
}

}  // namespace

void CGrid::SystemTimes(const double* v, double* out) { KTimes(*this, v, v + m_iNbAPoints, out); }

void CGrid::SystemTimesCurrent(double* out) {
  KTimes(*this, m_pfWaveCoef.data(), m_pfLambda.data(), out);
}

namespace {

// Holds the flat prediction table for the length of one solver call.
class CPredictionScope {
public:
  explicit CPredictionScope(CGrid& g) : m_Grid(g) { g.BuildPredictionTable(); }
  ~CPredictionScope() { m_Grid.m_iPredMode = 0; }
  CPredictionScope(const CPredictionScope&) = delete;
  CPredictionScope& operator=(const CPredictionScope&) = delete;

private:
  CGrid& m_Grid;
};

}  // namespace

void CGrid::IterateSolver() {
  CheckEvents();
  CPredictionScope table(*this);
  const int n = m_iNbAPoints, m = m_iNbConstraints;
  if (static_cast<int>(m_pfLambda.size()) != m) ResizeLambda();
  // Vectors of another size than the system (nothing kept yet, or a system
  // changed without a restart) cannot be continued.
  if (m_iNbIter == 0 || static_cast<int>(m_pfP.size()) != n + m) RestartIteration(*this);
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
    if (std::fabs(m_dRAR) < 1e-30) {
      std::cout << "|r_rr| is too small " << m_dRAR << std::endl;
      SolverConverged(*this);
      return;
    }
    const double pp = DotN(m_pfAP, m_pfAP);
    if (interrupted()) return;
    if (std::fabs(pp) < 1e-30) {
      std::cout << "|pp_pp| is too small " << pp << std::endl;
      SolverConverged(*this);
      return;
    }
    const double alpha = m_dRAR / pp;
    for (int i = 0; i < n; ++i) m_pfWaveCoef[i] += alpha * m_pfP[i];
    if (interrupted()) return;
    for (int k = 0; k < m; ++k) m_pfLambda[k] += alpha * m_pfP[n + k];
    for (size_t i = 0; i < N; ++i) m_pfR[i] -= alpha * m_pfAP[i];
    if (interrupted()) return;
    SystemTimes(m_pfR.data(), m_pfAR.data());
    if (interrupted()) return;
    const double rho = DotN(m_pfR, m_pfAR);
    if (interrupted()) return;
    const double beta = rho / m_dRAR;
    m_dRAR = rho;
    for (size_t i = 0; i < N; ++i) {
      m_pfP[i] = beta * m_pfP[i] + m_pfR[i];
      m_pfAP[i] = beta * m_pfAP[i] + m_pfAR[i];
    }
    if (g_bUINotReady == 0) {
      if (interrupted()) return;
      if (Next_Operation != 0) return;
    }
    if (t > m_iNbIterPerStep) return;
  }
}
