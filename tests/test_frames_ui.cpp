// Frames out of the 3D view: the single shot compared with a read of the
// view's frame buffer, and the camera animation driven from the panel's
// buttons: recording in draw, playback on the timer (oldest first, pause,
// appending), and the export of numbered BMP frames.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Pump.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "io/Bmp.h"
#include "views/AnimRecorder.h"
#include "views/AnimRecorderUI.h"
#include "views/FrameCapture.h"
#include "views/GridView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

namespace {

namespace fs = std::filesystem;

// Runs the event loop until the condition holds or `seconds` have passed.
template <class F>
bool WaitFor(F condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Fl::wait(0.002);
  }
  return true;
}

// The view's picture as it is drawn now, bottom row first.
std::vector<unsigned char> ReadView(CGridView& view) {
  view.make_current();
  view.draw();
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  std::vector<unsigned char> pixels(static_cast<size_t>(view.w()) * view.h() * 3);
  glReadPixels(0, 0, view.w(), view.h(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<unsigned char> ReadBmp(const std::string& file, int& w, int& h) {
  unsigned char* data = nullptr;
  w = h = 0;
  if (!Global::LoadBMP(file.c_str(), &data, &w, &h, 1)) return {};
  std::vector<unsigned char> pixels(data, data + static_cast<size_t>(w) * h * 3);
  free(data);
  return pixels;
}

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Grid.SetHost(&m_Host);
    m_pWindow = std::make_unique<Fl_Window>(400, 400, "frames");
    m_pView = new CGridView(0, 0, 400, 400);
    m_pWindow->end();
    m_pRecorder = std::make_unique<CAnimRecorderUI>(&m_Grid);
    m_Grid.m_pRecorder = m_pRecorder.get();
    m_pView->SetGrid(&m_Grid);
    m_pView->m_bActive = 1;
    m_pWindow->show();
    m_pView->show();  // a GL subwindow is not always mapped with its parent
    // Other suites' windows may cover this one and keep it from being
    // exposed, so the view is drawn directly where a test needs a draw.
    ASSERT_TRUE(WaitFor([&] { return m_pView->shown() != 0; }, 5.0));
  }
  void TearDown() override {
    Fl::remove_timeout(RecPlayTimeout, &m_Grid);
    m_Grid.m_pRecorder = nullptr;
  }

  // Records one frame per camera, each by a draw of the view.
  void RecordCameras(const std::vector<double>& phis) {
    if (!m_pRecorder->m_pbtnRecord->value()) ui::PressButton(m_pRecorder->m_pbtnRecord);
    EXPECT_EQ(m_pView->m_iRecMode, REC_RECORD | REC_PAUSED);
    ui::PressButton(m_pRecorder->m_pbtnPause);
    EXPECT_EQ(m_pView->m_iRecMode, REC_RECORD);
    for (double phi : phis) {
      m_pView->m_dPhi = phi;
      m_pView->UpdateEye();
      m_pView->make_current();
      m_pView->draw();
    }
  }
  void Stop() {
    ui::PressButton(m_pRecorder->m_pbtnStop);  // press and release both run the action
    m_pRecorder->m_pbtnStop->do_callback();
  }
  // One tick of the playback timer, run by hand: under load the toolkit
  // may run several due ticks in one wait, and a test watching the camera
  // between waits would miss frames.
  void Tick() {
    Fl::remove_timeout(RecPlayTimeout, &m_Grid);
    RecPlayTimeout(&m_Grid);
  }
  // The eye positions shown, tick by tick, until playback ends.
  std::vector<double> PlayAndWatch() {
    std::vector<double> shown;
    ui::PressButton(m_pRecorder->m_pbtnPlay);
    for (int k = 0; k < 100 && g_iNbPlayTimeouts != 0; ++k) {
      Tick();
      shown.push_back(m_pView->m_adEye[0]);
    }
    return shown;
  }
  double EyeXFor(double phi) {
    m_pView->m_dPhi = phi;
    m_pView->UpdateEye();
    return m_pView->m_adEye[0];
  }

  CGlobalsGuard m_Globals;
  CRecordingHost m_Host;
  CGrid m_Grid;
  std::unique_ptr<Fl_Window> m_pWindow;
  CGridView* m_pView = nullptr;
  std::unique_ptr<CAnimRecorderUI> m_pRecorder;
  CTempDir m_Dir;
};

TEST_F(FramesTest, ThePanelHasItsButtonsAndOutputsAtTheirPlaces) {
  const CAnimRecorderUI& ui = *m_pRecorder;
  EXPECT_STREQ(ui.m_pWindow->label(), "Animation Record Interface");
  EXPECT_EQ(ui.m_pWindow->w(), 290);
  EXPECT_EQ(ui.m_pWindow->h(), 100);
  struct Case {
    Fl_Button* button;
    const char* label;
    int x, y;
    bool toggle, active;
    int colour, when;
    const char* tip;
  } cases[] = {
      {ui.m_pbtnRecord, "@circle", 5, 5, true, true, 1, FL_WHEN_CHANGED, "Record a new sequence"},
      {ui.m_pbtnPause, "@||", 50, 5, true, false, 8, FL_WHEN_CHANGED, "Pause"},
      {ui.m_pbtnPlay, "@>", 50, 50, true, false, 8, FL_WHEN_CHANGED, "Play the recorded animation"},
      {ui.m_pbtnStop, "@square", 5, 50, false, true, 8, FL_WHEN_CHANGED, "Stop the animation"},
      {ui.m_pbtnReset, "@|<", 95, 5, false, true, 8, FL_WHEN_CHANGED, "Reset the animation"},
      {ui.m_pbtnExport, "@returnarrow", 95, 50, false, true, 8, FL_WHEN_RELEASE,
       "Export the animation"},
  };
  for (const Case& c : cases) {
    const Fl_Button& b = *c.button;
    EXPECT_STREQ(b.label(), c.label);
    EXPECT_EQ((std::vector<int>{b.x(), b.y(), b.w(), b.h()}), (std::vector<int>{c.x, c.y, 40, 40}))
        << c.label;
    EXPECT_EQ(b.type() == FL_TOGGLE_BUTTON, c.toggle) << c.label;
    EXPECT_EQ(b.active() != 0, c.active) << c.label;
    EXPECT_EQ(static_cast<int>(b.labelcolor()), c.colour) << c.label;
    EXPECT_EQ(static_cast<int>(b.when()), c.when) << c.label;
    EXPECT_STREQ(b.tooltip(), c.tip) << c.label;
  }
  const Fl_Value_Output* outputs[] = {ui.m_pvoFrameNumber, ui.m_pvoTick};
  const char* labels[] = {"Frame number : ", "Tick"};
  for (int k = 0; k < 2; ++k) {
    const Fl_Value_Output& o = *outputs[k];
    EXPECT_STREQ(o.label(), labels[k]);
    EXPECT_EQ((std::vector<int>{o.x(), o.y(), o.w(), o.h()}),
              (std::vector<int>{225, 10 + 25 * k, 60, 20}))
        << labels[k];
    EXPECT_EQ(o.labelsize(), 10) << labels[k];
    EXPECT_EQ(o.textsize(), 10) << labels[k];
  }
}

TEST_F(FramesTest, AShotOfThe3DViewIsABmpOfWhatTheViewShows) {
  m_Grid.m_bRunSolver = 1;
  const std::string file = m_Dir.File("shot.bmp");
  m_Host.m_qFiles.push_back(file);
  m_pView->ShootFrame();
  EXPECT_EQ(m_Host.CountCalls("ChooseFile give a name for current frame buffer: *.bmp"), 1);
  // The solver was paused around the chooser and runs again.
  EXPECT_EQ(m_Grid.m_bRunSolver, 1);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);

  int w = 0, h = 0;
  const std::vector<unsigned char> shot = ReadBmp(file, w, h);
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 400);
  const std::vector<unsigned char> screen = ReadView(*m_pView);
  EXPECT_TRUE(shot == screen);
  // Not a blank picture: the grid lines are in it.
  std::set<int> colours;
  for (size_t p = 0; p < shot.size(); p += 3)
    colours.insert(shot[p] << 16 | shot[p + 1] << 8 | shot[p + 2]);
  EXPECT_GT(colours.size(), 1u);
  // A third-party reader agrees on the size.
  const std::string cmd = "identify -format '%w %h' '" + file + "' 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char out[64] = {};
  const size_t n = fread(out, 1, sizeof out - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(out, n), "400 400");
}

