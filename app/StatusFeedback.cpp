/*
 * Chooses what the progress box says: the solver's state, or the newest task while the stack of
 * tasks is not empty. Refresh stores the solver's text even when a task hides it, and EndTask
 * shows it again after the last one. BeginTask and EndTask must come in pairs, the latest begun
 * ending first. Two timers renew the seconds between calls.
 */
#include "app/StatusFeedback.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdio>

#include "app/StatusBar.h"
#include "base/BusyCursor.h"
#include "grid/FreeRegions.h"
#include "grid/Grid.h"
#include "solver/SolverProgress.h"

namespace {
// How often the seconds of work done beside the event loop are shown anew.
const double kTaskTick = 0.5;
}  // namespace

CStatusFeedback::CStatusFeedback(CStatusBar* bar) : m_pBar(bar) {}

// The timers hold this object's bare address, so none may outlive it.
CStatusFeedback::~CStatusFeedback() {
  Fl::remove_timeout(TaskTimer, this);
  Fl::remove_timeout(JobTimer, this);
}

void CStatusFeedback::Refresh(const CGrid& grid) {
  if (!m_pBar) return;
  // JobTimer reads the grid again through this pointer, so the grid must still exist while a job
  // runs.
  m_pGrid = &grid;
  CSolverProgress p = SolverProgressOf(grid);
  const bool job = p.iJob >= 0;
  // Only the change from no job to a job starts the clock; later refreshes measure from there.
  if (job && !m_bJob) m_tJobStart = std::chrono::steady_clock::now();
  if (job)
    p.dJobSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tJobStart).count();
  m_bJob = job;
  if (job && !Fl::has_timeout(JobTimer, this)) Fl::add_timeout(kTaskTick, JobTimer, this);
  m_sProgress = SolverProgressText(p);
  m_dFraction = SolverProgressFraction(p);
  m_bDone = p.iPhase == PROGRESS_CONVERGED;
  if (m_vTasks.empty()) m_pBar->SetProgress(m_sProgress, m_dFraction, m_bDone);
  char notice[200];
  m_pBar->SetNotice(FreeRegionsSummary(grid.m_FreeRegions, notice, sizeof notice));
}

void CStatusFeedback::BeginTask(const char* what, bool blocking) {
  CTask task;
  task.sWhat = what ? what : "";
  task.bBlocking = blocking;
  task.tStart = std::chrono::steady_clock::now();
  m_vTasks.push_back(std::move(task));
  ShowTask();
  if (blocking) {
    m_vTasks.back().pCursor = std::make_unique<CBusyCursor>();
    // The work holds the event loop: the bar is drawn now, straight into
    // its window (the views are not drawn inside the work).
    Fl_Window* window = m_pBar ? m_pBar->window() : nullptr;
    if (window && window->shown() && m_pBar->visible_r()) {
      // Drawing outside the window's own draw needs it made current, and the flush sends requests
      // that would otherwise wait for the event loop.
      window->make_current();
      m_pBar->draw();
      if (fl_display) XFlush(fl_display);
    }
  } else if (!Fl::has_timeout(TaskTimer, this)) {
    Fl::add_timeout(kTaskTick, TaskTimer, this);
  }
}

void CStatusFeedback::EndTask() {
  if (m_vTasks.empty()) return;
  // Dropping the task also drops its busy cursor, if it had one.
  m_vTasks.pop_back();
  if (!m_vTasks.empty()) {
    ShowTask();
    return;
  }
  Fl::remove_timeout(TaskTimer, this);
  if (m_pBar) m_pBar->SetProgress(m_sProgress, m_dFraction, m_bDone);
}

void CStatusFeedback::ShowTask() {
  if (!m_pBar || m_vTasks.empty()) return;
  const CTask& t = m_vTasks.back();
  std::string text = t.sWhat + "...";
  // Blocking work keeps the timer from running, so a count would stand still. For work beside the
  // loop, 12.4 seconds show as 12 s.
  if (!t.bBlocking) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t.tStart).count();
    if (s >= 1.0) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, " %.0f s", s);
      text += seconds;
    }
  }
  m_pBar->SetProgress(text, -1.0);
}

void CStatusFeedback::JobTimer(void* data) {
  CStatusFeedback* self = static_cast<CStatusFeedback*>(data);
  if (!self->m_pGrid) return;
  self->Refresh(*self->m_pGrid);
  if (self->m_bJob) Fl::repeat_timeout(kTaskTick, JobTimer, data);
}

void CStatusFeedback::TaskTimer(void* data) {
  CStatusFeedback* self = static_cast<CStatusFeedback*>(data);
  if (self->m_vTasks.empty()) return;
  self->ShowTask();
  Fl::repeat_timeout(kTaskTick, TaskTimer, data);
}
