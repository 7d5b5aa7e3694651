#include "solver/ScanConv.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "grid/Grid.h"
#include "grid/QuadT.h"

int TruncClamp(double v, int lo, int hi) {
  const double t = std::trunc(v);
  if (!(t >= lo)) return lo;
  if (t > hi) return hi;
  return static_cast<int>(t);
}

int TriangleOfPoint(double x, double y, int i, int j) {
  const double a = x - (i + 0.5), b = y - (j + 0.5);
  if (b <= a) return b <= -a ? TRI_Y0 : TRI_X1;
  return b > -a ? TRI_Y1 : TRI_X0;
}

CQuadT* MarkGridCell(CQuadT* root, int i, int j, int m, int W, int H) {
  if (i < 0 || i >= W || j < 0 || j >= H) return nullptr;
  if (i < root->m_iI0 || i + 1 > root->m_iI1 || j < root->m_iJ0 || j + 1 > root->m_iJ1)
    return nullptr;
  CQuadT* c = root->subdiv(i, j, i + 1, j + 1, m);
  if (!c || !c->IsCell(i, j, i + 1, j + 1)) return nullptr;
  // Marks made while the cell was being refined skip the tree's own
  // completion rule; apply it here so every path ends the same.
  const int tri = c->m_iMask & TRI_ALL;
  const int n = (tri & 1) + ((tri >> 1) & 1) + ((tri >> 2) & 1) + ((tri >> 3) & 1);
  if (n == 3) c->m_iMask |= TRI_ALL;
  c->m_pGrid->SubdivisionChanged();
  return c;
}

namespace {

// The walk of a position gap over the cells crossed by one segment, in a
// frame where the major axis a always increases (x for the x walk, y for the
// y walk) and the minor axis b moves by s = +1 or -1. The triangles are named
// by their role in that frame: back and front on the major axis (the side the
// walk enters from and the one it leaves by), low and high on the minor axis
// (behind and ahead of the minor steps).
class CGapWalk {
 public:
  CGapWalk(const double* p0, const double* p1, bool yMajor, int W, int H, CQuadT* root)
      : m_p0(p0), m_p1(p1), m_bYMajor(yMajor), m_iW(W), m_iH(H), m_pRoot(root) {
    m_dDx = p1[0] - p0[0];
    m_dDy = p1[1] - p0[1];
    const double minorDelta = yMajor ? m_dDx : m_dDy;
    m_iS = minorDelta >= 0 ? 1 : -1;
    if (!yMajor) {
      m_iBack = TRI_X0;
      m_iFront = TRI_X1;
      m_iLow = m_iS > 0 ? TRI_Y0 : TRI_Y1;
      m_iHigh = m_iS > 0 ? TRI_Y1 : TRI_Y0;
      // Going up, a line through the corner steps up; going down, it goes on.
      m_bStepWhenPositive = m_iS < 0;
    } else {
      m_iBack = TRI_Y0;
      m_iFront = TRI_Y1;
      m_iLow = m_iS > 0 ? TRI_X0 : TRI_X1;
      m_iHigh = m_iS > 0 ? TRI_X1 : TRI_X0;
      // Going right, a line through the corner goes on up; going left, it steps.
      m_bStepWhenPositive = m_iS > 0;
    }
  }

  void Run() {
    const int amax = (m_bYMajor ? m_pRoot->m_iJ1 : m_pRoot->m_iI1) - 1;
    const int amin = m_bYMajor ? m_pRoot->m_iJ0 : m_pRoot->m_iI0;
    const int bmax = (m_bYMajor ? m_pRoot->m_iI1 : m_pRoot->m_iJ1) - 1;
    const int bmin = m_bYMajor ? m_pRoot->m_iI0 : m_pRoot->m_iJ0;
    const int a0 = TruncClamp(Major(m_p0), amin, amax);
    const int b0 = TruncClamp(Minor(m_p0), bmin, bmax);
    const int a1 = TruncClamp(Major(m_p1), amin, amax);
    const int b1 = TruncClamp(Minor(m_p1), bmin, bmax);
    const int S = Tri(m_p0, a0, b0);
    const int E = Tri(m_p1, a1, b1);
    if (a0 == a1)
      OneColumn(a0, b0, S, E);
    else
      SeveralColumns(a0, b0, a1, S);
  }

 private:
  double Major(const double* p) const { return m_bYMajor ? p[1] : p[0]; }
  double Minor(const double* p) const { return m_bYMajor ? p[0] : p[1]; }
  int CellI(int a, int b) const { return m_bYMajor ? b : a; }
  int CellJ(int a, int b) const { return m_bYMajor ? a : b; }
  int Tri(const double* p, int a, int b) const {
    return TriangleOfPoint(p[0], p[1], CellI(a, b), CellJ(a, b));
  }
  void Mark(int a, int b, int m) { MarkGridCell(m_pRoot, CellI(a, b), CellJ(a, b), m, m_iW, m_iH); }

