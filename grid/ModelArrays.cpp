#include "grid/ModelArrays.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"

namespace {

const double kFlatModelHeight = -2.0;
const double kGapEdgeColor[3] = {1, 1, 1};
const double kDiagonalColor[3] = {0, 1, 0};
const double kMarkedTriangleColor[3] = {1, 1, 1};
const float kThickLineWidth = 3.0f;
const double kOverlayDepth2D = 1.5;

// Side k's end points as corners: bottom 0-1, right 1-2, top 3-2, left 0-3.
const int kSideCorners[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};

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

// The end points of side k as grid coordinates.
void SideEnds(const CQuadT& c, int k, int* i0, int* j0, int* i1, int* j1) {
  Corner(c, kSideCorners[k][0], i0, j0);
  Corner(c, kSideCorners[k][1], i1, j1);
}

// The grid colour of a cell: by its depth below the root.
const double* DepthColor(const CQuadT& c, const CGridLineStyle& style) {
  const int d = std::clamp(c.m_pGrid->m_iMaxLevel - c.m_iLevel, 0, style.iNbColors - 1);
  return style.pColors[d];
}

void Push3(std::vector<float>& v, double x, double y, double z) {
  v.push_back(static_cast<float>(x));
  v.push_back(static_cast<float>(y));
  v.push_back(static_cast<float>(z));
}

// Adds the vertices of a surface build: one per grid point (made on first
// use) and one per leaf centre.
class CSurfaceBuilder {
 public:
  CSurfaceBuilder(CGrid& g, bool onSurface, CSurfaceArrays* out)
      : m_g(g), m_bOnSurface(onSurface), m_out(*out),
        m_vPointVertex(static_cast<size_t>(g.m_iGridSize) * g.m_iGridSize, -1) {}

  // The fans of one leaf: for every unmarked triangle, one triangle per
  // current sub-edge of its side, counter-clockwise from +z.
  void AddLeaf(CQuadT& c) {
    int centre = -1;
    for (int k = 0; k < 4; ++k) {
      if (c.m_iMask & (1 << k)) continue;
      ForEachCurrentSubEdge(c.m_pEdge[k], [&](const CEdge* e) {
        if (centre < 0) centre = AddCentre(c);
        const unsigned a = PointVertex(e->m_iX0, e->m_iY0), b = PointVertex(e->m_iX1, e->m_iY1);
        m_out.vIndices.push_back(static_cast<unsigned>(centre));
        m_out.vIndices.push_back(k < 2 ? a : b);
        m_out.vIndices.push_back(k < 2 ? b : a);
      });
    }
  }

 private:
  int AddCentre(CQuadT& c) {
    const double cx = c.m_dX0 + c.m_dWidth / 2, cy = c.m_dY0 + c.m_dHeight / 2;
    const double cz = m_bOnSurface
                          ? m_g.GetHeightAt((c.m_iI0 + c.m_iI1) / 2.0, (c.m_iJ0 + c.m_iJ1) / 2.0)
                          : kFlatModelHeight;
    return AddVertex(cx, cy, cz, c.m_pShading->normal);
  }
  unsigned PointVertex(int i, int j) {
    const int p = m_g.Index(i, j);
    int& v = m_vPointVertex[static_cast<size_t>(p)];
    if (v < 0)
      v = AddVertex(WorldX(m_g, i), WorldY(m_g, j),
                    m_bOnSurface ? m_g.GetHeight(i, j) : kFlatModelHeight,
                    &m_g.m_pfNormalGrid[3 * static_cast<size_t>(p)]);
    return static_cast<unsigned>(v);
  }
  int AddVertex(double x, double y, double z, const double* n) {
    Push3(m_out.vPositions, x, y, z);
    Push3(m_out.vNormals, n[0], n[1], n[2]);
    return m_out.VertexCount() - 1;
  }

