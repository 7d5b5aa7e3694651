// Latency of a constraint drag as a user meets it: the real program, a
// photograph and a fully refined max-level-7 grid, the direct solve; a
// position constraint made by a left press in the 2D view is raised step
// by step. Every step is one pointer move sent to the X server (xdotool);
// the 3D view's pixels are read back from the server and hashed every few
// milliseconds until they have been still for a while. For each step the
// table gives how many times the picture changed and the time from the
// move to the last change (the redrawn surface). Times count from the
// start of the xdotool process that sends the move, so they are upper
// bounds by its start-up (a few milliseconds). Runs under an X display
// (xvfb-run); prints a table, never passes or fails on time.
//   bench_drag_ui [steps] [program] [photograph]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs xdotool with these arguments and waits for it.
int Xdo(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string name = "xdotool";
  argv.push_back(name.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

struct CRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The screen rectangles of the window titled "Image View" and of its two
// views, left to right.
bool FindViews(Display* d, CRect* top, CRect* view2D, CRect* view3D) {
  const Window root = DefaultRootWindow(d);
  Window r0, parent, *tops = nullptr;
  unsigned n = 0;
  std::vector<CRect> views;
  if (!XQueryTree(d, root, &r0, &parent, &tops, &n)) return false;
  for (unsigned k = 0; k < n && views.empty(); ++k) {
    char* title = nullptr;
    if (!XFetchName(d, tops[k], &title) || !title) continue;
    const bool main = std::string(title) == "Image View";
    XFree(title);
    if (!main) continue;
    XWindowAttributes a;
    Window unused;
    if (!XGetWindowAttributes(d, tops[k], &a)) continue;
    XTranslateCoordinates(d, tops[k], root, 0, 0, &top->x, &top->y, &unused);
    top->w = a.width;
    top->h = a.height;
    Window* kids = nullptr;
    unsigned m = 0;
    if (!XQueryTree(d, tops[k], &r0, &parent, &kids, &m)) continue;
    for (unsigned c = 0; c < m; ++c) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, kids[c], &a) || a.map_state != IsViewable) continue;
      CRect r;
      Window unused;
      XTranslateCoordinates(d, kids[c], root, 0, 0, &r.x, &r.y, &unused);
      r.w = a.width;
      r.h = a.height;
      if (r.w > 100 && r.h > 100) views.push_back(r);
    }
    if (kids) XFree(kids);
  }
  if (tops) XFree(tops);
  if (views.size() != 2) return false;
  std::sort(views.begin(), views.end(), [](const CRect& a, const CRect& b) { return a.x < b.x; });
  *view2D = views[0];
  *view3D = views[1];
  return true;
}

// A hash of the screen pixels in the rectangle (0 when they cannot be read).
unsigned long long HashPixels(Display* d, const CRect& r) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long long h = 1469598103934665603ull;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(image->data);
  for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
  XDestroyImage(image);
  return h;
}

struct CStep {
  int changes = 0;
  double lastChangeMs = 0;
};