TEST_F(FramesTest, ACancelledShotWritesNothingAndStillResumes) {
  m_Grid.m_bRunSolver = 1;
  m_pView->ShootFrame();
  EXPECT_TRUE(fs::is_empty(m_Dir.Path()));
  EXPECT_EQ(m_Grid.m_bRunSolver, 1);
}

TEST_F(FramesTest, RecordedFramesPlayBackOldestFirstAndASecondRecordingAppends) {
  CConsoleCapture console;
  RecordCameras({10.0, 20.0});
  Stop();
  EXPECT_EQ(m_pView->m_iRecMode, REC_IDLE);
  EXPECT_EQ(m_pRecorder->m_pbtnRecord->value(), 0);
  EXPECT_TRUE(m_pRecorder->m_pbtnPlay->active());
  RecordCameras({30.0});
  Stop();
  EXPECT_EQ(m_pRecorder->m_pvoFrameNumber->value(), 3);
  EXPECT_GE(m_pRecorder->m_pvoTick->value(), 0.0);

  // Three ticks show the frames; the fourth finds none and ends.
  const std::vector<double> expected = {EyeXFor(10.0), EyeXFor(20.0), EyeXFor(30.0), EyeXFor(30.0)};
  m_pView->m_dPhi = 90.0;
  m_pView->UpdateEye();
  const std::vector<double> shown = PlayAndWatch();
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(shown[k], expected[k], 1e-9) << k;
  // Back to idle: the timer gone, the Play button released.
  EXPECT_EQ(g_iNbPlayTimeouts, 0);
  EXPECT_EQ(m_pView->m_iRecMode, REC_IDLE);
  EXPECT_EQ(m_pRecorder->m_pbtnPlay->value(), 0);
  EXPECT_TRUE(m_pRecorder->m_pbtnPlay->active());
  EXPECT_EQ(console.Count("CGridView::recMode_Play : add_timeout\n"), 1);
  EXPECT_NEAR(m_pView->m_dPhi, 30.0, 1e-6);  // angles follow the last frame
}

