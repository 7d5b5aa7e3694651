// The free pieces of the surface; see FreeRegions.h.
//
// Per piece, with the plane basis e0 = 1, e1 = (x - cx) / s, e2 = (y - cy) / s
// over its points (grid coordinates, s its half extent), three 3 x 3 Gram
// matrices are summed: B, the planes' own size (mean square over the
// points); E, the energy's terms on planes, each point's row of H relative
// to its size (zero for the smoothness terms, which vanish on planes; not
// zero for a depth map's); C, every constraint row on planes relative to
// its size. A plane v is free when v'(E + C)v is at rounding level against
// v'Bv. The directions B leaves out (a piece of one point, or of points on
// one line) are not planes of the piece and are dropped first.
#include "grid/FreeRegions.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "solver/SparseRow.h"

namespace {

// A plane counts as held when its relative cost is above this (a squared
// ratio): planes that cost nothing come out at rounding level (below 1e-15
// once through the eigen solver), while a pin one cell from another on a
// grid of 1025 points still gives a few 1e-6.
const double kHeldRatio = 1e-10;

using Mat3 = Eigen::Matrix3d;
using Vec3 = Eigen::Vector3d;

int Find(std::vector<int>& parent, int a) {
  while (parent[a] != a) {
    parent[a] = parent[parent[a]];
    a = parent[a];
  }
  return a;
}

struct CPieceFrame {
  double cx = 0, cy = 0, s = 1;
  Vec3 Basis(double x, double y) const { return Vec3(1.0, (x - cx) / s, (y - cy) / s); }
};

// The free directions of a piece: the generalised eigenvalues of (E + C)
// against B, on the directions B has.
void Classify(const Mat3& B, const Mat3& held, int* freeDim, bool* floats) {
  Eigen::SelfAdjointEigenSolver<Mat3> b(B);
  const double top = b.eigenvalues().maxCoeff();
  *freeDim = 0;
  *floats = false;
  if (!(top > 0.0)) return;
  // W: B's directions, scaled so that W'BW = I.
  Eigen::Matrix<double, 3, Eigen::Dynamic> W(3, 0);
  for (int k = 0; k < 3; ++k) {
    const double l = b.eigenvalues()(k);
    if (l <= 1e-12 * top) continue;
    W.conservativeResize(3, W.cols() + 1);
    W.col(W.cols() - 1) = b.eigenvectors().col(k) / std::sqrt(l);
  }
  const Eigen::MatrixXd M = W.transpose() * held * W;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> m(M);
  for (int k = 0; k < m.eigenvalues().size(); ++k) {
    if (m.eigenvalues()(k) <= kHeldRatio) ++*freeDim;
  }
  // The piece floats when moving it up or down as a whole costs nothing.
  const Vec3 up(1, 0, 0);
  const double size = up.dot(B * up);
  *floats = *freeDim > 0 && size > 0.0 && up.dot(held * up) <= kHeldRatio * size;
}

}  // namespace

int CFreeRegions::Count(int kind) const {
  int n = 0;
  for (const CFreeRegion& r : vRegions) n += r.iKind == kind;
  return n;
}

int CFreeRegions::KindOfPoint(int k) const {
  if (k < 0 || k >= static_cast<int>(viPiece.size())) return REGION_HELD;
  const int p = viPiece[k];
  return p >= 0 && p < static_cast<int>(viKind.size()) ? viKind[p] : REGION_HELD;
}

