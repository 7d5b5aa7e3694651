/*
 * Asks for a start level and a rectangle in a modal dialog that is built once and then reused.
 * AskGridParameters creates or updates the dialog, runs it and reads the fields after OK. The
 * dialog holds two rectangles, the one in the fields and a stored one, and SwapOldRect exchanges
 * them.
 */
#include "app/GridParamDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include "app/WaitForButtons.h"
#include "grid/Grid.h"

namespace {

// Key-downs are passed on and then reported as not handled, so that the
// toolkit also offers them to the buttons as shortcuts: Enter in a field
// presses OK.
class CGridParamWindow : public Fl_Window {
 public:
  CGridParamWindow(int w, int h, const char* title) : Fl_Window(w, h, title) {}
  int handle(int event) override {
    const int handled = Fl_Window::handle(event);
    return event == FL_KEYDOWN ? 0 : handled;
  }
};

Fl_Value_Input* MakeField(int x, int y, const char* label, double value) {
  auto* field = new Fl_Value_Input(x, y, 80, 25, label);
  field->align(FL_ALIGN_TOP_LEFT);
  field->bounds(0, 2000);
  field->value(value);
  return field;
}

// Valid only for widgets inside this dialog's window, whose user data the constructor sets to the
// dialog.
CGridParamDlg* DialogOf(Fl_Widget* w) {
  return static_cast<CGridParamDlg*>(w->window()->user_data());
}

void cb_KeepOld(Fl_Widget* w, void*) { DialogOf(w)->SwapOldRect(); }

// The window manager's close and Escape count as Cancel.
void cb_Window(Fl_Widget* w, void*) {
  // The default callback puts Cancel in the toolkit's queue of pressed widgets, just as a click on
  // a button without a callback of its own does.
  Fl_Widget::default_callback(static_cast<CGridParamDlg*>(w->user_data())->m_pbtnCancel, nullptr);
}

}  // namespace

CGridParamDlg::CGridParamDlg(double x0, double y0, double x1, double y1)
    : m_dOldX0(x0), m_dOldX1(x1), m_dOldY0(y0), m_dOldY1(y1) {
  m_pWindow = new CGridParamWindow(350, 150, "Grid Initial Parameters");
  m_pWindow->user_data(this);
  // The one-argument callback() leaves the user data set above untouched, and cb_Window depends on
  // it.
  m_pWindow->callback(cb_Window);
  m_pbtnOK = new Fl_Return_Button(66, 120, 95, 25, "OK");
  m_pbtnCancel = new Fl_Button(201, 120, 95, 25, "Cancel");
  {
    auto* group = new Fl_Group(340, 42, 120, 40);
    m_pchkKeepOld = new Fl_Check_Button(340, 42, 120, 40, "Keep the \nold constraints");
    m_pchkKeepOld->box(FL_UP_BOX);
    m_pchkKeepOld->down_box(FL_ROUND_DOWN_BOX);
    m_pchkKeepOld->labelsize(12);
    m_pchkKeepOld->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    m_pchkKeepOld->callback(cb_KeepOld);
    m_pchkKeepOld->hide();
    group->end();
  }
  m_pStartLevel = new Fl_Counter(15, 47, 90, 25, "Start level:");
  m_pStartLevel->type(FL_SIMPLE_COUNTER);
  m_pStartLevel->align(FL_ALIGN_TOP_LEFT);
  // These bounds and the step of 1 keep the counter's start level between 3 and 7.
  m_pStartLevel->bounds(3, 7);
  m_pStartLevel->step(1);
  m_pStartLevel->value(5);
  m_pX0 = MakeField(130, 25, "x0:", x0);
  m_pX1 = MakeField(235, 25, "x1:", x1);
  m_pY0 = MakeField(130, 70, "y0:", y0);
  m_pY1 = MakeField(235, 70, "y1:", y1);
  m_pWindow->end();
  m_pWindow->set_modal();
}

CGridParamDlg::~CGridParamDlg() { delete m_pWindow; }

void CGridParamDlg::SetOldRect(double x0, double y0, double x1, double y1) {
  m_dOldX0 = x0;
  m_dOldY0 = y0;
  m_dOldX1 = x1;
  m_dOldY1 = y1;
}

void CGridParamDlg::ProposeExtents(double dx, double dy) {
  m_pX0->value(0);
  m_pY0->value(0);
  m_pX1->value(dx);
  m_pY1->value(dy);
}

int CGridParamDlg::GetStartLevel() const { return static_cast<int>(m_pStartLevel->value()); }
double CGridParamDlg::GetX0() const { return m_pX0->value(); }
double CGridParamDlg::GetX1() const { return m_pX1->value(); }
double CGridParamDlg::GetY0() const { return m_pY0->value(); }
double CGridParamDlg::GetY1() const { return m_pY1->value(); }

void CGridParamDlg::Show() { m_pWindow->show(); }
void CGridParamDlg::Hide() { m_pWindow->hide(); }

int CGridParamDlg::Run() {
  Show();
  const int ok = WaitForButtons(m_pbtnOK, m_pbtnCancel);
  Hide();
  return ok;
}

// Both arrays must list the values in the same order. If x1 shows 5 and 8 is stored, ticking the
// check shows 8 and stores 5; clearing it brings the 5 back.
void CGridParamDlg::SwapOldRect() {
  double* stored[4] = {&m_dOldX0, &m_dOldX1, &m_dOldY0, &m_dOldY1};
  Fl_Value_Input* fields[4] = {m_pX0, m_pX1, m_pY0, m_pY1};
  for (int k = 0; k < 4; ++k) {
    const double shown = fields[k]->value();
    fields[k]->value(*stored[k]);
    *stored[k] = shown;
    if (m_pchkKeepOld->value())
      fields[k]->deactivate();
    else
      fields[k]->activate();
  }
}

// The caller owns the dialog, and its pointer must be null before the first call. On entry dx and
// dy are the proposed extents; after Cancel they and level are left unchanged.
int AskGridParameters(CGridParamDlg*& dialog, const CGrid& grid, int& level, double& dx,
                      double& dy) {
  if (!dialog)
    dialog = new CGridParamDlg(grid.m_dXMin, grid.m_dYMin, grid.m_dXMax, grid.m_dYMax);
  else
    dialog->SetOldRect(grid.m_dXMin, grid.m_dYMin, grid.m_dXMax, grid.m_dYMax);
  // With a photograph the caller proposes its proportions and the fields
  // show them; without one they keep what they show.
  const bool proposal = grid.m_iImageWidth > 0 && grid.m_iImageHeight > 0 && dx > 0 && dy > 0;
  // While the check is on, the locked fields hold the old rectangle, so a proposal must not
  // overwrite them.
  if (proposal && !dialog->m_pchkKeepOld->value()) dialog->ProposeExtents(dx, dy);
  if (!dialog->Run()) return 0;
  level = dialog->GetStartLevel();
  // Only the size is passed on, not the position: x0 = 10 and x1 = 50 give dx = 40.
  dx = dialog->GetX1() - dialog->GetX0();
  dy = dialog->GetY1() - dialog->GetY0();
  return 1;
}
