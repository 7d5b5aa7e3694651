// Editing end to end: the real program on an X display of its own, driven
// with xdotool as a user would: a photograph is loaded, three position
// constraints are placed and one is raised, a [p] curve is drawn across the
// photograph, the surface settles, the grid is saved. The saved file is read
// back and the 3D view's screenshot is checked for the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

// Xlib last: its macros clash with the names above.
#include <X11/Xlib.h>

namespace {

// Where the constraint-kind radio buttons lie in the main window at its
// start size (870 x 660), window pixels.
constexpr int kPositionToolX = 79, kPositionToolY = 575;
constexpr int kCurveToolX = 74, kCurveToolY = 620;

struct CRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The screen rectangle of the shown top-level window with this title, and
// those of its shown child windows (the two GL views) from left to right.
bool FindWindows(const std::string& display, const char* title, CRect* top, std::vector<CRect>* children) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  auto rectOf = [&](Window w) {
    XWindowAttributes a;
    CRect r;
    Window unused;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
      XTranslateCoordinates(d, w, root, 0, 0, &r.x, &r.y, &unused);
      r.w = a.width;
      r.h = a.height;
    }
    return r;
  };
  bool found = false;
  Window r0, parent, *tops = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, root, &r0, &parent, &tops, &n)) {
    for (unsigned k = 0; k < n && !found; ++k) {
      char* name = nullptr;
      if (!XFetchName(d, tops[k], &name) || !name) continue;
      if (std::string(name) == title && rectOf(tops[k]).w > 0) {
        found = true;
        *top = rectOf(tops[k]);
        Window* kids = nullptr;
        unsigned m = 0;
        if (XQueryTree(d, tops[k], &r0, &parent, &kids, &m)) {
          for (unsigned c = 0; c < m; ++c) {
            const CRect cr = rectOf(kids[c]);
            if (cr.w > 0) children->push_back(cr);
          }
          if (kids) XFree(kids);
        }
      }
      XFree(name);
    }
    if (tops) XFree(tops);
  }
  XCloseDisplay(d);
  std::sort(children->begin(), children->end(), [](const CRect& a, const CRect& b) { return a.x < b.x; });
  return found;
}

class CProgram {
public:
  CProgram(const CPrivateDisplay& display, const CTempDir& dir)
      : m_Display(display), m_Log(dir.File("console.txt")) {
    m_pid = fork();
    if (m_pid == 0) {
      if (!freopen(m_Log.c_str(), "w", stdout)) _exit(127);
      setenv("DISPLAY", display.Name().c_str(), 1);
      setenv("HOME", dir.Path().c_str(), 1);
      execl(PHOTORELIEF_GUI_EXE, PHOTORELIEF_GUI_EXE, "--seed", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~CProgram() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      int status;
      waitpid(m_pid, &status, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  std::string Console() const { return ReadFile(m_Log); }
  int Xdo(const std::string& args) const { return m_Display.Run("xdotool " + args + " >/dev/null 2>&1"); }
  // The output of a command run on the display.
  std::string Output(const std::string& command) const {
    std::string out;
    FILE* p = popen(("DISPLAY=" + m_Display.Name() + " " + command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
  }

private:
  const CPrivateDisplay& m_Display;
  std::string m_Log;
  pid_t m_pid = -1;
};

template <class F> bool WaitFor(F done, double seconds) {
  for (int k = 0; k < seconds * 20; ++k) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t k = text.find(what); k != std::string::npos; k = text.find(what, k + 1)) ++n;
  return n;
}

// A 256 x 256 photograph: dark on the left half, light on the right.
void WritePhotograph(const std::string& file) {
  const int w = 256, h = 256;
  std::vector<unsigned char> rgb(3 * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) rgb[3 * (r * w + c) + k] = c < w / 2 ? 60 : 220;
  ASSERT_TRUE(Global::SaveBMP(file.c_str(), rgb.data(), w, h, 1));
}

// For every pair of neighbouring columns of a grey PGM that both meet the
// surface (pixels brighter than the black background), the larger change of
// the surface's top or bottom row between them.
std::vector<int> OutlineJumps(const std::string& pgm) {
  std::vector<int> jumps;
  int w = 0, h = 0, maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3) return jumps;
  const size_t start = static_cast<size_t>(used) + 1;
  if (w <= 0 || h <= 0 || pgm.size() < start + static_cast<size_t>(w) * h) return jumps;
  auto at = [&](int x, int y) { return static_cast<unsigned char>(pgm[start + static_cast<size_t>(y) * w + x]); };
  std::vector<int> top(w, -1), bottom(w, -1);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      if (at(x, y) <= 40) continue;
      if (top[x] < 0) top[x] = y;
      bottom[x] = y;
    }
  }
  for (int x = 0; x + 1 < w; ++x)
    if (top[x] >= 0 && top[x + 1] >= 0)
      jumps.push_back(std::max(std::abs(top[x + 1] - top[x]), std::abs(bottom[x + 1] - bottom[x])));
  return jumps;
}

TEST(ImageViewEditEndToEnd, ConstraintsAndACurveMakeAStepThatIsSaved) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string photo = dir.File("photo.bmp");
  const std::string saved = dir.File("step.grid");
  WritePhotograph(photo);
  CProgram program(display, dir);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitFor([&] { return program.Console().find("CImageViewUI::SetNumberIter(") != std::string::npos; }, 20));

