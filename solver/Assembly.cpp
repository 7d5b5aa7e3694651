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

// Where each row keeps the entry of each column within two grid steps of its
// point, while the grid's energy is assembled into empty rows: the entries a
// row's Add would find by searching, found at once. Columns farther away
// (coarse cells) go through CSparseRow::Add. The rows end up as Add alone
// would leave them: the same entries in the same order with the same sums.
class CRowSlots {
public:
  explicit CRowSlots(const CGrid& g) : m_iRows(g.m_iNbAPoints) {
    m_vXY.assign(2 * static_cast<size_t>(m_iRows), kFar);
    for (int j = 0; j < g.m_iGridSize; ++j)
      for (int i = 0; i < g.m_iGridSize; ++i) {
        const int num = g.m_piHNumber[g.Index(i, j)];
        if (num < 0 || num >= m_iRows) continue;
        m_vXY[2 * static_cast<size_t>(num)] = i;
        m_vXY[2 * static_cast<size_t>(num) + 1] = j;
      }
    m_vSlot.assign(kOffsets * static_cast<size_t>(m_iRows), 0);
  }
  void Add(std::vector<CSparseRow>& rows, int r, int c, double value) {
    const int* pr = &m_vXY[2 * static_cast<size_t>(r)];
    const int* pc = &m_vXY[2 * static_cast<size_t>(c)];
    const unsigned di = static_cast<unsigned>(pc[0] - pr[0] + 2);
    const unsigned dj = static_cast<unsigned>(pc[1] - pr[1] + 2);
    if (pr[0] == kFar || pc[0] == kFar || di >= 5 || dj >= 5) {
      rows[r].Add(c, value);
      return;
    }
    unsigned char& slot = m_vSlot[kOffsets * static_cast<size_t>(r) + 5 * dj + di];
    CSparseRow& row = rows[r];
    if (slot) {
      row.m_vEntries[slot - 1].m_dValue += value;
      return;
    }
    // A pair (r, c) always takes the same path, and the rows start empty,
    // so a column with an empty slot is not in the row yet; a row too long
    // for the slots' index searches instead.
    if (row.Count() >= 255) {
      row.Add(c, value);
      return;
    }
    row.Append(c, value);
    slot = static_cast<unsigned char>(row.Count());
  }

private:
  static constexpr int kFar = -(1 << 30);  // a number with no grid point
  static constexpr size_t kOffsets = 25;   // the 5 x 5 offsets around a point
  int m_iRows;
  std::vector<int> m_vXY;               // grid (i, j) of each point number
  std::vector<unsigned char> m_vSlot;   // entry index + 1, 0: not there
};

// Adds w * v * v' to the rows: the squares on the diagonal, each mixed
// product once into each of its two symmetric positions. Each mixed product
// is computed once, so the matrix stays exactly symmetric.
void AddOuterProduct(std::vector<CSparseRow>& rows, const std::pair<int, double>* v, size_t count, double w,
                     CRowSlots* slots = nullptr) {
  auto add = [&](int r, int c, double value) {
    if (slots)
      slots->Add(rows, r, c, value);
    else
      rows[r].Add(c, value);
  };
  for (size_t p = 0; p < count; ++p) add(v[p].first, v[p].first, w * v[p].second * v[p].second);
  for (size_t p = 0; p < count; ++p)
    for (size_t q = p + 1; q < count; ++q) {
      const double m = w * v[p].second * v[q].second;
      add(v[p].first, v[q].first, m);
      add(v[q].first, v[p].first, m);
    }
}

