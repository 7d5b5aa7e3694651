// The animation panel's widgets, button states and button actions.
#include "views/AnimRecorderUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <string>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "views/AnimRecorder.h"
#include "views/GridView.h"

namespace {

// Finds the panel from one of its widgets: a button gives its enclosing window, and a top-level
// window, whose window() is null, gives itself. Works because the constructor stores the panel in
// the window's user data; that pointer must stay a CAnimRecorderUI.
CAnimRecorderUI* Owner(Fl_Widget* w) {
  Fl_Window* top = w->window() ? w->window() : w->as_window();
  return top ? static_cast<CAnimRecorderUI*>(top->user_data()) : nullptr;
}

void cb_Window(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = static_cast<CAnimRecorderUI*>(w->user_data())) ui->CloseRequested();
}
void cb_Record(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnRecord();
}
void cb_Pause(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnPause();
}
void cb_Play(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnPlay();
}
void cb_Stop(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnStop();
}
void cb_Reset(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnReset();
}
void cb_Export(Fl_Widget* w, void*) {
  if (CAnimRecorderUI* ui = Owner(w)) ui->OnExport();
}

// The button joins the window still open for adding children, so call this between the window's
// construction and its end(). The window then owns the button.
Fl_Button* MakeButton(int x, int y, const char* label, int colour, const char* tip, Fl_Callback* cb,
                      bool toggle) {
  Fl_Button* b = new Fl_Button(x, y, 40, 40, label);
  if (toggle) b->type(FL_TOGGLE_BUTTON);
  b->labelcolor(static_cast<Fl_Color>(colour));
  b->tooltip(tip);
  b->callback(cb);
  return b;
}

Fl_Value_Output* MakeOutput(int y, const char* label) {
  Fl_Value_Output* o = new Fl_Value_Output(225, y, 60, 20, label);
  o->labelsize(10);
  o->textsize(10);
  return o;
}

// A negative `active` leaves the button enabled or disabled as it is; 0 disables it, any other
// value enables it.
void SetButton(Fl_Button* b, int value, int active) {
  b->value(value);
  if (active < 0) return;
  if (active)
    b->activate();
  else
    b->deactivate();
}

}  // namespace

CAnimRecorderUI::CAnimRecorderUI(CGrid* grid) : m_pGrid(grid) {
  m_pWindow = new Fl_Window(290, 100, "Animation Record Interface");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window, this);
  m_pbtnRecord = MakeButton(5, 5, "@circle", 1, "Record a new sequence", cb_Record, true);
  m_pbtnPause = MakeButton(50, 5, "@||", 8, "Pause", cb_Pause, true);
  m_pbtnPause->deactivate();
  m_pbtnPlay = MakeButton(50, 50, "@>", 8, "Play the recorded animation", cb_Play, true);
  m_pbtnPlay->deactivate();
  m_pbtnStop = MakeButton(5, 50, "@square", 8, "Stop the animation", cb_Stop, false);
  m_pbtnReset = MakeButton(95, 5, "@|<", 8, "Reset the animation", cb_Reset, false);
  m_pbtnExport = MakeButton(95, 50, "@returnarrow", 8, "Export the animation", cb_Export, false);
  // These buttons act as soon as their value changes, on the press. Export keeps FLTK's default
  // and acts on release.
  for (Fl_Button* b : {m_pbtnRecord, m_pbtnPause, m_pbtnPlay, m_pbtnStop, m_pbtnReset})
    b->when(FL_WHEN_CHANGED);
  m_pvoFrameNumber = MakeOutput(10, "Frame number : ");
  m_pvoTick = MakeOutput(35, "Tick");
  m_pWindow->end();
}

// Deleting the window also deletes the buttons and outputs inside it, so they must not be deleted
// separately.
CAnimRecorderUI::~CAnimRecorderUI() { delete m_pWindow; }

void CAnimRecorderUI::Show() { m_pWindow->show(); }

void CAnimRecorderUI::Hide() { m_pWindow->hide(); }

bool CAnimRecorderUI::IsShown() const { return m_pWindow->shown() && m_pWindow->visible(); }

// Setting a window callback replaces FLTK's own hiding on close. When a main button is set, its
// callback decides what happens to the panel.
void CAnimRecorderUI::CloseRequested() {
  if (m_pMainButton)
    m_pMainButton->do_callback();
  else
    Hide();
}

CGridView* CAnimRecorderUI::View() const { return m_pGrid ? m_pGrid->m_pGridView : nullptr; }

// --- button states ---------------------------------------------------------------

void CAnimRecorderUI::SetAnimRecording() {
  // Pause starts pressed because recMode_Record starts paused, with mode 2 | 4 = 6: no time is
  // counted until the user releases Pause.
  SetButton(m_pbtnRecord, 1, 0);
  SetButton(m_pbtnPause, 1, 1);
  SetButton(m_pbtnPlay, 0, -1);
  SetButton(m_pbtnStop, 0, -1);
}