void FindFreeRegions(const CGrid& g, CFreeRegions* out) {
  const int n = std::min<int>(g.m_iNbAPoints, g.m_SparseH.Rows());
  const int m = std::min<int>(g.m_iNbConstraints, static_cast<int>(g.m_SparseC.size()));
  const std::vector<int> oldPiece = out->viPiece, oldKind = out->viKind;
  const auto x = [&g](int k) { return g.m_pfHPoints[2 * k]; };
  const auto y = [&g](int k) { return g.m_pfHPoints[2 * k + 1]; };
  if (n <= 0 || g.m_pfHPoints.size() < 2 * static_cast<size_t>(n)) {
    out->viPiece.clear();
    out->viKind.clear();
    out->vRegions.clear();
    out->iSystemVersion = -1;
    if (!oldPiece.empty()) ++out->uRevision;
    return;
  }

  // The pieces and what the energy holds of them change only with the
  // energy; the constraint rows change at every edit.
  int pieces = static_cast<int>(out->vEnergyGram.size() / 9);
  std::vector<CPieceFrame> frames;
  std::vector<Mat3> planes;
  const bool newEnergy = out->iSystemVersion != g.m_iSystemVersion || out->iPoints != n;
  if (newEnergy) {
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (int r = 0; r < n; ++r)
      for (const CSparseEntry e : g.m_SparseH[r]) {
        if (e.m_iColumn == r || e.m_iColumn < 0 || e.m_iColumn >= n || e.m_dValue == 0.0) continue;
        const int a = Find(parent, r), b = Find(parent, e.m_iColumn);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    out->viPiece.assign(n, -1);
    std::vector<int> label(n, -1);
    pieces = 0;
    for (int k = 0; k < n; ++k) {
      const int root = Find(parent, k);
      if (label[root] < 0) label[root] = pieces++;
      out->viPiece[k] = label[root];
    }
    out->iSystemVersion = g.m_iSystemVersion;
    out->iPoints = n;
    out->vEnergyGram.assign(9 * static_cast<size_t>(pieces), 0.0);
  }
  const std::vector<int>& piece = out->viPiece;

  // Each piece's frame and the planes' own size.
  frames.assign(pieces, CPieceFrame());
  std::vector<int> count(pieces, 0);
  std::vector<double> lo(2 * pieces, 1e300), hi(2 * pieces, -1e300);
  for (int k = 0; k < n; ++k) {
    const int p = piece[k];
    frames[p].cx += x(k);
    frames[p].cy += y(k);
    ++count[p];
    lo[2 * p] = std::min(lo[2 * p], x(k));
    hi[2 * p] = std::max(hi[2 * p], x(k));
    lo[2 * p + 1] = std::min(lo[2 * p + 1], y(k));
    hi[2 * p + 1] = std::max(hi[2 * p + 1], y(k));
  }
  for (int p = 0; p < pieces; ++p) {
    frames[p].cx /= count[p];
    frames[p].cy /= count[p];
    frames[p].s =
        std::max(1.0, 0.5 * std::max(hi[2 * p] - lo[2 * p], hi[2 * p + 1] - lo[2 * p + 1]));
  }
  planes.assign(pieces, Mat3::Zero());
  for (int k = 0; k < n; ++k) {
    const Vec3 e = frames[piece[k]].Basis(x(k), y(k));
    planes[piece[k]] += e * e.transpose() / count[piece[k]];
  }

  // The energy's terms on planes, once per energy.
  if (newEnergy) {
    for (int r = 0; r < n; ++r) {
      Vec3 q = Vec3::Zero();
      double size = 0.0;
      for (const CSparseEntry e : g.m_SparseH[r]) {
        if (e.m_iColumn < 0 || e.m_iColumn >= n) continue;
        const int c = e.m_iColumn;
        q += e.m_dValue * frames[piece[c]].Basis(x(c), y(c));
        size += std::fabs(e.m_dValue);
      }
      if (!(size > 0.0)) continue;
      q /= size;
      Eigen::Map<Mat3> gram(&out->vEnergyGram[9 * static_cast<size_t>(piece[r])]);
      gram += q * q.transpose() / count[piece[r]];
    }
  }

  // The rows on planes.
  std::vector<Mat3> held(pieces);
  for (int p = 0; p < pieces; ++p)
    held[p] = Eigen::Map<const Mat3>(&out->vEnergyGram[9 * static_cast<size_t>(p)]);
  std::vector<std::pair<int, Vec3>> parts;
  for (int r = 0; r < m; ++r) {
    parts.clear();
    double size = 0.0;
    for (const CSparseEntry& e : g.m_SparseC[r].m_vEntries) {
      if (e.m_iColumn < 0 || e.m_iColumn >= n) continue;
      const int c = e.m_iColumn, p = piece[c];
      const Vec3 v = e.m_dValue * frames[p].Basis(x(c), y(c));
      auto it = std::find_if(parts.begin(), parts.end(),
                             [p](const std::pair<int, Vec3>& a) { return a.first == p; });
      if (it == parts.end())
        parts.emplace_back(p, v);
      else
        it->second += v;
      size += std::fabs(e.m_dValue);
    }
    if (!(size > 0.0)) continue;
    // A row across pieces (a pin on a gap) is counted as holding each of
    // them: the mark errs on the side of silence.
    for (const auto& a : parts) {
      const Vec3 u = a.second / size;
      held[a.first] += u * u.transpose();
    }
  }

  // Only pieces with a whole leaf are surface one can see; points left
  // alone along a gap are not reported.
  std::vector<int> leaves(pieces, 0);
  if (g.m_pQuadTree) {
    g.m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
      const int corners[4][2] = {
          {c->m_iI0, c->m_iJ0}, {c->m_iI1, c->m_iJ0}, {c->m_iI1, c->m_iJ1}, {c->m_iI0, c->m_iJ1}};
      int p = -1;
      for (const auto& ij : corners) {
        const int num = g.m_piHNumber[g.Index(ij[0], ij[1])];
        const int q = num >= 0 && num < n ? piece[num] : -2;
        if (p == -1) p = q;
        if (q != p) p = -2;
      }
      if (p >= 0) ++leaves[p];
    });
  }

  const bool blank = m == 0 && g.m_pfDepthRhs.empty();
  out->viKind.assign(pieces, REGION_HELD);
  out->vRegions.clear();
  for (int p = 0; p < pieces && !blank; ++p) {
    if (leaves[p] == 0) continue;
    int freeDim = 0;
    bool floats = false;
    Classify(planes[p], held[p], &freeDim, &floats);
    if (freeDim == 0) continue;
    out->viKind[p] = floats ? REGION_FLOATS : REGION_TILTS;
    CFreeRegion region{out->viKind[p], count[p], freeDim, 0.0, 0.0};
    out->vRegions.push_back(region);
  }
  // A place to name each region by: its point nearest its middle.
  if (!out->vRegions.empty()) {
    std::vector<double> best(pieces, 1e300);
    std::vector<int> at(pieces, -1);
    for (int k = 0; k < n; ++k) {
      const int p = piece[k];
      if (out->viKind[p] == REGION_HELD) continue;
      const double d = std::hypot(x(k) - frames[p].cx, y(k) - frames[p].cy);
      if (d < best[p]) best[p] = d, at[p] = k;
    }
    size_t r = 0;
    for (int p = 0; p < pieces; ++p) {
      if (out->viKind[p] == REGION_HELD || at[p] < 0) continue;
      out->vRegions[r].dX = g.UToWorld(x(at[p]));
      out->vRegions[r].dY = g.VToWorld(y(at[p]));
      ++r;
    }
    std::stable_sort(
        out->vRegions.begin(), out->vRegions.end(),
        [](const CFreeRegion& a, const CFreeRegion& b) { return a.iPoints > b.iPoints; });
  }
  if (out->viPiece != oldPiece || out->viKind != oldKind) ++out->uRevision;
}

