/*
 * Turns point constraints, curves and tubes into GL calls. Crosses, needles and polylines gather
 * their vertices in a COverlay, which sets width and colour and hands them to DrawColoredArrays;
 * rings and cylinders are GLU quadrics, tilted by TurnTowards from +z to the wanted direction. The
 * current GL state links these steps: DrawRing sets no colour, so its caller must set one first.
 * Line width, colour and blend function are left at fixed values rather than restored, so whatever
 * is drawn next inherits them.
 */
#include "views/ModelDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>

#include "grid/ModelArrays.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "views/ArraysGL.h"
#include "views/DrawingOptions.h"

namespace {

const double kPi = 3.1415926;

bool Highlighted(const CPointCstr& r) { return (r.m_iSelect & SELECT_HIGHLIGHT) != 0; }
bool Selected(const CPointCstr& r) { return (r.m_iSelect & SELECT_SELECTED) != 0; }

// The colour of a cross or needle: by kind, then highlight, then selection.
// In 3D a selected invalid record shows the highlighted invalid colour.
const double* RecordColor(const CPointCstr& r, const double* unselected, const double* highlighted,
                          const double* selected, bool b3D) {
  const bool invalid = r.Has(CSTR_INVALID);
  const double* c = invalid ? g_adColorInvalid : unselected;
  if (Highlighted(r)) c = invalid ? g_adColorInvalidHighlighted : highlighted;
  // Tested last, so a record with both bits set shows as selected; its line width in the callers
  // still follows the highlight bit alone.
  if (Selected(r))
    c = invalid ? (b3D ? g_adColorInvalidHighlighted : g_adColorInvalidSelected) : selected;
  return c;
}

// Rotates +z towards direction d (no rotation when d is along z).
void TurnTowards(double dx, double dy, double dz, bool byCosine) {
  // Without an x or y part the axis below would be 0 / 0, so the matrix is left alone, for a
  // direction along -z as well.
  if (dx == 0 && dy == 0) return;
  const double s = std::sqrt(dx * dx + dy * dy);
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Both forms agree while dz is not negative: (3, 0, 4) has s = 3 and len = 5 and gives 36.87
  // degrees either way. For (3, 0, -4) the cosine gives 143.13 degrees but the sine 36.87 again.
  // The DrawRing calls in this file pass dz = 1.
  const double angle = (byCosine ? std::acos(dz / len) : std::asin(s / len)) * 180.0 / kPi;
  // The axis is the unit vector along z x d, which lies in the xy plane: d = (1, 0, 1) gives (0,
  // 1, 0) and 45 degrees, carrying +z towards +x.
  glRotated(angle, -dy / s, dx / s, 0.0);
}

// Set by QuadricError while a tube's quadric is being set up.
bool g_bQuadricFailed = false;

// The GLU error callback of a tube: writes its line and marks the tube as
// failed (it is skipped). Ending the program here would lose the user's model.
void GLAPIENTRY QuadricError(GLenum /*error*/) {
  std::cout << "Erreur de Quadrique **********************************" << std::endl;
  g_bQuadricFailed = true;
}

void SetColor(const double* c) { glColor3dv(c); }

// Sends the few vertices of one overlay item: one primitive, one colour,
// one line width (0 keeps the current one).
class COverlay {
 public:
  COverlay(int primitive, float width, const double* color)
      : m_iPrimitive(primitive), m_fWidth(width), m_pColor(color) {
    m_Arrays.StartRun(primitive, width);
  }
  void Add(double x, double y, double z) {
    m_Arrays.Add(m_iPrimitive, m_fWidth, m_pColor, x, y, z);
  }
  void Draw() {
    // The width and colour are set even when there is nothing to draw, as
    // the items after this one expect.
    if (m_fWidth > 0) glLineWidth(m_fWidth);
    SetColor(m_pColor);
    DrawColoredArrays(m_Arrays, SLOT_CLIENT);
  }

 private:
  int m_iPrimitive;
  float m_fWidth;
  // Held by pointer, so the array has to outlive the item.
  const double* m_pColor;
  CColoredArrays m_Arrays;
};

}  // namespace

void DrawRing(double cx, double cy, double cz, double dx, double dy, double dz, int slices,
              double radius, int state, double width1, double width2) {
  GLUquadric* q = gluNewQuadric();
  if (!q) return;
  glPushMatrix();
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricNormals(q, GLU_SMOOTH);
  // GL applies the later call to the vertices first: the shape is turned about its own origin,
  // then moved to the centre.
  glTranslated(cx, cy, cz);
  TurnTowards(dx, dy, dz, false);
  if (state == 0 || state == 1) {
    const double w = state == 1 ? width1 : width2;
    // The band straddles the radius: radius 10 with w = 2 spans 9 to 11.
    gluDisk(q, radius - w / 2, radius + w / 2, slices, 2);
  }
  glFlush();
  glPopMatrix();
  gluDeleteQuadric(q);
}

