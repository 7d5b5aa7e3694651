/*
 * Builds one modal window and reuses it for each Run, which fills the three fields, blocks in
 * WaitForButtons, hides the window and, after OK, copies the editable fields back into the
 * caller's variables. Closing the window is turned into a press of Cancel, so it needs no path of
 * its own.
 */
#include "app/PointValuesDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>

#include "app/WaitForButtons.h"
#include "solver/PointCstr.h"

namespace {

// Key-downs are passed on and then reported as not handled, so that Enter
// in a field also reaches OK as a shortcut.
class CValuesWindow : public Fl_Window {
 public:
  CValuesWindow(int w, int h, const char* title) : Fl_Window(w, h, title) {}
  int handle(int event) override {
    const int handled = Fl_Window::handle(event);
    return event == FL_KEYDOWN ? 0 : handled;
  }
};

void cb_Window(Fl_Widget* w, void*) {
  // Puts Cancel on FLTK's read queue, as a click on a button without its own callback does.
  Fl_Widget::default_callback(static_cast<CPointValuesDlg*>(w->user_data())->m_pbtnCancel, nullptr);
}

void Show(Fl_Float_Input* field, double value, bool editable) {
  char text[64];
  // Ten significant digits: 1.0 / 3 is shown as 0.3333333333, and OK reads that back.
  std::snprintf(text, sizeof text, "%.10g", value);
  field->value(text);
  if (editable)
    field->activate();
  else
    field->deactivate();
}

// The field's number, or `value` unchanged when the text is not one.
void Read(const Fl_Float_Input* field, double& value) {
  const char* text = field->value();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod leaves end at text when it converts nothing, as for an empty field or a lone minus
  // sign.
  if (end != text) value = v;
}

}  // namespace

CPointValuesDlg::CPointValuesDlg() {
  m_pWindow = new CValuesWindow(290, 150, "Constraint values");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window);
  m_pHeight = new Fl_Float_Input(110, 10, 160, 25, "Height:");
  m_pGradX = new Fl_Float_Input(110, 40, 160, 25, "Slope dh/dx:");
  m_pGradY = new Fl_Float_Input(110, 70, 160, 25, "Slope dh/dy:");
  m_pbtnOK = new Fl_Return_Button(40, 112, 95, 25, "OK");
  m_pbtnCancel = new Fl_Button(155, 112, 95, 25, "Cancel");
  m_pWindow->end();
  m_pWindow->set_modal();
}

// The fields and buttons were created before end(), so they are the window's children and are
// deleted with it.
CPointValuesDlg::~CPointValuesDlg() { delete m_pWindow; }

int CPointValuesDlg::Run(int flags, double& height, double& gradX, double& gradY) {
  const bool position = (flags & CSTR_POSITION) != 0, normal = (flags & CSTR_NORMAL) != 0;
  Show(m_pHeight, height, position);
  Show(m_pGradX, gradX, normal);
  Show(m_pGradY, gradY, normal);
  m_pWindow->show();
  Fl_Float_Input* first = position ? m_pHeight : m_pGradX;
  first->take_focus();
  first->position(first->size(), 0);  // the whole value selected: typing replaces it
  const int ok = WaitForButtons(m_pbtnOK, m_pbtnCancel);
  m_pWindow->hide();
  if (!ok) return 0;
  if (position) Read(m_pHeight, height);
  if (normal) {
    Read(m_pGradX, gradX);
    Read(m_pGradY, gradY);
  }
  return 1;
}