const char* FreeRegionsSummary(const CFreeRegions& regions, char* buffer, int size) {
  if (size <= 0) return buffer;
  buffer[0] = '\0';
  const int floats = regions.Count(REGION_FLOATS), tilts = regions.Count(REGION_TILTS);
  if (floats + tilts == 0) return buffer;
  const int all = floats + tilts;
  char what[48];
  if (all == 1)
    std::snprintf(what, sizeof what, "Free region");
  else
    std::snprintf(what, sizeof what, "%d free regions", all);
  if (floats && tilts)
    std::snprintf(buffer, size, "%s: %d float%s (no pin), %d can tilt (fewer than 3 pins)", what,
                  floats, floats == 1 ? "s" : "", tilts);
  else if (floats)
    std::snprintf(buffer, size, "%s: %s in height (no pin inside)", what,
                  all == 1 ? "it floats" : "they float");
  else
    std::snprintf(buffer, size, "%s: %s tilt (fewer than 3 pins inside)", what,
                  all == 1 ? "it can" : "they can");
  return buffer;
}

namespace {

const double kFloatColor[3] = {1.0, 0.55, 0.0};
const double kTiltColor[3] = {1.0, 0.9, 0.1};
// Over the grid lines (below -0.28 at every level) and under the pins and
// curves (at 0), which stay readable on the mark.
const double kFreeRegionDepth2D = -0.1;
// Hatch lines per shorter side of the rectangle.
const double kHatchLines = 48.0;

}  // namespace