// Watches the rectangle from t0 until it has been still for `quietMs`
// (after a first change, with waitForChange), or for at most maxMs.
CStep WatchUntilStill(Display* d, const CRect& r, Clock::time_point t0, double quietMs,
                      double maxMs, bool waitForChange = false) {
  CStep s;
  unsigned long long last = HashPixels(d, r);
  Clock::time_point lastChange = Clock::now();
  for (;;) {
    const unsigned long long h = HashPixels(d, r);
    const Clock::time_point now = Clock::now();
    if (h != last) {
      last = h;
      lastChange = now;
      ++s.changes;
      s.lastChangeMs = Ms(t0, now);
    }
    // Still for quietMs after a change (or since the start when nothing
    // is expected to change), or out of time.
    const bool still = (s.changes > 0 || !waitForChange) && Ms(lastChange, now) > quietMs;
    if (still || Ms(t0, now) > maxMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return s;
}

// A fully refined max-level-7 grid file.
bool WriteScene(const std::string& file) {
  std::ostringstream quiet;
  std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
  g_iMaxLevel = 7;
  g_iBaseLevel = 5;
  CGrid grid;
  grid.m_pSaveQuadT->SetLevel(7);
  grid.SetDiscMap();  // the tree, the numbering and the system of the record
  const bool ok = grid.Save(file.c_str(), true);
  std::cout.rdbuf(console);
  return ok;
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// With BENCH_DRAG_SHOTS set to a folder, a screenshot of each stage goes there.
void Shot(const char* stage) {
  const char* folder = getenv("BENCH_DRAG_SHOTS");
  if (!folder) return;
  const std::string command = std::string("import -window root '") + folder + "/" + stage + ".png'";
  if (system(command.c_str()) != 0) std::cerr << "bench_drag_ui: no screenshot " << stage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
  const std::string program = argc > 2 ? argv[2] : PHOTORELIEF_GUI_EXE;
  const std::string photo = argc > 3 ? argv[3] : PHOTORELIEF_SOURCE_DIR "/tests/data/coffee.jpg";
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::cerr << "bench_drag_ui: needs an X display (run it under xvfb-run)\n";
    return 1;
  }
  char folder[] = "/tmp/bench_drag_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string scene = std::string(folder) + "/refined.grid";
  if (!WriteScene(scene)) {
    std::cerr << "bench_drag_ui: cannot write " << scene << "\n";
    return 1;
  }

  // The program, its console in the folder.
  const std::string log = std::string(folder) + "/console.txt";
  pid_t pid = fork();
  if (pid == 0) {
    freopen(log.c_str(), "w", stdout);
    setenv("HOME", folder, 1);
    execl(program.c_str(), program.c_str(), "--seed", "1", photo.c_str(), scene.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  CRect window, view2D, view3D;
  bool found = false;
  for (int k = 0; k < 1200 && !found; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = FindViews(d, &window, &view2D, &view3D);
  }
  if (!found) {
    std::cerr << "bench_drag_ui: the program's views did not appear\n";
    kill(pid, SIGKILL);
    return 1;
  }
  // The screen point of an image-plane point of the 2D view (zoom 1).
  auto screen = [&](double x, double y) {
    return At(view2D.x + static_cast<int>(x / 100 * view2D.w),
              view2D.y + static_cast<int>((1 - y / 100) * view2D.h));
  };
  auto run = [](const std::string& args) {
    std::vector<std::string> v;
    std::istringstream in(args);
    for (std::string w; in >> w;) v.push_back(w);
    return Xdo(v);
  };
  // Let the load finish (its first tick reports the iteration count) and
  // the picture settle, then "Way of convergence" > "Direct solve" from the
  // keyboard, and the position tool (the button below the views).
  for (int k = 0; k < 1200 && ReadFile(log).find("SetNumberIter(") == std::string::npos; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WatchUntilStill(d, view3D, Clock::now(), 1500, 60000);
  Shot("1-loaded");
  auto clickAt = [&](int x, int y) {
    run("mousemove " + At(window.x + x, window.y + y));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  clickAt(475, 9);  // "Way of convergence"
  Shot("2-menu");
  clickAt(460, 94);  // "Direct solve"
  WatchUntilStill(d, view3D, Clock::now(), 1500, 60000);
  clickAt(79, 575);  // "Position constraint"
  Shot("3-direct-position");

  // A constraint in the middle of the photograph, raised step by step.
  run("mousemove " + screen(50, 50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  run("mousedown 1");
  WatchUntilStill(d, view3D, Clock::now(), 1500, 60000);
  Shot("4-pressed");
  std::vector<CStep> results;
  for (int k = 1; k <= steps; ++k) {
    const Clock::time_point t0 = Clock::now();
    run("mousemove " + screen(50, 50 + k));
    results.push_back(WatchUntilStill(d, view3D, t0, 600, 10000, true));
  }
  Shot("5-raised");
  run("mouseup 1");
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  std::vector<double> latency;
  std::printf("%d steps of one world unit, 3D view %d x %d; milliseconds from the move\n\n", steps,
              view3D.w, view3D.h);
  std::printf("| step | picture changes | to the last change |\n|---|---|---|\n");
  for (size_t k = 0; k < results.size(); ++k) {
    std::printf("| %zu | %d | %.1f |\n", k + 1, results[k].changes, results[k].lastChangeMs);
    if (results[k].changes > 0) latency.push_back(results[k].lastChangeMs);
  }
  std::sort(latency.begin(), latency.end());
  if (!latency.empty())
    std::printf("\nmedian %.1f ms, min %.1f, max %.1f over %zu steps that changed the picture\n",
                latency[latency.size() / 2], latency.front(), latency.back(), latency.size());
  XCloseDisplay(d);
  return 0;
}
