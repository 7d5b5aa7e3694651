// The interpolation rule of a leaf cell: the centre stencil, the fan of the
// triangle a point falls in, and the weights on point numbers built from
// them; the surface height at a grid point on top of them.
#include <cmath>
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"

namespace {

// Where a point falls in a leaf's fan: the current sub-edge A-B the ray from
// the centre through the point crosses, and the barycentric weights of the
// point in the triangle (A, B, centre).
struct CFanLocation {
  int nA = -1, nB = -1;  // point numbers of A and B
  double a[2] = {0, 0};  // grid coordinates of A
  double b[2] = {0, 0};  // grid coordinates of B
  double wA = 0, wB = 0, wC = 1;
  int vertical = 0;  // the sub-edge lies on the right or left side
  int atCentre = 0;  // the point is the centre itself
};

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Rounds a weight to the nearest multiple of 1e-10, so that round-off of
// either sign on an edge or a corner becomes 0 (or 1).
double RoundWeight(double w) { return std::round(w * 1e10) / 1e10; }

// Follows the ray from the leaf's centre through grid point (u, v) to the
// side it leaves through and finds the current sub-edge there. The cell is
// square in grid units, so the ray meets the bottom or top side exactly when
// |du| <= |dv| (a corner counts for the bottom or top side); the crossing is
// clamped onto the side against round-off. The centre is the geometric one,
// also for a cell one grid step wide. 0 when the side has no current
// sub-edge there (an inconsistent frontier).
int LocateInFan(const CQuadT& leaf, double u, double v, CFanLocation* loc) {
  const double kx = (leaf.m_iI0 + leaf.m_iI1) / 2.0, ky = (leaf.m_iJ0 + leaf.m_iJ1) / 2.0;
  const double half = (leaf.m_iI1 - leaf.m_iI0) / 2.0;
  const double du = u - kx, dv = v - ky;
  if (du == 0.0 && dv == 0.0) {
    *loc = CFanLocation();
    loc->atCentre = 1;
    return 1;
  }
  int found;
  if (dv != 0.0 && std::fabs(du) <= std::fabs(dv)) {
    const CEdge* side = dv < 0 ? leaf.m_pEdge[0] : leaf.m_pEdge[2];
    double cx = kx + du * half / std::fabs(dv);
    cx = std::fmin(std::fmax(cx, leaf.m_iI0), leaf.m_iI1);
    found = side->FindCurrentAt(cx, side->m_iY0, loc->a, loc->b, &loc->nA, &loc->nB);
    loc->vertical = 0;
  } else {
    const CEdge* side = du > 0 ? leaf.m_pEdge[1] : leaf.m_pEdge[3];
    double cy = ky + dv * half / std::fabs(du);
    cy = std::fmin(std::fmax(cy, leaf.m_iJ0), leaf.m_iJ1);
    found = side->FindCurrentAt(side->m_iX0, cy, loc->a, loc->b, &loc->nA, &loc->nB);
    loc->vertical = 1;
  }
  if (!found) return 0;
  const double* A = loc->a;
  const double* B = loc->b;
  const double den = Cross(B[0] - A[0], B[1] - A[1], kx - A[0], ky - A[1]);
  loc->wA = RoundWeight(Cross(B[0] - u, B[1] - v, kx - u, ky - v) / den);
  loc->wB = RoundWeight(Cross(kx - u, ky - v, A[0] - u, A[1] - v) / den);
  loc->wC = RoundWeight(Cross(A[0] - u, A[1] - v, B[0] - u, B[1] - v) / den);
  loc->atCentre = 0;
  return 1;
}

int HasNegativeWeight(const CFanLocation& loc) { return loc.wA < 0 || loc.wB < 0 || loc.wC < 0; }

void ClearStencil(int numbers[8], double weights[8]) {
  for (int k = 0; k < 8; ++k) {
    numbers[k] = -1;
    weights[k] = 0.0;
  }
}

}  // namespace

// Written so that a coordinate that is not a number is outside every cell.
int CQuadT::Contains(double u, double v) const {
  return u >= m_iI0 && u <= m_iI1 && v >= m_iJ0 && v <= m_iJ1;
}

int CQuadT::GetCenterStencil(int numbers[6], double weights[6]) const {
  const int ic = CenterI(), jc = CenterJ();
  // The eight boundary points in stencil order; side k owns points 2k (its
  // first corner), 2k + 1 (its midpoint) and 2k + 2 (its second corner).
  const int pts[8][2] = {{m_iI0, m_iJ0}, {ic, m_iJ0}, {m_iI1, m_iJ0}, {m_iI1, jc},
                         {m_iI1, m_iJ1}, {ic, m_iJ1}, {m_iI0, m_iJ1}, {m_iI0, jc}};
  double w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const int allMarked = (m_iMask & 15) == 15;
  double total = 0.0;
  for (int k = 0; k < 4; ++k) {
    if (!allMarked && (m_iMask & (1 << k))) continue;
    if (m_pEdge[k]->IsCurrent()) {
      w[2 * k] += 0.125;
      w[(2 * k + 2) % 8] += 0.125;
    } else {
      w[2 * k + 1] += 0.25;
    }
    total += 0.25;
  }
  int n = 0;
  for (int k = 0; k < 8 && n < 6; ++k) {
    if (w[k] == 0.0) continue;
    numbers[n] = m_pGrid->m_piHNumber[m_pGrid->Index(pts[k][0], pts[k][1])];
    weights[n] = w[k] / total;
    ++n;
  }
  for (int k = n; k < 6; ++k) {
    numbers[k] = -1;
    weights[k] = 0.0;
  }
  return n;
}

