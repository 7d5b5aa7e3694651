// Defines a member of CEdge: the GL drawing of a cell side's fan
// (CEdge::DrawFan). It lives with the views so that grid/ stays free of GL.
#include "grid/Edge.h"

#include <GL/gl.h>

#include "grid/Grid.h"

namespace {

const double kFlatModelHeight = -2.0;

// One end point of a sub-edge: its point normal, world x, y as texture
// coordinates, and the surface height (or the flat plane).
void Vertex(const CGrid& g, int i, int j, int textured) {
  const double x = g.m_dXMin + i * (g.m_dXMax - g.m_dXMin) / (g.m_iGridSize - 1);
  const double y = g.m_dYMin + j * (g.m_dYMax - g.m_dYMin) / (g.m_iGridSize - 1);
  glNormal3dv(&g.m_pfNormalGrid[3 * g.Index(i, j)]);
  glTexCoord2d(x, y);
  glVertex3d(x, y, textured ? g.GetHeight(i, j) : kFlatModelHeight);
}

}  // namespace

// Emits the vertices of its triangles; the caller has opened GL_TRIANGLES.
void CEdge::DrawFan(double cx, double cy, double cz, const double normal[3], int textured,
                    int orientation) const {
  if (!IsCurrent()) {
    if (!m_pChild[0]) return;
    m_pChild[0]->DrawFan(cx, cy, cz, normal, textured, orientation);
    m_pChild[1]->DrawFan(cx, cy, cz, normal, textured, orientation);
    return;
  }
  const CGrid& g = *m_pGrid;
  glNormal3dv(normal);
  glTexCoord2d(cx, cy);
  glVertex3d(cx, cy, cz);
  if (orientation == 1) {
    Vertex(g, m_iX0, m_iY0, textured);
    Vertex(g, m_iX1, m_iY1, textured);
  } else {
    Vertex(g, m_iX1, m_iY1, textured);
    Vertex(g, m_iX0, m_iY0, textured);
  }
}
