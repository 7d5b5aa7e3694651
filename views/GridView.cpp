/*
 * Keeps an orbit camera as three angles, a distance and a target point, and draws the attached
 * grid through it. Mouse events reach handle, which cuts a drag into small steps for the orbit,
 * pan or light code, or changes roll and distance itself. Camera steps end in UpdateEye, which
 * rebuilds the eye and up vectors that draw gives to gluLookAt; UpdateAngles goes the other way
 * when the vectors were set first. The first button press pauses the solver and the last release
 * lets it go on.
 */
#include "views/GridView.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "illumination/LightSource.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/TickPacing.h"

namespace {

const double kPi = 3.1415926;
const double kRad = kPi / 180.0;
const int kHelpGridView = 19;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double a[3]) { return std::sqrt(Dot(a, a)); }
void Cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
// Scales a to length len; false (a unchanged) when a is zero.
bool Scale(double a[3], double len) {
  const double n = Norm(a);
  if (n == 0 || !std::isfinite(n)) return false;
  for (int k = 0; k < 3; ++k) a[k] *= len / n;
  return true;
}
// acos of a value that rounding may have pushed just outside [-1, 1].
double SafeAcosDeg(double c) { return std::acos(std::clamp(c, -1.0, 1.0)) / kRad; }

// The up vector of the camera model for angles in degrees and distance r.
void UpOf(double theta, double phi, double zeta, double r, double up[3]) {
  // Zeta mixes two perpendicular vectors of length r, so the result has length r too and is
  // perpendicular to the eye offset. For angles (90, 0, 0) it is (0, r, 0), apart from rounding.
  const double t = theta * kRad, p = phi * kRad, z = zeta * kRad;
  up[0] = std::cos(z) * (-r * std::sin(p) * std::cos(t)) + std::sin(z) * (r * std::cos(p));
  up[1] = std::cos(z) * (r * std::sin(t));
  up[2] = std::cos(z) * (-r * std::cos(p) * std::cos(t)) + std::sin(z) * (-r * std::sin(p));
}

// The highest of the digit keys '1'..'4' held down, as a light index 0..3;
// -1 when none is.
int HeldLightKey() {
  for (int k = 4; k >= 1; --k)
    if (Fl::get_key('0' + k)) return k - 1;
  return -1;
}

}  // namespace

CGridView::CGridView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), m_uShowFlags(DRAW_GRID | 0x200), m_iButton(0), m_iRecMode(1),
      m_iLastClock(0), m_pGrid(nullptr), m_bActive(0), m_iStartX(0), m_iStartY(0), m_iCurX(0),
      m_iCurY(0), m_dDist0(1.0), m_dDist(1.0), m_dTheta(90.0), m_dPhi(0.0), m_dZeta(0.0),
      m_dRotateScale(200.0), m_dRollScale(3.0),
      m_dZoomScale(1000.0), m_adEye{0, 0, 1}, m_adTarget{0, 0, 0}, m_adUp{0, 1, 0},
      m_pImageViewWidget(nullptr) {
  mode(FL_RGB8 | FL_DEPTH | FL_DOUBLE);
}

void CGridView::SetGrid(CGrid* grid) {
  m_pGrid = grid;
  if (grid) grid->m_pGridView = this;
  ResetView();
  redraw();
}

void CGridView::ResetView() {
  if (!m_pGrid) return;
  CGrid& g = *m_pGrid;
  g.ComputeMinMaxHeights();
  m_adTarget[0] = (g.m_dXMin + g.m_dXMax) / 2;
  m_adTarget[1] = (g.m_dYMin + g.m_dYMax) / 2;
  m_adTarget[2] = (g.m_dMinHeight + g.m_dMaxHeight) / 2;
  m_dTheta = 90.0;
  m_dPhi = 0.0;
  m_dZeta = 0.0;
  m_dRotateScale = 200.0;
  m_dRollScale = 3.0;
  m_dZoomScale = 1000.0;
  const double dx = g.m_dXMax - g.m_dXMin, dy = g.m_dYMax - g.m_dYMin,
               dz = g.m_dMaxHeight - g.m_dMinHeight;
  // Half the diagonal is the radius of the sphere around the box, so the view volume holds the
  // model at any angles. A box of 6 by 8 by 0 gives r = 5.
  m_dDist = m_dDist0 = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
  UpdateEye();
}

