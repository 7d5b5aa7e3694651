// The hierarchical basis of the solver. Every numbered point is predicted
// from its coarser neighbours (the two ends of the cell side it halves, or
// the four side midpoints of the cell it centres) and its coefficient is what
// the prediction misses. S (invWTimes) turns coefficients into heights, its
// inverse (WTimes) heights into coefficients, and its transpose
// (invWTransposeTimes) carries the energy gradient back to the coefficients.
// In WAVE_NEW an edge across a depth gap does not predict (CEdge::IsUsable).
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"

namespace {

// The bases in which coefficients are the heights themselves.
bool IsNodal(int mode) { return mode == WAVE_NONE || mode == WAVE_DIRECT; }

// Inner half-edges from the side midpoints (y0, x1, y1, x0 side) of a
// subdivided cell to its centre: sides of its children.
CEdge* InnerHalfEdge(const CQuadT* cell, int side) {
  switch (side) {
    case 0:
      return cell->m_pChild[0]->m_pEdge[1];
    case 1:
      return cell->m_pChild[1]->m_pEdge[2];
    case 2:
      return cell->m_pChild[2]->m_pEdge[3];
    default:
      return cell->m_pChild[0]->m_pEdge[2];
  }
}

int IsSubdivided(const CQuadT* cell) { return !cell->IsLeaf() && cell->HasChildren(); }

int NumberAt(const CGrid& g, int i, int j) { return g.m_piHNumber[g.Index(i, j)]; }

// Clears the visited bit (64) of every numbered point.
void ClearVisited(CGrid& g) {
  for (int k = 0; k < g.m_iNbAPoints; ++k) {
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]);
    const int j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    g.m_piPointMask[g.Index(i, j)] &= ~64;
  }
}

// Mean of src over the side midpoints of the cell whose inner half-edge is
// usable; returns the number of them (0: no prediction).
int CentrePrediction(const CGrid& g, const CQuadT* cell, const double* src, double* mean) {
  double s = 0.0;
  int k = 0;
  for (int side = 0; side < 4; ++side) {
    if (!InnerHalfEdge(cell, side)->IsUsable()) continue;
    const CEdge* e = cell->m_pEdge[side];
    s += src[NumberAt(g, e->MidX(), e->MidY())];
    ++k;
  }
  *mean = k ? s / k : 0.0;
  return k;
}

// Synthesis walk: parents before children, so v ends as S times its input.
void SynthesisWalk(CGrid& g, CQuadT* cell, double* v) {
  if (!IsSubdivided(cell)) return;
  for (CEdge* e : cell->m_pEdge) e->ComputeEdgeIfNeeded(v);
  double mean;
  if (CentrePrediction(g, cell, v, &mean)) v[NumberAt(g, cell->CenterI(), cell->CenterJ())] += mean;
  for (CQuadT* c : cell->m_pChild) SynthesisWalk(g, c, v);
}

// Analysis walk: every coefficient is the height minus its prediction from
// the heights, so the order does not matter beyond visiting each point once.
void AnalysisWalk(CGrid& g, CQuadT* cell, const double* h, double* c) {
  if (!IsSubdivided(cell)) return;
  for (CEdge* e : cell->m_pEdge) e->ComputeEdgeIfNeeded_W(h, c);
  double mean;
  const int z = NumberAt(g, cell->CenterI(), cell->CenterJ());
  c[z] = CentrePrediction(g, cell, h, &mean) ? h[z] - mean : h[z];
  for (CQuadT* ch : cell->m_pChild) AnalysisWalk(g, ch, h, c);
}

// The cell with lower-left corner (i0, j0) and size exponent `level`,
// whatever the current subdivision; null when it has not been made (a cell
// inside a leaf that was never split).
const CQuadT* CellAt(const CQuadT* root, int i0, int j0, int level) {
  const CQuadT* c = root;
  while (c->m_iLevel > level && c->HasChildren())
    c = c->m_pChild[CQuadT::Quadrant(i0 + 0.5, j0 + 0.5, c->CenterI(), c->CenterJ())];
  return c->m_iLevel == level ? c : nullptr;
}

