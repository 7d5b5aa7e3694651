// Assembly of the constrained system: the numbering of the active points, the
// energy matrix m_SparseH (area-weighted squared second differences along
// rows and columns, twist over leaf cells, second differences along fairness
// curves) and the constraint rows m_SparseC with their values.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

// A sparse vector on point numbers: (number, coefficient), each number once.
using CTerm = std::vector<std::pair<int, double>>;

void AddToTerm(CTerm& v, int number, double coef) {
  for (auto& e : v)
    if (e.first == number) {
      e.second += coef;
      return;
    }
  v.emplace_back(number, coef);
}

// A point of the grid's energy terms: its number and grid position.
struct CGridTerm {
  int number, i, j;
  double coef;
};

// The energy matrix is assembled straight into its compressed rows, in
// passes over the same sequence of terms. The pattern pass counts each
// row's distinct columns; the fill pass then places every column where a
// row's Add would have appended it (in the order the columns are first met)
// and sums the values in the order they come, so the rows are exactly those
// of per-row Add. A rebuild that keeps the numbering first tries the
// existing pattern: the reuse pass checks that every term finds its column,
// that the columns are first met in the pattern's order and that none is
// left unmet; anything else, and the two passes run afresh.
//
// The entries within two grid steps of a row's point are found through a
// table of 5 x 5 offsets per row (entry index + 1, 0: not there); farther
// columns (coarse cells, curve stencils) are searched in the row.
class CEnergyBuilder {
 public:
  enum EPass { PATTERN, FILL, REUSE };
  CEnergyBuilder(const CGrid& g, CCsrMatrix& H, EPass pass)
      : m_Grid(g), m_H(H), m_ePass(pass), m_iRows(g.m_iNbAPoints) {
    m_vSlot.assign(kOffsets * static_cast<size_t>(m_iRows), 0);
    if (pass == PATTERN) {
      m_H.m_viStart.assign(static_cast<size_t>(m_iRows) + 1, 0);
    } else {
      m_vCount.assign(m_iRows, 0);
      if (pass == REUSE) IndexPattern();
    }
  }
  // A term between two grid points, whose positions are at hand.
  void AddGrid(const CGridTerm& r, const CGridTerm& c, double value) {
    Add(r.number, c.number, c.i - r.i, c.j - r.j, value);
  }
  // A term between two point numbers.
  void AddNumbers(int r, int c, double value) {
    const double* pr = &m_Grid.m_pfHPoints[2 * static_cast<size_t>(r)];
    const double* pc = &m_Grid.m_pfHPoints[2 * static_cast<size_t>(c)];
    Add(r, c, static_cast<int>(pc[0] - pr[0]), static_cast<int>(pc[1] - pr[1]), value);
  }
  // Ends the pass: the pattern pass sizes the matrix for the fill pass;
  // false when a reuse pass found the pattern changed.
  bool Finish() {
    if (m_ePass == PATTERN) {
      std::sort(m_vFar.begin(), m_vFar.end());
      m_vFar.erase(std::unique(m_vFar.begin(), m_vFar.end()), m_vFar.end());
      for (const unsigned long long rc : m_vFar) ++m_H.m_viStart[(rc >> 32) + 1];
      for (int r = 0; r < m_iRows; ++r) m_H.m_viStart[r + 1] += m_H.m_viStart[r];
      const size_t nnz = static_cast<size_t>(m_H.m_viStart.back());
      m_H.m_viColumn.assign(nnz, -1);
      m_H.m_viColumn.shrink_to_fit();
      m_H.m_vdValue.assign(nnz, 0.0);
      m_H.m_vdValue.shrink_to_fit();
      return true;
    }
    if (m_ePass == REUSE && !m_bChanged)
      for (int r = 0; r < m_iRows && !m_bChanged; ++r) m_bChanged = m_vCount[r] != m_H.RowCount(r);
    return !m_bChanged;
  }

 private:
  static constexpr size_t kOffsets = 25;  // the 5 x 5 offsets around a point