// Must follow a change of an angle, the distance or the target, because draw reads only the
// vectors. Up gets length r, which Orbit and UpdateAngles count on.
void CGridView::UpdateEye() {
  if (!m_pGrid) return;
  const double t = m_dTheta * kRad, p = m_dPhi * kRad, r = m_dDist;
  m_adEye[0] = m_adTarget[0] + r * std::sin(p) * std::sin(t);
  m_adEye[1] = m_adTarget[1] + r * std::cos(t);
  m_adEye[2] = m_adTarget[2] + r * std::cos(p) * std::sin(t);
  UpOf(m_dTheta, m_dPhi, m_dZeta, r, m_adUp);
}

void CGridView::UpdateAngles() {
  const double r = m_dDist;
  m_dTheta = SafeAcosDeg((m_adEye[1] - m_adTarget[1]) / r);
  std::cout << "CGridView::UpdateAngles() : Theta = " << m_dTheta << std::endl;
  const double t = m_dTheta * kRad;
  if (m_dTheta != 0.0 && m_dTheta != 180.0) {
    const double s = r * std::sin(t);
    const double c = (m_adEye[2] - m_adTarget[2]) / s;
    const double v = (m_adEye[0] - m_adTarget[0]) / s;
    // The arc cosine covers only 0 to 180, so the sign of x picks the half: at Theta 90 an eye
    // offset of (-r, 0, 0) has c = 0 and gives 360 - 90 = 270.
    m_dPhi = v >= 0 ? SafeAcosDeg(c) : 360.0 - SafeAcosDeg(c);
  } else {
    m_dPhi = 0.0;
  }
  const double p = m_dPhi * kRad;
  if (r * std::sin(t) != 0.0) {
    // w is the cosine of Zeta and q below its sine, solved from one component of UpOf. In the z
    // component the sine has the factor sin(p), which is 0 at Phi 0, so there the x component with
    // its factor cos(p) is used.
    const double w = m_adUp[1] / (r * std::sin(t));
    double q;
    if (std::sin(p) != 0.0)
      q = (m_adUp[2] + r * std::cos(p) * std::cos(t) * w) / (-r * std::sin(p));
    else
      q = (m_adUp[0] + r * std::sin(p) * std::cos(t) * w) / (r * std::cos(p));
    m_dZeta = q >= 0 ? SafeAcosDeg(w) : 360.0 - SafeAcosDeg(w);
  } else {
    m_dZeta = 0.0;
  }
  std::cout << "CGridView::UpdateAngles() : Theta = " << m_dTheta << std::endl;
  std::cout << "CGridView::UpdateAngles() : Phi = " << m_dPhi << std::endl;
  std::cout << "CGridView::UpdateAngles() : Zeta = " << m_dZeta << std::endl;
}

void CGridView::flush() {
  if (m_pGrid && LeaveFrameToTick(*m_pGrid, m_uDrawnRevision)) return;
  Fl_Gl_Window::flush();
}

