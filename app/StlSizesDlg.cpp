/*
 * Asks for three sizes and a tick box in a modal window and hands them back. The constructor
 * builds the window once; Run fills it, waits in a nested event loop and reads it only after OK.
 * The answer comes through the widget queue, where the buttons put themselves and the window's
 * callback puts Cancel.
 */
#include "app/StlSizesDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include "app/WaitForButtons.h"

namespace {

// Key-downs are also offered to the buttons as shortcuts: Enter in a field
// presses OK.
class CStlSizesWindow : public Fl_Window {
 public:
  CStlSizesWindow(int w, int h, const char* title) : Fl_Window(w, h, title) {}
  int handle(int event) override {
    const int handled = Fl_Window::handle(event);
    return event == FL_KEYDOWN ? 0 : handled;
  }
};

Fl_Value_Input* MakeField(int y, const char* label) {
  auto* field = new Fl_Value_Input(170, y, 90, 25, label);
  field->bounds(0, 100000);
  return field;
}

// The window manager's close and Escape count as Cancel.
void cb_Window(Fl_Widget* w, void*) {
  // The default callback puts Cancel on the queue that WaitForButtons reads, just as a press
  // would.
  Fl_Widget::default_callback(static_cast<CStlSizesDlg*>(w->user_data())->m_pbtnCancel, nullptr);
}

void cb_TrueScale(Fl_Widget* w, void*) {
  static_cast<CStlSizesDlg*>(w->window()->user_data())->UpdateDepthField();
}

}  // namespace

CStlSizesDlg::CStlSizesDlg() {
  m_pWindow = new CStlSizesWindow(280, 205, "STL sizes");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window);
  new Fl_Box(10, 5, 260, 25, "Sizes of the printed model (mm)");
  m_pWidth = MakeField(35, "Width:");
  m_pDepth = MakeField(65, "Relief depth:");
  m_pBase = MakeField(95, "Base thickness:");
  m_pTrueScale = new Fl_Check_Button(20, 128, 250, 25, "True scale (depth as the model's)");
  m_pTrueScale->tooltip(
      "Heights scaled like the width and length, so the relief keeps the model's own "
      "proportions; the relief depth is not used.");
  m_pTrueScale->callback(cb_TrueScale);
  // Neither button is given a callback: the toolkit's default one is what ends the wait in Run.
  m_pbtnOK = new Fl_Return_Button(35, 168, 95, 25, "OK");
  m_pbtnCancel = new Fl_Button(150, 168, 95, 25, "Cancel");
  m_pWindow->end();
  m_pWindow->set_modal();
}

// The window is a group and deletes the widgets built between its construction and end().
CStlSizesDlg::~CStlSizesDlg() { delete m_pWindow; }

void CStlSizesDlg::UpdateDepthField() {
  if (m_pTrueScale->value())
    m_pDepth->deactivate();
  else
    m_pDepth->activate();
}

int CStlSizesDlg::Run(double& widthMM, double& depthMM, double& baseMM, int& trueScale) {
  m_pWidth->value(widthMM);
  m_pDepth->value(depthMM);
  m_pBase->value(baseMM);
  m_pTrueScale->value(trueScale ? 1 : 0);
  // Setting the tick from code runs no callback, so the depth field is matched to it here.
  UpdateDepthField();
  m_pWindow->show();
  const int ok = WaitForButtons(m_pbtnOK, m_pbtnCancel);
  m_pWindow->hide();
  // Cancel leaves the caller's values untouched.
  if (!ok) return 0;
  widthMM = m_pWidth->value();
  depthMM = m_pDepth->value();
  baseMM = m_pBase->value();
  trueScale = m_pTrueScale->value() ? 1 : 0;
  return 1;
}