  void Add(int r, int c, int di, int dj, double value) {
    const unsigned ui = static_cast<unsigned>(di + 2), uj = static_cast<unsigned>(dj + 2);
    const bool near = ui < 5 && uj < 5;
    unsigned char* slot =
        near ? &m_vSlot[kOffsets * static_cast<size_t>(r) + 5 * uj + ui] : nullptr;
    if (m_ePass == PATTERN) {
      if (!near) {
        m_vFar.push_back(static_cast<unsigned long long>(r) << 32 | static_cast<unsigned>(c));
      } else if (!*slot) {
        *slot = 1;
        ++m_H.m_viStart[r + 1];
      }
      return;
    }
    if (m_bChanged) return;
    const int start = m_H.m_viStart[r];
    int at = slot && *slot ? *slot - 1 : Find(r, c);
    if (m_ePass == FILL) {
      if (at < 0) {
        // First met: appended, as a row's Add would.
        at = m_vCount[r]++;
        if (start + at >= m_H.m_viStart[r + 1]) {
          m_bChanged = true;  // the terms differ from the pattern pass's
          return;
        }
        m_H.m_viColumn[start + at] = c;
        m_H.m_vdValue[start + at] = value;
        if (slot && at < 255) *slot = static_cast<unsigned char>(at + 1);
        return;
      }
      m_H.m_vdValue[start + at] += value;
      return;
    }
    // Reuse: the column must be there, met for the first time in order.
    if (at < 0 || at > m_vCount[r]) {
      m_bChanged = true;
      return;
    }
    if (at == m_vCount[r]) {
      ++m_vCount[r];
      m_H.m_vdValue[start + at] = value;
    } else {
      m_H.m_vdValue[start + at] += value;
    }
  }
  // The index of column c in row r (among the entries placed so far in the
  // fill pass), -1 when absent.
  int Find(int r, int c) const {
    const int start = m_H.m_viStart[r];
    const int end = m_ePass == FILL ? start + m_vCount[r] : m_H.m_viStart[r + 1];
    for (int e = start; e < end; ++e)
      if (m_H.m_viColumn[e] == c) return e - start;
    return -1;
  }
  // The offset table of the pattern in force, for the reuse pass.
  void IndexPattern() {
    const double* pts = m_Grid.m_pfHPoints.data();
    for (int r = 0; r < m_iRows; ++r) {
      const int start = m_H.m_viStart[r], count = m_H.RowCount(r);
      for (int at = 0; at < count && at < 255; ++at) {
        const int c = m_H.m_viColumn[start + at];
        if (c < 0 || c >= m_iRows) continue;
        const unsigned ui = static_cast<unsigned>(static_cast<int>(pts[2 * c] - pts[2 * r]) + 2);
        const unsigned uj =
            static_cast<unsigned>(static_cast<int>(pts[2 * c + 1] - pts[2 * r + 1]) + 2);
        if (ui < 5 && uj < 5)
          m_vSlot[kOffsets * static_cast<size_t>(r) + 5 * uj + ui] =
              static_cast<unsigned char>(at + 1);
      }
    }
  }

  const CGrid& m_Grid;
  CCsrMatrix& m_H;
  const EPass m_ePass;
  const int m_iRows;
  bool m_bChanged = false;
  std::vector<unsigned char> m_vSlot;
  std::vector<int> m_vCount;               // FILL: entries placed; REUSE: entries met
  std::vector<unsigned long long> m_vFar;  // PATTERN: (row, column) pairs off the table
};

// Calls add(p, q, value) for the entries of w * v * v' (v's coefficients
// coef(p)): the squares on the diagonal, then each mixed product once into
// each of its two symmetric positions. Each mixed product is computed once,
// so the matrix stays exactly symmetric.
template <class Coef, class Add>
void ForOuterProduct(size_t count, double w, Coef coef, Add add) {
  for (size_t p = 0; p < count; ++p) add(p, p, w * coef(p) * coef(p));
  for (size_t p = 0; p < count; ++p)
    for (size_t q = p + 1; q < count; ++q) {
      const double m = w * coef(p) * coef(q);
      add(p, q, m);
      add(q, p, m);
    }
}

// Adds w * v * v' to the energy.
void AddOuterProduct(CEnergyBuilder& H, const CTerm& v, double w) {
  ForOuterProduct(
      v.size(), w, [&v](size_t p) { return v[p].second; },
      [&](size_t p, size_t q, double m) { H.AddNumbers(v[p].first, v[q].first, m); });
}

