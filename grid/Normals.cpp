// Normals of the surface for drawing and illumination: per triangle of every
// leaf, per leaf cell, and per grid point, and the interpolated normal at
// any grid point.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "grid/Grid.h"
#include "grid/QuadT.h"

namespace {

// Normalises n in place; a zero vector (no unmarked triangle contributed)
// becomes (0, 0, 1).
void NormaliseOrUp(double* n) {
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len == 0.0 || !std::isfinite(len)) {
    n[0] = 0.0;
    n[1] = 0.0;
    n[2] = 1.0;
    return;
  }
  n[0] /= len;
  n[1] /= len;
  n[2] /= len;
}

}  // namespace

void CQuadT::GetNormal(double u, double v, double* nx, double* ny, double* nz) {
  int nA = -1, nB = -1;
  double wA = 0, wB = 0, wC = 0;
  CQuadT* leaf = GetBilinearInterpolation2(u, v, &nA, &nB, &wA, &wB, &wC);
  if (!leaf) {
    std::cout << "CQuadT::GetNormal\t\tcell == NULL)" << std::endl;
    *nx = 0.0;
    *ny = 0.0;
    *nz = 1.0;
    return;
  }
  CGrid& g = *m_pGrid;
  double n[3] = {wC * leaf->m_pShading->normal[0], wC * leaf->m_pShading->normal[1],
                 wC * leaf->m_pShading->normal[2]};
  const int ends[2] = {nA, nB};
  const double w[2] = {wA, wB};
  for (int k = 0; k < 2; ++k) {
    // A negative number stands for no point at that end and would index before the start of
    // m_pfHPoints.
    if (ends[k] < 0 || w[k] == 0.0) continue;
    const int i = static_cast<int>(g.m_pfHPoints[2 * ends[k]]);
    const int j = static_cast<int>(g.m_pfHPoints[2 * ends[k] + 1]);
    const double* pn = &g.m_pfNormalGrid[3 * g.Index(i, j)];
    for (int c = 0; c < 3; ++c) n[c] += w[k] * pn[c];
  }
  // A weighted sum of unit vectors is usually shorter than one: half of (1, 0, 0) plus half of (0,
  // 0, 1) has length 0.707.
  NormaliseOrUp(n);
  *nx = n[0];
  *ny = n[1];
  *nz = n[2];
}

void CQuadT::ComputeNormals() {
  CGrid& g = *m_pGrid;
  g.SurfaceChanged();
  std::fill(g.m_pfNormalGrid.begin(), g.m_pfNormalGrid.end(), 0.0);
  const int cellsPerRow = g.m_iGridSize - 1;
  ForEachLeaf([&](CQuadT* c) {
    // Cells start out on one shared set of shading values, so the leaf needs its own before
    // triNormal, triZ and normal are written.
    c->OwnShading();
    const int corner[4][2] = {
        {c->m_iI0, c->m_iJ0}, {c->m_iI1, c->m_iJ0}, {c->m_iI1, c->m_iJ1}, {c->m_iI0, c->m_iJ1}};
    double P[4][3];
    for (int k = 0; k < 4; ++k) {
      P[k][0] = g.UToWorld(corner[k][0]);
      P[k][1] = g.VToWorld(corner[k][1]);
      P[k][2] = g.GetHeight(corner[k][0], corner[k][1]);
    }
    const double K[3] = {c->m_dX0 + c->m_dWidth / 2, c->m_dY0 + c->m_dHeight / 2,
                         g.GetHeightAt((c->m_iI0 + c->m_iI1) / 2.0, (c->m_iJ0 + c->m_iJ1) / 2.0)};
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const double* p = P[k];
      const double* q = P[(k + 1) % 4];
      const double a[3] = {p[0] - K[0], p[1] - K[1], p[2] - K[2]};
      const double b[3] = {q[0] - K[0], q[1] - K[1], q[2] - K[2]};
      double* n = c->m_pShading->triNormal[k];
      // Taking the corners counter-clockwise makes the cross product point up. On a flat cell with
      // p - K = (-1, -1, 0) and q - K = (1, -1, 0), n[2] is 1 + 1 = 2; normalising makes it 1, so
      // small and large triangles weigh the same in the sums.
      n[0] = a[1] * b[2] - a[2] * b[1];
      n[1] = a[2] * b[0] - a[0] * b[2];
      n[2] = a[0] * b[1] - a[1] * b[0];
      NormaliseOrUp(n);
      c->m_pShading->triZ[k] = (K[2] + p[2] + q[2]) / 3;
      // A marked triangle keeps its normal and triZ but adds nothing to the cell or to its
      // corners.
      if (c->m_iMask & (1 << k)) continue;
      for (int d = 0; d < 3; ++d) sum[d] += n[d];
      // The two corners of this triangle's side get an eighth of its normal.
      for (const int* ij : {corner[k], corner[(k + 1) % 4]}) {
        double* pn = &g.m_pfNormalGrid[3 * g.Index(ij[0], ij[1])];
        for (int d = 0; d < 3; ++d) pn[d] += n[d] / 8;
      }
    }
    NormaliseOrUp(sum);
    // The slots are laid out for cells one grid step wide; a larger leaf fills just the one at its
    // lower left.
    double* cn = &g.m_pfCellNormalGrid[3 * (cellsPerRow * c->m_iJ0 + c->m_iI0)];
    for (int d = 0; d < 3; ++d) {
      c->m_pShading->normal[d] = sum[d];
      cn[d] = sum[d];
    }
  });
  const size_t points = g.m_pfNormalGrid.size() / 3;
  // The sums start from zero, so a grid point that no unmarked triangle touched ends up pointing
  // straight up.
  for (size_t p = 0; p < points; ++p) NormaliseOrUp(&g.m_pfNormalGrid[3 * p]);
}
