/*
 * Draws a one-line bar whose width is shared between a help text on the left and up to three boxes
 * on the right. The help buttons pass their events to HandleHelpEvent, which shows a text while
 * the mouse is over them and puts the standing one back when it leaves. The standing message is
 * kept apart from the one on show, so passing texts do not overwrite it. The setters for the boxes
 * store their values and ask for a redraw, and draw() works out the layout anew from what they
 * stored.
 */
#include "app/StatusBar.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>

// Indexed by the HELP_ ids, so order and count must follow the enum; a missing entry would still
// compile and leave a null pointer at the end.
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

// An id outside 0..HELP_COUNT-1 falls back to HELP_NONE, so -1 or 20 gives the empty text instead
// of a read past the table.
void CStatusBar::Show(int id) {
  if (id < 0 || id >= HELP_COUNT) id = HELP_NONE;
  m_iShownMessage = id;
  value(g_apszHelpTexts[id]);
}

void CStatusBar::SetMessage(int id) {
  Show(id);
  // Stores the id that Show() settled on, so a bad id cannot come back through RestoreMessage.
  m_iMessage = m_iShownMessage;
}

void CStatusBar::ShowHelp(int id) { Show(id); }

void CStatusBar::RestoreMessage() { Show(m_iMessage); }

void CStatusBar::ShowFrameRecorded(int n) {
  char text[64];
  snprintf(text, sizeof text, "Frame nb %4d recorded.", n);
  value(text);
  // The text is no table entry, so no id is on show; m_iMessage stays, and RestoreMessage can
  // bring the help back.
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

void CStatusBar::SetProgress(const std::string& text, double fraction, bool done) {
  // The done flag is compared too: the bar's colour can change while text and fraction stay the
  // same.
  if (text == m_sProgress && fraction == m_dProgress && done == m_bProgressDone) return;
  m_sProgress = text;
  m_dProgress = fraction;
  m_bProgressDone = done;
  redraw();
}

void CStatusBar::SetNotice(const std::string& text) {
  if (text == m_sNotice) return;
  m_sNotice = text;
  redraw();
}

namespace {

const int kBarW = 60;  // the progress bar's width in pixels
const char* const kProgressWidthText = "Solving: 8888 iterations, 888× tolerance";
const Fl_Color kNoticeColor = fl_rgb_color(255, 214, 140);
const Fl_Color kBarColor = fl_rgb_color(70, 120, 200);
const Fl_Color kBarDoneColor = fl_rgb_color(60, 160, 80);

}  // namespace

// The help text takes what the boxes leave. From the right: the read-outs,
// the progress, the notice, each in a box of its own and as wide as its
// text, each given at most what leaves the help a fifth of the bar.
void CStatusBar::draw() {
  fl_font(textfont(), textsize());
  const auto textW = [](const std::string& t) { return static_cast<int>(fl_width(t.c_str())); };
  int right = x() + w();
  const int keep = w() / 5;
  // Gives a box its text's width plus 16 pixels, held to its cap and to what still leaves the help
  // its share. right is captured by reference, so each box taken narrows the room of the next and
  // the read-outs are served first. With a bar 1000 pixels wide and 684 left after the read-outs,
  // a progress box of 262 leaves 422; a notice wanting 416 then gets 422 - 200 = 222.
  const auto place = [&](const std::string& text, int extra, int cap, int least = 0) {
    if (text.empty()) return 0;
    const int want = std::max(textW(text), least) + 16 + extra;
    return std::max(0, std::min({cap, want, right - x() - keep}));
  };
  const int infoW = place(m_sInfo, 0, w() * 3 / 5);
  right -= infoW;
  const bool bar = m_dProgress >= 0.0;
  // The progress box keeps one width while the counts change.
  const int progressW = place(m_sProgress, bar ? kBarW + 6 : 0, w() / 3, textW(kProgressWidthText));
  right -= progressW;
  const int noticeW = place(m_sNotice, 0, w() / 2);
  right -= noticeW;

  fl_push_clip(x(), y(), right - x(), h());
  Fl_Output::draw();
  fl_pop_clip();
  const auto box = [&](int bx, int bw, Fl_Color c, const std::string& text, int textLeft) {
    draw_box(FL_UP_BOX, bx, y(), bw, h(), c);
    // Colour and font are shared drawing state, which the help text and the progress bar may have
    // changed.
    fl_color(FL_FOREGROUND_COLOR);
    fl_font(textfont(), textsize());
    fl_push_clip(bx + 2, y(), bw - 4, h());
    fl_draw(text.c_str(), bx + textLeft, y(), bw - textLeft - 4, h(),
            FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    fl_pop_clip();
  };
  // Measured from the right but painted from the left: bx starts at the edge of the leftmost box.
  int bx = right;
  if (noticeW > 0) {
    box(bx, noticeW, kNoticeColor, m_sNotice, 6);
    bx += noticeW;
  }
  if (progressW > 0) {
    box(bx, progressW, color(), m_sProgress, bar ? kBarW + 10 : 6);
    if (bar) {
      const int barX = bx + 5, barY = y() + 4, barH = std::max(2, h() - 8);
      fl_draw_box(FL_DOWN_BOX, barX, barY, kBarW, barH, FL_BACKGROUND2_COLOR);
      // 58 pixels lie inside the bar's frame: a fraction of 0.25 gives 14.5 + 0.5, so 15, and one
      // above 1 stops at 58.
      const int fill = static_cast<int>((kBarW - 2) * std::min(1.0, m_dProgress) + 0.5);
      if (fill > 0)
        fl_rectf(barX + 1, barY + 1, fill, barH - 2, m_bProgressDone ? kBarDoneColor : kBarColor);
    }
    bx += progressW;
  }
  if (infoW > 0) box(bx, infoW, color(), m_sInfo, 6);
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
  // 0 and 1 are final answers, 0 being the refused focus, so only -1 goes on to the base class,
  // which still gets presses and keys.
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