// The split side of size exponent `level` that starts at (x0, y0), along x
// or along y: a side of the cell after it (above, to the right) or, where
// that cell has not been made or lies beyond the grid, of the cell before
// it. A split side always has one of them: the cell whose split made its
// halves.
const CEdge* SplitSideAt(const CQuadT* root, int x0, int y0, int level, bool alongX, int last) {
  const int size = 1 << level;
  if (alongX) {
    const CQuadT* after = y0 < last ? CellAt(root, x0, y0, level) : nullptr;
    return after ? after->m_pEdge[0] : CellAt(root, x0, y0 - size, level)->m_pEdge[2];
  }
  const CQuadT* after = x0 < last ? CellAt(root, x0, y0, level) : nullptr;
  return after ? after->m_pEdge[3] : CellAt(root, x0 - size, y0, level)->m_pEdge[1];
}

// Exponent e of the distance 2^e in grid steps from a point of this level
// code to its parents; the cell it halves or centres has size exponent e + 1.
int ParentExponent(int code, int maxLevel) {
  return code % 2 == 0 ? (2 * maxLevel - std::abs(code)) / 2 : (2 * maxLevel - code + 1) / 2;
}

// The predicting neighbours of point (x, y) with this level code and which
// of them are usable: fills up to four point numbers and returns how many.
int UsableParents(const CGrid& g, int x, int y, int code, int* parents) {
  const int e = ParentExponent(code, g.m_iMaxLevel);
  const int s = 1 << e, lvl = e + 1;
  const int last = g.m_iGridSize - 1;
  int count = 0;
  auto take = [&](const CEdge* e, int qi, int qj) {
    if (e->IsUsable()) parents[count++] = NumberAt(g, qi, qj);
  };
  if (code % 2 != 0) {
    const CQuadT* cell = CellAt(g.m_pQuadTree, x - s, y - s, lvl);
    take(InnerHalfEdge(cell, 0), x, y - s);
    take(InnerHalfEdge(cell, 1), x + s, y);
    take(InnerHalfEdge(cell, 2), x, y + s);
    take(InnerHalfEdge(cell, 3), x - s, y);
  } else if (code > 0) {
    // A side parallel to x (the edge is shared by the cells on both sides).
    const CEdge* side = SplitSideAt(g.m_pQuadTree, x - s, y, lvl, true, last);
    take(side->m_pChild[0], x - s, y);
    take(side->m_pChild[1], x + s, y);
  } else {
    const CEdge* side = SplitSideAt(g.m_pQuadTree, x, y - s, lvl, false, last);
    take(side->m_pChild[0], x, y - s);
    take(side->m_pChild[1], x, y + s);
  }
  return count;
}

// Calls f(k, parents, count) for every point k from the last down to 4 with
// the parents that predict it, finest first (the order of the transposed
// transform); reports a numbering whose levels do not decrease on the way.
template <class F>
void ForEachPredictedPoint(const CGrid& g, F&& f) {
  int prev = 1000;
  int parents[4];
  for (int k = g.m_iNbAPoints - 1; k >= 4; --k) {
    const int x = static_cast<int>(g.m_pfHPoints[2 * k]);
    const int y = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    const int code = g.m_piHLevelCode[g.Index(x, y)];
    if (std::abs(code) > std::abs(prev))
      std::cout << "CGrid::invWTransposeTimes Error : level not decreasing" << prev << ", " << code
                << std::endl;
    prev = code;
    f(k, parents, UsableParents(g, x, y, code, parents));
  }
}

}  // namespace

// --- the flat table: point numbers ascend from coarse to fine, so every
// point's parents are final before it is predicted; the sums run over the
// parents in the order of the tree walks' sides, giving the same roundings.

void CGrid::BuildPredictionTable() {
  const int n = m_iNbAPoints;
  m_iPredMode = 0;
  if (IsNodal(m_iWaveMode)) return;
  m_piPredParents.assign(4 * static_cast<size_t>(n), -1);
  m_piPredCount.assign(n, 0);
  ForEachPredictedPoint(*this, [&](int k, const int* parents, int count) {
    std::copy(parents, parents + count, &m_piPredParents[4 * static_cast<size_t>(k)]);
    m_piPredCount[k] = count;
  });
  m_iPredMode = m_iWaveMode;
  m_iPredVersion = m_iSystemVersion;
}