TEST_F(FramesTest, PausingPlaybackKeepsTheTimerAndResumingContinues) {
  RecordCameras({10.0, 20.0, 30.0});
  Stop();
  const double first = EyeXFor(10.0), second = EyeXFor(20.0);
  m_pView->m_dPhi = 90.0;
  m_pView->UpdateEye();
  ui::PressButton(m_pRecorder->m_pbtnPlay);
  EXPECT_EQ(m_Grid.m_bRecPlay, 1);
  EXPECT_TRUE(Fl::has_timeout(RecPlayTimeout, &m_Grid));
  Tick();
  EXPECT_EQ(m_pView->m_adEye[0], first);
  ui::PressButton(m_pRecorder->m_pbtnPause);
  EXPECT_EQ(m_pView->m_iRecMode, REC_PLAY | REC_PAUSED);
  EXPECT_EQ(m_Grid.m_bRecPlay, 0);
  for (int k = 0; k < 3; ++k) Tick();
  // Paused: the timer stays armed and shows nothing.
  EXPECT_EQ(g_iNbPlayTimeouts, 1);
  EXPECT_TRUE(Fl::has_timeout(RecPlayTimeout, &m_Grid));
  EXPECT_EQ(m_pView->m_adEye[0], first);
  ui::PressButton(m_pRecorder->m_pbtnPause);
  EXPECT_EQ(m_pView->m_iRecMode, REC_PLAY);
  Tick();
  EXPECT_EQ(m_pView->m_adEye[0], second);
  // The real timer plays the rest and ends the playback.
  ASSERT_TRUE(WaitFor([&] { return g_iNbPlayTimeouts == 0; }, 30.0));
  EXPECT_NEAR(m_pView->m_dPhi, 30.0, 1e-6);
  EXPECT_EQ(m_pView->m_iRecMode, REC_IDLE);
  // Play while a paused playback's timer still runs only says so; the
  // running timer is reused.
  ui::PressButton(m_pRecorder->m_pbtnPlay);
  ui::PressButton(m_pRecorder->m_pbtnPause);
  CConsoleCapture console;
  ui::PressButton(m_pRecorder->m_pbtnPlay);
  EXPECT_EQ(console.Text(), "CGridView::recMode_play() : timeout already set...");
  EXPECT_EQ(g_iNbPlayTimeouts, 1);
  ASSERT_TRUE(WaitFor([&] { return g_iNbPlayTimeouts == 0; }, 30.0));
}

