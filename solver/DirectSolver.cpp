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
// they join, so entries of rows seen before are kept.
//
// With A = P'LL'P (CHOLMOD's supernodal factor), S = D - Y'Y for
// Y = L^-1 P V'. A row touches a few neighbouring points, so its column of Y
// is nonzero only on the supernodes from those points up to the root of the
// supernodal tree: a new row costs one forward substitution along that path
// (a small part of a full solve), and the entries of S are dot products of
// two paths over the supernodes they share. A correction is then one full
// forward and one full backward substitution with the Y columns in between.
// The eps shift keeps A definite when the rows leave part of the null space
// free; iterative refinement on the exact system removes its effect
// everywhere else.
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

// A column of Y = L^-1 P V': the supernodes it is nonzero on (ascending),
// where each one's values start, and the values (a supernode's columns in
// order).
struct CPathColumn {
  std::vector<int> supers;
  std::vector<int> offsets;
  std::vector<double> values;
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
  cholmod_dense* Yw = nullptr;
  cholmod_dense* E = nullptr;
  int n = 0;
  // The supernodal tree of L: first column of every supernode (and n at the
  // end), the supernode of every column, every supernode's parent (-1 at a
  // root), the inverse of the fill-reducing permutation, and work arrays
  // (all zero between uses).
  std::vector<int> superStart, superOf, parent, invPerm, superMark, path;
  std::vector<double> work;
  Eigen::VectorXd below;
  CCsrMatrix H;
  double rho = 0.0, eps = 0.0;
  std::vector<CRow> base;          // G0
  std::vector<int> baseToCurrent;  // current row index of a kept base row, -1 if not kept
  std::vector<CBorderRow> border;  // V: the m current rows, then the dropped base rows
  int m = 0;
  Eigen::MatrixXd S;           // Schur complement D - V A^-1 V' = D - Y'Y
  std::vector<CPathColumn> Y;  // L^-1 P v' for every border row v
  Eigen::PartialPivLU<Eigen::MatrixXd> lu;
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
  bool useCod = false;
  int factorisations = 0, rowSolves = 0;
  std::string error;

  CImpl() {
    cholmod_start(&cm);
    cm.print = 0;
    cm.error_handler = nullptr;
    // The row paths walk supernodes; small systems are factorised the same
    // way.
    cm.supernodal = CHOLMOD_SUPERNODAL;
  }
  ~CImpl() {
    FreeFactor();
    cholmod_finish(&cm);
  }
  void FreeFactor() {
    if (L) cholmod_free_factor(&L, &cm);
    if (X) cholmod_free_dense(&X, &cm);
    if (Yw) cholmod_free_dense(&Yw, &cm);
    if (E) cholmod_free_dense(&E, &cm);
    L = nullptr;
  }

  // x <- L^-1 x (sys CHOLMOD_L) or L'^-1 x (CHOLMOD_Lt), n entries, in the
  // factor's permuted order.
  void SolveTriangle(int sys, double* x) {
    cholmod_dense B;
    B.nrow = n;
    B.ncol = 1;
    B.nzmax = n;
    B.d = n;
    B.x = x;
    B.z = nullptr;
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    cholmod_solve2(sys, L, &B, nullptr, &X, nullptr, &Yw, &E, &cm);
    std::copy(static_cast<double*>(X->x), static_cast<double*>(X->x) + n, x);
  }

  bool Factorise(const CCsrMatrix& h, const CSparseRow* G, int rows);
  void BuildTree();
  void ForwardPath(const CRow& row, CPathColumn& y);
  double PathDot(const CPathColumn& a, const CPathColumn& b);
  Eigen::MatrixXd PathGram(const std::vector<CPathColumn>& cols);
  void Rebord(const CSparseRow* G, int rows);
  void FactorSchur();
  bool Correction(const double* rh, const double* rb, double* u, double* v);
};

bool CDirectSolver::CImpl::Factorise(const CCsrMatrix& h, const CSparseRow* G, int rows) {
  FreeFactor();
  border.clear();
  Y.clear();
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
  if (cm.status != CHOLMOD_OK || !L->is_super) {
    error = "the factorisation failed";
    FreeFactor();
    return false;
  }
  ++factorisations;
  BuildTree();
  Rebord(G, rows);
  return true;
}

