// The 3D view's camera and mouse handling: the reset, roll, zoom, orbit
// (also across the pole), pan, light turning, the angles recovered from a
// camera, and the solver paused for the length of a drag.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cmath>
#include <memory>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "illumination/LightSource.h"
#include "tests/support/TestSupport.h"
#include "views/GridView.h"

namespace {

const double kPi = 3.1415926;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Len(const double* a) { return std::sqrt(Dot(a, a)); }

class GridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 3;
    g_iBaseLevel = 2;
    {
      CConsoleCapture quiet;
      grid = std::make_unique<CGrid>();
    }
    grid->SetHost(&host);
    std::fill(grid->m_pfHeightGrid.begin(), grid->m_pfHeightGrid.end(), 0.0);
    grid->m_pfHeightGrid[grid->Index(4, 4)] = 30.0;  // a box 100 x 100 x 30
    view = std::make_unique<CGridView>(0, 0, 300, 300);
    view->SetGrid(grid.get());
    view->m_bActive = 1;
  }
  void TearDown() override {
    Fl::e_state = 0;
    Fl::pushed(nullptr);
  }
  // An event at window pixel (x, y) (y downwards) with these button bits.
  int Send(int event, int x, int y, int state = 0, int button = 0) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_state = state;
    if (button) Fl::e_keysym = FL_Button + button;
    return view->handle(event);
  }
  // A drag from (x0, y0) to (x1, y1) in one step with one button.
  void Drag(int button, int x0, int y0, int x1, int y1, int modifiers = 0) {
    const int bit = button == 1 ? FL_BUTTON1 : button == 2 ? FL_BUTTON2 : FL_BUTTON3;
    Send(FL_PUSH, x0, y0, bit | modifiers, button);
    Send(FL_DRAG, x1, y1, bit | modifiers);
    Send(FL_RELEASE, x1, y1, modifiers, button);
  }
  void ExpectVector(const double* v, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<CGridView> view;
};

TEST_F(GridViewTest, ResetLooksDownAtTheImagePlaneWithYUp) {
  view->m_dTheta = 10;
  view->m_dPhi = 200;
  view->m_dZeta = 33;
  view->ResetView();
  const double r = 0.5 * std::sqrt(100.0 * 100 + 100 * 100 + 30 * 30);
  EXPECT_DOUBLE_EQ(view->m_dDist, r);
  EXPECT_DOUBLE_EQ(view->m_dDist0, r);
  ExpectVector(view->m_adTarget, 50, 50, 15);
  // cos(Theta) is not exactly 0 with pi taken as 3.1415926.
  ExpectVector(view->m_adEye, 50, 50, 15 + r, 1e-5);
  ExpectVector(view->m_adUp, 0, r, 0, 1e-5);
  EXPECT_EQ(view->m_uShowFlags, 0x2u | 0x200u);
}

// One drag event per row, from the reset camera.
TEST_F(GridViewTest, RollAndZoomFollowTheDragDistance) {
  struct Case {
    int button, dx, dy;  // dy in window pixels (downwards)
    double zeta, distFactor;
  } cases[] = {
      {3, 30, 0, 10.0, 1.0},                           // 30 pixels right: 10 degrees of roll
      {3, 0, -30, 10.0, 1.0},                          // up counts like right
      {3, -15, 0, -5.0, 1.0}, {2, 0, -100, 0.0, 1.1},  // 100 pixels up: r times 1.1
      {2, 50, 0, 0.0, 1.05},  {2, -20, 0, 0.0, 0.98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " dx " << c.dx << " dy " << c.dy);
    view->ResetView();
    const double r0 = view->m_dDist;
    Drag(c.button, 150, 150, 150 + c.dx, 150 + c.dy);
    EXPECT_NEAR(view->m_dZeta, c.zeta, 1e-12);
    EXPECT_NEAR(view->m_dDist / r0, c.distFactor, 1e-12);
    EXPECT_NEAR(Len(view->m_adUp), view->m_dDist, 1e-9);
  }
}

