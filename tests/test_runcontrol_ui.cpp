// The solver's run control as the user works it: clicks on the Stop /
// Resume pair, "Switch to HR", the timer buttons, the tool buttons that hold
// the solver, and drags and clicks in the two views, with the real pump
// timer of the application's host.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/DrawingOptionsDlg.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "app/Pump.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/Operations.h"
#include "grid/RunControl.h"
#include "io/HeightFieldDialog.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// The application's host with its questions answered from a script.
class CScriptedAppHost : public CAppHost {
 public:
  using CAppHost::CAppHost;
  // Answers are taken from the front of m_qAnswers, one per question, and each question is logged
  // first. With the script used up it returns 0 instead of blocking, so a question the test did
  // not plan shows up only in m_vAsked.
  int Ask(const char* question) override {
    m_vAsked.push_back(question);
    if (m_qAnswers.empty()) return 0;
    const int a = m_qAnswers.front();
    m_qAnswers.erase(m_qAnswers.begin());
    return a;
  }
  // Counts the request and then passes it on, so the real timer still runs. A test can thus tell a
  // Resume that armed a timer from one that relied on the timer already pending.
  void ArmSolverTimer(CGrid& grid) override {
    ++m_iArmed;
    CAppHost::ArmSolverTimer(grid);
  }
  std::vector<std::string> m_vAsked;
  std::vector<int> m_qAnswers;
  int m_iArmed = 0;
};

// The fixture owns a grid, the main window and the scripted host, linked by raw pointers: the host
// is given the window, the grid is given the host, and the window is attached to the grid. That
// fixes the order of construction in SetUp and of destruction in TearDown.
class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_Settings.Save();
    // Both levels are globals, set before the CGrid is constructed.
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    // The flag is a global and would otherwise carry over from an earlier test. Left at 1 with no
    // timer pending, it would make Resume count on a timer that never ticks.
    g_bSolverTimerArmed = 0;
    m_pGrid = std::make_unique<CGrid>();
    m_pUI = std::make_unique<CImageViewUI>();
    m_pHost = std::make_unique<CScriptedAppHost>(m_pUI.get());
    // The host must be in place before AttachToGrid and the first click, since arming the timer
    // and asking questions go through it.
    m_pGrid->SetHost(m_pHost.get());
    m_pUI->show();
    AttachToGrid(*m_pUI, *m_pGrid);
    // Events are pumped until the main window is visible, and then for one more short round, so
    // that the clicks of the test reach a window that has been shown.
    ui::RunUntil([this] { return m_pUI->m_pMainWindow->visible() != 0; });
    Fl::wait(0.05);
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped. Then m_pUI is still null and the settings were
    // never saved, so there is nothing to undo and Restore must not be called.
    if (!m_pUI) return;
    // The timeout carries the raw grid pointer as its argument. It has to go before the grid does,
    // or a later Fl::wait would call the pump on a destroyed object.
    Fl::remove_timeout(UpdateGridTimeout, m_pGrid.get());
    // The window goes before the grid it is attached to. The host is not reset here: it is
    // destroyed with the fixture's members, and so outlives the grid that points to it.
    m_pUI.reset();
    m_pGrid.reset();
    m_Settings.Restore();
  }
  // A left or right drag in a view, from one pixel of it to another.
  void DragIn(Fl_Widget* view, int x0, int y0, int x1, int y1, int button) {
    // The pixels given are relative to the view, while events are sent to the top window, hence
    // the offset by the view's own position.
    Fl_Window* top = m_pUI->m_pMainWindow;
    const int vx = view->x(), vy = view->y();
    ui::PointAt(top, vx + x0, vy + y0);
    Fl::handle(FL_MOVE, top);
    ui::Press(top, vx + x0, vy + y0, button);
    // Four moves, multiplied before dividing so that the last one lands exactly on the end point.
    // A drag of 5 pixels passes through offsets 1, 2, 3 and 5.
    for (int k = 1; k <= 4; ++k)
      ui::Drag(top, vx + x0 + (x1 - x0) * k / 4, vy + y0 + (y1 - y0) * k / 4);
    ui::Release(top, vx + x1, vy + y1);
  }
  // The state and the grid's run flag are checked together because they can differ. While frozen,
  // or after the export menu item has cleared the flag in the running state, neither Running() nor
  // Stopped() holds.
  bool Running() const { return g_iSolverState == SOLVER_RUNNING && m_pGrid->m_bRunSolver == 1; }
  bool Stopped() const { return g_iSolverState == SOLVER_STOPPED && m_pGrid->m_bRunSolver == 0; }

  // Declared first, so it is constructed before SetUp changes any global and destroyed after all
  // the other members.
  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  std::unique_ptr<CScriptedAppHost> m_pHost;
  CMainWindowSettings m_Settings;
};

