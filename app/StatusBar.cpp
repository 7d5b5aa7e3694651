#include "app/StatusBar.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>

const char* const g_apszHelpTexts[HELP_COUNT] = {
    "",
    "Reset the left view",
    "Left-click on the left window to create new position constraints. Left-click and drag to "
    "move them, Right click and drag to change the height",
    "Left-click on the left window to create new normal constraints. Left-click and drag to move "
    "them, Right click and drag to change the orientation",
    "Left-click on the left window to start creating a curve. Right click on an existing curve do "
    "modify its parameters.",
    "Create Position Discontinuities to deal with depth gaps",
    "Create Normal Discontinuities to render sharp edges",
    "Create Fairing curves to smoothen the model along a line",
    "Left-Click on the left window to go on creating a piece-wise linear curve. Press Enter to "
    "validate it, or Escape to cancel it",
    "This feature hasn't been fully implemented yet",
    "Use this tool to modify the grid resolution manually",
    "Use this feature to extract and modify the illumination of the model",
    "Use this feature to record and save an animation",
    "Use this feature to draw discontinuities easier using intelligent scissors",
    "Reset the right view",
    "Reset the solver by setting the height field to 0",
    "Switch between normal grid resolution and highest grid resolution",
    "Manualy stop the solver",
    "Manualy resume the solver",
    "Click and drag to change the 3D view : left-click and right-click to rotate, middle-click to "
    "zoom"};

CStatusBar::CStatusBar(int x, int y, int w, int h, const char* label)
    : Fl_Output(x, y, w, h, label), m_iMessage(HELP_NONE), m_iShownMessage(HELP_NONE) {
  box(FL_UP_BOX);
  color(49);
  textsize(9);
}

void CStatusBar::Show(int id) {
  if (id < 0 || id >= HELP_COUNT) id = HELP_NONE;
  m_iShownMessage = id;
  value(g_apszHelpTexts[id]);
}

void CStatusBar::SetMessage(int id) {
  Show(id);
  m_iMessage = m_iShownMessage;
}

void CStatusBar::ShowHelp(int id) { Show(id); }

void CStatusBar::RestoreMessage() { Show(m_iMessage); }

void CStatusBar::ShowFrameRecorded(int n) {
  char text[64];
  snprintf(text, sizeof text, "Frame nb %4d recorded.", n);
  value(text);
  m_iShownMessage = HELP_NONE;
}

void CStatusBar::ShowVideoProgress(int done, int total) {
  char text[96];
  if (done >= total)
    snprintf(text, sizeof text, "Video encoded: %d frames.", total);
  else
    snprintf(text, sizeof text, "Encoding the video: frame %d of %d...", done, total);
  value(text);
  m_iShownMessage = HELP_NONE;
  redraw();
  Fl::flush();
}

void CStatusBar::SetInfo(const std::string& text) {
  if (text == m_sInfo) return;
  m_sInfo = text;
  redraw();
}

// The help text takes what the read-outs leave; they sit right-aligned in
// a box of their own.
void CStatusBar::draw() {
  if (m_sInfo.empty()) {
    Fl_Output::draw();
    return;
  }
  fl_font(textfont(), textsize());
  const int infoW = std::min(w() * 3 / 5, static_cast<int>(fl_width(m_sInfo.c_str())) + 16);
  fl_push_clip(x(), y(), w() - infoW, h());
  Fl_Output::draw();
  fl_pop_clip();
  const int ix = x() + w() - infoW;
  draw_box(FL_UP_BOX, ix, y(), infoW, h(), color());
  fl_color(FL_FOREGROUND_COLOR);
  fl_font(textfont(), textsize());
  fl_push_clip(ix + 2, y(), infoW - 4, h());
  fl_draw(m_sInfo.c_str(), ix + 6, y(), infoW - 10, h(), FL_ALIGN_LEFT | FL_ALIGN_CLIP);
  fl_pop_clip();
}

int HandleHelpEvent(int event, CStatusBar* bar, int helpId) {
  switch (event) {
    case FL_ENTER:
    case FL_MOVE:
      if (bar) bar->ShowHelp(helpId);
      return 1;
    case FL_LEAVE:
      if (bar) bar->RestoreMessage();
      return 1;
    case FL_FOCUS:
      return 0;
    default:
      return -1;
  }
}

int CHelpButton::handle(int event) {
  const int r = HandleHelpEvent(event, m_pStatusBar, m_iHelpId);
  return r >= 0 ? r : Fl_Button::handle(event);
}

int CHelpLightButton::handle(int event) {
  const int r = HandleHelpEvent(event, m_pStatusBar, m_iHelpId);
  return r >= 0 ? r : Fl_Light_Button::handle(event);
}

int CHelpRoundButton::handle(int event) {
  const int r = HandleHelpEvent(event, m_pStatusBar, m_iHelpId);
  return r >= 0 ? r : Fl_Round_Button::handle(event);
}
