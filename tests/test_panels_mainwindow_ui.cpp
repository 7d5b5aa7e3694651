// The scissors window and the animation panel inside the real main window:
// "Intelligent scissors" shows and hides the window made for the loaded
// photograph, "Record an animation" shows and hides the panel and holds the
// solver, the main window's animation setters drive the panel, and an
// exported animation leaves the frame count in the status bar.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "app/Pump.h"
#include "app/StatusBar.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "io/Bmp.h"
#include "scissors/ScissorsUI.h"
#include "scissors/ScissorsView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"
#include "views/AnimRecorder.h"
#include "views/AnimRecorderUI.h"
#include "views/DrawingOptions.h"
#include "views/FrameCapture.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

namespace fs = std::filesystem;

// The application's host with its questions and choosers answered from a
// script.
class CScriptedAppHost : public CAppHost {
 public:
  using CAppHost::CAppHost;
  int Ask(const char*) override { return 1; }
  std::string ChooseFile(const char*, const char*) override { return m_strFile; }
  void Message(const char* text) override { m_vMessages.push_back(text); }
  std::string m_strFile;
  std::vector<std::string> m_vMessages;
};

class PanelsInMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_Settings.Save();
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    g_bSolverTimerArmed = 0;
    m_pGrid = std::make_unique<CGrid>();
    m_pUI = std::make_unique<CImageViewUI>();
    m_pHost = std::make_unique<CScriptedAppHost>(m_pUI.get());
    m_pGrid->SetHost(m_pHost.get());
    m_pUI->show();
    AttachToGrid(*m_pUI, *m_pGrid);
    // The shots and the export draw into both GL views: wait on the clock
    // until the toolkit has created them, however loaded the machine is.
    ASSERT_TRUE(ui::RunUntil([&] {
      return m_pUI->m_pGridView->shown() && m_pUI->m_pImageView->shown();
    })) << "the views were never created";
  }
  void TearDown() override {
    if (!m_pUI) return;
    Fl::remove_timeout(UpdateGridTimeout, m_pGrid.get());
    Fl::remove_timeout(RecPlayTimeout, m_pGrid.get());
    m_pUI.reset();
    m_pGrid.reset();
    m_Settings.Restore();
  }
  // A photograph of w x h pixels in the grid's padded texture layout, as
  // loading one leaves it, then the main window's scissors hand-over.
  void LoadPhotograph(int w, int h) {
    m_pGrid->m_iImageWidth = w;
    m_pGrid->m_iImageHeight = h;
    m_pGrid->m_iTexWidth = 64;
    m_pGrid->m_iTexHeight = 64;
    m_pGrid->m_pucTexOriginal.assign(64 * 64 * 3, 128);
    m_pUI->CreateScissors();
  }

  CGlobalsGuard m_Guard;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  std::unique_ptr<CScriptedAppHost> m_pHost;
  CTempDir m_Dir;
  CMainWindowSettings m_Settings;
};

TEST_F(PanelsInMainWindowTest, TheScissorsButtonShowsAndHidesTheWindowOfTheLoadedPhotograph) {
  CImageViewUI& ui = *m_pUI;
  EXPECT_FALSE(ui.m_pbtnScissors->active());
  EXPECT_EQ(m_pGrid->m_pScissorsUI, nullptr);
  LoadPhotograph(40, 30);
  EXPECT_TRUE(ui.m_pbtnScissors->active());
  ASSERT_NE(m_pGrid->m_pScissorsUI, nullptr);
  CScissorsUI& scissors = *m_pGrid->m_pScissorsUI;
  EXPECT_EQ(scissors.m_pView->m_iImageW, 40);
  EXPECT_EQ(scissors.m_pView->m_iImageH, 30);
  // A photograph that is only shown makes no search graph (32 bytes a pixel).
  EXPECT_TRUE(scissors.m_pView->m_Nodes.IsEmpty());

  g_iSolverState = SOLVER_RUNNING;
  m_pGrid->m_bRunSolver = 1;
  ui::PressButton(ui.m_pbtnScissors);
  EXPECT_TRUE(scissors.IsShown());
  EXPECT_EQ(ui.m_pbtnScissors->value(), 1);
  EXPECT_EQ(g_iSolverState, SOLVER_STOPPED);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0);
  // The window manager's close turns the button off.
  scissors.m_pWindow->do_callback();
  EXPECT_FALSE(scissors.IsShown());
  EXPECT_EQ(ui.m_pbtnScissors->value(), 0);

  // Another photograph: a new window with its picture, the button off.
  ui::PressButton(ui.m_pbtnScissors);
  LoadPhotograph(20, 50);
  EXPECT_EQ(ui.m_pbtnScissors->value(), 0);
  ASSERT_NE(m_pGrid->m_pScissorsUI, nullptr);
  EXPECT_FALSE(m_pGrid->m_pScissorsUI->IsShown());
  EXPECT_EQ(m_pGrid->m_pScissorsUI->m_pView->m_iImageW, 20);
  // The hand-back at the end of a contour reaches the main window's buttons.
  ui::PressButton(ui.m_pbtnScissors);
  m_pGrid->m_pScissorsUI->ContourFinished();
  EXPECT_FALSE(m_pGrid->m_pScissorsUI->IsShown());
  EXPECT_EQ(ui.m_pbtnScissors->value(), 0);
  EXPECT_EQ(ui.m_pbtnCurveCstr->value(), 1);
  EXPECT_EQ(ui.m_pbtnPositionCstr->value(), 0);
}

