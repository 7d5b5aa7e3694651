// Defines members of CQuadT: the GL drawing of the quad tree's cells, grid
// lines in 2D and over the surface, triangle normals and the textured leaf
// fans. It lives with the views so that grid/ stays free of GL.
#include "grid/QuadT.h"

#include <GL/gl.h>

#include <algorithm>
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"

namespace {

const double kGapEdgeColor[3] = {1, 1, 1};
const double kDiagonalColor[3] = {0, 1, 0};
const double kMarkedTriangleColor[3] = {1, 1, 1};
const double kNormalColor[3] = {1, 1, 1};
const double kNormalLengthFactor = 10.0;
const float kThickLineWidth = 3.0f;
const double kFlatModelHeight = -2.0;
const double kOverlayDepth2D = 1.5;

// The grid colour of a cell: by its depth below the root.
const double* DepthColor(const CQuadT& c) {
  const int d = std::clamp(c.m_pGrid->m_iMaxLevel - c.m_iLevel, 0, kNbGridLevelColors - 1);
  return g_adGridLevelColors[d];
}

double WorldX(const CGrid& g, int i) {
  return g.m_dXMin + i * (g.m_dXMax - g.m_dXMin) / (g.m_iGridSize - 1);
}
double WorldY(const CGrid& g, int j) {
  return g.m_dYMin + j * (g.m_dYMax - g.m_dYMin) / (g.m_iGridSize - 1);
}

// Corner k of a cell in the order (i0, j0), (i1, j0), (i1, j1), (i0, j1).
void Corner(const CQuadT& c, int k, int* i, int* j) {
  *i = (k == 1 || k == 2) ? c.m_iI1 : c.m_iI0;
  *j = (k >= 2) ? c.m_iJ1 : c.m_iJ0;
}

// Side k's end points as corners: bottom 0-1, right 1-2, top 3-2, left 0-3.
const int kSideCorners[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};

void DrawCell2D(const CQuadT& c, int flags) {
  const CGrid& g = *c.m_pGrid;
  const double z = (c.m_iLevel - 1) * 0.02 - 0.5;
  const bool selected = (c.m_iMask & 0x400) != 0;
  for (int k = 0; k < 4; ++k) {
    const CEdge* e = c.m_pEdge[k];
    if (!selected && !e->IsCurrent()) continue;
    const bool gap = e->IsGapEdge() && (flags & DRAW_DISC_EDGES);
    glColor3dv(gap ? kGapEdgeColor : DepthColor(c));
    glLineWidth(selected || gap ? kThickLineWidth : g_fGridWidth2D);
    int i0, j0, i1, j1;
    Corner(c, kSideCorners[k][0], &i0, &j0);
    Corner(c, kSideCorners[k][1], &i1, &j1);
    glBegin(GL_LINES);
    glVertex3d(WorldX(g, i0), WorldY(g, j0), z);
    glVertex3d(WorldX(g, i1), WorldY(g, j1), z);
    glEnd();
  }
  const double x0 = c.m_dX0, y0 = c.m_dY0, x1 = c.m_dX0 + c.m_dWidth, y1 = c.m_dY0 + c.m_dHeight;
  const double cx = x0 + c.m_dWidth / 2, cy = y0 + c.m_dHeight / 2;
  if ((flags & DRAW_DISC_GAP) && (c.m_iMask & 15)) {
    const double tri[4][4] = {
        {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    glColor3dv(kMarkedTriangleColor);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 4; ++k) {
      if (!(c.m_iMask & (1 << k))) continue;
      glVertex3d(cx, cy, kOverlayDepth2D);
      glVertex3d(tri[k][0], tri[k][1], kOverlayDepth2D);
      glVertex3d(tri[k][2], tri[k][3], kOverlayDepth2D);
    }
    glEnd();
  }
  if (c.m_iMask & 0x200) {
    glColor3dv(DepthColor(c));
    glBegin(GL_QUADS);
    glVertex3d(x0, y0, kOverlayDepth2D);
    glVertex3d(x1, y0, kOverlayDepth2D);
    glVertex3d(x1, y1, kOverlayDepth2D);
    glVertex3d(x0, y1, kOverlayDepth2D);
    glEnd();
  }
  if (c.m_iMask & (16 | 32)) {
    glColor3dv(kDiagonalColor);
    glLineWidth(g_fGridWidth2D);
    glBegin(GL_LINES);
    if (c.m_iMask & 16) {
      glVertex3d(x0, y0, kOverlayDepth2D);
      glVertex3d(x1, y1, kOverlayDepth2D);
    }
    if (c.m_iMask & 32) {
      glVertex3d(x1, y0, kOverlayDepth2D);
      glVertex3d(x0, y1, kOverlayDepth2D);
    }
    glEnd();
  }
}

}  // namespace

void CQuadT::DrawGrid2D(int flags) {
  if ((m_iMask & 0x400) || IsLeaf() || !HasChildren()) {
    DrawCell2D(*this, flags);
    return;
  }
  for (CQuadT* c : m_pChild) c->DrawGrid2D(flags);
}

void CQuadT::DrawGrid3D() {
  const CGrid& g = *m_pGrid;
  glBegin(GL_LINES);
  ForEachLeaf([&g](CQuadT* c) {
    glColor3dv(DepthColor(*c));
    for (int k = 0; k < 4; ++k) {
      const CEdge* e = c->m_pEdge[k];
      if (!e->IsCurrent() || e->IsGapEdge()) continue;
      int i0, j0, i1, j1;
      Corner(*c, kSideCorners[k][0], &i0, &j0);
      Corner(*c, kSideCorners[k][1], &i1, &j1);
      glVertex3d(WorldX(g, i0), WorldY(g, j0), g.GetHeight(i0, j0));
      glVertex3d(WorldX(g, i1), WorldY(g, j1), g.GetHeight(i1, j1));
    }
  });
  glEnd();
}

void CQuadT::DrawTriangleNormals() {
  glLineWidth(1.0f);
  glColor3dv(kNormalColor);
  glBegin(GL_LINES);
  ForEachLeaf([](CQuadT* c) {
    for (int k = 0; k < 4; ++k) {
      double p[3];
      c->Triangle(k, p);
      const double* n = c->m_TriNormal[k];
      glVertex3dv(p);
      glVertex3d(p[0] + kNormalLengthFactor * n[0], p[1] + kNormalLengthFactor * n[1],
                 p[2] + kNormalLengthFactor * n[2]);
    }
  });
  glEnd();
}

void CQuadT::DrawTexturedModel(int flags) {
  CGrid& g = *m_pGrid;
  const int textured = flags & DRAW_3D;
  bool broken = false;
  glBegin(GL_TRIANGLES);
  ForEachLeaf([&](CQuadT* c) {
    if (broken) return;
    if (!c->IsLeaf()) {
      // A cell without children that is not marked as a leaf: the tree's
      // frontier is broken below here.
      std::cout << "Error CQuadT::DrawTexturedModel Cell is a leaf, but stop == 0" << std::endl;
      broken = true;
      return;
    }
    const double cx = c->m_dX0 + c->m_dWidth / 2, cy = c->m_dY0 + c->m_dHeight / 2;
    const double cz = textured
                          ? g.GetHeightAt((c->m_iI0 + c->m_iI1) / 2.0, (c->m_iJ0 + c->m_iJ1) / 2.0)
                          : kFlatModelHeight;
    for (int k = 0; k < 4; ++k) {
      if (c->m_iMask & (1 << k)) continue;
      c->m_pEdge[k]->DrawFan(cx, cy, cz, c->m_Normal, textured, k < 2 ? 1 : 2);
    }
  });
  glEnd();
}