// The same for terms on grid points.
void AddGridOuterProduct(CEnergyBuilder& H, const CGridTerm* v, size_t count, double w) {
  ForOuterProduct(
      count, w, [v](size_t p) { return v[p].coef; },
      [&](size_t p, size_t q, double m) { H.AddGrid(v[p], v[q], m); });
}

// An interpolation stencil: the valid pairs (number >= 0, weight != 0) of the
// surface value at a world point; false outside the grid.
bool GetStencil(CGrid& g, double x, double y, CTerm* out) {
  int numbers[8];
  double weights[8];
  out->clear();
  if (!g.m_pQuadTree->GetInterpolationCoefs(x, y, numbers, weights, 0)) return false;
  for (int k = 0; k < 8; ++k)
    if (numbers[k] >= 0 && weights[k] != 0.0) AddToTerm(*out, numbers[k], weights[k]);
  return true;
}

// What the second differences ask of the tree, answered from grid-indexed
// tables filled in the one walk over the leaves instead of walks from the
// root: which leaf a span between two grid points lies in (as
// CQuadT::IsInsideLeaf, ties included) and whether the cell side between two
// neighbouring active points is a gap edge. Such a side is always a current
// sub-edge of a leaf side (a longer side has an active midpoint), and every
// segment of the grid has one edge object, so the table of current
// sub-edges gives the side CQuadT::FindEdge finds.
class CLeafIndex {
 public:
  explicit CLeafIndex(const CGrid& g) : m_iN(g.m_iGridSize - 1), m_iSize(g.m_iGridSize) {
    m_vLeaf.resize(static_cast<size_t>(m_iN) * m_iN);
    m_vSpan.assign(2 * static_cast<size_t>(m_iSize) * m_iSize, 0);
  }
  // Records a leaf: its rectangle on every unit cell it covers, and the far
  // end and gap flag of every current sub-edge of its sides.
  void AddLeaf(const CQuadT* c) {
    const CRect r{static_cast<unsigned short>(c->m_iI0), static_cast<unsigned short>(c->m_iJ0),
                  static_cast<unsigned short>(c->m_iI1), static_cast<unsigned short>(c->m_iJ1)};
    for (int j = c->m_iJ0; j < c->m_iJ1; ++j)
      std::fill_n(&m_vLeaf[static_cast<size_t>(j) * m_iN + c->m_iI0], c->m_iI1 - c->m_iI0, r);
    for (const CEdge* side : c->m_pEdge)
      ForEachCurrentSubEdge(side, [this](const CEdge* e) {
        const bool alongX = e->m_iY0 == e->m_iY1;
        m_vSpan[SpanAt(e->m_iX0, e->m_iY0, alongX)] = static_cast<unsigned short>(
            (alongX ? e->m_iX1 : e->m_iY1) | (e->IsGapEdge() ? kGap : 0));
      });
  }
  // IsInsideLeaf for a span along x (i0 < i1) on row j. Where the row is
  // the dividing line of a cell, the walk takes the lower child first.
  bool InsideX(int i0, int i1, int j) const {
    return Contains(At(i0, j > 0 ? j - 1 : 0), i0, j, i1, j);
  }
  // IsInsideLeaf for a span along y (j0 < j1) on column i. Where the column
  // is the dividing line of a cell, the walk takes the left child in the
  // cell's lower half and the right child in its upper half.
  bool InsideY(int i, int j0, int j1) const {
    int col;
    if (i <= 0) {
      col = 0;
    } else if (i >= m_iN) {
      col = m_iN - 1;
    } else {
      const int s = 2 << __builtin_ctz(static_cast<unsigned>(i));
      const int cy = (j0 / s) * s + s / 2;
      col = j1 <= cy ? i - 1 : i;
    }
    return Contains(At(col, j0), i, j0, i, j1);
  }
  // Whether the side from (x0, y0) to (x1, y1), along x or y with x0 <= x1
  // and y0 <= y1, is a current gap edge.
  bool IsGap(int x0, int y0, int x1, int y1) const {
    const bool alongX = y0 == y1;
    const unsigned short v = m_vSpan[SpanAt(x0, y0, alongX)];
    return (v & kGap) && (v & ~kGap) == (alongX ? x1 : y1);
  }

