// The main window's side of the solver's run control: the Stop / Resume
// pair, "Switch to HR", the timer-interval buttons, the iteration counter,
// and the operations that freeze or hold the solver while a mode is on. The
// state machine itself is grid/RunControl.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Value_Output.H>

#include <iostream>

#include "app/ImageViewUI.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "views/GridView.h"
#include "views/ImageView.h"

void CImageViewUI::HaltSolver() {
  if (m_pGrid) ::HaltSolver(*m_pGrid);
}
void CImageViewUI::PauseSolver() {
  if (m_pGrid) ::PauseSolver(*m_pGrid);
}
void CImageViewUI::ResumeSolverIfPaused() {
  if (m_pGrid) ::ResumeSolverIfPaused(*m_pGrid);
}
void CImageViewUI::SolverConverged() {
  if (m_pGrid) ::SolverConverged(*m_pGrid);
}
void CImageViewUI::ResumeSolverIfConverged() {
  if (m_pGrid) ::ResumeSolverIfConverged(*m_pGrid);
}
void CImageViewUI::StopSolver() {
  if (m_pGrid) ::StopSolver(*m_pGrid);
}
void CImageViewUI::ResumeSolver() {
  if (m_pGrid) ::ResumeSolver(*m_pGrid);
}
void CImageViewUI::RestartSolver() {
  if (m_pGrid) ::RestartSolver(*m_pGrid);
}

// The state is written even when there is no grid; only the halt needs one.
void CImageViewUI::FreezeSolver() {
  g_iSolverState = SOLVER_FROZEN;
  HaltSolver();
  m_pSolverGroup->deactivate();
  m_pbtnSwitchHR_LR->deactivate();
}

// Calls StopSolver, not ResumeSolver, so leaving the freeze does not itself ask for a new run.
void CImageViewUI::UnfreezeSolver() {
  StopSolver();
  m_pSolverGroup->activate();
  m_pbtnSwitchHR_LR->activate();
}

// Like FreezeSolver, but the left panel is disabled as well. ReleaseSolverAfterRecording must
// enable the same three widgets again.
void CImageViewUI::HoldSolverForRecording() {
  g_iSolverState = SOLVER_RECORDING;
  HaltSolver();
  m_pbtnSwitchHR_LR->deactivate();
  m_pLeftPanel->deactivate();
  m_pSolverGroup->deactivate();
}

void CImageViewUI::ReleaseSolverAfterRecording() {
  StopSolver();
  m_pbtnSwitchHR_LR->activate();
  m_pLeftPanel->activate();
  m_pSolverGroup->activate();
}

void CImageViewUI::ShowSolverRunning(int running) {
  // setonly() also switches off the other radio buttons in the same group, so one call sets the
  // pair. It runs no callback, so showing the state cannot start or stop the solver.
  if (running)
    m_pbtnResumeSolver->setonly();
  else
    m_pbtnStopSolver->setonly();
}

void CImageViewUI::UpdateSolverButtons() {
  // A missing grid, or any flag value other than 1, is shown as stopped.
  ShowSolverRunning(m_pGrid && m_pGrid->m_bRunSolver == 1);
  m_pImageView->redraw();
  m_pGridView->redraw();
}

void CImageViewUI::SetNumberIter(int n) {
  m_pNbIterations->value(n);
  std::cout << "CImageViewUI::SetNumberIter(" << n << ")" << std::endl;
}

void CImageViewUI::cb_m_pbtnStopSolver(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->StopSolver();
}

void CImageViewUI::cb_m_pbtnResumeSolver(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->ResumeSolver();
}

void CImageViewUI::cb_m_pbtnSwitchHR_LR(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  std::cout << "CImageViewUI::cb_m_pbtnSwitchHR_LR" << std::endl;
  if (!ui || !ui->m_pGrid) return;
  CGrid& grid = *ui->m_pGrid;
  // Undo takes the switch back (the label is set after the step is begun,
  // which shows the resolution in force).
  grid.BeginStep("switch resolution");
  if (g_bHighRes) {
    grid.Post(OP_TO_LR);
    ui->m_pbtnSwitchHR_LR->label("Switch to HR");
  } else {
    const int yes =
        grid.Host().Ask("Do you want  to compute an interpolation to get the high res grid ?");
    grid.Post(yes ? OP_TO_HR_TRANSMIT : OP_TO_HR);
    ui->m_pbtnSwitchHR_LR->label("Switch to LR");
  }
  ui->m_pbtnSwitchHR_LR->redraw();
  ui->ResumeSolver();
}

// Slower and Faster are inverse factors: 0.1 becomes 0.15, and 0.15 * 2 / 3 is 0.1 again, up to
// rounding.
void CImageViewUI::cb_m_pbtnSlower(Fl_Widget*, void*) { g_dTimerInterval *= 1.5; }

void CImageViewUI::cb_m_pbtnFaster(Fl_Widget*, void*) { g_dTimerInterval *= 2.0 / 3.0; }
