// Synthesised user input for in-process interface tests: clicks, drags and
// typing delivered through Fl::handle as the toolkit would deliver real
// events, and a way to act inside a modal dialog's own event loop.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace ui {

// The top-level window of a widget (the widget itself when it is one).
inline Fl_Window* TopOf(Fl_Widget* w) {
  Fl_Window* win = w->as_window() ? w->as_window() : w->window();
  while (win && win->window()) win = win->window();
  return win;
}

// Places the pointer at (x, y) of the widget's top-level window.
inline void PointAt(Fl_Window* top, int x, int y) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = top->x() + x;
  Fl::e_y_root = top->y() + y;
}

// A widget's position in its top-level window (subwindows add their origin).
inline void PositionInTop(Fl_Widget* w, int& x, int& y) {
  x = w->x();
  y = w->y();
  for (Fl_Window* win = w->window(); win && win->window(); win = win->window()) {
    x += win->x();
    y += win->y();
  }
}

inline void Press(Fl_Window* top, int x, int y, int button = 1) {
  PointAt(top, x, y);
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = button == 1 ? FL_BUTTON1 : button == 2 ? FL_BUTTON2 : FL_BUTTON3;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  Fl::handle(FL_PUSH, top);
}
inline void Drag(Fl_Window* top, int x, int y) {
  PointAt(top, x, y);
  Fl::handle(FL_DRAG, top);
}
inline void Release(Fl_Window* top, int x, int y) {
  PointAt(top, x, y);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, top);
}

// A button press as the toolkit delivers it to a callback: a toggle button
// changes its state first.
inline void PressButton(Fl_Button* b) {
  if (b->type() == FL_TOGGLE_BUTTON) b->value(!b->value());
  b->do_callback();
}

// A left click at (dx, dy) inside the widget (default: its centre).
inline void Click(Fl_Widget* w, int dx = -1, int dy = -1) {
  Fl_Window* top = TopOf(w);
  int x, y;
  PositionInTop(w, x, y);
  x += dx < 0 ? w->w() / 2 : dx;
  y += dy < 0 ? w->h() / 2 : dy;
  Press(top, x, y);
  Release(top, x, y);
}

// Presses a horizontal slider and drags it to `dx` pixels from its left
// edge. The press lands inside the track (a box border of a few pixels does
// not count); a `dx` beyond either end takes the slider to that end.
inline void SlideTo(Fl_Widget* slider, int dx) {
  Fl_Window* top = TopOf(slider);
  int x, y;
  PositionInTop(slider, x, y);
  const int cy = y + slider->h() / 2;
  const int press = dx < 4 ? 4 : dx > slider->w() - 5 ? slider->w() - 5 : dx;
  Press(top, x + press, cy);
  Drag(top, x + dx, cy);
  Release(top, x + dx, cy);
}

// One key press to the focused widget (and then as a shortcut).
inline int Key(Fl_Window* top, int keysym, const char* text) {
  static char buffer[8];
  std::strncpy(buffer, text, sizeof buffer - 1);
  Fl::e_keysym = keysym;
  Fl::e_text = buffer;
  Fl::e_length = static_cast<int>(std::strlen(buffer));
  Fl::e_state = 0;
  return Fl::handle(FL_KEYDOWN, top);
}

// Replaces the text of an input (a Fl_Input, or the input of a value
// input) by typing `text` key by key after selecting everything in it.
template <class Input>
void TypeInto(Input& input, const std::string& text) {
  Fl_Window* top = TopOf(&input);
  Fl::focus(&input);
  input.position(0, input.size());
  for (char c : text) {
    const char s[2] = {c, 0};
    Key(top, static_cast<unsigned char>(c), s);
  }
}

// Lets the toolkit run (timers, redraws, mapping) until `done` holds or
// `seconds` of wall time have passed, and says whether it holds. A count of
// Fl::wait() calls is no clock: each returns early on any event, and a
// loaded machine may need far longer than the delays the program uses.
inline bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) Fl::wait(0.01);
  return done();
}

// Runs `action` from inside the next Fl::wait(), that is inside whatever
// event loop (a modal dialog's) is running then.
inline void WhenWaiting(std::function<void()> action) {
  auto* held = new std::function<void()>(std::move(action));
  Fl::add_timeout(
      0.0,
      [](void* data) {
        auto* f = static_cast<std::function<void()>*>(data);
        (*f)();
        delete f;
      },
      held);
}

// The first widget under `group` (depth first) with this label, or null.
inline Fl_Widget* FindByLabel(Fl_Group* group, const char* label) {
  for (int k = 0; k < group->children(); ++k) {
    Fl_Widget* w = group->child(k);
    if (w->label() && std::strcmp(w->label(), label) == 0) return w;
    if (Fl_Group* g = w->as_group())
      if (Fl_Widget* found = FindByLabel(g, label)) return found;
  }
  return nullptr;
}

}  // namespace ui