// The run-control and debugging widgets: label, label size (0: the
// toolkit's), kind, and the text size of the outputs (0: not an output).
TEST_F(RunControlTest, WidgetsHaveTheirLabelsSizesAndKinds) {
  CImageViewUI& u = *m_pUI;
  struct Row {
    Fl_Widget* widget;
    const char* label;
    int labelSize;
    int kind;  // FL_RADIO_BUTTON, FL_TOGGLE_BUTTON or 0
    int textSize;
  };
  const Row rows[] = {
      {u.m_pbtnStopSolver, "Stop the solver", 0, FL_RADIO_BUTTON, 0},
      {u.m_pbtnResumeSolver, "Resume the solver", 0, FL_RADIO_BUTTON, 0},
      {u.m_pbtnSwitchHR_LR, "Switch to HR", 11, 0, 0},
      {u.m_pbtnResetSolver, "Reset\nthe solver", 0, 0, 0},
      {u.m_pNbIterations, "Number of Iterations", 10, 0, -1},
      {u.m_pbtnSlower, "-", 0, 0, 0},
      {u.m_pbtnFaster, "+", 0, 0, 0},
      {u.m_pbtnPopup, "Popup", 10, 0, 0},
      {u.m_pbtnNormalTest, "Normal\ntest", 10, FL_TOGGLE_BUTTON, 0},
      {u.m_pNbActiveConstraints, "Number of\nactive constraints", 10, 0, 11},
      {u.m_pDebugTitle, "DEBUG ZONE:", 0, 0, 0},
      {u.m_pNormalTestResult, "", 0, 0, 0},
      {u.m_pNbActiveCells, "Number of\nactive cells", 0, 0, 11},
      {u.m_pNbActivePoints, "Number of\nactive points", 0, 0, 11},
      {u.m_pHNumerotation, "H-Numerotation of\nselected point", 0, 0, 11},
      {u.m_pbtnHorizCoefs, "HORIZ\nCOEFS", 0, FL_TOGGLE_BUTTON, 0},
      {u.m_pbtnVertCoefs, "VERT\n COEFS", 0, FL_TOGGLE_BUTTON, 0},
      {u.m_pbtnTorsionCells, "TORSION\nCELLS", 0, FL_TOGGLE_BUTTON, 0},
      {u.m_pbtnHLevel, "", 0, FL_TOGGLE_BUTTON, 0},
      {u.m_pInfluence, "Influence of\ncurrent point", 9, 0, -1},
      {u.m_pHLevel, "H level", 0, 0, 11},
      {u.m_pbtnTestInterp, "TEST\nINTERP", 11, FL_TOGGLE_BUTTON, 0},
      {u.m_pP2Number, "P2 : Number & coef", 9, 0, 9},
      {u.m_pP3Number, "P3 : Number & coef", 9, 0, 9},
      {u.m_pP1Coef, nullptr, 9, 0, 9},
      {u.m_pP2Coef, nullptr, 9, 0, 9},
      {u.m_pP3Coef, nullptr, 9, 0, 9},
      {u.m_pbtnTestWInvW, "Test\nW*invW", 0, 0, 0},
  };
  for (const Row& r : rows) {
    const std::string name = r.label ? r.label : "(coefficient)";
    SCOPED_TRACE(name);
    // A row with the label "" accepts both a null and an empty label, whereas a row with nullptr
    // insists on null.
    if (r.label) {
      EXPECT_STREQ(r.widget->label() ? r.widget->label() : "", r.label);
    } else {
      EXPECT_EQ(r.widget->label(), nullptr);
    }
    EXPECT_EQ(r.widget->labelsize(), r.labelSize ? r.labelSize : FL_NORMAL_SIZE);
    // Kind 0 means that the type is not checked.
    if (r.kind) {
      EXPECT_EQ(r.widget->type(), r.kind);
    }
    // Only a positive size is checked, so -1 skips the test just as 0 does. The cast is unchecked:
    // a row may give a positive size only if its widget really is an Fl_Value_Output.
    if (r.textSize > 0) {
      EXPECT_EQ(static_cast<Fl_Value_Output*>(r.widget)->textsize(), r.textSize);
    }
  }
  EXPECT_EQ(u.m_pP1->labelsize(), 9);
  EXPECT_EQ(u.m_pP1->textsize(), 9);
  EXPECT_STREQ(u.m_pP1->label(), "P1 : Number & coef");
  EXPECT_EQ(u.m_pDebugTitle->labelfont(), FL_BOLD);
  EXPECT_FALSE(u.m_pNormalTestResult->active());
  EXPECT_EQ(u.m_pInterpGroup->box(), FL_ENGRAVED_FRAME);
  // FLTK switches off the other radio buttons of the same parent group. Stop and Resume therefore
  // exclude each other only while they share this group, and it holds nothing else.
  EXPECT_EQ(u.m_pSolverGroup->children(), 2);
  EXPECT_EQ(u.m_pbtnStopSolver->parent(), u.m_pSolverGroup);
  EXPECT_EQ(u.m_pbtnResumeSolver->parent(), u.m_pSolverGroup);
}

