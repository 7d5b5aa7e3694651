// CImageView's editing side: the dispatch of mouse and keyboard events to
// the debugging displays, cell selection, freeze painting, navigation and
// the tools of point constraints and curves.
#include <FL/Fl.H>

#include <cmath>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "views/ImageView.h"

int CImageView::handle(int event) {
  if (g_bUINotReady || !m_pGrid) return Fl_Gl_Window::handle(event);
  if (event == FL_PUSH) {
    if (Fl::event_state(FL_SHIFT)) return StartNavigation();
    m_bNavigating = 0;
    m_bCursorFixed = 1;
    m_iButton = Fl::event_button();
  }
  if (HandleNavigation(event)) return 1;
  return Fl_Gl_Window::handle(event);
}

int CImageView::HandleSelect(int) { return 0; }
int CImageView::HandleFreeze(int) { return 0; }
int CImageView::HandlePtPosCstr(int) { return 0; }
int CImageView::HandleNormalCstr(int) { return 0; }
int CImageView::HandleCurveCstr(int) { return 0; }
void CImageView::HandleDebugDisplays(int) {}

void CImageView::HideFreezeBrush() {
  m_bCursorFixed = 1;
  ScreenToWorld(-400, -400, &m_dCursorX, &m_dCursorY);
}

void CImageView::ClearTrace() {
  m_lstTrace.clear();
  m_iNbTrace = 0;
  if (m_pGrid) m_pGrid->DeselectAll();
}

bool CImageView::IsNearFirstTracePoint() const {
  if (m_lstTrace.empty()) return false;
  const CPointCstr& first = *m_lstTrace.back();
  return std::abs(first.m_dX - m_dCurX) + std::abs(first.m_dY - m_dCurY) <= 1.0 * g_dZoom2D;
}