int CQuadT::GetInterpolationCoefs(double x, double y, int numbers[8], double weights[8],
                                  int debug) {
  ClearStencil(numbers, weights);
  const int ok = GetBilinearInterpolation(x, y, numbers, weights, debug);
  if (!ok) ClearStencil(numbers, weights);
  return ok;
}

int CQuadT::GetBilinearInterpolation(double x, double y, int numbers[8], double weights[8],
                                     int debug) {
  CGrid& g = *m_pGrid;
  const double u = g.WorldToU(x), v = g.WorldToV(y);
  if (!Contains(u, v)) return 0;
  if (!IsLeaf()) {
    if (!HasChildren()) return 0;
    for (CQuadT* c : m_pChild)
      if (c->GetBilinearInterpolation(x, y, numbers, weights, debug)) return 1;
    return 0;
  }
  ClearStencil(numbers, weights);
  GetCenterStencil(numbers, weights);
  CFanLocation loc;
  if (!LocateInFan(*this, u, v, &loc)) {
    std::cout << "CQuadT::GetBilinearInterpolation Problem..." << std::endl;
    return 0;
  }
  if (loc.atCentre) return 1;
  numbers[6] = loc.nA;
  weights[6] = loc.wA;
  numbers[7] = loc.nB;
  weights[7] = loc.wB;
  for (int k = 0; k < 6; ++k) weights[k] *= loc.wC;
  if (HasNegativeWeight(loc)) {
    std::cout << "Error CQuadT::GetBilinearInterpolation : negative coefficients in triangle "
                 "interpolation"
              << std::endl;
    return 0;
  }
  if (debug == 1) {
    // The debugging panel shows the weights; the 2D view highlights the end
    // points.
    g.Host().SetInterpolationCoefs(loc.wC, loc.nA, loc.wA, loc.nB, loc.wB);
    for (int& m : g.m_piPointMask) m &= ~(16 | 32);
    g.SetGridPointMask(static_cast<int>(loc.a[0]), static_cast<int>(loc.a[1]), 16, 1);
    g.SetGridPointMask(static_cast<int>(loc.b[0]), static_cast<int>(loc.b[1]), 16, 1);
  }
  return 1;
}

CQuadT* CQuadT::GetBilinearInterpolation2(double u, double v, int* numberA, int* numberB,
                                          double* wA, double* wB, double* wC) {
  if (!Contains(u, v)) return nullptr;
  CQuadT* c = this;
  while (!c->IsLeaf()) {
    if (!c->HasChildren()) return nullptr;
    c = c->m_pChild[Quadrant(u, v, c->CenterI(), c->CenterJ())];
  }
  CFanLocation loc;
  if (!LocateInFan(*c, u, v, &loc)) {
    std::cout << "CQuadT::GetBilinearInterpolation Problem..." << std::endl;
    return nullptr;
  }
  if (HasNegativeWeight(loc)) {
    std::cout << (loc.vertical ? "Error CQuadT::GetBilinearInterpolation2b"
                               : "Error CQuadT::GetBilinearInterpolation2a")
              << " : negative coefficients in triangle interpolation" << std::endl;
    std::cout << "ca = " << loc.wA << ", cb = " << loc.wB << ", cCenter = " << loc.wC << std::endl;
    return nullptr;
  }
  *numberA = loc.nA;
  *numberB = loc.nB;
  *wA = loc.wA;
  *wB = loc.wB;
  *wC = loc.wC;
  return c;
}

int CQuadT::IsPointInsideDiscontinuity(double u, double v) {
  CQuadT* c = this;
  while (!c->IsLeaf()) {
    if (!c->HasChildren()) {
      std::cout << "Error CQuadT::IsPointInsideDiscontinuity()\t\tstop == 0, but leaf cell"
                << std::endl;
      return 1;
    }
    c = c->m_pChild[Quadrant(u, v, c->CenterI(), c->CenterJ())];
  }
  return (c->m_iMask & 15) != 0;
}

double CGrid::GetHeightAt(double u, double v) {
  if (!m_pQuadTree) return 0.0;
  int numbers[8];
  double weights[8];
  if (!m_pQuadTree->GetInterpolationCoefs(UToWorld(u), VToWorld(v), numbers, weights, 0))
    return 0.0;
  double h = 0.0;
  for (int k = 0; k < 8; ++k) {
    if (numbers[k] < 0 || weights[k] == 0.0) continue;
    const int i = static_cast<int>(m_pfHPoints[2 * numbers[k]]);
    const int j = static_cast<int>(m_pfHPoints[2 * numbers[k] + 1]);
    h += weights[k] * GetHeight(i, j);
  }
  return h;
}