TEST_F(RunControlTest, StopAndResumeThroughTheRadioPair) {
  CImageViewUI& u = *m_pUI;
  ui::Click(u.m_pbtnResumeSolver);  // already on: nothing happens
  // The pair starts with Resume on, so the click changes nothing and no timer is requested. It
  // takes the Stop and Resume that follow to arm the first one.
  EXPECT_EQ(m_pHost->m_iArmed, 0);
  ui::Click(u.m_pbtnStopSolver);
  ui::Click(u.m_pbtnResumeSolver);
  EXPECT_TRUE(Running());
  EXPECT_EQ(m_pHost->m_iArmed, 1);
  // Stop and Resume again before the next tick: the armed timer serves.
  ui::Click(u.m_pbtnStopSolver);
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(u.m_pbtnStopSolver->value());
  ui::Click(u.m_pbtnResumeSolver);
  EXPECT_EQ(m_pHost->m_iArmed, 1) << "Resume twice arms one timer";
  EXPECT_EQ(g_bSolverTimerArmed, 1);
  EXPECT_TRUE(u.m_pbtnResumeSolver->value());
  // The pump ticks; Stop lets it disarm itself at its next tick.
  EXPECT_TRUE(ui::RunUntil([this] { return m_Console.Count("CImageViewUI::SetNumberIter(") > 0; }));
  ui::Click(u.m_pbtnStopSolver);
  // Stop does not clear the flag itself. The events have to run until the pump's next tick sees
  // the stopped solver and does not renew the timer.
  EXPECT_TRUE(ui::RunUntil([] { return g_bSolverTimerArmed == 0; }));
  // The flag and the real FLTK timeout must agree. If the flag were 0 with a timeout still
  // pending, the next Resume would start a second chain of ticks.
  EXPECT_FALSE(Fl::has_timeout(UpdateGridTimeout, m_pGrid.get()));
}

