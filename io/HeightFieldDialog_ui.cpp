// The height-field export dialog's window and buttons.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>

#include "grid/Grid.h"
#include "io/HeightFieldDialog.h"

namespace {

// A side of the raster can be typed as anything; it is cut to an int and
// kept between 0 and this, so that the cast stays defined.
constexpr double kMaxSide = 1000000.0;

// window() finds the Fl_Window around the button, and its user_data is the dialog pointer the
// constructor stored there. The cast is unchecked, so that slot must hold nothing but a
// CHeightFieldDialog.
CHeightFieldDialog* DialogOf(Fl_Widget* w) {
  return static_cast<CHeightFieldDialog*>(w->window()->user_data());
}
void cb_OK(Fl_Widget* w, void*) { DialogOf(w)->OnOK(); }
void cb_Cancel(Fl_Widget* w, void*) { DialogOf(w)->OnCancel(); }

// The upper limit is applied before the cast, since converting a double beyond int's range is
// undefined. 200.7 gives 200, 0.5 gives 0 and 2e6 gives 1000000.
int Side(double v) {
  if (!(v > 0.0)) return 0;  // also NaN
  return static_cast<int>(std::min(v, kMaxSide));
}

}  // namespace

CHeightFieldDialog::CHeightFieldDialog(CGrid& grid) : m_Grid(grid) {
  // A new Fl_Window becomes the current group, so the widgets created up to end() turn into its
  // children.
  m_pWindow = new Fl_Window(265, 255, "Choose the dimention of the Height field");
  m_pWindow->user_data(this);
  m_pFrame = new Fl_Box(35, 45, 195, 150, "Choose the sampling \n(Number of grid points)");
  m_pFrame->box(FL_ENGRAVED_BOX);
  m_pFrame->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE);
  m_pWidth = new Fl_Value_Input(105, 81, 110, 25, "Width");
  m_pWidth->value(200);
  m_pHeight = new Fl_Value_Input(105, 133, 110, 25, "Height");
  m_pHeight->value(200);
  m_pbtnOK = new Fl_Button(25, 210, 105, 30, "OK");
  m_pbtnOK->callback(cb_OK);
  m_pbtnCancel = new Fl_Button(140, 210, 105, 30, "Cancel");
  m_pbtnCancel->callback(cb_Cancel);
  m_pWindow->end();
  m_pWindow->set_non_modal();
  m_Grid.m_pHeightFieldDialog = this;
}

CHeightFieldDialog::~CHeightFieldDialog() {
  // Clears the grid's pointer only while it still names this dialog, so one registered later stays
  // in place.
  if (m_Grid.m_pHeightFieldDialog == this) m_Grid.m_pHeightFieldDialog = nullptr;
  // Deleting the window also deletes its child widgets; deleting them separately would free them
  // twice.
  delete m_pWindow;
}

void CHeightFieldDialog::Show() { m_pWindow->show(); }
void CHeightFieldDialog::Hide() { m_pWindow->hide(); }

int CHeightFieldDialog::RasterWidth() const { return Side(m_pWidth->value()); }
int CHeightFieldDialog::RasterHeight() const { return Side(m_pHeight->value()); }

void CHeightFieldDialog::OnOK() {
  // SaveHeightField returns nothing, so the dialog hides even when no file was chosen or the write
  // failed.
  m_Grid.SaveHeightField(RasterWidth(), RasterHeight());
  Hide();
}

void CHeightFieldDialog::OnCancel() { Hide(); }
