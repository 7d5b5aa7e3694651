// What the main window's status bar says about the work going on: the
// solver's progress after every tick and change of run state, the parts of
// the surface nothing holds, and long work (a load, an export, a change of
// resolution) while it runs, with a busy cursor over the windows when the
// work holds the event loop.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CGrid;
class CStatusBar;
class CBusyCursor;

class CStatusFeedback {
 public:
  explicit CStatusFeedback(CStatusBar* bar);
  ~CStatusFeedback();

  // The progress and the free parts as the grid has them now.
  void Refresh(const CGrid& grid);
  // Long work begins: its text replaces the progress until it ends. Work
  // that holds the event loop (blocking) gets the busy cursor and is drawn
  // at once; work done beside it shows the seconds it has taken.
  void BeginTask(const char* what, bool blocking);
  void EndTask();

 private:
  struct CTask {
    std::string sWhat;
    bool bBlocking;
    std::chrono::steady_clock::time_point tStart;
    std::unique_ptr<CBusyCursor> pCursor;
  };
  void ShowTask();
  static void TaskTimer(void* self);
  // While an exact solve runs beside the event loop no tick comes: the
  // seconds it has run are shown from a timer.
  static void JobTimer(void* self);
  const CGrid* m_pGrid = nullptr;
  bool m_bJob = false;
  std::chrono::steady_clock::time_point m_tJobStart;

  CStatusBar* m_pBar;
  std::vector<CTask> m_vTasks;
  // The progress last shown, back when the work ends.
  std::string m_sProgress;
  double m_dFraction = -1.0;
  bool m_bDone = false;
};