void draw_cylinder(double bx, double by, double bz, double dx, double dy, double dz, double length,
                   int slices, double radius) {
  GLUquadric* q = gluNewQuadric();
  if (!q) {
    std::cout << "Error draw_cylinder\t\tUnable to create a GLUquadricObj" << std::endl;
    return;
  }
  glDisable(GL_BLEND);
  glPushMatrix();
  // The flag is shared by all tubes, so each one clears it before its own setup.
  g_bQuadricFailed = false;
  gluQuadricCallback(q, GLU_ERROR, reinterpret_cast<void(GLAPIENTRY*)()>(QuadricError));
  gluQuadricDrawStyle(q, GLU_SILHOUETTE);
  gluQuadricNormals(q, GLU_SMOOTH);
  glTranslated(bx, by, bz);
  TurnTowards(dx, dy, dz, true);
  // With the callback removed, the flag tells of the setup calls only, not of errors inside
  // gluCylinder.
  gluQuadricCallback(q, GLU_ERROR, nullptr);
  if (!g_bQuadricFailed) gluCylinder(q, radius, radius, length, slices, slices);
  glFlush();
  glPopMatrix();
  gluDeleteQuadric(q);
}

int SegmentPieces(double length, double step) {
  // The negated test also catches a NaN step. An infinite step would otherwise divide a real
  // length down to 0 pieces.
  if (!(step > 0) || !std::isfinite(step)) return 1;
  const double pieces = std::ceil(length / step);
  // Checked before the cast, since converting a double outside the range of int is undefined.
  // Length 10 with step 3 gives ceil(3.33) = 4, an infinite length gives the cap and a NaN length
  // gives 1.
  if (!(pieces < kMaxSegmentPieces)) return std::isnan(pieces) ? 1 : kMaxSegmentPieces;
  return static_cast<int>(pieces);
}

void DrawPointCstr2D(const CPointCstr& r) {
  const double x = r.m_dX, y = r.m_dY;
  if (r.Has(CSTR_POSITION)) {
    COverlay cross(PRIM_LINES, Highlighted(r) ? g_fPosWidthHighlighted2D : g_fPosWidth2D,
                   RecordColor(r, g_adColorPosUnselected, g_adColorPosHighlighted,
                               g_adColorPosSelected, false));
    const double s = g_fPosSize2D * g_dZoom2D;
    cross.Add(x - s, y, 0);
    cross.Add(x + s, y, 0);
    cross.Add(x, y - s, 0);
    cross.Add(x, y + s, 0);
    cross.Add(x, y, 0);
    cross.Add(x, y, 0);
    cross.Draw();
  }
  if (r.Has(CSTR_NORMAL)) {
    COverlay needle(PRIM_LINES,
                    Highlighted(r) ? g_fNormalLineWidthHighlighted2D : g_fNormalLineWidth2D,
                    RecordColor(r, g_adColorNormalUnselected, g_adColorNormalHighlighted,
                                g_adColorNormalSelected, false));
    const double p = r.m_dGradX, q = r.m_dGradY;
    // A surface with slopes p and q has the normal (-p, -q, 1), of length n. With p = 0.75 and q =
    // 0, n is 1.25 and the needle's tip lies 0.6 L towards -x; with no slope the tip stays over
    // the point.
    const double n = std::sqrt(p * p + q * q + 1);
    const double L = g_fNormalRadius2D * g_dZoom2D;
    needle.Add(x, y, g_dDepth2D);
    needle.Add(x - p * L / n, y - q * L / n, L / n);
    needle.Draw();
    // Drawn after the needle because it takes the current colour. The thickness options divide L,
    // so a larger option makes a thinner ring: L = 20 with an option of 10 gives a band from 19 to
    // 21.
    DrawRing(x, y, 0, -p, -q, 1, g_iNormalSlices, L, Highlighted(r) ? 1 : 0,
             L / g_fNormalThicknessSel2D, L / g_fNormalThickness2D);
    glLineWidth(1.5f);
  }
}