  // 2F at grid point (x, y), F > 0 left of the directed line.
  double TwiceF(double x, double y) const {
    return 2.0 * ((y - m_p0[1]) * m_dDx - (x - m_p0[0]) * m_dDy);
  }
  // The end point lies strictly beyond the minor side of row b.
  bool EndBeyond(int b) const { return m_iS > 0 ? Minor(m_p1) > b + 1 : Minor(m_p1) < b; }

  void OneColumn(int a, int b, int S, int E) {
    if (!EndBeyond(b)) {
      Mark(a, b, S);
      Mark(a, b, E);
      if (S == m_iBack && E == m_iFront) Mark(a, b, TRI_ALL);
      return;
    }
    if (S == m_iBack)
      Mark(a, b, m_iBack | m_iHigh);
    else if (S == m_iHigh)
      Mark(a, b, m_iHigh);
    if (E == m_iLow)
      Mark(a, b + m_iS, m_iLow);
    else if (E == m_iFront)
      Mark(a, b + m_iS, m_iLow | m_iFront);
  }

  void SeveralColumns(int a0, int b0, int a1, int S) {
    int b = b0;
    // The corner tested for cell (a, b): far end on the major axis, the side
    // of the minor step on the minor axis.
    const int cb = b + (m_iS > 0 ? 1 : 0);
    double f2 = m_bYMajor ? TwiceF(cb, a0 + 1) : TwiceF(a0 + 1, cb);
    const double majorInc = m_bYMajor ? 2.0 * m_dDx : -2.0 * m_dDy;
    const double minorInc = m_bYMajor ? -2.0 * m_iS * m_dDy : 2.0 * m_iS * m_dDx;
    auto passesCorner = [&]() { return m_bStepWhenPositive ? f2 > 0 : f2 <= 0; };
    auto minorStep = [&]() {
      b += m_iS;
      f2 += minorInc;
    };

    if (passesCorner()) {
      Mark(a0, b, S == m_iBack ? (m_iBack | m_iHigh) : m_iHigh);
      minorStep();
      Mark(a0, b, m_iLow | m_iFront);
    } else if (S == m_iLow) {
      Mark(a0, b, m_iLow | m_iFront);
    } else if (S == m_iFront) {
      Mark(a0, b, m_iFront);
    } else if (S == m_iHigh) {
      Mark(a0, b, m_iFront | m_iHigh);
    } else {
      Mark(a0, b, TRI_ALL);
    }
    f2 += majorInc;

    for (int a = a0 + 1; a < a1; ++a) {
      if (passesCorner()) {
        Mark(a, b, m_iBack | m_iHigh);
        minorStep();
        Mark(a, b, m_iLow | m_iFront);
      } else {
        Mark(a, b, TRI_ALL);
      }
      f2 += majorInc;
    }

    const int E = Tri(m_p1, a1, b);
    if (passesCorner()) {
      Mark(a1, b, E == m_iBack ? m_iBack : (m_iBack | m_iHigh));
      if (EndBeyond(b)) {
        const int next = b + m_iS;
        Mark(a1, next, Tri(m_p1, a1, next) == m_iLow ? m_iLow : (m_iLow | m_iFront));
      }
    } else if (E == m_iBack) {
      Mark(a1, b, m_iBack);
    } else if (E == m_iLow) {
      Mark(a1, b, m_iBack | m_iLow);
    } else if (E == m_iFront) {
      Mark(a1, b, TRI_ALL);
    } else {
      Mark(a1, b, m_iBack | m_iHigh);
    }
  }

  const double* m_p0;
  const double* m_p1;
  bool m_bYMajor;
  int m_iW, m_iH;
  CQuadT* m_pRoot;
  double m_dDx = 0.0, m_dDy = 0.0;
  int m_iS = 1;
  int m_iBack = 0, m_iFront = 0, m_iLow = 0, m_iHigh = 0;
  bool m_bStepWhenPositive = false;
};

void MarkPoint(int* pointMask, int bit, int W, int H, int i, int j) {
  if (i < 0 || i >= W || j < 0 || j >= H) return;
  pointMask[W * j + i] |= bit;
}

}  // namespace

// --- position discontinuity --------------------------------------------------

void scan_conv_line0(const double g0[2], const double g1[2], int W, int H, CQuadT* root) {
  if (std::fabs(g1[0] - g0[0]) > std::fabs(g1[1] - g0[1]))
    scan_conv_line0_x(g0, g1, W, H, root);
  else
    scan_conv_line0_y(g0, g1, W, H, root);
}

