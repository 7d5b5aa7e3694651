// The constrained minimum by a sparse Cholesky factor and a dense Schur
// complement on the constraint rows.
//
// The energy H is singular (planes cost nothing), so the factorised matrix
// is the augmented energy A = H + rho G0'G0 + eps I, G0 being the rows at
// the time of the factorisation. For the current rows G (row i kept from
// G0 or new) the exact system [H G'; G 0] is solved as the bordered system
//
//   [A  V'] [h]   [f]        V = [G; Gc], Gc the rows of G0 no longer in G,
//   [V  D ] [y] = [g],       D = diag(0 for G, 1/rho for Gc),
//
// with f = rh + rho sum over kept rows k of g0k' rb(k) and g = [rb; 0]: the
// Gc rows take back their augmentation, the kept rows' augmentation is
// known from G h = rb. Eliminating h leaves the dense Schur complement
// S = D - V A^-1 V' on the rows, whose entries depend only on the two rows
// they join, so entries of rows seen before are kept and a new row costs one
// back-substitution. The eps shift keeps A definite when the rows leave part
// of the null space free; iterative refinement on the exact system removes
// its effect everywhere else.
#include "solver/DirectSolver.h"

#include <cholmod.h>

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A row of G with its entries sorted by column, comparable by content.
struct CRow {
  std::vector<int> cols;
  std::vector<double> vals;
  size_t hash = 0;
  bool operator==(const CRow& o) const {
    return hash == o.hash && cols == o.cols && vals == o.vals;
  }
  double Dot(const double* v) const {
    double s = 0.0;
    for (size_t e = 0; e < cols.size(); ++e) s += vals[e] * v[cols[e]];
    return s;
  }
  void AddTo(double a, double* v) const {
    for (size_t e = 0; e < cols.size(); ++e) v[cols[e]] += a * vals[e];
  }
};

CRow MakeRow(const CSparseRow& r) {
  std::vector<CSparseEntry> e = r.m_vEntries;
  std::sort(e.begin(), e.end(),
            [](const CSparseEntry& a, const CSparseEntry& b) { return a.m_iColumn < b.m_iColumn; });
  CRow row;
  row.cols.reserve(e.size());
  row.vals.reserve(e.size());
  size_t h = 1469598103934665603ull;
  for (const CSparseEntry& x : e) {
    row.cols.push_back(x.m_iColumn);
    row.vals.push_back(x.m_dValue);
    h = (h ^ std::hash<int>()(x.m_iColumn)) * 1099511628211ull;
    h = (h ^ std::hash<double>()(x.m_dValue)) * 1099511628211ull;
  }
  row.hash = h;
  return row;
}

// A row of the border V with its D entry.
struct CBorderRow {
  CRow row;
  double d = 0.0;
};

struct CRowKey {
  size_t operator()(const CRow& r) const { return r.hash; }
};