TEST_F(GridViewTest, UpdateAnglesInvertsUpdateEye) {
  const double angles[][3] = {{90, 0, 0},    {45, 30, 0},    {120, 200, 15}, {10, 350, 300},
                              {170, 90, 90}, {60, 270, 180}, {30, 0, 45}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
    view->m_dTheta = a[0];
    view->m_dPhi = a[1];
    view->m_dZeta = a[2];
    view->UpdateEye();
    double eye[3], up[3];
    std::copy(view->m_adEye, view->m_adEye + 3, eye);
    std::copy(view->m_adUp, view->m_adUp + 3, up);
    view->m_dTheta = view->m_dPhi = view->m_dZeta = 77;
    {
      CConsoleCapture console;
      view->UpdateAngles();
      EXPECT_EQ(console.Count("CGridView::UpdateAngles() : Theta = "), 2);
      EXPECT_EQ(console.Count("CGridView::UpdateAngles() : Zeta = "), 1);
    }
    // Angles come back to within the difference between pi and 3.1415926
    // over a turn (6e-6 degrees).
    auto turnDiff = [](double a, double b) { return std::remainder(a - b, 360.0); };
    EXPECT_NEAR(view->m_dTheta, a[0], 1e-5);
    EXPECT_NEAR(turnDiff(view->m_dPhi, a[1]), 0, 1e-5);
    EXPECT_NEAR(turnDiff(view->m_dZeta, a[2]), 0, 1e-5);
    view->UpdateEye();
    ExpectVector(view->m_adEye, eye[0], eye[1], eye[2], 1e-4);
    ExpectVector(view->m_adUp, up[0], up[1], up[2], 1e-4);
  }
}

// Dragging upwards in small steps carries the eye over the +y pole: the up
// vector turns a little at each step and never flips.
TEST_F(GridViewTest, AnOrbitAcrossThePoleKeepsTheUpVectorContinuous) {
  const int bit = FL_BUTTON1;
  Send(FL_PUSH, 150, 150, bit, 1);
  double minTheta = 180, prevUp[3];
  std::copy(view->m_adUp, view->m_adUp + 3, prevUp);
  bool zetaFlipped = false;
  const double zeta0 = view->m_dZeta;
  for (int step = 1; step <= 80; ++step) {
    Send(FL_DRAG, 150, 150 + 5 * step, bit);
    const double cosTurn = Dot(prevUp, view->m_adUp) / (Len(prevUp) * Len(view->m_adUp));
    ASSERT_GT(cosTurn, std::cos(10 * kPi / 180)) << "step " << step;
    std::copy(view->m_adUp, view->m_adUp + 3, prevUp);
    minTheta = std::min(minTheta, view->m_dTheta);
    if (std::fabs(view->m_dZeta - zeta0) > 90) zetaFlipped = true;
  }
  Send(FL_RELEASE, 150, 550, 0, 1);
  EXPECT_LT(minTheta, 5.0);       // the eye passed close over the pole
  EXPECT_GT(view->m_dTheta, 20);  // and came down on the other side
  EXPECT_TRUE(zetaFlipped);       // Zeta took up the half turn
  EXPECT_NEAR(Len(view->m_adUp), view->m_dDist, 1e-6);
}

TEST_F(GridViewTest, AnOrbitStepWithoutPhiLeavesTheCameraAsItWas) {
  // The eye exactly on the pole, and a drag step that does not move.
  view->m_dTheta = 0;
  view->m_dPhi = 0;
  view->m_dZeta = 0;
  view->UpdateEye();
  double eye[3], up[3];
  std::copy(view->m_adEye, view->m_adEye + 3, eye);
  std::copy(view->m_adUp, view->m_adUp + 3, up);
  view->m_iStartX = 100;
  view->m_iStartY = 100;
  view->Orbit(100, 100);
  EXPECT_EQ(view->m_dTheta, 0);
  EXPECT_EQ(view->m_dPhi, 0);
  EXPECT_EQ(view->m_dZeta, 0);
  ExpectVector(view->m_adEye, eye[0], eye[1], eye[2], 0);
  ExpectVector(view->m_adUp, up[0], up[1], up[2], 0);
}