namespace {

bool TableValid(const CGrid& g) {
  return g.m_iPredMode != 0 && g.m_iPredMode == g.m_iWaveMode &&
         g.m_iPredVersion == g.m_iSystemVersion &&
         g.m_piPredCount.size() == static_cast<size_t>(g.m_iNbAPoints);
}

double ParentSum(const CGrid& g, int k, const double* v) {
  const int* p = &g.m_piPredParents[4 * static_cast<size_t>(k)];
  double s = 0.0;
  for (int q = 0; q < g.m_piPredCount[k]; ++q) s += v[p[q]];
  return s;
}

}  // namespace

void CGrid::UpdateSolverTables() {
  if (!IsNodal(m_iWaveMode) && !TableValid(*this)) BuildPredictionTable();
  // A system not assembled for the numbering in force has no energy rows
  // for the points it lacks.
  if (m_SparseH.Rows() != m_iNbAPoints) m_SparseH.Resize(m_iNbAPoints);
}

// --- the transforms ------------------------------------------------------------

void CGrid::invWTimes(double* v) {
  if (IsNodal(m_iWaveMode)) return;
  if (TableValid(*this)) {
    for (int k = 4; k < m_iNbAPoints; ++k)
      if (const int cnt = m_piPredCount[k]) v[k] = v[k] + ParentSum(*this, k, v) / cnt;
    return;
  }
  ClearVisited(*this);
  SynthesisWalk(*this, m_pQuadTree, v);
}

void CGrid::WTimes(const double* h, double* c) {
  const int n = m_iNbAPoints;
  if (IsNodal(m_iWaveMode)) {
    std::copy(h, h + n, c);
    return;
  }
  std::copy(h, h + std::min(n, 4), c);
  if (TableValid(*this)) {
    for (int k = 4; k < n; ++k) {
      const int cnt = m_piPredCount[k];
      c[k] = cnt ? h[k] - ParentSum(*this, k, h) / cnt : h[k];
    }
    return;
  }
  ClearVisited(*this);
  AnalysisWalk(*this, m_pQuadTree, h, c);
}

void CGrid::invWTransposeTimes(double* v) {
  const int n = m_iNbAPoints;
  if (IsNodal(m_iWaveMode) || n <= 4) return;
  if (TableValid(*this)) {
    for (int k = n - 1; k >= 4; --k) {
      const int cnt = m_piPredCount[k];
      const int* p = &m_piPredParents[4 * static_cast<size_t>(k)];
      for (int q = 0; q < cnt; ++q) v[p[q]] += v[k] / cnt;
    }
    return;
  }
  ForEachPredictedPoint(*this, [&](int k, const int* parents, int count) {
    for (int q = 0; q < count; ++q) v[parents[q]] += v[k] / count;
  });
}

void CGrid::SetBasisMode(int mode) {
  if (mode != WAVE_NONE && mode != WAVE_SIMPLE && mode != WAVE_NEW && mode != WAVE_DIRECT) return;
  const int n = m_iNbAPoints;
  std::copy(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + n, m_pfHeights.begin());
  invWTimes(m_pfHeights.data());
  m_iWaveMode = mode;
  Host().SetWaveletModeMenu(mode);
  WTimes(m_pfHeights.data(), m_pfWaveCoef.data());
  m_iNbIter = 0;
  // The coefficient grid is what a rebuild reads the solution from: it must
  // hold the coefficients of the new basis at once, not after the next tick.
  m_pQuadTree->ScatterHeights();
}

void CGrid::TestWInvW() {
  const int n = m_iNbAPoints;
  invWTimes(m_pfWaveCoef.data());
  std::copy(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + n, m_pfHeights.begin());
  WTimes(m_pfHeights.data(), m_pfWaveCoef.data());
  m_iNbIter = 0;
  m_pQuadTree->ScatterCoefficients();
  Host().RedrawGridView();
  Host().RedrawImageView();
}