void CDirectSolver::CImpl::BuildTree() {
  const int ns = static_cast<int>(L->nsuper);
  const int* sup = static_cast<const int*>(L->super);
  const int* pi = static_cast<const int*>(L->pi);
  const int* ls = static_cast<const int*>(L->s);
  const int* perm = static_cast<const int*>(L->Perm);
  superStart.assign(sup, sup + ns + 1);
  superOf.assign(n, 0);
  for (int s = 0; s < ns; ++s)
    for (int k = sup[s]; k < sup[s + 1]; ++k) superOf[k] = s;
  // The parent holds the first row below a supernode's own columns.
  parent.assign(ns, -1);
  for (int s = 0; s < ns; ++s) {
    const int own = sup[s + 1] - sup[s];
    if (pi[s + 1] - pi[s] > own) parent[s] = superOf[ls[pi[s] + own]];
  }
  invPerm.assign(n, 0);
  for (int k = 0; k < n; ++k) invPerm[perm[k]] = k;
  superMark.assign(ns, -1);
  work.assign(n, 0.0);
}

void CDirectSolver::CImpl::ForwardPath(const CRow& row, CPathColumn& y) {
  const int* pi = static_cast<const int*>(L->pi);
  const int* px = static_cast<const int*>(L->px);
  const int* ls = static_cast<const int*>(L->s);
  const double* lx = static_cast<const double*>(L->x);
  // The supernodes from the row's points to the root; ancestors come after
  // their descendants in the numbering, so ascending order is an order of
  // elimination.
  path.clear();
  for (size_t e = 0; e < row.cols.size(); ++e) {
    const int k = invPerm[row.cols[e]];
    work[k] += row.vals[e];
    for (int s = superOf[k]; s >= 0 && superMark[s] < 0; s = parent[s]) {
      superMark[s] = 0;
      path.push_back(s);
    }
  }
  std::sort(path.begin(), path.end());
  y.supers = path;
  y.offsets.resize(path.size());
  size_t size = 0;
  for (size_t a = 0; a < path.size(); ++a) {
    y.offsets[a] = static_cast<int>(size);
    size += superStart[path[a] + 1] - superStart[path[a]];
  }
  y.values.resize(size);
  for (size_t a = 0; a < path.size(); ++a) {
    const int s = path[a];
    superMark[s] = -1;
    const int k0 = superStart[s], cols = superStart[s + 1] - k0;
    const int rows = pi[s + 1] - pi[s];
    const int* ri = ls + pi[s];
    // The supernode's block: rows x cols, column-major; its top is the
    // triangle, the rest updates the ancestors' entries.
    const Eigen::Map<const Eigen::MatrixXd> block(lx + px[s], rows, cols);
    Eigen::Map<Eigen::VectorXd> xs(work.data() + k0, cols);
    block.topRows(cols).triangularView<Eigen::Lower>().solveInPlace(xs);
    if (rows > cols) {
      below.noalias() = block.bottomRows(rows - cols) * xs;
      for (int i = cols; i < rows; ++i) work[ri[i]] -= below[i - cols];
    }
    std::copy(xs.data(), xs.data() + cols, y.values.begin() + y.offsets[a]);
    xs.setZero();
  }
}

Eigen::MatrixXd CDirectSolver::CImpl::PathGram(const std::vector<CPathColumn>& y) {
  // For every supernode the columns that pass through it (and where its
  // values sit in each); its contribution to Y'Y is the Gram matrix of
  // those short blocks.
  const int q = static_cast<int>(y.size()), ns = static_cast<int>(superStart.size()) - 1;
  std::vector<int> start(ns + 1, 0);
  for (const CPathColumn& c : y)
    for (int s : c.supers) ++start[s + 1];
  for (int s = 0; s < ns; ++s) start[s + 1] += start[s];
  std::vector<std::pair<int, int>> at(start[ns]);
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int j = 0; j < q; ++j)
    for (size_t a = 0; a < y[j].supers.size(); ++a)
      at[fill[y[j].supers[a]]++] = {j, y[j].offsets[a]};
  Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(q, q), block, part;
  for (int s = 0; s < ns; ++s) {
    const int r = start[s + 1] - start[s];
    if (r == 0) continue;
    const int cols = superStart[s + 1] - superStart[s];
    block.resize(cols, r);
    for (int t = 0; t < r; ++t) {
      const auto& [j, off] = at[start[s] + t];
      block.col(t) = Eigen::Map<const Eigen::VectorXd>(y[j].values.data() + off, cols);
    }
    part.noalias() = block.transpose() * block;
    for (int b = 0; b < r; ++b)
      for (int a = 0; a < r; ++a)
        gram(at[start[s] + a].first, at[start[s] + b].first) += part(a, b);
  }
  return gram;
}