void BuildFreeRegionArrays(CGrid& g, const CFreeRegions& regions, CColoredArrays* out) {
  out->Clear();
  out->uSerial = NextArraysSerial();
  if (!regions.Any() || !g.m_pQuadTree) return;
  const int n = static_cast<int>(regions.viPiece.size());
  // The kind of the leaf: that of its corners' piece when they share one.
  const auto leafKind = [&](const CQuadT* c) {
    const int corners[4][2] = {
        {c->m_iI0, c->m_iJ0}, {c->m_iI1, c->m_iJ0}, {c->m_iI1, c->m_iJ1}, {c->m_iI0, c->m_iJ1}};
    int piece = -1;
    for (const auto& ij : corners) {
      const int num = g.m_piHNumber[g.Index(ij[0], ij[1])];
      if (num < 0 || num >= n) return static_cast<int>(REGION_HELD);
      if (piece == -1) piece = regions.viPiece[num];
      if (regions.viPiece[num] != piece) return static_cast<int>(REGION_HELD);
    }
    return regions.KindOfPoint(g.m_piHNumber[g.Index(c->m_iI0, c->m_iJ0)]);
  };
  const double side = std::min(std::fabs(g.m_dXMax - g.m_dXMin), std::fabs(g.m_dYMax - g.m_dYMin));
  const double step = side > 0.0 ? side / kHatchLines : 1.0;
  const double z = kFreeRegionDepth2D;
  std::vector<const CQuadT*> marked;
  g.m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
    const int kind = leafKind(c);
    if (kind == REGION_HELD) return;
    marked.push_back(c);
    const double* color = kind == REGION_FLOATS ? kFloatColor : kTiltColor;
    // The lines x - y = k step that cross the cell, clipped to it: one
    // pattern over the whole rectangle, whatever the cells' sizes.
    const double x0 = c->m_dX0, y0 = c->m_dY0, x1 = x0 + c->m_dWidth, y1 = y0 + c->m_dHeight;
    const double first = std::ceil((x0 - y1 - g.m_dXMin + g.m_dYMin) / step);
    const double last = std::floor((x1 - y0 - g.m_dXMin + g.m_dYMin) / step);
    for (double k = first; k <= last; ++k) {
      const double d = k * step + g.m_dXMin - g.m_dYMin;  // x - y = d
      // Enter at the larger of x0 and y0 + d, leave at the smaller of x1, y1 + d.
      const double xa = std::max(x0, y0 + d), xb = std::min(x1, y1 + d);
      if (xb <= xa) continue;
      out->Add(PRIM_LINES, 1.0f, color, xa, xa - d, z);
      out->Add(PRIM_LINES, 1.0f, color, xb, xb - d, z);
    }
  });
  // The outline: the sides of marked leaves whose neighbour across is not
  // marked (or is outside).
  for (const CQuadT* c : marked) {
    const double* color = leafKind(c) == REGION_FLOATS ? kFloatColor : kTiltColor;
    const double x0 = c->m_dX0, y0 = c->m_dY0, x1 = x0 + c->m_dWidth, y1 = y0 + c->m_dHeight;
    const double cx = x0 + c->m_dWidth / 2, cy = y0 + c->m_dHeight / 2;
    const double ex = c->m_dWidth * 0.25, ey = c->m_dHeight * 0.25;
    // A probe just across the middle of each side.
    const double probe[4][2] = {{cx, y0 - ey}, {x1 + ex, cy}, {cx, y1 + ey}, {x0 - ex, cy}};
    const double ends[4][4] = {
        {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (int k = 0; k < 4; ++k) {
      CQuadT* other = g.m_pQuadTree->FindLeafAt(probe[k][0], probe[k][1]);
      if (other && leafKind(other) != REGION_HELD) continue;
      out->Add(PRIM_LINES, 2.0f, color, ends[k][0], ends[k][1], z);
      out->Add(PRIM_LINES, 2.0f, color, ends[k][2], ends[k][3], z);
    }
  }
}