TEST_F(PanelsInMainWindowTest, TheRecordButtonShowsThePanelAndHoldsTheSolver) {
  CImageViewUI& ui = *m_pUI;
  ASSERT_NE(m_pGrid->m_pRecorder, nullptr);
  CAnimRecorderUI& panel = *m_pGrid->m_pRecorder;
  EXPECT_STREQ(panel.m_pWindow->label(), "Animation Record Interface");
  EXPECT_FALSE(panel.IsShown());
  ui::PressButton(ui.m_pbtnRecordAnim);
  EXPECT_TRUE(panel.IsShown());
  EXPECT_EQ(ui.m_pbtnRecordAnim->value(), 1);
  EXPECT_FALSE(ui.m_pbtnFreeze->active());
  EXPECT_EQ(g_iSolverState, SOLVER_RECORDING);

  // The main window's setters drive the panel's buttons.
  ui.SetAnimRecording();
  EXPECT_EQ(panel.m_pbtnRecord->value(), 1);
  EXPECT_FALSE(panel.m_pbtnRecord->active());
  EXPECT_EQ(panel.m_pbtnPause->value(), 1);
  ui.SetAnimStopped();
  EXPECT_TRUE(panel.m_pbtnRecord->active());
  EXPECT_FALSE(panel.m_pbtnPlay->active()) << "no recorded camera path yet";
  ui.SetAnimFrameNumber(7);
  ui.SetAnimTick(0.25);
  EXPECT_EQ(panel.m_pvoFrameNumber->value(), 7);
  EXPECT_EQ(panel.m_pvoTick->value(), 0.25);

  // Closing the panel's window is the button's action.
  panel.m_pWindow->do_callback();
  EXPECT_FALSE(panel.IsShown());
  EXPECT_EQ(ui.m_pbtnRecordAnim->value(), 0);
  EXPECT_TRUE(ui.m_pbtnFreeze->active());
  EXPECT_EQ(g_iSolverState, SOLVER_STOPPED);
}

TEST_F(PanelsInMainWindowTest, AnExportEndsWithTheFrameCountInTheStatusBar) {
  CImageViewUI& ui = *m_pUI;
  CAnimRecorderUI& panel = *m_pGrid->m_pRecorder;
  CGridView& view = *ui.m_pGridView;
  ui::PressButton(ui.m_pbtnRecordAnim);
  ui::PressButton(panel.m_pbtnRecord);
  ui::PressButton(panel.m_pbtnPause);
  ASSERT_EQ(view.m_iRecMode, REC_RECORD);
  for (int k = 0; k < 25; ++k) {
    view.m_dPhi = 3.0 * k;
    view.UpdateEye();
    view.make_current();
    view.draw();
  }
  ui::PressButton(panel.m_pbtnStop);
  EXPECT_EQ(panel.m_pvoFrameNumber->value(), 25);
  EXPECT_TRUE(panel.m_pbtnPlay->active());
  m_pHost->m_strFile = m_Dir.File("take");
  panel.m_pbtnExport->do_callback();
  EXPECT_STREQ(ui.m_pStatusBar->value(), "Frame nb   25 recorded.");
  EXPECT_EQ(m_pHost->m_vMessages, (std::vector<std::string>{"Export finished"}));
  EXPECT_TRUE(fs::exists(AnimationFrameName(m_Dir.File("take"), 24)));
  EXPECT_FALSE(fs::exists(AnimationFrameName(m_Dir.File("take"), 25)));
  // The 2D view, hidden while the frames were drawn, is shown again; so is
  // the panel.
  EXPECT_TRUE(ui.m_pImageView->visible());
  EXPECT_TRUE(panel.IsShown());
}

TEST_F(PanelsInMainWindowTest, ShootingThe2DViewWritesItAtItsSize) {
  CImageViewUI& ui = *m_pUI;
  const std::string file = m_Dir.File("left.bmp");
  m_pHost->m_strFile = file;
  ui.ShootFrame2D();
  unsigned char* data = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(Global::LoadBMP(file.c_str(), &data, &w, &h, 1));
  EXPECT_EQ(w, ui.m_pImageView->w());
  EXPECT_EQ(h, ui.m_pImageView->h());
  std::set<int> colours;
  for (size_t p = 0; p < static_cast<size_t>(w) * h * 3; p += 3)
    colours.insert(data[p] << 16 | data[p + 1] << 8 | data[p + 2]);
  free(data);
  EXPECT_GT(colours.size(), 1u) << "the grid lines are in the picture";
  // The 3D view, hidden for the shot, is back.
  EXPECT_TRUE(ui.m_pGridView->visible());
}

}  // namespace
