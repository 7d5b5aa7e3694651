#include "base/BusyCursor.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace {

int g_iBusy = 0;
int g_iPaused = 0;

void SetAll(Fl_Cursor c) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(c);
}

}  // namespace

// Only the cursor is sent at once: drawing the windows here would draw the
// views inside the work.
CBusyCursor::CBusyCursor() {
  if (g_iBusy++ == 0 && g_iPaused == 0) {
    SetAll(FL_CURSOR_WAIT);
    if (fl_display) XFlush(fl_display);
  }
}

// The normal cursor shows at the event loop's next pass.
CBusyCursor::~CBusyCursor() {
  if (--g_iBusy == 0 && g_iPaused == 0) SetAll(FL_CURSOR_DEFAULT);
}

bool CBusyCursor::Active() { return g_iBusy > 0 && g_iPaused == 0; }

CBusyCursor::CPause::CPause() {
  if (g_iPaused++ == 0 && g_iBusy > 0) SetAll(FL_CURSOR_DEFAULT);
}

CBusyCursor::CPause::~CPause() {
  if (--g_iPaused == 0 && g_iBusy > 0) SetAll(FL_CURSOR_WAIT);
}