 private:
  struct CRect {
    unsigned short i0, j0, i1, j1;
  };
  static constexpr unsigned short kGap = 0x8000;  // coordinates stay below 2^15
  static bool Contains(const CRect& c, int i0, int j0, int i1, int j1) {
    return i0 >= c.i0 && i1 <= c.i1 && j0 >= c.j0 && j1 <= c.j1;
  }
  const CRect& At(int i, int j) const { return m_vLeaf[static_cast<size_t>(j) * m_iN + i]; }
  size_t SpanAt(int x, int y, bool alongX) const {
    return 2 * (static_cast<size_t>(y) * m_iSize + x) + (alongX ? 0 : 1);
  }

  int m_iN, m_iSize;
  std::vector<CRect> m_vLeaf;           // the leaf of every unit cell
  std::vector<unsigned short> m_vSpan;  // per point and direction: far end | kGap, 0: none
};

// Area weights: the leaf hands each current sub-edge of its sides
// length * distance-to-centre / 4 to both end points. The centre is the
// integer midpoint (the (x0, y0) corner for a cell one step wide).
void AddLeafAreas(CQuadT* c) {
  const double cu = c->CenterI(), cv = c->CenterJ();
  for (CEdge* e : c->m_pEdge) e->AddArea(cu, cv);
}

// Twist of an unmarked leaf: t * (h(a) + h(d) - h(b) - h(c))^2 with
// t = (cell area in grid units) / (world area)^2 / 16.
void AddTorsionTerm(const CGrid& g, CEnergyBuilder& H, const CQuadT* c) {
  if (c->m_iMask & 63) return;
  auto term = [&g](int i, int j, double coef) {
    return CGridTerm{g.m_piHNumber[g.Index(i, j)], i, j, coef};
  };
  const CGridTerm v[4] = {term(c->m_iI0, c->m_iJ0, 1.0), term(c->m_iI1, c->m_iJ1, 1.0),
                          term(c->m_iI1, c->m_iJ0, -1.0), term(c->m_iI0, c->m_iJ1, -1.0)};
  for (const CGridTerm& t : v)
    if (t.number < 0) return;
  const double wh = c->m_dWidth * c->m_dHeight;
  const double t = double(c->m_iI1 - c->m_iI0) * (c->m_iJ1 - c->m_iJ0) / (wh * wh) / 16;
  AddGridOuterProduct(H, v, 4, t);
}

// The world position of every grid line, UToWorld and VToWorld computed once.
struct CGridLines {
  explicit CGridLines(const CGrid& g) : u(g.m_iGridSize), v(g.m_iGridSize) {
    for (int k = 0; k < g.m_iGridSize; ++k) {
      u[k] = g.UToWorld(k);
      v[k] = g.VToWorld(k);
    }
  }
  std::vector<double> u, v;
};

// The second difference at P = (i, j) along x (dx = 1) or y (dx = 0), when
// both neighbours exist, both spans lie in one leaf each, P is not on a
// normal-breaking curve and neither span is a gap edge.
void AddSecondDifference(const CGrid& g, const CLeafIndex& index, const CGridLines& lines,
                         CEnergyBuilder& H, int i, int j, int alongX) {
  const int di = alongX ? 1 : 0, dj = alongX ? 0 : 1;
  int li, lj, ri, rj;
  if (!g.FindActiveNeighbour(i, j, -di, -dj, &li, &lj)) return;
  if (!g.FindActiveNeighbour(i, j, di, dj, &ri, &rj)) return;
  const bool inside = alongX ? index.InsideX(li, i, j) && index.InsideX(i, ri, j)
                             : index.InsideY(i, lj, j) && index.InsideY(i, j, rj);
  if (!inside) return;
  if (g.GetGridPointMask(i, j, 1)) return;
  if (index.IsGap(li, lj, i, j) || index.IsGap(i, j, ri, rj)) return;
  const double h1 = alongX ? lines.u[i] - lines.u[li] : lines.v[j] - lines.v[lj];
  const double h2 = alongX ? lines.u[ri] - lines.u[i] : lines.v[rj] - lines.v[j];
  const int nl = g.m_piHNumber[g.Index(li, lj)];
  const int np = g.m_piHNumber[g.Index(i, j)];
  const int nr = g.m_piHNumber[g.Index(ri, rj)];
  if (nl < 0 || np < 0 || nr < 0) return;
  const double mean = (h1 + h2) / 2;
  const double w = g.m_pfPointArea[g.Index(i, j)] / 16 / (mean * mean * (h1 * h2) * (h1 * h2));
  const CGridTerm v[3] = {{nr, ri, rj, h1}, {np, i, j, -(h1 + h2)}, {nl, li, lj, h2}};
  AddGridOuterProduct(H, v, 3, w);
}