TEST_F(FramesTest, ExportWritesNumberedFramesPaddedToFourCharacters) {
  std::vector<double> phis;
  for (int k = 0; k < 25; ++k) phis.push_back(4.0 * k);
  RecordCameras(phis);  // still recording during the export
  ASSERT_EQ(m_pRecorder->m_pvoFrameNumber->value(), 25);
  m_Host.m_qAnswers.push_back(1);
  m_Host.m_qFiles.push_back(m_Dir.File("take"));
  m_pRecorder->m_pbtnExport->do_callback();
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_Dir.Path()))
    names.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (int k = 0; k < 25; ++k) expected.insert(AnimationFrameName("take", k));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.count("take   0.bmp"), 1u);
  EXPECT_EQ(names.count("take  24.bmp"), 1u);
  int w = 0, h = 0;
  ReadBmp(m_Dir.File("take  24.bmp"), w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 400);
  // The frames differ as the cameras do.
  int w0, h0;
  EXPECT_FALSE(ReadBmp(m_Dir.File("take   0.bmp"), w0, h0) ==
               ReadBmp(m_Dir.File("take  24.bmp"), w, h));
  EXPECT_EQ(m_Host.m_vMessages, (std::vector<std::string>{"Export finished"}));
  // Exporting did not record the frames it drew.
  EXPECT_EQ(m_pRecorder->m_pvoFrameNumber->value(), 25);
  EXPECT_EQ(m_pView->m_iRecMode, REC_RECORD);
}

TEST_F(FramesTest, ExportIsCancelledByNoOrNoNameAndWritesNothingWithoutFrames) {
  struct Case {
    int answer;
    const char* file;
    bool record;
    std::vector<std::string> messages;
  } cases[] = {
      {0, "a", true, {}},
      {1, "", true, {"You didn't chose any name ! Action canceled"}},
      {1, "b", false, {"Export finished"}},
  };
  for (const Case& c : cases) {
    m_Host.m_vMessages.clear();
    ui::PressButton(m_pRecorder->m_pbtnReset);
    if (c.record) RecordCameras({5.0});
    m_Host.m_qAnswers.push_back(c.answer);
    if (*c.file) m_Host.m_qFiles.push_back(m_Dir.File(c.file));
    m_pRecorder->m_pbtnExport->do_callback();
    EXPECT_TRUE(fs::is_empty(m_Dir.Path())) << c.file;
    EXPECT_EQ(m_Host.m_vMessages, c.messages) << c.file;
    m_Host.m_qFiles.clear();
  }
}

TEST(FrameNames, AreTheTemplateAndTheNumberInFourCharacters) {
  EXPECT_EQ(AnimationFrameName("take", 0), "take   0.bmp");
  EXPECT_EQ(AnimationFrameName("take", 24), "take  24.bmp");
  EXPECT_EQ(AnimationFrameName("take", 1234), "take1234.bmp");
  EXPECT_EQ(AnimationFrameName("take", 12345), "take12345.bmp");
  // A template longer than any fixed buffer is kept whole.
  const std::string longName(5000, 'x');
  EXPECT_EQ(AnimationFrameName(longName, 7), longName + "   7.bmp");
}

}  // namespace