bool AllFinite(const double* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

struct CDirectSolver::CImpl {
  cholmod_common cm;
  cholmod_factor* L = nullptr;
  cholmod_dense* X = nullptr;  // solve workspaces, reused
  cholmod_dense* Y = nullptr;
  cholmod_dense* E = nullptr;
  int n = 0;
  CCsrMatrix H;
  double rho = 0.0, eps = 0.0;
  std::vector<CRow> base;          // G0
  std::vector<int> baseToCurrent;  // current row index of a kept base row, -1 if not kept
  std::vector<CBorderRow> border;  // V: the m current rows, then the dropped base rows
  int m = 0;
  Eigen::MatrixXd S;                   // Schur complement D - V A^-1 V'
  std::vector<std::vector<double>> W;  // A^-1 v' for every border row v
  Eigen::PartialPivLU<Eigen::MatrixXd> lu;
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
  bool useCod = false;
  int factorisations = 0, rowSolves = 0;
  std::string error;

  CImpl() {
    cholmod_start(&cm);
    cm.print = 0;
    cm.error_handler = nullptr;
  }
  ~CImpl() {
    FreeFactor();
    cholmod_finish(&cm);
  }
  void FreeFactor() {
    if (L) cholmod_free_factor(&L, &cm);
    if (X) cholmod_free_dense(&X, &cm);
    if (Y) cholmod_free_dense(&Y, &cm);
    if (E) cholmod_free_dense(&E, &cm);
    L = nullptr;
  }

  // x = A^-1 b for `cols` right-hand sides of n entries stored one after
  // the other (b may equal x).
  void SolveA(const double* b, double* x, int cols) {
    cholmod_dense B;
    B.nrow = n;
    B.ncol = cols;
    B.nzmax = static_cast<size_t>(n) * cols;
    B.d = n;
    B.x = const_cast<double*>(b);
    B.z = nullptr;
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    cholmod_solve2(CHOLMOD_A, L, &B, nullptr, &X, nullptr, &Y, &E, &cm);
    std::copy(static_cast<double*>(X->x),
              static_cast<double*>(X->x) + static_cast<size_t>(n) * cols, x);
  }

  bool Factorise(const CCsrMatrix& h, const CSparseRow* G, int rows);
  void Rebord(const CSparseRow* G, int rows);
  void FactorSchur();
  bool Correction(const double* rh, const double* rb, double* u, double* v);
};

bool CDirectSolver::CImpl::Factorise(const CCsrMatrix& h, const CSparseRow* G, int rows) {
  FreeFactor();
  border.clear();
  W.clear();
  S.resize(0, 0);
  H = h;
  n = h.Rows();
  base.clear();
  for (int k = 0; k < rows; ++k) base.push_back(MakeRow(G[k]));
  // Scales: the mean diagonal of H, the mean squared length of a row.
  double diag = 0.0;
  for (int r = 0; r < n; ++r)
    for (int e = h.m_viStart[r]; e < h.m_viStart[r + 1]; ++e)
      if (h.m_viColumn[e] == r) diag += std::fabs(h.m_vdValue[e]);
  diag = n ? diag / n : 0.0;
  if (!(diag > 0.0) || !std::isfinite(diag)) diag = 1.0;
  double rowNorm = 0.0;
  for (const CRow& r : base)
    for (double v : r.vals) rowNorm += v * v;
  rowNorm = rows ? rowNorm / rows : 0.0;
  rho = rowNorm > 0.0 && std::isfinite(rowNorm) ? diag / rowNorm : 0.0;

  // Lower triangle of H + rho G0'G0, column by column.
  std::vector<Eigen::Triplet<double>> t;
  t.reserve(h.NonZeros() / 2 + n);
  for (int r = 0; r < n; ++r) {
    t.emplace_back(r, r, 0.0);
    for (int e = h.m_viStart[r]; e < h.m_viStart[r + 1]; ++e)
      if (h.m_viColumn[e] >= r) t.emplace_back(h.m_viColumn[e], r, h.m_vdValue[e]);
  }
  for (const CRow& g : base)
    for (size_t a = 0; a < g.cols.size(); ++a)
      for (size_t b = 0; b < g.cols.size(); ++b)
        if (g.cols[a] >= g.cols[b])
          t.emplace_back(g.cols[a], g.cols[b], rho * g.vals[a] * g.vals[b]);
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> A(n, n);
  A.setFromTriplets(t.begin(), t.end());
  A.makeCompressed();
  cholmod_sparse cs;
  cs.nrow = cs.ncol = n;
  cs.nzmax = A.nonZeros();
  cs.p = A.outerIndexPtr();
  cs.i = A.innerIndexPtr();
  cs.nz = nullptr;
  cs.x = A.valuePtr();
  cs.z = nullptr;
  cs.stype = -1;
  cs.itype = CHOLMOD_INT;
  cs.xtype = CHOLMOD_REAL;
  cs.dtype = CHOLMOD_DOUBLE;
  cs.sorted = 1;
  cs.packed = 1;
  L = cholmod_analyze(&cs, &cm);
  if (!L) {
    error = "the factorisation's analysis failed";
    return false;
  }
  // With rows that fix the energy's null space the augmented energy is
  // definite and is factorised as it is. Otherwise (fewer constraints than
  // the planes need) its factor is singular or nearly so, and a small shift
  // makes it definite; refinement then restores the rest.
  eps = 0.0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    double beta[2] = {eps, 0.0};
    cholmod_factorize_p(&cs, beta, nullptr, 0, L, &cm);
    if (cm.status == CHOLMOD_OK && L->minor == L->n && cholmod_rcond(L, &cm) > 1e-7) break;
    eps = eps == 0.0 ? 1e-7 * diag : eps * 1000.0;
  }
  ++factorisations;
  Rebord(G, rows);
  return true;
}