struct CSample {
  double x, y;
};

// Samples of the segment A -> B, one leaf's smaller side apart; the step
// that reaches or passes B is replaced by B. A sample outside the grid ends
// the list (it and everything after it give no terms). The list never holds
// more than `limit` samples (what is left of its curve's budget).
std::vector<CSample> SampleSegment(CGrid& g, CSample A, CSample B, size_t limit) {
  std::vector<CSample> s{A};
  const double len = std::hypot(B.x - A.x, B.y - A.y);
  if (len == 0.0 || !std::isfinite(len)) return s;
  const double ux = (B.x - A.x) / len, uy = (B.y - A.y) / len;
  while (s.size() < limit) {
    const CSample cur = s.back();
    CQuadT* leaf = g.m_pQuadTree->FindLeafAt(cur.x, cur.y);
    if (!leaf) {
      s.pop_back();
      return s;
    }
    const double step = std::min(leaf->m_dWidth, leaf->m_dHeight);
    if (!(step > 0.0)) return s;
    const CSample next{cur.x + step * ux, cur.y + step * uy};
    if ((cur.x - next.x) * (B.x - next.x) + (cur.y - next.y) * (B.y - next.y) >= 0) {
      s.push_back(B);
      return s;
    }
    s.push_back(next);
  }
  return s;
}

// w * (second derivative along the arc)^2 * arc element at the middle sample.
void AddThreePointTerm(CGrid& g, CEnergyBuilder& H, const CSample& p, const CSample& q,
                       const CSample& r, double w) {
  CTerm sp, sq, sr;
  if (!GetStencil(g, p.x, p.y, &sp) || !GetStencil(g, q.x, q.y, &sq) ||
      !GetStencil(g, r.x, r.y, &sr))
    return;
  const double d1 = std::hypot(q.x - p.x, q.y - p.y);
  const double d2 = std::hypot(r.x - q.x, r.y - q.y);
  if (d1 == 0.0 || d2 == 0.0) return;
  const double f = w / (0.5 * (d1 + d2) * (d1 * d2) * (d1 * d2));
  CTerm v;
  for (const auto& e : sp) AddToTerm(v, e.first, d2 * e.second);
  for (const auto& e : sq) AddToTerm(v, e.first, -(d1 + d2) * e.second);
  for (const auto& e : sr) AddToTerm(v, e.first, d1 * e.second);
  AddOuterProduct(H, v, f);
}

void AddSegmentFairness(CGrid& g, CEnergyBuilder& H, CSample A, CSample B, double wA, double wB,
                        size_t& budget) {
  const std::vector<CSample> s = SampleSegment(g, A, B, budget);
  budget -= std::min(budget, s.size());
  if (s.size() < 3) return;
  const bool byX = std::fabs(B.x - A.x) > std::fabs(B.y - A.y);
  const double span = byX ? B.x - A.x : B.y - A.y;
  for (size_t t = 1; t + 1 < s.size(); ++t) {
    const double tau = ((byX ? s[t].x - A.x : s[t].y - A.y)) / span;
    AddThreePointTerm(g, H, s[t - 1], s[t], s[t + 1], wA + tau * (wB - wA));
  }
}

}  // namespace

