// The main window's side of the scene's history and file (members of
// CImageViewUI): undo and redo, the items that name their steps, the typed
// values of a point constraint, the question before closing, and the status
// bar's read-outs of the pointer, the selection and the scene's file.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "solver/PointCstr.h"
#include "views/ImageView.h"

namespace {

// The file's name without its folder.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const CPointCstr* SelectedPoint(const CGrid& g) {
  for (const auto& p : g.m_lstPointCstr)
    if (p->IsSelected()) return p.get();
  return nullptr;
}

}  // namespace

// Steps asked for but not yet carried out count: two undos and a redo
// pressed before a tick are two undos and a redo at the tick.
void CImageViewUI::Undo() {
  if (!m_pGrid) return;
  const CSceneHistory& h = m_pGrid->History();
  if (static_cast<long>(h.UndoCount()) + m_pGrid->m_iPendingHistory <= 0) return;
  // A tick may be in the middle of a solver slice, or a rebuild under way:
  // the scene is replaced between ticks.
  if (g_bSolverTimerArmed || m_pGrid->IsBusy())
    --m_pGrid->m_iPendingHistory;
  else
    m_pGrid->History().Undo(*m_pGrid);
}

void CImageViewUI::Redo() {
  if (!m_pGrid) return;
  const CSceneHistory& h = m_pGrid->History();
  if (static_cast<long>(h.RedoCount()) - m_pGrid->m_iPendingHistory <= 0) return;
  if (g_bSolverTimerArmed || m_pGrid->IsBusy())
    ++m_pGrid->m_iPendingHistory;
  else
    m_pGrid->History().Redo(*m_pGrid);
}

void CImageViewUI::UpdateSceneUI() {
  if (!m_pGrid) return;
  const CSceneHistory& h = m_pGrid->History();
  m_sUndoLabel = h.CanUndo() ? "Undo " + h.UndoName() : "Undo";
  m_sRedoLabel = h.CanRedo() ? "Redo " + h.RedoName() : "Redo";
  Fl_Menu_Item& undo = MenuItem(MENU_UNDO);
  Fl_Menu_Item& redo = MenuItem(MENU_REDO);
  undo.label(m_sUndoLabel.c_str());
  redo.label(m_sRedoLabel.c_str());
  if (h.CanUndo())
    undo.activate();
  else
    undo.deactivate();
  if (h.CanRedo())
    redo.activate();
  else
    redo.deactivate();
  // The button names the resolution it switches to; while a switch waits
  // for its tick the button already shows the one after it.
  const int pending =
      m_pGrid->Next_Operation & (OP_TO_HR | OP_TO_HR_TRANSMIT | OP_TO_LR | OP_TO_LR_TRANSMIT);
  if (!pending) {
    m_pbtnSwitchHR_LR->label(g_bHighRes ? "Switch to LR" : "Switch to HR");
    m_pbtnSwitchHR_LR->redraw();
  }
  m_pImageView->redraw();
  RefreshStatusInfo();
}

void CImageViewUI::RefreshStatusInfo() {
  if (!m_pGrid || !m_pStatusBar) return;
  CGrid& g = *m_pGrid;
  std::string info;
  char text[160];
  if (m_bPointerInside && g.IsInside(m_dPointerX, m_dPointerY)) {
    // In the middle of a tick or a rebuild the surface cannot be read: the
    // height shown is the last one read.
    if (!g.IsBusy()) m_dPointerZ = g.SurfaceHeightAt(m_dPointerX, m_dPointerY);
    std::snprintf(text, sizeof text, "x %.4g  y %.4g  z %.4g", m_dPointerX, m_dPointerY,
                  m_dPointerZ);
    info += text;
  }
  if (const CPointCstr* p = SelectedPoint(g)) {
    if (!info.empty()) info += "  |  ";
    if (p->Has(CSTR_POSITION)) {
      std::snprintf(text, sizeof text, "pin height %.6g", p->m_dHeight);
      info += text;
    }
    if (p->Has(CSTR_NORMAL)) {
      std::snprintf(text, sizeof text, "%sslopes %.4g, %.4g", p->Has(CSTR_POSITION) ? ", " : "",
                    p->m_dGradX, p->m_dGradY);
      info += text;
    }
  }
  if (!info.empty()) info += "  |  ";
  info += g.m_sGridFile.empty() ? std::string("untitled") : BaseName(g.m_sGridFile);
  if (g.History().IsModified()) info += ", unsaved";
  m_pStatusBar->SetInfo(info);
}

void CImageViewUI::ShowPointerInfo(double x, double y, bool inside) {
  m_dPointerX = x;
  m_dPointerY = y;
  m_bPointerInside = inside;
  RefreshStatusInfo();
}

void CImageViewUI::EditConstraintValues() {
  if (!m_pGrid) return;
  if (!SelectedPoint(*m_pGrid)) {
    m_pGrid->Host().Message(
        "Select a point constraint first (click on it with its tool), then type its values.");
    return;
  }
  m_pGrid->EditSelectedPointValues();
  RefreshStatusInfo();
}

void CImageViewUI::CloseWindow() {
  if (m_pGrid) {
    ::PauseSolver(*m_pGrid);
    const bool go = m_pGrid->ConfirmDiscard();
    ::ResumeSolverIfPaused(*m_pGrid);
    if (!go) return;
  }
  std::exit(0);
}
