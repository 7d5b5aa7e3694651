// Live-wire latency in the scissors window: the time from a mouse move to
// the repainted wire on the screen, on a 1024 x 768 synthetic photograph
// (gradients, noise and a bright disc) in the window at its design size.
// A seed is set on the disc's edge; the mouse then walks around the disc,
// so the wire grows to several hundred pixels. For every move we time the
// view's handling of the event (erase the old wire, paint the contour and
// the new one in the display buffer) and, separately, the whole way to the
// screen: the event, the window's redraw (the buffer drawn as an image) and
// an XSync that returns once the X server has painted it. The same walk is
// measured at zoom 1 and zoom 4, and against a full rebuild of the display
// buffer on every move, which is what painting only the changed blocks
// saves. Needs an X display (run it under xvfb-run).
//
// Usage: bench_scissors_ui [MOVES]   (MOVES defaults to 400)
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "scissors/ScissorsUI.h"
#include "scissors/ScissorsView.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kPi = 3.14159265358979;
const double kCx = kWidth / 2.0, kCy = kHeight / 2.0, kRadius = 150.0;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Bottom row first, as the grid keeps the photograph.
std::vector<unsigned char> MakePhotograph() {
  std::vector<unsigned char> rgb(static_cast<size_t>(3) * kWidth * kHeight);
  uint32_t state = 2024;
  for (int j = 0; j < kHeight; ++j)
    for (int i = 0; i < kWidth; ++i) {
      double v[3] = {40.0 + 100.0 * i / kWidth, 30.0 + 90.0 * j / kHeight,
                     80.0 + 50.0 * (i + j) / (kWidth + kHeight)};
      if ((i - kCx) * (i - kCx) + (j - kCy) * (j - kCy) < kRadius * kRadius)
        v[0] += 80, v[1] += 70, v[2] += 30;
      state = state * 1664525u + 1013904223u;
      const double noise = ((state >> 24) & 15) - 7.5;
      unsigned char* p = &rgb[(static_cast<size_t>(kHeight - 1 - j) * kWidth + i) * 3];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<unsigned char>(std::clamp(v[c] + noise, 0.0, 255.0));
    }
  return rgb;
}

struct Stats {
  double median, p95, max;
};

Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

void Send(CScissorsView& view, int event, int x, int y, int state = 0, int key = 0) {
  Fl::e_x = Fl::e_x_root = x;
  Fl::e_y = Fl::e_y_root = y;
  Fl::e_state = state;
  Fl::e_keysym = key;
  view.handle(event);
}

void Settle() {
  Fl::flush();
  XSync(fl_display, False);
  while (Fl::wait(0.0) > 0) {
  }
}

// View position of image pixel (c, r).
void ToView(CScissorsView& view, double c, double r, int& x, int& y) {
  const CScissorsView::CVisibleWindow v = view.VisibleWindow();
  x = v.bx0 + static_cast<int>((c - v.c0) * view.m_iZoom);
  y = v.by0 + static_cast<int>((r - v.r0) * view.m_iZoom);
}

// The walk: moves around the disc from the seed, as far as the view shows.
void Walk(CScissorsView& view, int moves, bool fullRebuild, const char* title) {
  // The seed at the top of the disc, the first move beside it.
  const double seedC = kCx, seedR = kCy - kRadius;
  int x, y;
  ToView(view, seedC, seedR, x, y);
  Send(view, FL_MOVE, x, y);
  Send(view, FL_PUSH, x, y, FL_BUTTON1 | FL_CTRL, FL_Button + FL_LEFT_MOUSE);
  Send(view, FL_RELEASE, x, y, 0, FL_Button + FL_LEFT_MOUSE);
  Settle();

  std::vector<double> handled, screen;
  double wire = 0.0;
  const CScissorsView::CVisibleWindow v = view.VisibleWindow();
  for (int k = 0; k < moves; ++k) {
    // Along the disc's edge within the visible part, back and forth.
    const double phase = std::fabs(std::fmod(k / 100.0, 2.0) - 1.0);  // 1 -> 0 -> 1
    const double angle = -kPi / 2 + (1.0 - phase) * kPi * 0.9;
    double c = kCx + kRadius * std::cos(angle), r = kCy + kRadius * std::sin(angle);
    c = std::clamp(c, v.c0 + 1.0, v.c1 - 2.0);
    r = std::clamp(r, v.r0 + 1.0, v.r1 - 2.0);
    ToView(view, c, r, x, y);
    const Clock::time_point t0 = Clock::now();
    Send(view, FL_MOVE, x, y);
    if (fullRebuild) view.RebuildDisplay();
    const Clock::time_point t1 = Clock::now();
    Fl::flush();
    XSync(fl_display, False);
    const Clock::time_point t2 = Clock::now();
    handled.push_back(Ms(t1 - t0));
    screen.push_back(Ms(t2 - t0));
    int n = 0;
    for (size_t p = 0; p < view.m_vDisplay.size(); p += 3)
      n += view.m_vDisplay[p] == 255 && view.m_vDisplay[p + 1] == 0;
    wire += static_cast<double>(n) / (view.m_iZoom * view.m_iZoom);
  }
  if (!*title) return;
  const Stats h = Summarise(handled), s = Summarise(screen);
  std::printf("%-34s | %5.3f | %5.3f | %6.3f | %5.3f | %5.3f | %6.3f | %6.0f\n", title, h.median,
              h.p95, h.max, s.median, s.p95, s.max, wire / moves);
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
  std::ostringstream quiet;
  std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
  CGrid grid;
  CScissorsUI ui(&grid);
  ui.Show();
  const std::vector<unsigned char> photo = MakePhotograph();
  const Clock::time_point t0 = Clock::now();
  ui.m_pView->SetImage(photo.data(), kWidth, kHeight, kWidth);
  const double setImage = Ms(Clock::now() - t0);
  Settle();

  std::printf("scissors window %dx%d, photograph %dx%d, %d moves per row; times in ms\n",
              ui.m_pWindow->w(), ui.m_pWindow->h(), kWidth, kHeight, moves);
  std::printf("SetImage (copy, link costs, first display): %.1f ms\n", setImage);
  std::printf("%-34s | handled: median | p95 | max | on screen: median | p95 | max | wire px\n",
              "walk");
  Clock::time_point s0 = Clock::now();
  Walk(*ui.m_pView, 1, false, "");  // warm-up: sets the seed (one full search)
  const double search = Ms(Clock::now() - s0);
  Walk(*ui.m_pView, moves, false, "zoom 1, changed blocks only");
  Walk(*ui.m_pView, moves, true, "zoom 1, full rebuild every move");
  for (int k = 0; k < 3; ++k) Send(*ui.m_pView, FL_SHORTCUT, 0, 0, FL_CTRL, '=');
  // At zoom 4 the view shows the top of the disc around the centre.
  ui.m_pView->m_iPanX = -static_cast<int>(kCx);
  ui.m_pView->m_iPanY = -static_cast<int>(kCy - kRadius) - 10;
  ui.m_pView->RebuildDisplay();
  Walk(*ui.m_pView, 1, false, "");
  Walk(*ui.m_pView, moves, false, "zoom 4, changed blocks only");
  Walk(*ui.m_pView, moves, true, "zoom 4, full rebuild every move");
  std::printf("one key point (full search from the seed, once per click): %.1f ms\n", search);
  std::cout.rdbuf(console);
  return 0;
}