void scan_conv_line0_x(const double g0[2], const double g1[2], int W, int H, CQuadT* root) {
  if (g0[0] == g1[0]) {
    std::cout << "Error scan_conv_line0_x : x0==x1" << std::endl;
    return;
  }
  if (g0[0] > g1[0]) std::swap(g0, g1);
  CGapWalk(g0, g1, false, W, H, root).Run();
}

void scan_conv_line0_y(const double g0[2], const double g1[2], int W, int H, CQuadT* root) {
  if (g0[1] == g1[1]) {
    std::cout << "Error scan_conv_line0_y : y0==y1" << std::endl;
    return;
  }
  if (g0[1] > g1[1]) std::swap(g0, g1);
  CGapWalk(g0, g1, true, W, H, root).Run();
}

// --- normal discontinuity ----------------------------------------------------

void scan_conv_line(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                    CQuadT* root) {
  // Indices beyond the window stay beyond it and are skipped.
  MarkGridCell(root, TruncClamp(g0[0], -1, W), TruncClamp(g0[1], -1, H), 0, W, H);
  MarkGridCell(root, TruncClamp(g1[0], -1, W), TruncClamp(g1[1], -1, H), 0, W, H);
  if (std::fabs(g1[0] - g0[0]) > std::fabs(g1[1] - g0[1]))
    scan_conv_line_x(g0, g1, pointMask, bit, W, H, root);
  else
    scan_conv_line_y(g0, g1, pointMask, bit, W, H, root);
}

void scan_conv_line_x(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                      CQuadT* root) {
  if (g0[0] == g1[0]) {
    std::cout << "x0==x1 in scan_conv_line_x" << std::endl;
    return;
  }
  if (g0[0] > g1[0]) std::swap(g0, g1);
  const double x0 = g0[0], y0 = g0[1], x1 = g1[0], y1 = g1[1];
  const int ia = TruncClamp(x0 + 0.5, root->m_iI0, root->m_iI1);
  const int ja = TruncClamp(y0 + 0.5, root->m_iJ0, root->m_iJ1);
  const int ib = TruncClamp(x1 + 0.5, root->m_iI0, root->m_iI1);
  const double bias = 1.0 / (2.0 * (x1 - x0));
  const double slope = (y1 - y0) / (x1 - x0);
  int j = ja;
  MarkPoint(pointMask, bit, W, H, ia, j);
  for (int i = ia + 1; i <= ib; ++i) {
    const double y = y0 + (i - x0) * slope;
    const int prev = j;
    if (y1 >= y0) {
      if (y > j + 0.5 + bias) ++j;
    } else if (y <= j - 0.5 - bias) {
      --j;
    }
    MarkPoint(pointMask, bit, W, H, i, j);
    if (j == prev) {
      // Both cells on either side of the edge (i - 1, j)-(i, j).
      MarkGridCell(root, i - 1, j - 1, 0, W, H);
      MarkGridCell(root, i - 1, j, 0, W, H);
    } else {
      // The cell whose diagonal the move follows.
      MarkGridCell(root, i - 1, std::min(j, prev), 0, W, H);
    }
  }
}

void scan_conv_line_y(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                      CQuadT* root) {
  if (g0[1] == g1[1]) {
    std::cout << "y0==y1 in scan_conv_line_y" << std::endl;
    return;
  }
  if (g0[1] > g1[1]) std::swap(g0, g1);
  const double x0 = g0[0], y0 = g0[1], x1 = g1[0], y1 = g1[1];
  const int ia = TruncClamp(x0 + 0.5, root->m_iI0, root->m_iI1);
  const int ja = TruncClamp(y0 + 0.5, root->m_iJ0, root->m_iJ1);
  const int jb = TruncClamp(y1 + 0.5, root->m_iJ0, root->m_iJ1);
  const double bias = 1.0 / (2.0 * (y1 - y0));
  const double slope = (x1 - x0) / (y1 - y0);
  int i = ia;
  MarkPoint(pointMask, bit, W, H, i, ja);
  for (int j = ja + 1; j <= jb; ++j) {
    const double x = x0 + (j - y0) * slope;
    const int prev = i;
    if (x1 >= x0) {
      if (x > i + 0.5 + bias) ++i;
    } else if (x <= i - 0.5 - bias) {
      --i;
    }
    MarkPoint(pointMask, bit, W, H, i, j);
    if (i == prev) {
      // Both cells on either side of the edge (i, j - 1)-(i, j).
      MarkGridCell(root, i - 1, j - 1, 0, W, H);
      MarkGridCell(root, i, j - 1, 0, W, H);
    } else {
      MarkGridCell(root, std::min(i, prev), j - 1, 0, W, H);
    }
  }
}