  CGrid& m_g;
  const bool m_bOnSurface;
  CSurfaceArrays& m_out;
  std::vector<int> m_vPointVertex;
};

// The sides already drawn thin by a cell: the cell across draws the same
// line again, at the same depth in the same colour. Without blending or
// smoothing, and with no white gap edges at that depth, the second line
// changes no pixel, so it is left out (null: every side is drawn).
using CDrawnSides = std::unordered_set<const CEdge*>;

void AddCell2D(const CQuadT& c, bool gapEdges, bool gapTriangles, const CGridLineStyle& style,
               CDrawnSides* drawn, CColoredArrays* out) {
  const CGrid& g = *c.m_pGrid;
  const double z = (c.m_iLevel - 1) * 0.02 - 0.5;
  const bool selected = (c.m_iMask & 0x400) != 0;
  for (int k = 0; k < 4; ++k) {
    const CEdge* e = c.m_pEdge[k];
    if (!selected && !e->IsCurrent()) continue;
    if (!selected && drawn && !drawn->insert(e).second) continue;
    const bool gap = e->IsGapEdge() && gapEdges;
    const double* color = gap ? kGapEdgeColor : DepthColor(c, style);
    const float width = selected || gap ? kThickLineWidth : style.fWidth2D;
    int i0, j0, i1, j1;
    SideEnds(c, k, &i0, &j0, &i1, &j1);
    out->Add(PRIM_LINES, width, color, WorldX(g, i0), WorldY(g, j0), z);
    out->Add(PRIM_LINES, width, color, WorldX(g, i1), WorldY(g, j1), z);
  }
  const double x0 = c.m_dX0, y0 = c.m_dY0, x1 = c.m_dX0 + c.m_dWidth, y1 = c.m_dY0 + c.m_dHeight;
  const double cx = x0 + c.m_dWidth / 2, cy = y0 + c.m_dHeight / 2;
  const double d = kOverlayDepth2D;
  if (gapTriangles && (c.m_iMask & 15)) {
    const double tri[4][4] = {
        {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (int k = 0; k < 4; ++k) {
      if (!(c.m_iMask & (1 << k))) continue;
      out->Add(PRIM_TRIANGLES, 0, kMarkedTriangleColor, cx, cy, d);
      out->Add(PRIM_TRIANGLES, 0, kMarkedTriangleColor, tri[k][0], tri[k][1], d);
      out->Add(PRIM_TRIANGLES, 0, kMarkedTriangleColor, tri[k][2], tri[k][3], d);
    }
  }
  if (c.m_iMask & 0x200) {
    const double* color = DepthColor(c, style);
    out->StartRun(PRIM_QUADS, 0);
    out->Add(PRIM_QUADS, 0, color, x0, y0, d);
    out->Add(PRIM_QUADS, 0, color, x1, y0, d);
    out->Add(PRIM_QUADS, 0, color, x1, y1, d);
    out->Add(PRIM_QUADS, 0, color, x0, y1, d);
  }
  if (c.m_iMask & (16 | 32)) {
    const float w = style.fWidth2D;
    if (c.m_iMask & 16) {
      out->Add(PRIM_LINES, w, kDiagonalColor, x0, y0, d);
      out->Add(PRIM_LINES, w, kDiagonalColor, x1, y1, d);
    }
    if (c.m_iMask & 32) {
      out->Add(PRIM_LINES, w, kDiagonalColor, x1, y0, d);
      out->Add(PRIM_LINES, w, kDiagonalColor, x0, y1, d);
    }
  }
}

// The 2D walk: a selected cell, a leaf or a cell without children is drawn
// whole; the others are drawn through their children.
void AddGrid2D(const CQuadT& c, bool gapEdges, bool gapTriangles, const CGridLineStyle& style,
               CDrawnSides* drawn, CColoredArrays* out) {
  if ((c.m_iMask & 0x400) || c.IsLeaf() || !c.HasChildren()) {
    AddCell2D(c, gapEdges, gapTriangles, style, drawn, out);
    return;
  }
  for (const CQuadT* child : c.m_pChild)
    AddGrid2D(*child, gapEdges, gapTriangles, style, drawn, out);
}

}  // namespace

unsigned NextArraysSerial() {
  static unsigned serial = 0;
  return ++serial;
}

void CColoredArrays::Clear() {
  vPositions.clear();
  vColors.clear();
  vIndices.clear();
  vRuns.clear();
}

void CColoredArrays::StartRun(int primitive, float size) {
  const int first = vIndices.empty() ? VertexCount() : static_cast<int>(vIndices.size());
  vRuns.push_back({primitive, size, first, 0});
}

int CColoredArrays::AddVertex(const double color[3], double x, double y, double z) {
  Push3(vPositions, x, y, z);
  Push3(vColors, color[0], color[1], color[2]);
  return VertexCount() - 1;
}

void CColoredArrays::AddIndex(int primitive, float size, int vertex) {
  if (vRuns.empty() || vRuns.back().iPrimitive != primitive || vRuns.back().fSize != size) {
    vRuns.push_back({primitive, size, static_cast<int>(vIndices.size()), 0});
  }
  vIndices.push_back(static_cast<unsigned>(vertex));
  ++vRuns.back().iCount;
}

void CColoredArrays::Add(int primitive, float size, const double color[3], double x, double y,
                         double z) {
  if (vRuns.empty() || vRuns.back().iPrimitive != primitive || vRuns.back().fSize != size)
    StartRun(primitive, size);
  Push3(vPositions, x, y, z);
  Push3(vColors, color[0], color[1], color[2]);
  ++vRuns.back().iCount;
}

bool BuildSurfaceArrays(CGrid& grid, bool onSurface, CSurfaceArrays* out) {
  out->vPositions.clear();
  out->vNormals.clear();
  out->vIndices.clear();
  out->uSerial = NextArraysSerial();
  if (!grid.m_pQuadTree) return true;
  CSurfaceBuilder builder(grid, onSurface, out);
  bool broken = false;
  grid.m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
    if (broken) return;
    if (!c->IsLeaf()) {
      // A cell without children that is not marked as a leaf: the tree's
      // frontier is broken below here.
      std::cout << "Error CQuadT::DrawTexturedModel Cell is a leaf, but stop == 0" << std::endl;
      broken = true;
      return;
    }
    builder.AddLeaf(*c);
  });
  return !broken;
}