TEST_F(GridViewTest, ShiftDragPansTheModelWithTheMouse) {
  const double target0[3] = {view->m_adTarget[0], view->m_adTarget[1], view->m_adTarget[2]};
  const double r0 = view->m_dDist0;
  Drag(1, 150, 150, 180, 150, FL_SHIFT);  // 30 pixels to the right, a tenth of the width
  // The model moves right: the target moves left by 100 * 0.1 * 100 / r0.
  EXPECT_NEAR(view->m_adTarget[0], target0[0] - 100 * 0.1 * 100 / r0, 1e-6);
  EXPECT_NEAR(view->m_adTarget[1], target0[1], 1e-6);
  EXPECT_NEAR(view->m_adTarget[2], target0[2], 1e-6);
  EXPECT_NEAR(view->m_dTheta, 90, 1e-12);
  EXPECT_NEAR(view->m_adEye[0] - view->m_adTarget[0], 0, 1e-6);
}

TEST_F(GridViewTest, ALightTurnsOnlyWhenItsDigitIsHeld) {
  for (int k = 0; k < kNbLights; ++k) {
    grid->m_pRemovedLights[k].m_adDir[0] = 0;
    grid->m_pRemovedLights[k].m_adDir[2] = 1;
    grid->m_pAddedLights[k].m_adDir[0] = 0;
    grid->m_pAddedLights[k].m_adDir[2] = 1;
  }
  view->m_iStartX = 100;
  view->m_iStartY = 100;
  view->TurnLights(130, 100, 1, 0, -1);  // no digit held
  EXPECT_EQ(host.CountCalls("ReloadLightPanel"), 0);
  view->TurnLights(130, 100, 1, 0, 1);  // Alt and '2': removed light 2 only
  EXPECT_EQ(host.CountCalls("ReloadLightPanel"), 1);
  for (int k = 0; k < 4; ++k) {
    const double* d = grid->m_pRemovedLights[k].m_adDir;
    if (k == 1) {
      // 30 degrees for 30 pixels; the direction towards the eye turns
      // against the drag (a drag to the right turns it towards -x).
      EXPECT_NEAR(d[0], -std::sin(30 * kPi / 180), 1e-6);
      EXPECT_NEAR(d[2], std::cos(30 * kPi / 180), 1e-6);
    } else {
      EXPECT_EQ(d[0], 0) << k;
    }
    EXPECT_EQ(grid->m_pAddedLights[k].m_adDir[0], 0) << k;
  }
}

TEST_F(GridViewTest, ADragPausesTheSolverUntilTheLastButtonIsReleased) {
  g_iSolverState = SOLVER_RUNNING;
  grid->m_bRunSolver = 1;
  Send(FL_PUSH, 150, 150, FL_BUTTON1, 1);
  EXPECT_EQ(grid->m_bRunSolver, 0);
  Send(FL_PUSH, 150, 150, FL_BUTTON1 | FL_BUTTON3, 3);  // a second button joins
  EXPECT_EQ(view->m_iButton, 3);
  Send(FL_RELEASE, 150, 150, FL_BUTTON1, 3);  // the left one is still down
  EXPECT_EQ(view->m_iButton, 1);
  EXPECT_EQ(grid->m_bRunSolver, 0);
  Send(FL_RELEASE, 150, 150, 0, 1);
  EXPECT_EQ(view->m_iButton, 0);
  EXPECT_EQ(grid->m_bRunSolver, 1);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
}

TEST_F(GridViewTest, EventsBeforeTheWindowIsReadyAreOnlyLogged) {
  view->m_bActive = 0;
  CConsoleCapture console;
  Send(FL_PUSH, 150, 150, FL_BUTTON1, 1);
  EXPECT_EQ(console.Text(), "Default:\n");
  EXPECT_EQ(view->m_iButton, 0);
  view->m_bActive = 1;
  EXPECT_EQ(Send(FL_ENTER, 10, 10), 1);
  EXPECT_EQ(Send(FL_MOVE, 10, 10), 0);  // keys go on to the 2D view
  EXPECT_EQ(Send(FL_KEYBOARD, 10, 10), 0);
}

}  // namespace
