// The nested event loop of the modal dialogs: serves the whole interface
// (timers included) until the user presses one of the dialog's buttons.
#pragma once

class Fl_Widget;

// Runs Fl::wait() and reads the widget queue until `first` or `second`
// comes out of it; 1 for the first, 0 for the second. Other queued widgets
// are dropped. Both buttons must keep the toolkit's default callback, which
// is what puts them on the queue.
int WaitForButtons(Fl_Widget* first, Fl_Widget* second);