  // Where the window and its two views are.
  CRect window;
  std::vector<CRect> views;
  // (The views may be mapped a moment after the first tick.)
  ASSERT_TRUE(WaitFor([&] {
    views.clear();
    return FindWindows(display.Name(), "Image View", &window, &views) && views.size() == 2;
  }, 10)) << views.size() << " views";
  const CRect view2D = views[0], view3D = views[1];
  const int wx = window.x, wy = window.y;
  // Screen pixel of an image-plane point of the 2D view (zoom 1, no pan).
  auto screen = [&](double x, double y) {
    const int px = view2D.x + static_cast<int>(x / 100 * view2D.w);
    const int py = view2D.y + static_cast<int>((1 - y / 100) * view2D.h);
    return std::to_string(px) + " " + std::to_string(py);
  };
  // The pointer moves first and the button follows a moment later, as a
  // hand does.
  auto moveTo = [&](const std::string& at) {
    program.Xdo("mousemove " + at);
    Sleep(80);
  };
  auto click = [&](const std::string& at) {
    moveTo(at);
    program.Xdo("click 1");
    Sleep(120);
  };
  // A file name typed into the chooser that a key opens.
  auto choose = [&](const std::string& keys, const char* title, const std::string& name) {
    program.Xdo("key " + keys);
    ASSERT_EQ(program.Xdo(std::string("search --sync --name '") + title + "'"), 0) << title;
    program.Xdo(std::string("search --name '") + title + "' windowfocus mousemove --window %1 20 20");
    Sleep(200);
    program.Xdo("type --delay 15 '" + name + "'");
    program.Xdo("key Return");
  };

  // The photograph.
  choose("shift+alt+o", "please input image file name", photo);
  ASSERT_TRUE(WaitFor([&] { return program.Console().find("New texture generated") != std::string::npos; }, 10))
      << program.Console().substr(0, 2000);

  // Three position constraints; the one on the right is raised by 20.
  click(std::to_string(wx + kPositionToolX) + " " + std::to_string(wy + kPositionToolY));  // "Position constraint"
  click(screen(25, 30));
  click(screen(25, 70));
  moveTo(screen(75, 50));
  program.Xdo("mousedown 1");
  for (int k = 1; k <= 10; ++k) {
    Sleep(30);
    program.Xdo("mousemove " + screen(75, 50 + 2 * k));
  }
  Sleep(50);
  program.Xdo("mouseup 1");
  Sleep(100);

  // A [p] curve from the top of the photograph to its bottom: a click, then
  // Enter with the pointer at the other end.
  EXPECT_EQ(program.Console().find("Creation d'une nouvelle contrainte"), std::string::npos)
      << "the normal tool made the constraints";
  click(std::to_string(wx + kCurveToolX) + " " + std::to_string(wy + kCurveToolY));  // "Curve constraint"
  moveTo(screen(50, 99.8));
  program.Xdo("key p");
  click(screen(50, 99.8));
  moveTo(screen(50, 0.2));
  program.Xdo("key Return");

  // The surface settles: the solver converges and stops reporting.
  ASSERT_TRUE(WaitFor([&] { return Count(program.Console(), "contour with 2 nodes added ") == 1; }, 10))
      << program.Console().substr(0, 3000);
  const size_t added = program.Console().find("contour with 2 nodes added ");
  EXPECT_TRUE(WaitFor([&] { const std::string& c = program.Console();
    return c.find("is too small", added) != std::string::npos ||
           c.find("of the height range after", added) != std::string::npos;
  }, 60))
      << "the solver did not converge";

