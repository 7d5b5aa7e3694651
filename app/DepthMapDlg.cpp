/*
 * Builds the depth map dialog once and lets Run show it as often as needed. Run copies the mapping
 * into the widgets, waits for a button, and copies the widgets back only on OK. The callbacks
 * reach the dialog through the window's user data or their own argument, and closing the window is
 * turned into a press of Cancel so that the wait has one way to end.
 */
#include "app/DepthMapDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include "app/WaitForButtons.h"
#include "solver/DepthMap.h"

namespace {

// Key-downs are also offered to the buttons as shortcuts: Enter in a field
// presses OK.
class CDepthMapWindow : public Fl_Window {
 public:
  CDepthMapWindow(int w, int h, const char* title) : Fl_Window(w, h, title) {}
  int handle(int event) override {
    const int handled = Fl_Window::handle(event);
    // The field has already taken the key by now; returning 0 only makes FLTK offer it again as a
    // shortcut.
    return event == FL_KEYDOWN ? 0 : handled;
  }
};

Fl_Value_Input* MakeField(int y, const char* label, double lo, double hi) {
  auto* field = new Fl_Value_Input(190, y, 110, 25, label);
  field->bounds(lo, hi);
  return field;
}

// The window manager's close and Escape count as Cancel.
void cb_Window(Fl_Widget* w, void*) {
  // FLTK's default callback queues the widget it is given, here the Cancel button, as a click on
  // it would.
  Fl_Widget::default_callback(static_cast<CDepthMapDlg*>(w->user_data())->m_pbtnCancel, nullptr);
}

// The range fields follow "Automatic range": greyed, showing the map's own
// heights, while it is ticked.
void ShowRangeState(CDepthMapDlg& d) {
  if (d.m_pchkAuto->value()) {
    // Ticking the box overwrites typed heights, so unticking it starts again from the map's own.
    d.m_pBlack->value(d.m_dDefaultBlack);
    d.m_pWhite->value(d.m_dDefaultWhite);
    d.m_pBlack->deactivate();
    d.m_pWhite->deactivate();
  } else {
    d.m_pBlack->activate();
    d.m_pWhite->activate();
  }
}

void cb_Auto(Fl_Widget* w, void* data) {
  (void)w;
  ShowRangeState(*static_cast<CDepthMapDlg*>(data));
}

}  // namespace

CDepthMapDlg::CDepthMapDlg() {
  // The new window becomes FLTK's current group: widgets made before end() become its children and
  // are deleted with it.
  m_pWindow = new CDepthMapWindow(320, 225, "Depth map");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window);
  m_pRangeNote = new Fl_Box(10, 5, 300, 25, "Heights of the map's black and white");
  m_pchkAuto = new Fl_Check_Button(20, 32, 280, 25, "Automatic range");
  m_pchkAuto->callback(cb_Auto, this);
  m_pBlack = MakeField(60, "Black height (Z0):", -kDepthMaxHeight, kDepthMaxHeight);
  m_pWhite = MakeField(90, "White height (Z1):", -kDepthMaxHeight, kDepthMaxHeight);
  m_pchkInvert = new Fl_Check_Button(20, 120, 280, 25, "Invert (white is low)");
  m_pWeight = MakeField(152, "Weight (default 1):", 0, kDepthMaxWeight);
  m_pbtnOK = new Fl_Return_Button(45, 190, 95, 25, "OK");
  m_pbtnCancel = new Fl_Button(180, 190, 95, 25, "Cancel");
  m_pWindow->end();
  m_pWindow->set_modal();
}

CDepthMapDlg::~CDepthMapDlg() { delete m_pWindow; }

int CDepthMapDlg::Run(CDepthMapping& mapping, double defaultBlack, double defaultWhite) {
  m_dDefaultBlack = defaultBlack;
  m_dDefaultWhite = defaultWhite;
  m_pchkAuto->value(mapping.bRange ? 0 : 1);
  m_pBlack->value(mapping.bRange ? mapping.dZ0 : defaultBlack);
  m_pWhite->value(mapping.bRange ? mapping.dZ1 : defaultWhite);
  m_pchkInvert->value(mapping.bInvert ? 1 : 0);
  m_pWeight->value(mapping.dWeight);
  // Setting the check box from code runs no callback, so the fields' active state is brought in
  // line here; it may be left from an earlier run.
  ShowRangeState(*this);
  m_pWindow->show();
  const int ok = WaitForButtons(m_pbtnOK, m_pbtnCancel);
  m_pWindow->hide();
  if (!ok) return 0;
  mapping.bRange = m_pchkAuto->value() == 0;
  // With the automatic range dZ0 and dZ1 keep their old numbers, and only bRange tells that they
  // do not apply.
  if (mapping.bRange) {
    mapping.dZ0 = m_pBlack->value();
    mapping.dZ1 = m_pWhite->value();
  }
  mapping.bInvert = m_pchkInvert->value() != 0;
  mapping.dWeight = m_pWeight->value();
  return 1;
}