TEST_F(RunControlTest, DragsAndEditsLeaveAStoppedSolverStoppedAndWakeAConvergedOne) {
  CImageViewUI& u = *m_pUI;
  CImageView* v2 = u.m_pImageView;
  // A [f] curve to drag a node of, and a position constraint.
  PointCstrList pts;
  // Three points at world x 20, 50 and 80, all at y 50, which is the middle row of the view.
  for (int k = 0; k < 3; ++k) {
    pts.push_back(std::make_unique<CPointCstr>());
    pts.back()->m_dX = 20 + 30 * k;
    pts.back()->m_dY = 50;
  }
  m_pGrid->AddContour(pts, CURVE_FAIRNESS, 0);
  const int px = v2->w() / 4, py = v2->h() / 4;  // world (25, 75)

  struct Case {
    const char* name;
    int state;  // the state before
    bool runningAfter;
  };
  for (const Case& c :
       {Case{"stopped", SOLVER_STOPPED, false}, Case{"running", SOLVER_RUNNING, true}}) {
    SCOPED_TRACE(c.name);
    if (c.state == SOLVER_STOPPED) {
      ui::Click(u.m_pbtnStopSolver);
    } else {
      ui::Click(u.m_pbtnResumeSolver);
    }
    // A curve node dragged (the curve tool), the view panned with the
    // middle button, the 3D view orbited: each pauses and resumes.
    ui::Click(u.m_pbtnCurveCstr);
    // The first star dereferences the list iterator and the second the owning pointer. As a
    // reference to the node itself, it shows the new position after the drag.
    const CCntrNode& middle = **std::next(m_pGrid->m_lstCurves.front()->m_lstNodes.begin());
    const double nodeX = middle.m_dX;
    // World 0..100 is scaled to the view's width and rounded: x 50 in a view 400 pixels wide gives
    // pixel 200. The position is read afresh in each pass because the previous drag has moved the
    // node; being horizontal, that drag left y at the middle row.
    const int nx = static_cast<int>(nodeX / 100 * v2->w() + 0.5), ny = v2->h() / 2;
    DragIn(v2, nx, ny, nx + 10, ny, 1);
    EXPECT_GT(middle.m_dX, nodeX) << "the node followed the drag";
    const double phi = u.m_pGridView->m_dPhi;
    DragIn(u.m_pGridView, 20, 20, 60, 40, 1);
    EXPECT_NE(u.m_pGridView->m_dPhi, phi) << "the 3D view turned";
    EXPECT_EQ(Running(), c.runningAfter);
    EXPECT_EQ(g_iSolverState, c.state);
  }

  // Converged: a new position constraint wakes the solver.
  ui::Click(u.m_pbtnPositionCstr);
  // Convergence is declared by a direct call, so the test need not wait for the solver to get
  // there.
  SolverConverged(*m_pGrid);
  EXPECT_FALSE(Running());
  const size_t before = m_pGrid->m_lstPointCstr.size();
  DragIn(v2, px, py, px, py + 5, 1);
  // Press, moves and release together add one constraint, not one per move.
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), before + 1);
  EXPECT_TRUE(Running());
  EXPECT_TRUE(u.m_pbtnResumeSolver->value());

  // Stopped: raising it with the right button leaves the solver stopped.
  ui::Click(u.m_pbtnStopSolver);
  DragIn(v2, px, py, px + 10, py - 10, 3);
  EXPECT_TRUE(Stopped());
}

TEST_F(RunControlTest, FreezeAndRecordingHoldTheSolverUntilReleased) {
  CImageViewUI& u = *m_pUI;
  // Resume is already on after SetUp and clicking it would do nothing. Going through Stop first
  // gives a solver that is really running, with its timer armed.
  ui::Click(u.m_pbtnStopSolver);
  ui::Click(u.m_pbtnResumeSolver);
  // Freeze (its button is hidden; its action is that of a press).
  u.m_pbtnFreeze->value(1);
  // In FLTK, setting value() from code does not call the callback, so it is invoked by hand.
  u.m_pbtnFreeze->do_callback();
  EXPECT_EQ(g_iSolverState, SOLVER_FROZEN);
  // active_r() also takes the parents into account, so it is false whether the button itself or a
  // group around it was deactivated.
  EXPECT_FALSE(u.m_pbtnResumeSolver->active_r());
  EXPECT_FALSE(u.m_pbtnSwitchHR_LR->active_r());
  ui::Click(u.m_pbtnResumeSolver);
  // The three calls bypass the disabled button. Each must respect the frozen state on its own,
  // since other parts of the interface can call them too.
  u.ResumeSolver();
  u.RestartSolver();
  u.ResumeSolverIfConverged();
  EXPECT_EQ(g_iSolverState, SOLVER_FROZEN);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0);
  u.m_pbtnFreeze->value(0);
  u.m_pbtnFreeze->do_callback();
  EXPECT_TRUE(Stopped()) << "after Freeze the user presses Resume";
  ui::Click(u.m_pbtnResumeSolver);
  EXPECT_TRUE(Running());

  // Recording, from its button.
  ui::Click(u.m_pbtnRecordAnim);
  EXPECT_EQ(g_iSolverState, SOLVER_RECORDING);
  EXPECT_FALSE(u.m_pLeftPanel->active());
  EXPECT_FALSE(u.m_pbtnFreeze->active());
  // Both ways are tried again while recording: the direct call and the click on the disabled
  // button. Only a second press of the record button ends this state, and it leaves the solver
  // stopped.
  u.ResumeSolver();
  ui::Click(u.m_pbtnResumeSolver);
  EXPECT_EQ(g_iSolverState, SOLVER_RECORDING);
  ui::Click(u.m_pbtnRecordAnim);
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(u.m_pLeftPanel->active());
  EXPECT_TRUE(u.m_pbtnResumeSolver->active_r());
}