void DrawPointCstr3D(const CPointCstr& r) {
  const double x = r.m_dX, y = r.m_dY, z = r.m_dHeight;
  if (r.Has(CSTR_POSITION)) {
    COverlay cross(PRIM_LINES, Highlighted(r) ? g_fPosWidthHighlighted3D : g_fPosWidth3D,
                   RecordColor(r, g_adColorPosUnselected, g_adColorPosHighlighted,
                               g_adColorPosSelected, true));
    const double s = g_fPosSize3D;
    cross.Add(x - s, y, z);
    cross.Add(x + s, y, z);
    cross.Add(x, y - s, z);
    cross.Add(x, y + s, z);
    cross.Add(x, y, z - s);
    cross.Add(x, y, z + s);
    cross.Draw();
  }
  if (r.Has(CSTR_NORMAL)) {
    COverlay needle(PRIM_LINES,
                    Highlighted(r) ? g_fNormalLineWidthHighlighted3D : g_fNormalLineWidth3D,
                    RecordColor(r, g_adColorNormalUnselected, g_adColorNormalHighlighted,
                                g_adColorNormalSelected, true));
    const double nx = -r.m_dGradX, ny = -r.m_dGradY, nz = 1;
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double L = g_fNormalRadius3D;
    needle.Add(x, y, z);
    needle.Add(x + L * nx / n, y + L * ny / n, z + L * nz / n);
    needle.Draw();
    // The source replaces the destination, so the ring is not mixed with what is behind it. Alpha
    // blending is set afterwards whatever function was in use before.
    glBlendFunc(GL_ONE, GL_ZERO);
    // The centre sits a tenth of L along the normal, so the ring floats above the record's point.
    DrawRing(x + 0.1 * L * nx / n, y + 0.1 * L * ny / n, z + 0.1 * L * nz / n, nx, ny, nz,
             g_iNormalSlices, L, Highlighted(r) ? 1 : 0, L / g_fNormalThicknessSel3D,
             L / g_fNormalThickness3D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glFlush();
    SetColor(g_adColorNormalUnselected);
    glLineWidth(1.0f);
  }
}

void DrawCurve2D(const CCntrCtrl& curve) {
  if (curve.m_lstNodes.empty()) return;
  const double* color = nullptr;
  // The first match wins, so selection hides highlighting, and either hides the type. A curve that
  // matches nothing is not drawn.
  if (curve.m_iSelect & SELECT_SELECTED)
    color = g_adColorCurveSelected;
  else if (curve.m_iSelect & SELECT_HIGHLIGHT)
    color = g_adColorCurveHighlighted;
  else if (curve.m_iType & CURVE_POSITION)
    color = g_adColorCurveP;
  else if (curve.m_iType & CURVE_NORMAL)
    color = g_adColorCurveN;
  else if (curve.m_iType & CURVE_FAIRNESS)
    color = g_adColorCurveF;
  if (!color) return;
  SetColor(color);
  // A single node leaves the curve's colour current but gets neither line nor ring.
  if (curve.m_lstNodes.size() == 1) return;

  COverlay line(curve.m_bClosed ? PRIM_LINE_LOOP : PRIM_LINE_STRIP, 1.0f, color);
  for (const auto& n : curve.m_lstNodes) line.Add(n->m_dX, n->m_dY, n->m_dHeight);
  line.Draw();
  // Width 0 keeps the 1.0 that the polyline has just set.
  COverlay vectors(PRIM_LINES, 0, color);
  for (const auto& n : curve.m_lstNodes) {
    vectors.Add(n->m_dX, n->m_dY, 0);
    vectors.Add(n->m_dX + n->m_dGradX, n->m_dY + n->m_dGradY, 0);
  }
  vectors.Draw();
  for (const auto& n : curve.m_lstNodes) {
    // The ring takes the current colour, so the node's state is set here, selection overriding
    // highlight, and the curve's colour is put back after each ring.
    if (n->m_iSelect & SELECT_HIGHLIGHT) SetColor(g_adColorNodeHighlighted);
    if (n->m_iSelect & SELECT_SELECTED) SetColor(g_adColorNodeSelected);
    // State 0 picks the second width. With g_dZoom2D = 2 the radius is 2 and the width 1.4, a band
    // from 1.3 to 2.7.
    DrawRing(n->m_dX, n->m_dY, n->m_dHeight, 0, 0, 1, 40, g_dZoom2D, 0, 0.7 * g_dZoom2D,
             0.7 * g_dZoom2D);
    SetColor(color);
  }
}

void DrawCurveSides(const CCntrCtrl& curve) {
  SetColor(g_adColorCurveSides);
  if (curve.m_lstNodes.size() < 2) return;
  glLineWidth(1.0f);
  for (int side = 1; side <= 2; ++side) {
    // The counter doubles as a bit mask: 1 is the left side, 2 the right, and m_iAutoBump = 3
    // draws both.
    if (!(curve.m_iAutoBump & side)) continue;
    COverlay line(curve.m_bClosed ? PRIM_LINE_LOOP : PRIM_LINE_STRIP, 1.0f, g_adColorCurveSides);
    for (const auto& n : curve.m_lstNodes) {
      const CVector2& in = side == 1 ? n->m_vLeftIn : n->m_vRightIn;
      const CVector2& corner = side == 1 ? n->m_vLeftCorner : n->m_vRightCorner;
      const CVector2& out = side == 1 ? n->m_vLeftOut : n->m_vRightOut;
      // With a zero in-vector the node adds only its corner; otherwise the line passes through in,
      // corner and out. All three are offsets from the node: at (10, 5), in (-1, 2), corner (0, 2)
      // and out (1, 2) give (9, 7), (10, 7) and (11, 7).
      if (in.x == 0 && in.y == 0) {
        line.Add(n->m_dX + corner.x, n->m_dY + corner.y, 0);
      } else {
        line.Add(n->m_dX + in.x, n->m_dY + in.y, 0);
        line.Add(n->m_dX + corner.x, n->m_dY + corner.y, 0);
        line.Add(n->m_dX + out.x, n->m_dY + out.y, 0);
      }
    }
    line.Draw();
  }
}
