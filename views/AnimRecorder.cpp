// Members of CGridView that record, replay and export camera animations
// (m_iRecMode, m_iLastClock, m_lstFrames, m_itPlay), and the recorder's
// clock and the playback timer. The panel's buttons call them
// (views/AnimRecorderUI.cpp).
#include "views/AnimRecorder.h"

#include <FL/Fl.H>

#include <chrono>
#include <iostream>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "views/AnimRecorderUI.h"
#include "views/FrameCapture.h"
#include "views/GridView.h"

// Milliseconds are counted from the first call, not from program start, so a single value means
// little and only differences between two calls are used.
int RecorderClock() {
  using namespace std::chrono;
  // The static origin is set once and kept. steady_clock does not jump when the system time is
  // changed, so a tick cannot come out negative for that reason.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

CAnimRecorderUI* CGridView::Recorder() const { return m_pGrid ? m_pGrid->m_pRecorder : nullptr; }

bool CGridView::HasRecordedFrames() const { return !m_lstFrames.empty(); }

// The list is not cleared here: new frames join those already held until recMode_Reset, which is
// why the panel shows the present list size and not 0.
void CGridView::recMode_Record() {
  if (CAnimRecorderUI* panel = Recorder()) {
    panel->SetAnimFrameNumber(static_cast<int>(m_lstFrames.size()));
    panel->SetAnimTick(0.0);
  }
  // Recording starts suspended, 2 | 4 = 6; recMode_Resume must clear the pause bit before it
  // counts as running.
  m_iRecMode = REC_RECORD | REC_PAUSED;
  m_iLastClock = RecorderClock();
}

void CGridView::recMode_Pause() { m_iRecMode |= REC_PAUSED; }

void CGridView::recMode_Resume() {
  m_iRecMode &= ~REC_PAUSED;
  // The clock restarts so that the pause does not enter the next tick: after a 5 s pause, a frame
  // taken 0.04 s after resuming gets 0.04, not 5.04.
  m_iLastClock = RecorderClock();
}

// The mode becomes 8 | 4 = 12, which PlayNextFrame refuses; m_itPlay is untouched, so playback
// resumes at the same frame.
void CGridView::recMode_PausePlay() {
  m_iRecMode |= REC_PAUSED;
  if (m_pGrid) m_pGrid->m_bRecPlay = 0;
}

void CGridView::recMode_ResumePlay() {
  m_iRecMode &= ~REC_PAUSED;
  if (m_pGrid) m_pGrid->m_bRecPlay = 1;
}

void CGridView::recMode_Stop() { m_iRecMode = REC_IDLE; }

void CGridView::recMode_Reset() {
  m_lstFrames.clear();
  // clear() invalidates iterators to the frames, so m_itPlay must go back to end() before it is
  // read again.
  m_itPlay = m_lstFrames.end();
  if (CAnimRecorderUI* panel = Recorder()) {
    panel->SetAnimFrameNumber(0);
    panel->SetAnimTick(0.0);
  }
  m_iRecMode = REC_IDLE;
}

void CGridView::recMode_Play() {
  m_iRecMode = REC_PLAY;
  if (!m_pGrid) return;
  m_pGrid->m_bRecPlay = 1;
  // The oldest frame is the last element because RecordFrame pushes in front. The empty case is
  // tested first, since stepping back from end() of an empty list is undefined.
  m_itPlay = m_lstFrames.empty() ? m_lstFrames.end() : std::prev(m_lstFrames.end());
  // A timeout that is already counted is left to serve the restarted playback; adding another
  // would let two of them advance the same m_itPlay.
  if (g_iNbPlayTimeouts != 0) {
    std::cout << "CGridView::recMode_play() : timeout already set..." << std::flush;
    return;
  }
  g_iNbPlayTimeouts = 1;
  std::cout << "CGridView::recMode_Play : add_timeout" << std::endl;
  Fl::add_timeout(g_dTimerInterval, RecPlayTimeout, m_pGrid);
}

void CGridView::RecordFrame() {
  const int now = RecorderClock();
  CRecFrame frame;
  for (int k = 0; k < 3; ++k) {
    frame.m_adTarget[k] = m_adTarget[k];
    frame.m_adEye[k] = m_adEye[k];
    frame.m_adUp[k] = m_adUp[k];
  }
  frame.m_dDist = m_dDist;
  // Milliseconds become seconds: clocks 1250 and 1500 give a tick of 0.25.
  frame.m_dTick = (now - m_iLastClock) * 0.001;
  m_iLastClock = now;
  m_lstFrames.push_front(frame);
  if (CAnimRecorderUI* panel = Recorder()) {
    panel->SetAnimFrameNumber(static_cast<int>(m_lstFrames.size()));
    panel->SetAnimTick(frame.m_dTick);
  }
}

// Restores the camera only. The tick is not used, and the caller must ask for the redraw.
void CGridView::ApplyFrame(const CRecFrame& frame) {
  for (int k = 0; k < 3; ++k) {
    m_adTarget[k] = frame.m_adTarget[k];
    m_adEye[k] = frame.m_adEye[k];
    m_adUp[k] = frame.m_adUp[k];
  }
  m_dDist = frame.m_dDist;
}

bool CGridView::PlayNextFrame() {
  // The mode is compared whole, not by bit, so a paused playback (12) stops here too. With frames
  // A, B, C recorded in that order, calls show A, B, C and the fourth returns false.
  if (m_iRecMode != REC_PLAY || m_itPlay == m_lstFrames.end()) return false;
  ApplyFrame(*m_itPlay);
  redraw();
  // The list holds the newest frame first: the next newer frame is the
  // previous element; past the newest, the end.
  m_itPlay = m_itPlay == m_lstFrames.begin() ? m_lstFrames.end() : std::prev(m_itPlay);
  return true;
}

void CGridView::EndPlayback() {
  if (CAnimRecorderUI* panel = Recorder()) panel->SetAnimStopped(HasRecordedFrames());
  m_iRecMode = REC_IDLE;
  // PlayNextFrame moves the camera without updating the angles, so this is done once for the last
  // camera shown.
  UpdateAngles();
  redraw();
}

bool CGridView::ForEachRecordedFrame(const std::function<bool(int k)>& frame) {
  if (!m_pGrid) return false;
  // Recording stays suspended while the frames are drawn: every draw would
  // otherwise add a frame to the list being exported, without end.
  const int savedMode = m_iRecMode;
  if (m_iRecMode & REC_RECORD) m_iRecMode |= REC_PAUSED;
  Fl::wait(0.1);
  m_itPlay = m_lstFrames.empty() ? m_lstFrames.end() : std::prev(m_lstFrames.end());
  if (m_pImageViewWidget) m_pImageViewWidget->hide();
  Fl::wait(0.1);
  int k = 0;
  bool complete = true;
  for (auto it = m_lstFrames.rbegin(); it != m_lstFrames.rend(); ++it) {
    ApplyFrame(*it);
    UpdateAngles();
    redraw();
    Fl::wait(0.0);
    if (!frame(k)) {
      complete = false;
      break;
    }
    ++k;
    if (k % 10 == 0) Fl::wait(0.1);
  }
  m_itPlay = m_lstFrames.end();
  if (m_pImageViewWidget) m_pImageViewWidget->show();
  m_iRecMode = savedMode;
  return complete;
}

void CGridView::ExportAnimation(const char* templateName) {
  const std::string base = templateName ? templateName : "";
  ForEachRecordedFrame([&](int k) {
    ShootInto(AnimationFrameName(base, k));
    Tell(m_reports.frameRecorded, k + 1);
    return true;
  });
}

// --- playback timer ---------------------------------------------------------------

namespace {

// Shows the next recorded camera frame in the 3D view; false when there is
// none (no 3D view, not playing, or past the newest frame).
bool ShowNextRecordedFrame(CGrid& grid) {
  return grid.m_pGridView && grid.m_pGridView->PlayNextFrame();
}

}  // namespace

void RecPlayTimeout(void* data) {
  CGrid* grid = static_cast<CGrid*>(data);
  if (!grid) return;
  if (grid->m_bRecPlay == 0) {
    Fl::repeat_timeout(g_dTimerInterval, RecPlayTimeout, grid);
    return;
  }
  if (ShowNextRecordedFrame(*grid)) {
    Fl::repeat_timeout(g_dTimerInterval, RecPlayTimeout, grid);
    return;
  }
  Fl::remove_timeout(RecPlayTimeout, grid);
  --g_iNbPlayTimeouts;
  // The panel's buttons back to stopped, the view idle with its angles
  // taken from the last camera shown.
  if (grid->m_pGridView) grid->m_pGridView->EndPlayback();
}