void AddOuterProduct(std::vector<CSparseRow>& rows, const CTerm& v, double w) {
  AddOuterProduct(rows, v.data(), v.size(), w);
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

// Area weights: every leaf hands each current sub-edge of its sides
// length * distance-to-centre / 4 to both end points. The centre is the
// integer midpoint (the (x0, y0) corner for a cell one step wide).
void ComputePointAreas(CGrid& g) {
  std::fill(g.m_pfPointArea.begin(), g.m_pfPointArea.end(), 0.0);
  g.m_pQuadTree->ForEachLeaf([](CQuadT* c) {
    const double cu = c->CenterI(), cv = c->CenterJ();
    for (CEdge* e : c->m_pEdge) e->AddArea(cu, cv);
  });
}

// Twist of every unmarked leaf: t * (h(a) + h(d) - h(b) - h(c))^2 with
// t = (cell area in grid units) / (world area)^2 / 16.
void AddTorsionTerms(CGrid& g, CRowSlots& slots) {
  g.m_pQuadTree->ForEachLeaf([&g, &slots](CQuadT* c) {
    if (c->m_iMask & 63) return;
    const int a = g.m_piHNumber[g.Index(c->m_iI0, c->m_iJ0)];
    const int b = g.m_piHNumber[g.Index(c->m_iI1, c->m_iJ0)];
    const int cc = g.m_piHNumber[g.Index(c->m_iI0, c->m_iJ1)];
    const int d = g.m_piHNumber[g.Index(c->m_iI1, c->m_iJ1)];
    if (a < 0 || b < 0 || cc < 0 || d < 0) return;
    const double wh = c->m_dWidth * c->m_dHeight;
    const double t = double(c->m_iI1 - c->m_iI0) * (c->m_iJ1 - c->m_iJ0) / (wh * wh) / 16;
    const std::pair<int, double> v[4] = {{a, 1.0}, {d, 1.0}, {b, -1.0}, {cc, -1.0}};
    AddOuterProduct(g.m_SparseH, v, 4, t, &slots);
  });
}

// Answers the two tree questions of the second differences without walks
// from the root: which leaf a span between two grid points lies in
// (CQuadT::IsInsideLeaf) and which cell side runs between them
// (CQuadT::FindEdge), with the same answers, ties included.
class CTreeIndex {
public:
  explicit CTreeIndex(CGrid& g) : m_iN(g.m_iGridSize - 1), m_iSize(g.m_iGridSize) {
    m_vLeaf.assign(static_cast<size_t>(m_iN) * m_iN, nullptr);
    // The sides of every cell, leaves and parents, in an open-addressed
    // table with two home slots per grid point and direction, so that sides
    // near each other in the grid are near each other in the table: a tree
    // has fewer distinct sides than three times its grid points, so four
    // slots per point keep it under three quarters full.
    m_vEdges.assign(4 * static_cast<size_t>(m_iSize) * m_iSize, CSlot{kEmpty, nullptr});
    Fill(g.m_pQuadTree);
  }
  // IsInsideLeaf for a span along x (i0 < i1) on row j. Where the row is
  // the dividing line of a cell, the walk takes the lower child first.
  bool InsideX(int i0, int i1, int j) const { return Contains(At(i0, j > 0 ? j - 1 : 0), i0, j, i1, j); }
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
  // FindEdge: the first cell side with these end points in the walk's order.
  const CEdge* Edge(int x0, int y0, int x1, int y1) const {
    const unsigned long long key = Key(x0, y0, x1, y1);
    for (size_t s = Slot(x0, y0, y1);; s = Next(s)) {
      if (m_vEdges[s].key == key) return m_vEdges[s].edge;
      if (m_vEdges[s].key == kEmpty) return nullptr;
    }
  }

private:
  static bool Contains(const CQuadT* c, int i0, int j0, int i1, int j1) {
    return i0 >= c->m_iI0 && i1 <= c->m_iI1 && j0 >= c->m_iJ0 && j1 <= c->m_iJ1;
  }
  const CQuadT* At(int i, int j) const { return m_vLeaf[static_cast<size_t>(j) * m_iN + i]; }
  unsigned long long Key(int x0, int y0, int x1, int y1) const {
    const unsigned long long n = static_cast<unsigned long long>(m_iSize);
    return ((static_cast<unsigned long long>(x0) * n + y0) * n + x1) * n + y1;
  }
  static constexpr unsigned long long kEmpty = ~0ull;  // no key: coordinates are below 2^16
  // The first home slot of a side starting at (x0, y0), horizontal or not.
  size_t Slot(int x0, int y0, int y1) const {
    const size_t s = ((static_cast<size_t>(y0) * m_iSize + x0) * 2 + (y0 != y1)) * 2;
    return s < m_vEdges.size() ? s : s % m_vEdges.size();
  }
  size_t Next(size_t s) const { return s + 1 < m_vEdges.size() ? s + 1 : 0; }
  // Keeps the first side stored under a key, as the walk finds the first.
  void Insert(const CEdge* e) {
    const unsigned long long key = Key(e->m_iX0, e->m_iY0, e->m_iX1, e->m_iY1);
    size_t s = Slot(e->m_iX0, e->m_iY0, e->m_iY1);
    while (m_vEdges[s].key != kEmpty) {
      if (m_vEdges[s].key == key) return;
      s = Next(s);
    }
    m_vEdges[s] = {key, e};
  }
  void Fill(CQuadT* c) {
    for (CEdge* e : c->m_pEdge)
      if (e) Insert(e);
    if (c->IsLeaf() || !c->HasChildren()) {
      for (int j = c->m_iJ0; j < c->m_iJ1; ++j)
        for (int i = c->m_iI0; i < c->m_iI1; ++i) m_vLeaf[static_cast<size_t>(j) * m_iN + i] = c;
      return;
    }
    for (int k : {0, 3, 1, 2}) Fill(c->m_pChild[k]);
  }

  int m_iN, m_iSize;
  std::vector<const CQuadT*> m_vLeaf;  // the leaf of every unit cell
  struct CSlot {
    unsigned long long key;  // kEmpty or the key of the side
    const CEdge* edge;
  };
  std::vector<CSlot> m_vEdges;
};

bool IsGap(const CTreeIndex& index, int x0, int y0, int x1, int y1) {
  const CEdge* e = index.Edge(x0, y0, x1, y1);
  return e && e->IsGapEdge();
}

// The second difference at P = (i, j) along x (dx = 1) or y (dx = 0), when
// both neighbours exist, both spans lie in one leaf each, P is not on a
// normal-breaking curve and neither span is a gap edge.
void AddSecondDifference(CGrid& g, const CTreeIndex& index, CRowSlots& slots, int i, int j, int alongX) {
  const int di = alongX ? 1 : 0, dj = alongX ? 0 : 1;
  int li, lj, ri, rj;
  if (!g.FindActiveNeighbour(i, j, -di, -dj, &li, &lj)) return;
  if (!g.FindActiveNeighbour(i, j, di, dj, &ri, &rj)) return;
  const bool inside = alongX ? index.InsideX(li, i, j) && index.InsideX(i, ri, j)
                             : index.InsideY(i, lj, j) && index.InsideY(i, j, rj);
  if (!inside) return;
  if (g.GetGridPointMask(i, j, 1)) return;
  if (IsGap(index, li, lj, i, j) || IsGap(index, i, j, ri, rj)) return;
  const double h1 = alongX ? g.UToWorld(i) - g.UToWorld(li) : g.VToWorld(j) - g.VToWorld(lj);
  const double h2 = alongX ? g.UToWorld(ri) - g.UToWorld(i) : g.VToWorld(rj) - g.VToWorld(j);
  const int nl = g.m_piHNumber[g.Index(li, lj)];
  const int np = g.m_piHNumber[g.Index(i, j)];
  const int nr = g.m_piHNumber[g.Index(ri, rj)];
  if (nl < 0 || np < 0 || nr < 0) return;
  const double mean = (h1 + h2) / 2;
  const double w = g.m_pfPointArea[g.Index(i, j)] / 16 / (mean * mean * (h1 * h2) * (h1 * h2));
  const std::pair<int, double> v[3] = {{nr, h1}, {np, -(h1 + h2)}, {nl, h2}};
  AddOuterProduct(g.m_SparseH, v, 3, w, &slots);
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
void AddThreePointTerm(CGrid& g, const CSample& p, const CSample& q, const CSample& r, double w) {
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
  AddOuterProduct(g.m_SparseH, v, f);
}

void AddSegmentFairness(CGrid& g, CSample A, CSample B, double wA, double wB, size_t& budget) {
  const std::vector<CSample> s = SampleSegment(g, A, B, budget);
  budget -= std::min(budget, s.size());
  if (s.size() < 3) return;
  const bool byX = std::fabs(B.x - A.x) > std::fabs(B.y - A.y);
  const double span = byX ? B.x - A.x : B.y - A.y;
  for (size_t t = 1; t + 1 < s.size(); ++t) {
    const double tau = ((byX ? s[t].x - A.x : s[t].y - A.y)) / span;
    AddThreePointTerm(g, s[t - 1], s[t], s[t + 1], wA + tau * (wB - wA));
  }
}

}  // namespace

void CGrid::BuildHNumerotation() {
  ++m_iSystemVersion;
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

void CGrid::AddGridSmoothness() {
  ++m_iSystemVersion;
  ComputePointAreas(*this);
  // The rows are emptied, not freed: a rebuild of a grid of the same size
  // fills the same storage again.
  if (m_SparseH.size() >= static_cast<size_t>(m_iNbAPoints)) {
    m_SparseH.resize(m_iNbAPoints);
    for (CSparseRow& r : m_SparseH) r.Clear();
  } else {
    m_SparseH.assign(m_iNbAPoints, CSparseRow());
  }
  CRowSlots slots(*this);
  AddTorsionTerms(*this, slots);
  const CTreeIndex index(*this);
  for (int j = 0; j < m_iGridSize; ++j)
    for (int i = 0; i < m_iGridSize; ++i) {
      if (!(m_piPointMask[Index(i, j)] & 8)) continue;
      AddSecondDifference(*this, index, slots, i, j, 1);
      AddSecondDifference(*this, index, slots, i, j, 0);
    }
}

void CGrid::AddCurveFairness() {
  ++m_iSystemVersion;
  for (const auto& curve : m_lstCurves) {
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
    size_t budget = static_cast<size_t>(m_iGridSize) * m_iGridSize;
    for (size_t k = 0; k < segments && budget > 0; ++k) {
      const CCntrNode& a = *nodes[k];
      const CCntrNode& b = *nodes[(k + 1) % m];
      AddSegmentFairness(*this, {a.m_dX, a.m_dY}, {b.m_dX, b.m_dY},
                         (a.m_dCurvLeft + a.m_dCurvRight) / 2, (b.m_dCurvLeft + b.m_dCurvRight) / 2,
                         budget);
    }
  }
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
    AddCurveFairness();
  }
  ClearConstraintRows();
  SetConstraintRows();
}