void CGrid::BuildHNumerotation() {
  ++m_iSystemVersion;
  // Surface heights between grid points are read through the numbering.
  SurfaceChanged();
  const int n = m_iGridSize;
  std::fill(m_piHLevelCode.begin(), m_piHLevelCode.end(), 0);
  std::fill(m_piHNumber.begin(), m_piHNumber.end(), -1);
  const int corners[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};
  for (int k = 0; k < 4; ++k) {
    const int p = Index(corners[k][0], corners[k][1]);
    m_piHLevelCode[p] = 1;
    m_piHNumber[p] = k;
  }
  int counter = 4;
  int code = 2;
  for (int L = m_iMaxLevel; L >= 1; --L) {
    counter = m_pQuadTree->NumberLevel(L, counter, code);
    counter = m_pQuadTree->NumberLevel(L, counter, code + 1);
    code += 2;
  }
  m_iNbAPoints = counter;
  std::cout << counter << " points" << std::endl;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int p = Index(i, j);
      if (!(m_piPointMask[p] & 8)) continue;
      const int num = m_piHNumber[p];
      if (num < 0) continue;
      m_pfWaveCoef[num] = m_pfWaveCoefGrid[p];
      m_pfHPoints[2 * num] = i;
      m_pfHPoints[2 * num + 1] = j;
    }
  m_dCstrScale = 10.0;
  m_iNbCells = m_pQuadTree->CountLeaves();
}

int CGrid::FindActiveNeighbour(int i, int j, int di, int dj, int* ni, int* nj) const {
  for (;;) {
    i += di;
    j += dj;
    if (i < 0 || j < 0 || i >= m_iGridSize || j >= m_iGridSize) return 0;
    if (m_piPointMask[Index(i, j)] & 8) {
      *ni = i;
      *nj = j;
      return 1;
    }
  }
}

namespace {

// Squared second differences along every fairness curve.
void AddCurveFairness(CGrid& g, CEnergyBuilder& H) {
  for (const auto& curve : g.m_lstCurves) {
    if (!(curve->m_iType & CURVE_FAIRNESS)) continue;
    std::vector<const CCntrNode*> nodes;
    for (const auto& node : curve->m_lstNodes) nodes.push_back(node.get());
    const size_t m = nodes.size();
    if (m < 2) continue;
    const size_t segments = curve->m_bClosed ? m : m - 1;
    // A curve gets at most as many samples as the grid has positions: a
    // curve across a grid of reasonable proportions needs far fewer (about
    // 2^M per crossing), while many zigzag segments over a rectangle of
    // absurd proportions would otherwise ask for billions.
    size_t budget = static_cast<size_t>(g.m_iGridSize) * g.m_iGridSize;
    for (size_t k = 0; k < segments && budget > 0; ++k) {
      const CCntrNode& a = *nodes[k];
      const CCntrNode& b = *nodes[(k + 1) % m];
      AddSegmentFairness(g, H, {a.m_dX, a.m_dY}, {b.m_dX, b.m_dY},
                         (a.m_dCurvLeft + a.m_dCurvRight) / 2, (b.m_dCurvLeft + b.m_dCurvRight) / 2,
                         budget);
    }
  }
}

// Every term of the energy, in the order the passes see them: the twist of
// the leaves, the second differences along rows and columns, the fairness
// curves and the depth map's diagonal.
void AddEnergyTerms(CGrid& g, CEnergyBuilder& H, const CLeafIndex& index,
                    const std::vector<double>& depthDiagonal) {
  g.m_pQuadTree->ForEachLeaf([&g, &H](CQuadT* c) { AddTorsionTerm(g, H, c); });
  const CGridLines lines(g);
  for (int j = 0; j < g.m_iGridSize; ++j)
    for (int i = 0; i < g.m_iGridSize; ++i) {
      if (!(g.m_piPointMask[g.Index(i, j)] & 8)) continue;
      AddSecondDifference(g, index, lines, H, i, j, 1);
      AddSecondDifference(g, index, lines, H, i, j, 0);
    }
  AddCurveFairness(g, H);
  for (size_t k = 0; k < depthDiagonal.size(); ++k)
    if (depthDiagonal[k] > 0.0)
      H.AddNumbers(static_cast<int>(k), static_cast<int>(k), depthDiagonal[k]);
}

}  // namespace