// Every side over the surface is drawn by both leaves beside it, so a
// grid point's vertex is shared by up to eight lines of its colour: one
// vertex per grid point and depth colour.
void BuildGridLines3D(CGrid& grid, const CGridLineStyle& style, CColoredArrays* out) {
  out->Clear();
  out->uSerial = NextArraysSerial();
  if (!grid.m_pQuadTree) return;
  const CGrid& g = grid;
  const size_t points = static_cast<size_t>(g.m_iGridSize) * g.m_iGridSize;
  std::vector<std::vector<int>> vertexOf(static_cast<size_t>(style.iNbColors));
  auto vertex = [&](int i, int j, int depth) {
    std::vector<int>& table = vertexOf[static_cast<size_t>(depth)];
    if (table.empty()) table.assign(points, -1);
    int& v = table[static_cast<size_t>(g.Index(i, j))];
    if (v < 0)
      v = out->AddVertex(style.pColors[depth], WorldX(g, i), WorldY(g, j), g.GetHeight(i, j));
    return v;
  };
  grid.m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
    const int depth = std::clamp(g.m_iMaxLevel - c->m_iLevel, 0, style.iNbColors - 1);
    for (int k = 0; k < 4; ++k) {
      const CEdge* e = c->m_pEdge[k];
      if (!e->IsCurrent() || e->IsGapEdge()) continue;
      int i0, j0, i1, j1;
      SideEnds(*c, k, &i0, &j0, &i1, &j1);
      out->AddIndex(PRIM_LINES, 0, vertex(i0, j0, depth));
      out->AddIndex(PRIM_LINES, 0, vertex(i1, j1, depth));
    }
  });
}

void BuildGridLines2D(CGrid& grid, bool gapEdges, bool gapTriangles, const CGridLineStyle& style,
                      CColoredArrays* out) {
  out->Clear();
  out->uSerial = NextArraysSerial();
  if (!grid.m_pQuadTree) return;
  // With the white gap edges shown, a second copy may cover one drawn
  // between the two: every side is drawn then.
  CDrawnSides drawn;
  AddGrid2D(*grid.m_pQuadTree, gapEdges, gapTriangles, style, gapEdges ? nullptr : &drawn, out);
}