double CDirectSolver::CImpl::PathDot(const CPathColumn& a, const CPathColumn& b) {
  // Both lists ascend; the shared supernodes are the common ancestors.
  double sum = 0.0;
  size_t i = 0, j = 0;
  while (i < a.supers.size() && j < b.supers.size()) {
    if (a.supers[i] < b.supers[j]) {
      ++i;
    } else if (b.supers[j] < a.supers[i]) {
      ++j;
    } else {
      const int cols = superStart[a.supers[i] + 1] - superStart[a.supers[i]];
      const double* x = a.values.data() + a.offsets[i];
      const double* z = b.values.data() + b.offsets[j];
      for (int c = 0; c < cols; ++c) sum += x[c] * z[c];
      ++i;
      ++j;
    }
  }
  return sum;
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
  std::vector<CPathColumn> y2(q);
  for (int j = 0; j < q; ++j)
    if (old[j] >= 0) y2[j] = std::move(Y[old[j]]);
  // New rows: their paths first, then their entries against every row.
  for (int j : fresh) ForwardPath(next[j].row, y2[j]);
  rowSolves += static_cast<int>(fresh.size());
  std::vector<char> isFresh(q, 0);
  for (int j : fresh) isFresh[j] = 1;
  if (fresh.size() * 4 >= static_cast<size_t>(q)) {
    // Many new rows (a first solve): the whole Y'Y, supernode by supernode.
    const Eigen::MatrixXd gram = PathGram(y2);
    for (int j = 0; j < q; ++j)
      for (int i = 0; i < q; ++i)
        if (isFresh[i] || isFresh[j]) s(i, j) = (i == j ? next[j].d : 0.0) - gram(i, j);
  } else {
    for (int j : fresh)
      for (int i = 0; i < q; ++i) {
        if (isFresh[i] && i < j) continue;  // set when row i was done
        const double v = (i == j ? next[j].d : 0.0) - PathDot(y2[i], y2[j]);
        s(i, j) = s(j, i) = v;
      }
  }
  border = std::move(next);
  m = rows;
  S = std::move(s);
  Y = std::move(y2);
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
  // c = L^-1 P f; then V A^-1 f = Y'c and h = A^-1 (f - V'y) = P'L'^-1 (c - Y y).
  const int* perm = static_cast<const int*>(L->Perm);
  std::vector<double> c(n);
  for (int k = 0; k < n; ++k) c[k] = f[perm[k]];
  SolveTriangle(CHOLMOD_L, c.data());
  if (q > 0) {
    Eigen::VectorXd g(q);
    for (int j = 0; j < q; ++j) {
      double yc = 0.0;
      const CPathColumn& col = Y[j];
      for (size_t a = 0; a < col.supers.size(); ++a) {
        const int k0 = superStart[col.supers[a]], cols = superStart[col.supers[a] + 1] - k0;
        const double* x = col.values.data() + col.offsets[a];
        for (int t = 0; t < cols; ++t) yc += x[t] * c[k0 + t];
      }
      g[j] = (j < m ? rb[j] : 0.0) - yc;
    }
    const Eigen::VectorXd y = useCod ? Eigen::VectorXd(cod.solve(g)) : Eigen::VectorXd(lu.solve(g));
    for (int j = 0; j < q; ++j) {
      const double yj = y[j];
      const CPathColumn& col = Y[j];
      for (size_t a = 0; a < col.supers.size(); ++a) {
        const int k0 = superStart[col.supers[a]], cols = superStart[col.supers[a] + 1] - k0;
        const double* x = col.values.data() + col.offsets[a];
        for (int t = 0; t < cols; ++t) c[k0 + t] -= yj * x[t];
      }
    }
    for (int j = 0; j < m; ++j) v[j] = y[j];
  }
  SolveTriangle(CHOLMOD_Lt, c.data());
  for (int k = 0; k < n; ++k) u[perm[k]] = c[k];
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
  m_pImpl->Y.clear();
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
  for (const CPathColumn& y : p.Y)
    b += y.values.size() * sizeof(double) + (y.supers.size() + y.offsets.size()) * sizeof(int);
  return b;
}
