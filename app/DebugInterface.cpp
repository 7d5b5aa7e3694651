// The debugging widgets of the main window's panel: toggles that put the 2D
// view into diagnostic display modes, the outputs the grid and the views
// fill in, the Popup test, and showing and hiding them all.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// The coefficient displays: HORIZ, VERT, TORSION, point area and H level.
constexpr unsigned kCoefDisplayMask =
    IF_HORIZ_COEFS | IF_VERT_COEFS | IF_TORSION_CELLS | IF_SHOW_AREA | IF_SHOW_HLEVEL;

// How long the Popup text stays on the screen, in seconds.
constexpr double kPopupSeconds = 3.0;

// Clears the highlight marks (point bits 16 and 32) of every grid position.
void ClearHighlightBits(CGrid* grid) {
  if (!grid) return;
  for (int& mask : grid->m_piPointMask) mask &= ~(16 | 32);
}

// Brings H-Numerotation and the active-points counter in line with the modes.
void UpdateCoefOutputs(CImageViewUI* ui) {
  if (ui->m_pImageView->m_uInterfaceFlags & kCoefDisplayMask) {
    ui->m_pHNumerotation->show();
    ui->UpdateActivePointsVisibility();
    ui->ReleaseTestInterp();
  } else {
    ui->m_pHNumerotation->value(-1);
    ui->m_pHNumerotation->hide();
    ui->UpdateActivePointsVisibility();
  }
}

void HidePopup(void* data) { static_cast<Fl_Window*>(data)->hide(); }

}  // namespace

// --- outputs ---------------------------------------------------------------------------------

void CImageViewUI::SetNbActiveCells(int n) { m_pNbActiveCells->value(n); }
void CImageViewUI::SetNbActivePoints(int n) { m_pNbActivePoints->value(n); }
void CImageViewUI::SetNbActiveConstraints(int n) { m_pNbActiveConstraints->value(n); }
void CImageViewUI::SetHNumerotation(int n) { m_pHNumerotation->value(n); }
void CImageViewUI::SetHLevel(int n) { m_pHLevel->value(n); }
void CImageViewUI::SetInfluence(double v) { m_pInfluence->value(v); }

void CImageViewUI::SetInterpolationCoefs(double c1, int n2, double c2, int n3, double c3) {
  m_pP1Coef->value(c1);
  m_pP2Number->value(n2);
  m_pP2Coef->value(c2);
  m_pP3Number->value(n3);
  m_pP3Coef->value(c3);
}

void CImageViewUI::SetNormalTestResult(bool on) { m_pNormalTestResult->value(on ? 1 : 0); }

// --- toggles ----------------------------------------------------------------------------------

void CImageViewUI::UpdateActivePointsVisibility() {
  const bool hidden = m_pbtnHLevel->value() || (m_pImageView->m_uInterfaceFlags & IF_SHOW_HLEVEL) ||
                      m_pbtnTestInterp->value() || m_pbtnHorizCoefs->value() ||
                      m_pbtnVertCoefs->value() || m_pbtnTorsionCells->value();
  if (hidden)
    m_pNbActivePoints->hide();
  else if (g_bShowDebugInterface)
    m_pNbActivePoints->show();
}

void CImageViewUI::ReleaseTestInterp() {
  if (!m_pbtnTestInterp->value()) return;
  m_pbtnTestInterp->value(0);
  m_pbtnTestInterp->do_callback();
}

void CImageViewUI::OnCoefToggle(Fl_Button* button, unsigned bit) {
  CImageView* v = m_pImageView;
  if (button->value()) {
    v->m_uInterfaceFlags |= bit;
  } else {
    v->m_uInterfaceFlags &= ~bit;
    ClearHighlightBits(m_pGrid);
    if (bit == IF_TORSION_CELLS && m_pGrid && m_pGrid->m_pQuadTree)
      m_pGrid->m_pQuadTree->ClearHighlight();
  }
  UpdateCoefOutputs(this);
  m_pMainWindow->redraw();
}

void CImageViewUI::OnHLevelButton() {
  CImageView* v = m_pImageView;
  if (m_pbtnHLevel->value() && (v->m_uInterfaceFlags & IF_SHOW_HLEVEL)) {
    v->m_uInterfaceFlags |= IF_SHOW_AREA;
    v->m_uInterfaceFlags &= ~IF_SHOW_HLEVEL;
    m_pInfluence->show();
    m_pHLevel->hide();
    m_pbtnHLevel->label("SHOW\nPOINT\nAREA");
    m_pbtnHLevel->value(1);
  } else {
    if (v->m_uInterfaceFlags & IF_SHOW_AREA) {
      v->m_uInterfaceFlags &= ~IF_SHOW_AREA;
      m_pbtnHLevel->label("");
    } else {
      v->m_uInterfaceFlags |= IF_SHOW_HLEVEL;
      m_pHLevel->show();
      m_pbtnHLevel->label("SHOW\nH LEVEL");
    }
    m_pInfluence->hide();
    m_pbtnHLevel->value(0);
    ClearHighlightBits(m_pGrid);
  }
  UpdateCoefOutputs(this);
  m_pMainWindow->redraw();
}

void CImageViewUI::OnTestInterp() {
  CImageView* v = m_pImageView;
  if (m_pbtnTestInterp->value()) {
    for (Fl_Button* b : {m_pbtnHorizCoefs, m_pbtnVertCoefs, m_pbtnTorsionCells, m_pbtnHLevel}) {
      if (!b->value()) continue;
      b->value(0);
      b->do_callback();
    }
    v->m_uInterfaceFlags |= IF_TEST_INTERP;
    m_pInterpGroup->show();
    UpdateActivePointsVisibility();
    m_pbtnTestInterp->value(1);
  } else {
    v->m_uInterfaceFlags &= ~IF_TEST_INTERP;
    m_pInterpGroup->hide();
    ClearHighlightBits(m_pGrid);
    UpdateActivePointsVisibility();
  }
  m_pMainWindow->redraw();
}

