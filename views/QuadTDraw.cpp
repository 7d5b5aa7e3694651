// Defines members of CQuadT: the drawing of the quad tree's cells, grid
// lines in 2D and over the surface, triangle normals and the textured leaf
// fans. The lines and the surface come from the grid's arrays, built by the
// core (grid/ModelArrays.h) when their key changes and sent by the GL
// back-end (views/ArraysGL.h). It lives with the views so that grid/ stays
// free of GL.
#include "grid/QuadT.h"

#include <GL/gl.h>

#include "grid/Grid.h"
#include "grid/ModelArrays.h"
#include "views/ArraysGL.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"

namespace {

const double kNormalColor[3] = {1, 1, 1};
const double kNormalLengthFactor = 10.0;

CGridLineStyle Style() { return {g_adGridLevelColors, kNbGridLevelColors, g_fGridWidth2D}; }

// The grid colours the lines were built with belong to their key: the
// drawing options change them live.
void AddColors(CArraysKey* key) {
  for (const auto& c : g_adGridLevelColors) key->insert(key->end(), c, c + 3);
}

}  // namespace

void CQuadT::DrawGrid2D(int flags) {
  CGrid& g = *m_pGrid;
  const bool edges = (flags & DRAW_DISC_EDGES) != 0, gaps = (flags & DRAW_DISC_GAP) != 0;
  CArraysKey key = {double(g.m_uSubdivisionRevision), double(edges), double(gaps), g_fGridWidth2D};
  AddColors(&key);
  auto& cache = g.m_DrawArrays.grid2D;
  if (cache.NeedsBuild(key)) BuildGridLines2D(g, edges, gaps, Style(), &cache.arrays);
  DrawColoredArrays(cache.arrays, SLOT_GRID_2D);
}

void CQuadT::DrawGrid3D() {
  CGrid& g = *m_pGrid;
  CArraysKey key = {double(g.m_uSubdivisionRevision), double(g.m_uSurfaceRevision)};
  AddColors(&key);
  auto& cache = g.m_DrawArrays.grid3D;
  if (cache.NeedsBuild(key)) BuildGridLines3D(g, Style(), &cache.arrays);
  DrawColoredArrays(cache.arrays, SLOT_GRID_3D);
}

// A debugging display: made for the frame that shows it.
void CQuadT::DrawTriangleNormals() {
  CColoredArrays lines;
  ForEachLeaf([&lines](CQuadT* c) {
    for (int k = 0; k < 4; ++k) {
      double p[3];
      c->Triangle(k, p);
      const double* n = c->m_pShading->triNormal[k];
      lines.Add(PRIM_LINES, 1.0f, kNormalColor, p[0], p[1], p[2]);
      lines.Add(PRIM_LINES, 1.0f, kNormalColor, p[0] + kNormalLengthFactor * n[0],
                p[1] + kNormalLengthFactor * n[1], p[2] + kNormalLengthFactor * n[2]);
    }
  });
  glLineWidth(1.0f);
  glColor3dv(kNormalColor);
  DrawColoredArrays(lines, SLOT_CLIENT);
}

void CQuadT::DrawTexturedModel(int flags) {
  CGrid& g = *m_pGrid;
  const bool onSurface = (flags & DRAW_3D) != 0;
  // Laid flat, the surface does not follow the heights.
  const CArraysKey key = {double(g.m_uSubdivisionRevision),
                          onSurface ? double(g.m_uSurfaceRevision) : 0.0};
  auto& cache = onSurface ? g.m_DrawArrays.surface3D : g.m_DrawArrays.surface2D;
  if (cache.NeedsBuild(key)) BuildSurfaceArrays(g, onSurface, &cache.arrays);
  DrawSurfaceArrays(cache.arrays, onSurface ? SLOT_SURFACE_3D : SLOT_SURFACE_2D);
}