void CAnimRecorderUI::SetAnimPlaying() {
  SetButton(m_pbtnRecord, 0, 0);
  SetButton(m_pbtnPause, 0, 1);
  SetButton(m_pbtnPlay, 1, 0);
  SetButton(m_pbtnStop, 0, -1);
}

// The state after a reset: with no frames left, Play is disabled and only Record can start
// something.
void CAnimRecorderUI::SetAnimIdle() {
  SetButton(m_pbtnRecord, 0, 1);
  SetButton(m_pbtnPause, 0, 0);
  SetButton(m_pbtnPlay, 0, 0);
  SetButton(m_pbtnStop, 0, -1);
}

void CAnimRecorderUI::SetAnimPauseOn() { m_pbtnPause->value(1); }

void CAnimRecorderUI::SetAnimPauseOff() { m_pbtnPause->value(0); }

// Reached from Stop and from CGridView::EndPlayback when the newest frame has been shown. Play is
// enabled only if there are frames to replay.
void CAnimRecorderUI::SetAnimStopped(bool hasFrames) {
  m_pbtnRecord->value(0);
  if (!m_pbtnRecord->active()) m_pbtnRecord->activate();
  SetButton(m_pbtnPause, 0, 0);
  SetButton(m_pbtnPlay, 0, hasFrames ? 1 : 0);
  SetButton(m_pbtnStop, 0, -1);
}

void CAnimRecorderUI::SetAnimFrameNumber(int n) { m_pvoFrameNumber->value(n); }

void CAnimRecorderUI::SetAnimTick(double tick) { m_pvoTick->value(tick); }

// --- actions ----------------------------------------------------------------

void CAnimRecorderUI::OnRecord() {
  // A recording is ended with Stop, not by pressing Record again.
  if (m_pbtnRecord->value() == 0) {
    m_pbtnRecord->value(1);
    return;
  }
  CGridView* view = View();
  if (!view) return;
  SetAnimRecording();
  view->recMode_Record();
}

// The view's mode decides, not the toggle's own value, which is then set to match. The paused
// cases are tested first since a paused mode also contains REC_RECORD or REC_PLAY: 6 resumes to 2,
// while 2 pauses to 6.
void CAnimRecorderUI::OnPause() {
  CGridView* view = View();
  if (!view) return;
  const int mode = view->m_iRecMode;
  if ((mode & REC_RECORD) && (mode & REC_PAUSED)) {
    view->recMode_Resume();
    SetAnimPauseOff();
  } else if (mode & REC_RECORD) {
    view->recMode_Pause();
    SetAnimPauseOn();
  } else if ((mode & REC_PLAY) && (mode & REC_PAUSED)) {
    view->recMode_ResumePlay();
    SetAnimPauseOff();
  } else if (mode & REC_PLAY) {
    view->recMode_PausePlay();
    SetAnimPauseOn();
  }
}

void CAnimRecorderUI::OnPlay() {
  CGridView* view = View();
  if (!view) return;
  SetAnimPlaying();
  view->recMode_Play();
}

// The pressed toggle tells what is running. SetAnimStopped releases both toggles, so at most one
// branch runs. The frames are kept. When playback is running, the next timer tick finds the mode
// is no longer REC_PLAY and ends it.
void CAnimRecorderUI::OnStop() {
  CGridView* view = View();
  if (!view) return;
  if (m_pbtnRecord->value()) {
    view->recMode_Stop();
    SetAnimStopped(view->HasRecordedFrames());
  }
  if (m_pbtnPlay->value()) {
    view->recMode_Stop();
    SetAnimStopped(view->HasRecordedFrames());
  }
}

void CAnimRecorderUI::OnReset() {
  CGridView* view = View();
  if (!view) return;
  view->recMode_Reset();
  SetAnimIdle();
}

void CAnimRecorderUI::OnExport() {
  CGridView* view = View();
  if (!view) return;
  // m_pGrid is not null here, since View() returns null without a grid.
  CGridHost& host = m_pGrid->Host();
  if (!host.Ask(
          "The system will save the frames you recorded in bmp files. This might take a lot of "
          "space. Are you sure you want to continue ?"))
    return;
  const std::string name =
      host.ChooseFile("please input template file name, without extension", "*.*");
  if (name.empty()) {
    host.Message("You didn't chose any name ! Action canceled");
    return;
  }
  // The export calls Fl::wait between frames, which handles user events; with the panel hidden,
  // Reset cannot be clicked while the frame list is being walked. It is shown again only if it was
  // showing before.
  const bool shown = IsShown();
  Hide();
  view->ExportAnimation(name.c_str());
  host.Message("Export finished");
  if (shown) Show();
}