void CImageViewUI::cb_m_pbtnHorizCoefs(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->OnCoefToggle(ui->m_pbtnHorizCoefs, IF_HORIZ_COEFS);
}
void CImageViewUI::cb_m_pbtnVertCoefs(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->OnCoefToggle(ui->m_pbtnVertCoefs, IF_VERT_COEFS);
}
void CImageViewUI::cb_m_pbtnTorsionCells(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->OnCoefToggle(ui->m_pbtnTorsionCells, IF_TORSION_CELLS);
}
void CImageViewUI::cb_m_pbtnHLevel(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->OnHLevelButton();
}
void CImageViewUI::cb_m_pbtnTestInterp(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->OnTestInterp();
}

void CImageViewUI::cb_m_pbtnNormalTest(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  if (static_cast<Fl_Button*>(w)->value())
    ui->m_pImageView->m_uInterfaceFlags |= IF_NORMAL_TEST;
  else
    ui->m_pImageView->m_uInterfaceFlags &= ~IF_NORMAL_TEST;
}

void CImageViewUI::cb_m_pbtnTestWInvW(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui || !ui->m_pGrid) return;
  ui->m_pGrid->TestWInvW();
  ui->m_pGridView->redraw();
}

// The help popup of the platform this was first written for does not exist
// here: a small borderless window with the text at the same screen place,
// gone after a few seconds or at the next click.
void CImageViewUI::cb_m_pbtnPopup(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  if (!ui->m_pPopupWindow) {
    Fl_Menu_Window* popup = new Fl_Menu_Window(40, 150, 180, 30);
    popup->clear_border();
    popup->set_tooltip_window();
    Fl_Box* text = new Fl_Box(0, 0, 180, 30, "Bonjour a tous !!!");
    text->box(FL_BORDER_BOX);
    text->color(FL_YELLOW);
    text->labelfont(FL_HELVETICA_BOLD);
    text->labelsize(12);
    popup->end();
    ui->m_pPopupWindow = popup;
  }
  Fl::remove_timeout(HidePopup, ui->m_pPopupWindow);
  ui->m_pPopupWindow->position(40, 150);
  ui->m_pPopupWindow->show();
  Fl::add_timeout(kPopupSeconds, HidePopup, ui->m_pPopupWindow);
}

// --- show and hide ---------------------------------------------------------------------------

void CImageViewUI::HideDebugInterface() {
  m_pbtnPopup->hide();
  // The normal test is a diagnostic mode like the others: left on behind its
  // hidden button, it would go on probing under the mouse with no way off.
  for (Fl_Button* b : {m_pbtnNormalTest, m_pbtnTestInterp, m_pbtnTorsionCells, m_pbtnVertCoefs,
                       m_pbtnHorizCoefs}) {
    b->value(0);
    b->do_callback();
    b->hide();
  }
  m_pImageView->m_uInterfaceFlags &= ~(IF_SHOW_HLEVEL | IF_SHOW_AREA);
  m_pbtnHLevel->label("");
  m_pbtnHLevel->value(0);
  m_pbtnHLevel->hide();
  // The outputs of the two modes just cleared would otherwise stay on the
  // screen, over the compact panel.
  m_pHLevel->hide();
  m_pInfluence->hide();
  m_pHNumerotation->value(-1);
  m_pHNumerotation->hide();
  for (Fl_Widget* o :
       {static_cast<Fl_Widget*>(m_pNbActiveCells), static_cast<Fl_Widget*>(m_pNbActivePoints),
        static_cast<Fl_Widget*>(m_pNbActiveConstraints), static_cast<Fl_Widget*>(m_pDebugTitle),
        static_cast<Fl_Widget*>(m_pNbIterations), static_cast<Fl_Widget*>(m_pbtnFaster),
        static_cast<Fl_Widget*>(m_pbtnSlower), static_cast<Fl_Widget*>(m_pbtnTestWInvW),
        static_cast<Fl_Widget*>(m_pNormalTestResult)})
    o->hide();
  ClearHighlightBits(m_pGrid);
}

void CImageViewUI::ShowDebugInterface() {
  for (Fl_Widget* o :
       {static_cast<Fl_Widget*>(m_pbtnPopup), static_cast<Fl_Widget*>(m_pbtnNormalTest),
        static_cast<Fl_Widget*>(m_pbtnTestInterp), static_cast<Fl_Widget*>(m_pbtnTorsionCells),
        static_cast<Fl_Widget*>(m_pbtnVertCoefs), static_cast<Fl_Widget*>(m_pbtnHorizCoefs),
        static_cast<Fl_Widget*>(m_pbtnHLevel), static_cast<Fl_Widget*>(m_pNbActiveCells),
        static_cast<Fl_Widget*>(m_pNbActivePoints), static_cast<Fl_Widget*>(m_pNbActiveConstraints),
        static_cast<Fl_Widget*>(m_pDebugTitle), static_cast<Fl_Widget*>(m_pNbIterations),
        static_cast<Fl_Widget*>(m_pbtnFaster), static_cast<Fl_Widget*>(m_pbtnSlower),
        static_cast<Fl_Widget*>(m_pbtnTestWInvW), static_cast<Fl_Widget*>(m_pNormalTestResult)})
    o->show();
}