  // The 3D view, tilted by a drag so that the step shows.
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/imageview_edit_e2e.png";
  // (PPM: no time stamps in the file, so equal screens give equal files.)
  const std::string unTilted = dir.File("before.ppm"), now = dir.File("now.ppm");
  ASSERT_TRUE(display.Screenshot(unTilted));
  const int cx = view3D.x + view3D.w / 2, cy = view3D.y + view3D.h / 2;
  moveTo(std::to_string(cx) + " " + std::to_string(cy - 40));
  program.Xdo("mousedown 1");
  for (int k = 1; k <= 8; ++k) {
    Sleep(30);
    program.Xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy - 40 + 10 * k));
  }
  program.Xdo("mouseup 1");
  // The screen has settled once two screenshots in a row agree and differ
  // from the one before the drag (a loaded machine draws the drag late).
  std::string previous;
  const bool settled = WaitFor([&] {
    if (!display.Screenshot(now)) return false;
    const std::string pixels = ReadFile(now);
    const bool same = !pixels.empty() && pixels == previous && pixels != ReadFile(unTilted);
    previous = pixels;
    return same;
  }, 20);
  ASSERT_TRUE(settled) << "the 3D view did not settle after the drag";
  ASSERT_TRUE(display.Screenshot(shot));

  moveTo(screen(90, 90));
  choose("alt+s", "please input grid file name", saved);
  // "Do you want to save lighting information ?" opens under the pointer:
  // Escape answers No (pressed until the file is there; elsewhere it does
  // nothing).
  // An Escape that reached the chooser would cancel the save: none is
  // pressed while a slow machine still shows it.
  int tick = 0;
  const bool written = WaitFor([&] {
    const bool chooserOpen = program.Xdo("search --onlyvisible --name '^please input grid file name$'") == 0;
    if (!chooserOpen && ++tick % 10 == 0) program.Xdo("key Escape");
    return !ReadFile(saved).empty();
  }, 30);
  if (!written) display.Screenshot(std::string(PHOTORELIEF_BUILD_DIR) + "/imageview_edit_e2e_save.png");
  ASSERT_TRUE(written) << "see imageview_edit_e2e_save.png in the build folder";
  Sleep(300);

  // The saved grid: three constraints, one of them 20 higher, the [p] curve,
  // and a surface that follows them on both sides of the curve.
  CGrid grid;
  ASSERT_TRUE(grid.Load(saved.c_str()));
  ASSERT_EQ(grid.m_lstPointCstr.size(), 3u);
  std::vector<const CPointCstr*> r;
  for (auto& p : grid.m_lstPointCstr) r.push_back(p.get());
  // Newest first: the raised one, then the two on the left.
  EXPECT_NEAR(r[0]->m_dX, 75, 0.5);
  // The raise is 20 over the surface under the press, which lies within a
  // few thousandths of the pins' height.
  EXPECT_NEAR(r[0]->m_dHeight - r[1]->m_dHeight, 20, 0.5);
  for (const CPointCstr* p : r) EXPECT_EQ(p->m_iFlags, CSTR_POSITION);
  ASSERT_EQ(grid.m_lstCurves.size(), 1u);
  const CCntrCtrl& curve = *grid.m_lstCurves.front();
  EXPECT_EQ(curve.m_iType, CURVE_POSITION);
  ASSERT_EQ(curve.m_lstNodes.size(), 2u);
  for (const auto& n : curve.m_lstNodes) EXPECT_NEAR(n->m_dX, 50, 0.5);
  // Settled: the surface meets every constraint. Each half is free to tilt
  // as a plane (the solver's start decides how), so across the row of the
  // raised constraint only the jump at the curve is certain: far larger
  // than the change over the same distance on either side.
  for (const CPointCstr* p : r) EXPECT_NEAR(grid.SurfaceHeightAt(p->m_dX, p->m_dY), p->m_dHeight, 0.01);
  const double jump = std::fabs(grid.SurfaceHeightAt(51.5, 50) - grid.SurfaceHeightAt(49, 50));
  const double before = std::fabs(grid.SurfaceHeightAt(46.5, 50) - grid.SurfaceHeightAt(44, 50));
  const double after = std::fabs(grid.SurfaceHeightAt(56.5, 50) - grid.SurfaceHeightAt(54, 50));
  EXPECT_GT(jump, 5.0);
  EXPECT_GT(jump, 5 * std::max(before, after));

  // In the screenshot the outline of the tilted surface jumps where the
  // curve cuts it: the two halves lie at different heights.
  const std::string pgm = dir.File("view3d.pgm");
  ASSERT_EQ(display.Run("convert '" + shot + "' -crop " + std::to_string(view3D.w) + "x" +
                        std::to_string(view3D.h) + "+" + std::to_string(view3D.x) + "+" +
                        std::to_string(view3D.y) + " -colorspace Gray -depth 8 '" + pgm + "'"),
            0);
  const std::vector<int> jumps = OutlineJumps(ReadFile(pgm));
  ASSERT_GT(jumps.size(), 100u) << "the surface fills the 3D view";
  std::vector<int> sorted = jumps;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_LE(sorted[sorted.size() / 2], 1) << "a smooth outline elsewhere";
  EXPECT_GE(sorted.back(), 10) << "the step; see " << shot;
}

}  // namespace
