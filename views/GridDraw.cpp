// Defines members of CGrid: the GL drawing of the whole model, the entry
// point both views call, and each item it draws in its order. It lives with
// the views so that grid/ stays free of GL. The surface and the grid lines
// come from the grid's arrays (views/QuadTDraw.cpp); the other items are
// made into small arrays for the frame that shows them. The GL state an
// item leaves behind is part of its contract with the items after it.
#include "grid/Grid.h"

#include <GL/gl.h>

#include <cmath>
#include <iostream>

#include "grid/GridHost.h"
#include "grid/ModelArrays.h"
#include "grid/QuadT.h"
#include "illumination/LightSource.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "views/ArraysGL.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/FreeRegionDraw.h"
#include "views/GridView.h"
#include "views/ModelDraw.h"

namespace {

// Lights 0..3 of an array (the fifth, ambient, is neither lit nor drawn).
const int kNbDrawnLights = 4;

// A null array counts as all lights off, and an active ambient light alone does not count as a
// light being on.
bool AnyLightOn(const CLightSource* lights) {
  if (!lights) return false;
  for (int k = 0; k < kNbDrawnLights; ++k)
    if (lights[k].m_bActive) return true;
  return false;
}

// Row k is the colour of axis k in DrawGrid: x red, y green, z blue.
const double kAxisColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace

// Runs the items in a fixed order, each behind its own flag. The order matters beyond what covers
// what: some items take the line width, point size or colour left by an earlier one, as the normal
// probe and the texel marks do. Smoothing and blending are set before the early return, so the
// calling view gets them even when there is no model.
void CGrid::Draw(unsigned flags) {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (m_pfHeightGrid.empty() || !m_pQuadTree) return;
  // Sent on every draw, so the displayed count follows the model whichever view redraws.
  ShowNbConstraints();
  const bool b3D = (flags & DRAW_3D) != 0;
  if (flags & DRAW_TEXTURE) DrawTexturedModel(flags);
  if (flags & DRAW_GRID) DrawGrid(flags);
  if ((flags & DRAW_FREE_REGIONS) && !b3D) DrawFreeRegions(*this);
  if (flags & DRAW_POINT_CSTR) DrawPointCstrs(b3D);
  if (flags & DRAW_CURVES) DrawContours(flags & (DRAW_3D | DRAW_CURVE_SIDES));
  if (flags & DRAW_FREEZE_MAP) DrawFreezeMap();
  if (b3D) DrawLights();
  if (flags & DRAW_CELL_NORMALS) m_pQuadTree->DrawTriangleNormals();
  if (flags & DRAW_POINT_NORMALS) DrawPointNormals();
  if (flags & DRAW_TEXEL_NORMALS) DrawNormalsTexels();
  // The probe is set in the 2D view but drawn in the 3D one. The pointer is null until a 2D view
  // exists, so it must be tested before the flags are read.
  if (b3D && g_puImageInterfaceFlags && (*g_puImageInterfaceFlags & IF_NORMAL_TEST))
    DrawNormalProbe();
  if (flags & DRAW_TEXELS_DISC) DrawTexelsInDisc();
}

void CGrid::ShowNbConstraints() { Host().SetNbConstraints(m_iNbConstraints); }

void CGrid::DrawTexturedModel(unsigned flags) {
  // An active removed light is enough to enter this branch, but only the added lights are loaded
  // into GL lights 0 to 3.
  if (AnyLightOn(m_pRemovedLights) || AnyLightOn(m_pAddedLights)) {
    glEnable(GL_LIGHTING);
    for (int k = 0; k < kNbDrawnLights; ++k) {
      const GLenum light = GL_LIGHT0 + k;
      if (!m_pAddedLights || !m_pAddedLights[k].m_bActive) {
        // GL keeps light state between frames, so a light switched off since the last draw has to
        // be disabled here.
        glDisable(light);
        continue;
      }
      const CLightSource& l = m_pAddedLights[k];
      const GLfloat diffuse[4] = {float(l.m_adIntensity[0]), float(l.m_adIntensity[1]),
                                  float(l.m_adIntensity[2]), 1};
      const GLfloat black[4] = {0, 0, 0, 1};
      // The fourth component 0 makes the light directional. GL transforms the vector by the
      // modelview matrix current at the glLightfv call, so the caller must have set its view
      // first.
      const GLfloat position[4] = {float(l.m_adDir[0]), float(l.m_adDir[1]), float(l.m_adDir[2]),
                                   0};
      const GLfloat spot[3] = {float(-l.m_adDir[0]), float(-l.m_adDir[1]), float(-l.m_adDir[2])};
      glLightfv(light, GL_DIFFUSE, diffuse);
      glLightfv(light, GL_AMBIENT, black);
      glLightfv(light, GL_SPECULAR, black);
      glLightfv(light, GL_POSITION, position);
      glLightfv(light, GL_SPOT_DIRECTION, spot);
      glLightf(light, GL_SPOT_EXPONENT, 90);
      glLightf(light, GL_SPOT_CUTOFF, 180);
      glEnable(light);
    }
    const GLfloat white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  } else {
    glDisable(GL_LIGHTING);
  }

  // Without the photograph's textures nothing is drawn, and the items after
  // this one still find lighting off.
  if (!g_puModelTextures || !glIsTexture(g_puModelTextures[TEX_ORIGINAL]) ||
      !glIsTexture(g_puModelTextures[TEX_ILLUM])) {
    glDisable(GL_LIGHTING);
    return;
  }

  // A vertex's world (x, y) addresses the photograph's corner of the padded
  // texture.
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // GL applies the last call first: the vertex is moved so that the model's minimum corner is 0,
  // then scaled. With x from -50 to 50, an image 600 wide and a texture 1024 wide, x = 50 becomes
  // 100 and then 600 / 1024, about 0.586, the photograph's right edge. The conversion to double
  // keeps the first division from being an integer one, which would give 0 here.
  glScaled(double(m_iImageWidth) / m_iTexWidth / (m_dXMax - m_dXMin),
           double(m_iImageHeight) / m_iTexHeight / (m_dYMax - m_dYMin), 1);
  glTranslated(-m_dXMin, -m_dYMin, 0);
  // The surface is drawn unlit: re-lighting is baked into the textures.
  glDisable(GL_LIGHTING);
  // These numbers are not the TEX_* indices: 2 selects TEX_KD, which is index 2, but 3 selects
  // TEX_ILLUM, which is index 1. An unknown value prints a line and draws with whatever texture is
  // already bound.
  switch (m_iDrawTexture) {
    case 1:
      glBindTexture(GL_TEXTURE_2D, g_puModelTextures[TEX_ORIGINAL]);
      break;
    case 2:
      glBindTexture(GL_TEXTURE_2D, g_puModelTextures[TEX_KD]);
      break;
    case 3:
      glBindTexture(GL_TEXTURE_2D, g_puModelTextures[TEX_ILLUM]);
      break;
    default:
      std::cout << "CGrid::DrawTexturedModel\t\t\tInvalid m_iDrawTexture" << std::endl;
      break;
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The texture matrix keeps its scale, but the matrix mode must return to modelview, or later
  // matrix calls would change the texture mapping.
  glMatrixMode(GL_MODELVIEW);
  // GL_MODULATE multiplies each texel by the current colour, so white leaves the texture's colours
  // as they are.
  glColor4d(1, 1, 1, 1);
  // The surface is opaque (alpha 1), so blending it would give the same
  // pixels at the cost of reading every one back.
  const GLboolean blend = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  m_pQuadTree->DrawTexturedModel(static_cast<int>(flags));
  if (blend) glEnable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor4d(1, 1, 1, 1);
}

// In 3D, draws the grid lines and a small axis cross at the view's target, the cross only if a 3D
// view is attached. In 2D, draws the lines and then the marked grid points.
void CGrid::DrawGrid(unsigned flags) {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (flags & DRAW_3D) {
    glLineWidth(g_fGridWidth3D);
    m_pQuadTree->DrawGrid3D();
    if (!m_pGridView) return;
    const double* t = m_pGridView->m_adTarget;
    // Half the length of an axis: a model 100 wide gives 5, so each line is 10 long and centred on
    // the target.
    const double L = 0.05 * (m_dXMax - m_dXMin);
    CColoredArrays axes;
    for (int k = 0; k < 3; ++k)
      for (double side : {-L, L}) {
        double p[3] = {t[0], t[1], t[2]};
        p[k] += side;
        // Size 0 sets no width for the run, so the axes use the line width current at this point.
        axes.Add(PRIM_LINES, 0, kAxisColors[k], p[0], p[1], p[2]);
      }
    DrawColoredArrays(axes, SLOT_CLIENT);
    return;
  }
  // Off for the 2D lines only; both are enabled again below because the marks and the later items
  // count on them.
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  m_pQuadTree->DrawGrid2D(static_cast<int>(flags));
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  CColoredArrays marks;
  for (int j = 0; j < m_iGridSize; ++j)
    for (int i = 0; i < m_iGridSize; ++i) {
      const int mask = m_piPointMask[Index(i, j)];
      // Only points with bit 16 or 32 are marked; a point with both gets the large mark.
      if (!(mask & (16 | 32))) continue;
      marks.Add(PRIM_POINTS, (mask & 32) ? g_fMarkSizeLarge : g_fMarkSize, g_adColorGridMarks,
                UToWorld(i), VToWorld(j), 0);
    }
  DrawColoredArrays(marks, SLOT_CLIENT);
  // DrawColoredArrays leaves the size of its last run behind, so the default is put back for later
  // points that set none.
  glPointSize(1.0f);
}

void CGrid::DrawPointCstrs(bool b3D) {
  for (const auto* list : {&m_lstPointCstr, &m_lstAutoCstr})
    for (const auto& r : *list) b3D ? DrawPointCstr3D(*r) : DrawPointCstr2D(*r);
}

// In 2D the curve sides are a second pass, issued after all the curves. In 3D the sides flag has
// no effect. The type bits are tested in order, so a curve with both the position and the normal
// bit is drawn once, as a position curve.
void CGrid::DrawContours(unsigned flags) {
  if (!(flags & DRAW_3D)) {
    for (const auto& c : m_lstCurves) DrawCurve2D(*c);
    if (flags & DRAW_CURVE_SIDES)
      for (const auto& c : m_lstCurves) DrawCurveSides(*c);
    return;
  }
  glLineWidth(2.0f);
  for (const auto& c : m_lstCurves) {
    if (c->m_iType & CURVE_POSITION) {
      glColor3dv(g_adColorCurveP);
      // The last argument 1 keeps position curves on a flat plane; the other two types follow the
      // surface height.
      Draw3DCntr(*c, m_dCellSize, 1);
    } else if (c->m_iType & CURVE_NORMAL) {
      glColor3dv(g_adColorCurveN);
      Draw3DCntr(*c, m_dCellSize, 0);
    } else if (c->m_iType & CURVE_FAIRNESS) {
      glColor3dv(g_adColorCurveF);
      Draw3DCntr(*c, m_dCellSize, 0);
    } else {
      std::cout << "one unknown type contour founed!" << std::endl;
    }
  }
  glLineWidth(1.0f);
}

// Draws a segment between each pair of neighbouring nodes, cut into pieces according to step. A
// curve with fewer than two nodes only prints an error.
void CGrid::Draw3DCntr(const CCntrCtrl& curve, double step, int flat) {
  const auto& nodes = curve.m_lstNodes;
  if (nodes.empty()) {
    std::cout << "Error CGrid::Draw3DCntr : attempt to draw an empty curve" << std::endl;
    return;
  }
  if (nodes.size() == 1) {
    std::cout << "Error CGrid::Draw3DCntr : attempt to draw a one-point-curve :" << std::endl;
    std::cout << "\t\t\t\t\t\t   There should'n be a one-point curve" << std::endl;
    return;
  }
  auto point = [](const CCntrNode& n, double p[2]) {
    p[0] = n.m_dX;
    p[1] = n.m_dY;
  };
  double a[2], b[2];
  for (auto it = nodes.begin(); std::next(it) != nodes.end(); ++it) {
    point(**it, a);
    point(**std::next(it), b);
    DrawSegment3D(a, b, step, flat);
  }
  // The closing segment needs three nodes: with two it would draw the only segment again,
  // backwards. A closed curve of four nodes gets 3 + 1 segments.
  if (curve.m_bClosed && nodes.size() >= 3) {
    point(*nodes.back(), a);
    point(*nodes.front(), b);
    DrawSegment3D(a, b, step, flat);
  }
}

// Splits the segment into n short lines so that it can follow the surface between its ends. The
// added 0.5 lifts it above the surface, or is its whole height when flat.
void CGrid::DrawSegment3D(const double a[2], const double b[2], double step, int flat) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const int n = SegmentPieces(std::sqrt(dx * dx + dy * dy), step);
  // The pieces in the current colour and width.
  double color[4];
  // The query writes four values, alpha included. DrawColoredArrays ends by setting the last
  // vertex's colour, which is this same one, so the caller's colour carries over to the next
  // segment.
  glGetDoublev(GL_CURRENT_COLOR, color);
  CColoredArrays pieces;
  auto vertex = [&](int k) {
    const double x = a[0] + dx * k / n, y = a[1] + dy * k / n;
    pieces.Add(PRIM_LINES, 0, color, x, y,
               0.5 + (flat ? 0.0 : GetHeightAt(WorldToU(x), WorldToV(y))));
  };
  // Each piece has its own two vertices: from x = 0 to 8 with n = 4 they lie at 0, 2, 2, 4, 4, 6,
  // 6, 8. With n below 1 the loop does not run, so vertex() never divides by zero.
  for (int k = 1; k <= n; ++k) {
    vertex(k - 1);
    vertex(k);
  }
  DrawColoredArrays(pieces, SLOT_CLIENT);
}

void CGrid::DrawLights() {
  const double cx = (m_dXMin + m_dXMax) / 2, cy = (m_dYMin + m_dYMax) / 2;
  const double cz = (m_dMinHeight + m_dMaxHeight) / 2;
  // Half the mean of the two sides: a 100 by 60 model gives 40.
  const double length = (m_dXMax - m_dXMin + m_dYMax - m_dYMin) * 0.25;
  for (const CLightSource* lights : {m_pRemovedLights, m_pAddedLights}) {
    if (!lights) continue;
    for (int k = 0; k < kNbDrawnLights; ++k) {
      const CLightSource& l = lights[k];
      // Drawing depends on m_bDraw alone, so a light that is not active can still be shown.
      if (!l.m_bDraw) continue;
      glColor3dv(l.m_adColor);
      draw_cylinder(cx, cy, cz, l.m_adDir[0], l.m_adDir[1], l.m_adDir[2], length, 20, 1.0);
    }
  }
}

void CGrid::DrawFreezeMap() {
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  // The points carry no size of their own and use this one. It is not reset, so the texel marks
  // drawn later in the same frame take it too.
  glPointSize(g_fFreezeSize);
  glColor3dv(g_adColorFreeze);
  CColoredArrays frozen;
  for (int j = 0; j < m_iGridSize; ++j)
    for (int i = 0; i < m_iGridSize; ++i)
      if (m_piPointMask[Index(i, j)] & 128)
        frozen.Add(PRIM_POINTS, 0, g_adColorFreeze, UToWorld(i), VToWorld(j), g_dDepth2D + 1);
  DrawColoredArrays(frozen, SLOT_CLIENT);
}

void CGrid::DrawPointNormals() {
  glLineWidth(1.0f);
  // Needed when no point qualifies: DrawColoredArrays then returns at once and sets no colour, yet
  // the probe after this item draws in the current one.
  glColor3dv(g_adColorPointNormals);
  CColoredArrays lines;
  for (int j = 0; j < m_iGridSize; ++j)
    for (int i = 0; i < m_iGridSize; ++i) {
      const int p = Index(i, j);
      // Only points with bit 8 get a line. It starts on the surface: with height 3, normal (0, 0,
      // 1) and length 10 it runs from z = 3 to 13.
      if (!(m_piPointMask[p] & 8)) continue;
      const double x = UToWorld(i), y = VToWorld(j), h = m_pfHeightGrid[p];
      const double* n = &m_pfNormalGrid[3 * p];
      lines.Add(PRIM_LINES, 0, g_adColorPointNormals, x, y, h);
      lines.Add(PRIM_LINES, 0, g_adColorPointNormals, x + g_dNormalLength * n[0],
                y + g_dNormalLength * n[1], h + g_dNormalLength * n[2]);
    }
  DrawColoredArrays(lines, SLOT_CLIENT);
}

// One texel in 100 (every tenth in x and y) keeps the view usable.
void CGrid::DrawNormalsTexels() {
  const int w = m_iImageWidth, h = m_iImageHeight;
  // A null normal for texel (0, 0) stands for the whole image having none; the loop below uses its
  // pointers without testing them.
  if (w <= 0 || h <= 0 || !GetTexelNormal(0, 0)) {
    std::cout << "Error Cgrid::DrawNormalsTexels()\t\tNo texture loaded" << std::endl;
    return;
  }
  glEnable(GL_BLEND);
  glLineWidth(1.0f);
  glColor3dv(g_adColorTexelNormals);
  const int N = m_iGridSize;
  CColoredArrays lines;
  for (int y = 0; y < h; y += 10)
    for (int x = 0; x < w; x += 10) {
      // Texel centre to grid coordinates: x = 10 with w = 100 and N = 65 gives 10.5 / 100 * 64 =
      // 6.72, which the next line turns into 0.105 of the model's width.
      const double u = (x + 0.5) / w * (N - 1), v = (y + 0.5) / h * (N - 1);
      const double sx = m_dXMin + u / (N - 1) * (m_dXMax - m_dXMin);
      const double sy = m_dYMin + v / (N - 1) * (m_dYMax - m_dYMin);
      const double sz = GetHeightAt(u, v);
      const double* n = GetTexelNormal(x, y);
      lines.Add(PRIM_LINES, 0, g_adColorTexelNormals, sx, sy, sz);
      lines.Add(PRIM_LINES, 0, g_adColorTexelNormals, sx + g_dNormalLength * n[0],
                sy + g_dNormalLength * n[1], sz + g_dNormalLength * n[2]);
    }
  DrawColoredArrays(lines, SLOT_CLIENT);
}

void CGrid::DrawNormalProbe() {
  // Either coordinate below 0 means that the probe is off.
  if (g_dProbeX < 0 || g_dProbeY < 0) return;
  const double x = UToWorld(g_dProbeX), y = VToWorld(g_dProbeY);
  const double z = GetHeightAt(g_dProbeX, g_dProbeY);
  double nx, ny, nz;
  m_pQuadTree->GetNormal(g_dProbeX, g_dProbeY, &nx, &ny, &nz);
  // In the current colour and width.
  double color[4];
  glGetDoublev(GL_CURRENT_COLOR, color);
  CColoredArrays line;
  line.Add(PRIM_LINES, 0, color, x, y, z);
  line.Add(PRIM_LINES, 0, color, x + g_dNormalLength * nx, y + g_dNormalLength * ny,
           z + g_dNormalLength * nz);
  DrawColoredArrays(line, SLOT_CLIENT);
}

// The texels inside discontinuities are the ones left unmarked.
void CGrid::DrawTexelsInDisc() {
  glColor3dv(g_adColorTexels);
  const int w = m_iImageWidth, h = m_iImageHeight;
  // The mask must cover the whole image before it is indexed by y * w + x; a shorter or empty one
  // draws nothing. Widening w first keeps the product from overflowing an int.
  if (w <= 0 || h <= 0 || m_pbTexelInDisc.size() < static_cast<size_t>(w) * h) return;
  CColoredArrays marks;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m_pbTexelInDisc[static_cast<size_t>(y) * w + x] == 0)
        marks.Add(PRIM_POINTS, 0, g_adColorTexels, m_dXMin + (x + 0.5) / w * (m_dXMax - m_dXMin),
                  m_dYMin + (y + 0.5) / h * (m_dYMax - m_dYMin), 1.5);
  DrawColoredArrays(marks, SLOT_CLIENT);
}