void CDirectSolver::CImpl::Rebord(const CSparseRow* G, int rows) {
  std::vector<CRow> cur;
  cur.reserve(rows);
  for (int i = 0; i < rows; ++i) cur.push_back(MakeRow(G[i]));
  // Which base rows are still there, row i preferring base row i.
  std::unordered_multimap<size_t, int> byHash;
  for (size_t k = 0; k < base.size(); ++k) byHash.emplace(base[k].hash, static_cast<int>(k));
  baseToCurrent.assign(base.size(), -1);
  for (int i = 0; i < rows; ++i) {
    if (i < static_cast<int>(base.size()) && baseToCurrent[i] < 0 && base[i] == cur[i]) {
      baseToCurrent[i] = i;
      continue;
    }
    auto range = byHash.equal_range(cur[i].hash);
    for (auto it = range.first; it != range.second; ++it)
      if (baseToCurrent[it->second] < 0 && base[it->second] == cur[i]) {
        baseToCurrent[it->second] = i;
        break;
      }
  }
  std::vector<CBorderRow> next;
  next.reserve(rows + base.size());
  for (int i = 0; i < rows; ++i) next.push_back({std::move(cur[i]), 0.0});
  // Without augmentation (no rows at the factorisation) nothing is dropped.
  if (rho > 0.0)
    for (size_t k = 0; k < base.size(); ++k)
      if (baseToCurrent[k] < 0) next.push_back({base[k], 1.0 / rho});
  // Entries between rows of the old border are kept.
  std::unordered_multimap<size_t, int> oldByHash;
  for (size_t j = 0; j < border.size(); ++j)
    oldByHash.emplace(border[j].row.hash, static_cast<int>(j));
  const int q = static_cast<int>(next.size());
  std::vector<int> old(q, -1), fresh;
  std::vector<char> taken(border.size(), 0);
  for (int j = 0; j < q; ++j) {
    auto range = oldByHash.equal_range(next[j].row.hash);
    for (auto it = range.first; it != range.second; ++it)
      if (!taken[it->second] && border[it->second].d == next[j].d &&
          border[it->second].row == next[j].row) {
        old[j] = it->second;
        taken[it->second] = 1;
        break;
      }
    if (old[j] < 0) fresh.push_back(j);
  }
  bool same = fresh.empty() && q == static_cast<int>(border.size());
  for (int j = 0; same && j < q; ++j) same = old[j] == j;
  if (same) {
    // The same rows in the same order: only their values may have changed.
    border = std::move(next);
    m = rows;
    return;
  }
  Eigen::MatrixXd s(q, q);
  for (int i = 0; i < q; ++i)
    for (int j = 0; j < q; ++j)
      if (old[i] >= 0 && old[j] >= 0) s(i, j) = S(old[i], old[j]);
  std::vector<std::vector<double>> w2(q);
  for (int j = 0; j < q; ++j)
    if (old[j] >= 0) w2[j] = std::move(W[old[j]]);
  // New rows: A^-1 v' by blocks of right-hand sides.
  std::vector<char> isFresh(q, 0);
  for (int j : fresh) isFresh[j] = 1;
  const int block = 64;
  std::vector<double> w;
  for (size_t f0 = 0; f0 < fresh.size(); f0 += block) {
    const int cols = static_cast<int>(std::min<size_t>(block, fresh.size() - f0));
    w.assign(static_cast<size_t>(n) * cols, 0.0);
    for (int c = 0; c < cols; ++c)
      next[fresh[f0 + c]].row.AddTo(1.0, &w[static_cast<size_t>(n) * c]);
    SolveA(w.data(), w.data(), cols);
    rowSolves += cols;
    for (int c = 0; c < cols; ++c) {
      const int j = fresh[f0 + c];
      const double* wj = &w[static_cast<size_t>(n) * c];
      for (int i = 0; i < q; ++i) {
        if (isFresh[i] && i < j) continue;  // set from row i's own solve
        const double v = (i == j ? next[j].d : 0.0) - next[i].row.Dot(wj);
        s(i, j) = s(j, i) = v;
      }
      w2[j].assign(wj, wj + n);
    }
  }
  border = std::move(next);
  m = rows;
  S = std::move(s);
  W = std::move(w2);
  FactorSchur();
}

void CDirectSolver::CImpl::FactorSchur() {
  useCod = false;
  if (S.rows() == 0) return;
  lu.compute(S);
  // Rows that repeat each other make S singular: the orthogonal
  // decomposition then gives the smallest multipliers.
  if (!(lu.rcond() > 1e-13)) {
    cod.compute(S);
    useCod = true;
  }
}

bool CDirectSolver::CImpl::Correction(const double* rh, const double* rb, double* u, double* v) {
  const int q = static_cast<int>(border.size());
  std::vector<double> f(rh, rh + n);
  if (rho > 0.0)
    for (size_t k = 0; k < base.size(); ++k)
      if (baseToCurrent[k] >= 0) base[k].AddTo(rho * rb[baseToCurrent[k]], f.data());
  std::vector<double> z(n);
  SolveA(f.data(), z.data(), 1);
  if (q > 0) {
    Eigen::VectorXd g(q);
    for (int j = 0; j < q; ++j) g[j] = (j < m ? rb[j] : 0.0) - border[j].row.Dot(z.data());
    const Eigen::VectorXd y = useCod ? Eigen::VectorXd(cod.solve(g)) : Eigen::VectorXd(lu.solve(g));
    // h = A^-1 (f - V'y) = z - sum of y_j A^-1 v_j'.
    for (int j = 0; j < q; ++j) {
      const double yj = y[j];
      const double* wj = W[j].data();
      for (int i = 0; i < n; ++i) z[i] -= yj * wj[i];
    }
    for (int j = 0; j < m; ++j) v[j] = y[j];
  }
  std::copy(z.begin(), z.end(), u);
  return AllFinite(u, n) && AllFinite(v, m);
}

