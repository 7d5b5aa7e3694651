#include "base/BusyCursor.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace {

int g_iBusy = 0;
int g_iPaused = 0;

void SetAll(Fl_Cursor c) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(c);
}

}  // namespace

CBusyCursor::CBusyCursor() {
  if (g_iBusy++ == 0 && g_iPaused == 0) SetAll(FL_CURSOR_WAIT);
  Fl::flush();
}

CBusyCursor::~CBusyCursor() {
  if (--g_iBusy == 0 && g_iPaused == 0) {
    SetAll(FL_CURSOR_DEFAULT);
    Fl::flush();
  }
}

bool CBusyCursor::Active() { return g_iBusy > 0 && g_iPaused == 0; }

CBusyCursor::CPause::CPause() {
  if (g_iPaused++ == 0 && g_iBusy > 0) SetAll(FL_CURSOR_DEFAULT);
}

CBusyCursor::CPause::~CPause() {
  if (--g_iPaused == 0 && g_iBusy > 0) {
    SetAll(FL_CURSOR_WAIT);
    Fl::flush();
  }
}