void CGrid::AddGridSmoothness() {
  ++m_iSystemVersion;
  std::fill(m_pfPointArea.begin(), m_pfPointArea.end(), 0.0);
  // One walk over the leaves: their area weights and the tables the second
  // differences ask, which need all leaves' areas.
  CLeafIndex index(*this);
  m_pQuadTree->ForEachLeaf([&index](CQuadT* c) {
    AddLeafAreas(c);
    index.AddLeaf(c);
  });
  std::vector<double> depthDiagonal;
  AddDepthTerm(&depthDiagonal);
  // A rebuild with the same number of points first tries the pattern in
  // force (an unchanged tree gives the same one).
  if (m_SparseH.Rows() == m_iNbAPoints && m_iNbAPoints > 0) {
    CEnergyBuilder reuse(*this, m_SparseH, CEnergyBuilder::REUSE);
    AddEnergyTerms(*this, reuse, index, depthDiagonal);
    if (reuse.Finish()) return;
  }
  {
    CEnergyBuilder pattern(*this, m_SparseH, CEnergyBuilder::PATTERN);
    AddEnergyTerms(*this, pattern, index, depthDiagonal);
    pattern.Finish();
  }
  CEnergyBuilder fill(*this, m_SparseH, CEnergyBuilder::FILL);
  AddEnergyTerms(*this, fill, index, depthDiagonal);
  fill.Finish();
}

void CGrid::ClearConstraintRows() {
  m_SparseC.clear();
  m_SparseC.shrink_to_fit();
  m_pfCstrValues.clear();
  m_pfCstrValues.shrink_to_fit();
  m_iNbConstraints = 0;
}

namespace {

// Appends a row and its value: both arrays grow, when full, to the smallest
// power of two greater than the index written.
CSparseRow& AppendConstraintRow(CGrid& g, double value) {
  const int r = g.m_iNbConstraints;
  if (r >= static_cast<int>(g.m_SparseC.capacity())) g.m_SparseC.reserve(NextPowerOfTwoAbove(r));
  if (r >= static_cast<int>(g.m_pfCstrValues.capacity()))
    g.m_pfCstrValues.reserve(NextPowerOfTwoAbove(r));
  g.m_SparseC.resize(r + 1);
  g.m_pfCstrValues.resize(r + 1);
  g.m_SparseC[r].Clear();
  g.m_pfCstrValues[r] = value;
  g.m_iNbConstraints = r + 1;
  return g.m_SparseC[r];
}

}  // namespace

void CGrid::AddPositionRow(double x, double y, double height) {
  CTerm s;
  if (!GetStencil(*this, x, y, &s)) return;
  CSparseRow& row = AppendConstraintRow(*this, height * m_dCstrScale);
  for (const auto& e : s) row.Add(e.first, e.second * m_dCstrScale);
}

void CGrid::AddNormalRows(double x, double y, double gx, double gy) {
  CQuadT* leaf = m_pQuadTree->FindLeafAt(x, y);
  if (!leaf) return;
  const double w = leaf->m_dWidth, h = leaf->m_dHeight;
  CTerm north, south, west, east;
  if (!GetStencil(*this, x, y + h / 2, &north) || !GetStencil(*this, x, y - h / 2, &south) ||
      !GetStencil(*this, x - w / 2, y, &west) || !GetStencil(*this, x + w / 2, y, &east))
    return;
  CSparseRow& rowY = AppendConstraintRow(*this, gy * m_dCstrScale);
  for (const auto& e : north) rowY.Add(e.first, e.second / h * m_dCstrScale);
  for (const auto& e : south) rowY.Add(e.first, -e.second / h * m_dCstrScale);
  CSparseRow& rowX = AppendConstraintRow(*this, gx * m_dCstrScale);
  for (const auto& e : east) rowX.Add(e.first, e.second / w * m_dCstrScale);
  for (const auto& e : west) rowX.Add(e.first, -e.second / w * m_dCstrScale);
}

void CGrid::SetConstraintRows() {
  for (const auto* list : {&m_lstPointCstr, &m_lstAutoCstr})
    for (const auto& c : *list) {
      if (c->m_iFlags & CSTR_INVALID) continue;
      if (c->m_iFlags & CSTR_POSITION) AddPositionRow(c->m_dX, c->m_dY, c->m_dHeight);
      if (c->m_iFlags & CSTR_NORMAL) AddNormalRows(c->m_dX, c->m_dY, c->m_dGradX, c->m_dGradY);
    }
}

void CGrid::SetSparseH() {
  if (m_iNbIter == -1) {
    std::cout << "*** SetSparseH ***" << std::endl;
    BuildHNumerotation();
    m_iNbIter = 0;
    AddGridSmoothness();
  }
  ClearConstraintRows();
  SetConstraintRows();
  // What the rows leave free is named to the user until it is held.
  FindFreeRegions(*this, &m_FreeRegions);
}