void CGridView::draw() {
  if (!m_pGrid) return;
  m_uDrawnRevision = m_pGrid->m_uSurfaceRevision;
  if ((m_iRecMode & REC_RECORD) && !(m_iRecMode & REC_PAUSED)) RecordFrame();
  glViewport(0, 0, w(), h());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(g_afBackground3D[0], g_afBackground3D[1], g_afBackground3D[2], g_afBackground3D[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double r = m_dDist;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Both axes span 2r whatever the window's shape, so a window that is not square stretches the
  // picture. The depth range also reaches behind the eye, so parts of the model there are not cut
  // off.
  glOrtho(-r, r, -r, r, -100 * r, 100 * r);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(m_adEye[0], m_adEye[1], m_adEye[2], m_adTarget[0], m_adTarget[1], m_adTarget[2],
            m_adUp[0], m_adUp[1], m_adUp[2]);
  m_pGrid->Draw(m_uShowFlags | DRAW_3D);
  glPopMatrix();
}

// Shifts the eye across its line of sight, pulls it back to distance r, then finds the roll that
// carries the old up vector over. The angles are stored only at the end, so each early return
// leaves the camera untouched.
void CGridView::Orbit(int x, int y) {
  const double t = m_dTheta * kRad, p = m_dPhi * kRad, r = m_dDist;
  const double dx = x - m_iStartX, dy = y - m_iStartY, s = m_dRotateScale;
  const double* U = m_adUp;
  const double e[3] = {r * std::sin(p) * std::sin(t), r * std::cos(t),
                       r * std::cos(p) * std::sin(t)};
  double R[3];
  Cross(U, e, R);
  const double nu = Norm(U);
  if (nu == 0) return;
  for (double& c : R) c /= nu;
  double e2[3];
  // A drag of s pixels shifts the eye by r. From angles (90, 0, 0) with dx = 200 and dy = 0, (0,
  // 0, r) becomes (-r, 0, r), which lies at Phi 360 - 45 = 315.
  for (int k = 0; k < 3; ++k) e2[k] = e[k] - (dx * R[k] + dy * U[k]) / s;
  if (!Scale(e2, r)) return;
  const double horizontal = std::sqrt(e2[0] * e2[0] + e2[2] * e2[2]);
  // An eye straight above or below the target has no Phi: the step is not
  // taken and the camera stays as it was.
  if (horizontal == 0) return;
  double phi = SafeAcosDeg(e2[2] / horizontal);
  if (e2[0] < 0) phi = 360.0 - phi;
  const double theta = SafeAcosDeg(e2[1] / r);

  double U0[3], tmp[3], U1[3];
  UpOf(m_dTheta, m_dPhi, m_dZeta, r, U0);
  Cross(U0, e2, tmp);
  Cross(e2, tmp, U1);
  if (!Scale(U1, r)) return;
  const double t1 = theta * kRad, p1 = phi * kRad;
  // a and b are the new up directions for Zeta 0 and Zeta 90, as in UpOf without r. The
  // projections of U1 on them are r times the cosine and sine of Zeta, and the sine decides its
  // sign.
  const double a[3] = {-std::cos(t1) * std::sin(p1), std::sin(t1), -std::cos(t1) * std::cos(p1)};
  const double b[3] = {std::cos(p1), 0, -std::sin(p1)};
  const double c = Dot(U1, a) - 1e-7;
  const double sp = Dot(U1, b);
  double zeta = SafeAcosDeg(c / r);
  if (sp <= 0) zeta = -zeta;
  m_dTheta = theta;
  m_dPhi = phi;
  m_dZeta = zeta;
  UpdateEye();
}

void CGridView::Pan(int x, int y) {
  if (!m_pGrid) return;
  const CGrid& g = *m_pGrid;
  const double fx = double(x - m_iStartX) / w(), fy = double(y - m_iStartY) / h();
  const double r = m_dDist, r0 = m_dDist0;
  // The step grows with r, so the same drag moves less when zoomed in. With r = r0 = 100, a drag
  // over a tenth of the window's width moves the target by a tenth of the grid's width.
  const double X = (g.m_dXMax - g.m_dXMin) * fx * r / (r0 * r0) * 100;
  const double Y = (g.m_dYMax - g.m_dYMin) * fy * r / (r0 * r0) * 100;
  double v[3], S[3], U[3] = {m_adUp[0], m_adUp[1], m_adUp[2]};
  for (int k = 0; k < 3; ++k) v[k] = m_adTarget[k] - m_adEye[k];
  Cross(v, U, S);
  if (!Scale(S, 1.0) || !Scale(U, 1.0)) return;
  for (int k = 0; k < 3; ++k) {
    const double move = X * S[k] + Y * U[k];
    // The camera goes against the drag, so the model follows the pointer.
    m_adTarget[k] -= move;
    m_adEye[k] -= move;
  }
  UpdateEye();
}

void CGridView::TurnLights(int x, int y, int alt, int ctrl, int key) {
  if (!m_pGrid || key < 0 || key > 3) return;
  const double dx = x - m_iStartX, dy = y - m_iStartY;
  double u[3] = {m_adUp[0], m_adUp[1], m_adUp[2]};
  double n[3], S[3], W[3], A[3];
  for (int k = 0; k < 3; ++k) n[k] = m_adEye[k] - m_adTarget[k];
  if (!Scale(u, 1.0) || !Scale(n, 1.0)) return;
  Cross(n, u, S);
  if (!Scale(S, 1.0)) return;
  // S points to the left of the view, so W is the drag direction in the view plane; A,
  // perpendicular to n and W, is the axis of the turn.
  for (int k = 0; k < 3; ++k) W[k] = dy * u[k] - dx * S[k];
  if (!Scale(W, 1.0)) return;  // no drag, no turn
  Cross(n, W, A);
  if (!Scale(A, 1.0)) return;

  // M = B' Rz B with B's rows n, W, A: a turn by a in the plane of n and W.
  const double a = std::sqrt(dx * dx + dy * dy) * kRad;
  // The angle is one degree per pixel: dx = 30 and dy = 40 turn by 50 degrees. The rows are
  // perpendicular unit vectors, so M keeps the length of a light's direction.
  const double* B[3] = {n, W, A};
  const double Rz[3][3] = {
      {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  double M[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double m = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) m += B[k][i] * Rz[k][l] * B[l][j];
      M[i][j] = m;
    }
  auto turn = [&M](CLightSource& light) {
    // Copied first, because each new component needs all three old ones.
    const double d[3] = {light.m_adDir[0], light.m_adDir[1], light.m_adDir[2]};
    for (int i = 0; i < 3; ++i) light.m_adDir[i] = M[i][0] * d[0] + M[i][1] * d[1] + M[i][2] * d[2];
  };
  bool turned = false;
  if (alt && m_pGrid->m_pRemovedLights) {
    turn(m_pGrid->m_pRemovedLights[key]);
    turned = true;
  }
  if (ctrl && m_pGrid->m_pAddedLights) {
    turn(m_pGrid->m_pAddedLights[key]);
    turned = true;
  }
  if (turned) m_pGrid->Host().ReloadLightPanel();
}

int CGridView::handle(int event) {
  if (m_bActive != 1) {
    std::cout << "Default:" << std::endl;
    return Fl_Gl_Window::handle(event);
  }
  const int x = Fl::event_x(), y = h() - Fl::event_y();
  switch (event) {
    case FL_ENTER:
      Tell(m_reports.statusHelp, kHelpGridView);
      return 1;
    case FL_MOVE:
      Tell(m_reports.statusHelp, kHelpGridView);
      if (m_pImageViewWidget) Fl::focus(m_pImageViewWidget);
      return 0;
    case FL_LEAVE:
      Tell(m_reports.restoreStatus);
      return 1;
    case FL_PUSH:
      m_iStartX = x;
      m_iStartY = y;
      // Only the first button pauses the solver; a second press during a drag just changes the
      // kind of drag.
      if (m_iButton == 0 && m_pGrid) PauseSolver(*m_pGrid);
      m_iButton = Fl::event_button();
      return 1;
    case FL_DRAG:
      m_iCurX = x;
      m_iCurY = y;
      if (m_iButton == 1) {
        const int state = Fl::event_state();
        if (state & FL_SHIFT)
          Pan(x, y);
        else if (state & (FL_ALT | FL_CTRL))
          TurnLights(x, y, (state & FL_ALT) != 0, (state & FL_CTRL) != 0, HeldLightKey());
        else
          Orbit(x, y);
      } else if (m_iButton == 3 || m_iButton == 2) {
        // Right and up count as positive. At scale 3, 30 pixels roll by 10 degrees; at scale 1000,
        // 100 pixels raise r from 50 to 55.
        const double d = (x - m_iStartX) + (y - m_iStartY);
        if (m_iButton == 3)
          m_dZeta += d / m_dRollScale;
        else
          m_dDist += d * m_dDist / m_dZoomScale;
        UpdateEye();
      } else {
        break;  // another button: as a release
      }
      // The start moves along, so the next drag event brings only the new movement.
      m_iStartX = x;
      m_iStartY = y;
      redraw();
      return 1;
    case FL_RELEASE:
      break;
    default:
      return 0;
  }
  // FL_RELEASE, or a drag with a button this view does not use.
  const int buttons = Fl::event_buttons();
  if (buttons) {
    // The last match wins: with left and right still held the drag goes on as a left one.
    // Fl::pushed keeps its events coming here, and the solver stays paused until no button is
    // down.
    if (buttons & FL_BUTTON3) m_iButton = 3;
    if (buttons & FL_BUTTON2) m_iButton = 2;
    if (buttons & FL_BUTTON1) m_iButton = 1;
    Fl::pushed(this);
    return 1;
  }
  m_iButton = 0;
  if (m_pGrid) ResumeSolverIfPaused(*m_pGrid);
  return 1;
}