// --- the interface -------------------------------------------------------------

CDirectSolver::CDirectSolver() : m_pImpl(new CImpl) {}
CDirectSolver::~CDirectSolver() = default;

void CDirectSolverDeleter::operator()(CDirectSolver* s) const { delete s; }

bool CDirectSolver::Prepare(const CCsrMatrix& H, const CSparseRow* G, int m) {
  CImpl& p = *m_pImpl;
  p.error.clear();
  if (p.L && p.n == H.Rows() && p.H == H) {
    // Too many dropped rows make the border larger than a new factor is dear.
    const int dropped = static_cast<int>(p.border.size()) - p.m;
    if (dropped <= 64 || dropped <= m) {
      p.Rebord(G, m);
      return true;
    }
  }
  return p.Factorise(H, G, m);
}

bool CDirectSolver::Solve(const double* fh, const double* fb, double* h, double* mu) {
  CImpl& p = *m_pImpl;
  if (!p.L) return false;
  const int n = p.n, m = p.m;
  std::vector<double> x(h, h + n), lam(m, 0.0), rh(n), rb(m), du(n), dv(m);
  double last = HUGE_VAL, first = -1.0;
  // Iterative refinement on the exact system: each step one correction. It
  // ends when the residual has fallen to rounding level against the first
  // one, or when a correction no longer gains much.
  for (int step = 0; step < 12; ++step) {
    p.H.Times(x.data(), rh.data());
    for (int j = 0; j < m; ++j) p.border[j].row.AddTo(lam[j], rh.data());
    double res = 0.0;
    for (int i = 0; i < n; ++i) {
      rh[i] = (fh ? fh[i] : 0.0) - rh[i];
      res = std::max(res, std::fabs(rh[i]));
    }
    for (int j = 0; j < m; ++j) {
      rb[j] = fb[j] - p.border[j].row.Dot(x.data());
      res = std::max(res, std::fabs(rb[j]));
    }
    if (first < 0.0) first = res;
    if (res == 0.0 || (step > 0 && res <= 1e-13 * first)) break;
    if (!p.Correction(rh.data(), rb.data(), du.data(), dv.data())) return false;
    double size = 0.0, scale = 0.0;
    for (int i = 0; i < n; ++i) {
      x[i] += du[i];
      size = std::max(size, std::fabs(du[i]));
      scale = std::max(scale, std::fabs(x[i]));
    }
    for (int j = 0; j < m; ++j) lam[j] += dv[j];
    if (size <= 1e-15 * scale || (step > 0 && size > 0.25 * last)) break;
    last = size;
  }
  if (!AllFinite(x.data(), n) || !AllFinite(lam.data(), m)) return false;
  std::copy(x.begin(), x.end(), h);
  std::copy(lam.begin(), lam.end(), mu);
  return true;
}

void CDirectSolver::Clear() {
  m_pImpl->FreeFactor();
  m_pImpl->border.clear();
  m_pImpl->base.clear();
  m_pImpl->H.Clear();
  m_pImpl->S.resize(0, 0);
  m_pImpl->W.clear();
  m_pImpl->n = m_pImpl->m = 0;
}

bool CDirectSolver::Factorised() const { return m_pImpl->L != nullptr; }
int CDirectSolver::Factorisations() const { return m_pImpl->factorisations; }
int CDirectSolver::RowSolves() const { return m_pImpl->rowSolves; }
const std::string& CDirectSolver::Error() const { return m_pImpl->error; }

size_t CDirectSolver::Bytes() const {
  const CImpl& p = *m_pImpl;
  size_t b = 0;
  if (p.L) {
    const size_t idx = p.L->itype == CHOLMOD_LONG ? 8 : 4;
    b += p.L->xsize * sizeof(double);
    if (p.L->is_super)
      b += p.L->ssize * idx + 4 * (p.L->nsuper + 1) * idx;
    else
      b += p.L->nzmax * idx + 4 * p.L->n * idx;
  }
  b += (p.H.m_viColumn.size() + p.H.m_viStart.size()) * sizeof(int) +
       p.H.m_vdValue.size() * sizeof(double);
  for (const CRow& r : p.base) b += r.cols.size() * (sizeof(int) + sizeof(double));
  for (const CBorderRow& r : p.border) b += r.row.cols.size() * (sizeof(int) + sizeof(double));
  b += static_cast<size_t>(p.S.size()) * sizeof(double) * 2;
  for (const auto& w : p.W) b += w.size() * sizeof(double);
  return b;
}
