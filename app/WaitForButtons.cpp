/*
 * Turns the toolkit's widget queue into a yes or no answer.
 */
#include "app/WaitForButtons.h"

#include <FL/Fl.H>

int WaitForButtons(Fl_Widget* first, Fl_Widget* second) {
  for (;;) {
    Fl::wait();
    while (Fl_Widget* w = Fl::readqueue()) {
      if (w == first) return 1;
      if (w == second) return 0;
    }
  }
}