TEST_F(RunControlTest, TimerButtonsSwitchToHrAndResetTheSolver) {
  CImageViewUI& u = *m_pUI;
  u.PickMenuItem(MENU_SHOW_DEBUG);  // the timer buttons are debugging widgets
  g_dTimerInterval = 0.02;
  for (int k = 0; k < 3; ++k) ui::Click(u.m_pbtnFaster);
  // Each press of + multiplies the interval by 2/3: 0.02, 0.01333, 0.00889, 0.00593. One press of
  // - multiplies by 3/2 and returns to 0.00889. The expected values repeat the factors because
  // EXPECT_DOUBLE_EQ tolerates only a few units in the last place.
  EXPECT_DOUBLE_EQ(g_dTimerInterval, 0.02 * (2.0 / 3) * (2.0 / 3) * (2.0 / 3));
  EXPECT_NEAR(g_dTimerInterval, 0.00593, 5e-6);
  ui::Click(u.m_pbtnSlower);
  EXPECT_DOUBLE_EQ(g_dTimerInterval, 0.02 * (2.0 / 3) * (2.0 / 3));

  struct Case {
    int highRes, answer;  // answer -1: no question
    int code;
    const char* label;
  };
  const Case cases[] = {{0, 1, OP_TO_HR_TRANSMIT, "Switch to LR"},
                        {0, 0, OP_TO_HR, "Switch to LR"},
                        {1, -1, OP_TO_LR, "Switch to HR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Starting each case stopped makes the Running() check below meaningful: it is the switch that
    // restarted the solver.
    ui::Click(u.m_pbtnStopSolver);
    g_bHighRes = c.highRes;
    m_pHost->m_vAsked.clear();
    // In the row without a question the script stays empty. An unexpected question would get 0 and
    // be caught by the count of m_vAsked.
    if (c.answer >= 0) m_pHost->m_qAnswers = {c.answer};
    m_Console.Clear();
    ui::Click(u.m_pbtnSwitchHR_LR);
    EXPECT_EQ(m_pGrid->Next_Operation, c.code);
    EXPECT_STREQ(u.m_pbtnSwitchHR_LR->label(), c.label);
    EXPECT_EQ(m_pHost->m_vAsked.size(), c.answer >= 0 ? 1u : 0u);
    if (c.answer >= 0) {
      EXPECT_EQ(m_pHost->m_vAsked[0],
                "Do you want  to compute an interpolation to get the high res grid ?");
    }
    EXPECT_EQ(m_Console.Count("CImageViewUI::cb_m_pbtnSwitchHR_LR\n"), 1);
    EXPECT_TRUE(Running()) << "the operation runs at the next tick";
    // The posted operation is withdrawn before a tick can carry it out, so this loop checks only
    // the posting. g_bHighRes keeps the value set by the table.
    m_pGrid->Next_Operation = OP_NONE;
  }

  // The next tick carries out a posted switch: the grid is then at high resolution.
  g_bHighRes = 0;
  // The answer 0 picks the switch without interpolation, OP_TO_HR in the table above. The way back
  // asks nothing, so one answer serves both clicks.
  m_pHost->m_qAnswers = {0};
  ui::Click(u.m_pbtnSwitchHR_LR);
  EXPECT_TRUE(ui::RunUntil([] { return g_bHighRes == 1; }));
  ui::Click(u.m_pbtnSwitchHR_LR);
  EXPECT_TRUE(ui::RunUntil([] { return g_bHighRes == 0; }));

  // Reset leaves a stopped solver stopped and wakes a converged one.
  ui::Click(u.m_pbtnResumeSolver);
  ui::Click(u.m_pbtnStopSolver);
  ui::Click(u.m_pbtnResetSolver);
  EXPECT_TRUE(Stopped());
  // The same click on Reset that left the stopped solver alone now restarts it, because the
  // converged state has replaced the stopped one.
  SolverConverged(*m_pGrid);
  ui::Click(u.m_pbtnResetSolver);
  EXPECT_TRUE(Running());
}

TEST_F(RunControlTest, MenuItemsShowTheOptionsAndTheHeightFieldDialogs) {
  CImageViewUI& u = *m_pUI;
  ASSERT_NE(u.m_pDrawingOptions, nullptr) << "made with the grid";
  u.PickMenuItem(MENU_DRAWING_PARAMETERS);
  EXPECT_TRUE(u.m_pDrawingOptions->m_pWindow->shown());
  ui::Click(u.m_pDrawingOptions->m_pbtnCancel);
  EXPECT_FALSE(u.m_pDrawingOptions->m_pWindow->shown());

  // "Export Height field" halts a running solver, leaving its state, and
  // shows the grid's export dialog.
  CHeightFieldDialog heightField(*m_pGrid);
  ui::Click(u.m_pbtnStopSolver);
  ui::Click(u.m_pbtnResumeSolver);
  u.PickMenuItem(MENU_EXPORT_HEIGHT_FIELD);
  // The run flag is cleared while the state stays SOLVER_RUNNING, so the two are checked
  // separately here; Running() and Stopped() would both be false.
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  EXPECT_TRUE(u.m_pbtnStopSolver->value());
  EXPECT_TRUE(heightField.m_pWindow->shown());
}

TEST_F(RunControlTest, HidingTheDebuggingWidgetsLeavesNoModeAndNoOutputOfOne) {
  CImageViewUI& u = *m_pUI;
  // Two passes, because the H-level button steps through two modes and each mode shows an output
  // of its own. The menu item is a toggle: its first use in a pass shows the widgets, its second
  // hides them.
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "H level" : "point area");
    u.PickMenuItem(MENU_SHOW_DEBUG);
    ui::Click(u.m_pbtnHorizCoefs);
    ui::Click(u.m_pbtnNormalTest);
    // Without this the later check that the bits are gone could pass with the mode never having
    // been on.
    ASSERT_TRUE(u.m_pImageView->m_uInterfaceFlags & IF_NORMAL_TEST);
    ui::Click(u.m_pbtnHLevel);                 // H-level mode
    if (mode == 1) ui::Click(u.m_pbtnHLevel);  // point-area mode
    EXPECT_TRUE(u.m_pHNumerotation->visible());
    EXPECT_TRUE((mode == 0 ? u.m_pHLevel : u.m_pInfluence)->visible());
    u.PickMenuItem(MENU_SHOW_DEBUG);
    EXPECT_EQ(u.m_pImageView->m_uInterfaceFlags & 0x17e, 0u) << "no diagnostic bit left";
    for (Fl_Widget* w :
         {static_cast<Fl_Widget*>(u.m_pHLevel), static_cast<Fl_Widget*>(u.m_pInfluence),
          static_cast<Fl_Widget*>(u.m_pHNumerotation)})
      EXPECT_FALSE(w->visible()) << w->label();
    EXPECT_FALSE(u.m_pbtnNormalTest->value())
        << "shown again, the normal test is off as its mode is";
  }
}

TEST_F(RunControlTest, PopupShowsItsTextAtItsPlace) {
  CImageViewUI& u = *m_pUI;
  u.PickMenuItem(MENU_SHOW_DEBUG);
  ASSERT_TRUE(u.m_pbtnPopup->visible());
  ui::Click(u.m_pbtnPopup);
  // An ASSERT, since the window is dereferenced in the lines that follow.
  ASSERT_NE(u.m_pPopupWindow, nullptr);
  EXPECT_TRUE(u.m_pPopupWindow->shown());
  EXPECT_EQ(u.m_pPopupWindow->x(), 40);
  EXPECT_EQ(u.m_pPopupWindow->y(), 150);
  EXPECT_NE(ui::FindByLabel(u.m_pPopupWindow, "Bonjour a tous !!!"), nullptr);
}

}  // namespace
