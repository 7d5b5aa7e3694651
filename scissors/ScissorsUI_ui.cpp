// The scissors window and its hand-back to the main window.
#include "scissors/ScissorsUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "scissors/ScissorsView.h"

namespace {

void cb_ScissorsWindow(Fl_Widget* window, void*) {
  CScissorsUI* ui = static_cast<CScissorsUI*>(window->user_data());
  if (ui) ui->CloseRequested();
}

}  // namespace

// FLTK adds a new widget to the group being built, so the view becomes a child of the window. The
// end() calls close the view first, then the window, so widgets created later land in neither.
CScissorsUI::CScissorsUI(CGrid* grid) : m_pGrid(grid) {
  m_pWindow = new Fl_Window(445, 439,
                            "Click to set key points - Press Enter set the last point and finish");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_ScissorsWindow, this);
  m_pView = new CScissorsView(0, 0, 445, 439, grid, this);
  m_pView->box(FL_DOWN_BOX);
  m_pView->end();
  m_pWindow->end();
  // Any size from a small one up: the view zooms out to show a large
  // photograph whole.
  m_pWindow->size_range(200, 150);
}

// Deleting the window also deletes the view, its child, so m_pView must not be deleted separately.
CScissorsUI::~CScissorsUI() { delete m_pWindow; }

void CScissorsUI::SetMainWindowButtons(Fl_Widget* scissorsButton, Fl_Button* curveButton) {
  m_pScissorsButton = scissorsButton;
  m_pCurveButton = curveButton;
}

void CScissorsUI::Show() {
  m_pWindow->resizable(m_pView);
  m_pWindow->show();
}

void CScissorsUI::Hide() { m_pWindow->hide(); }

bool CScissorsUI::IsShown() const { return m_pWindow->shown() && m_pWindow->visible(); }

// With a scissors button set, hiding is left entirely to its callback; this method then does not
// touch the window.
void CScissorsUI::CloseRequested() {
  if (m_pScissorsButton)
    m_pScissorsButton->do_callback();
  else
    Hide();
}

void CScissorsUI::ContourFinished() {
  CloseRequested();
  if (m_pCurveButton) {
    // setonly() switches the radio group but runs no callback, hence the explicit do_callback().
    m_pCurveButton->setonly();
    m_pCurveButton->do_callback();
  }
  if (m_pGrid) {
    m_pGrid->Host().ShowSolverRunning(m_pGrid->m_bRunSolver == 1 ? 1 : 0);
    m_pGrid->Host().RedrawImageView();
    m_pGrid->Host().RedrawGridView();
  }
}
