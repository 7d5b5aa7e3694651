/*
 * Starts a program as a child process on a private X display and works it through shell commands,
 * mostly xdotool, or looks at it through Xlib. What the program says comes back through its
 * console file, read anew at each poll; what it shows comes back through screenshots cut up by
 * convert. WaitFor is the shared polling loop: the console waits, FindWindow and
 * WaitForSteadyScreen hand it their conditions. The display and the temporary folder must be there
 * before a CProgram is made and should outlive it.
 */
#include "tests/support/EndToEnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

// Xlib last: its macros clash with the names above.
#include <X11/Xlib.h>

namespace e2e {

bool HaveDesktopTools() {
  return std::system("command -v xdotool >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") ==
         0;
}

// Goes on while either bound is still open, then asks once more, so that a condition met during
// the last sleep still counts. With seconds = 10 there are at least 200 polls; if each takes 300
// ms, the wait can last about 200 * 350 ms = 70 s.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (int k = 0; k < seconds * 20 || std::chrono::steady_clock::now() < deadline; ++k) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

CProgram::CProgram(const char* exe, const CPrivateDisplay& display, const CTempDir& dir,
                   const std::vector<std::string>& args, CProgramOptions options)
    : m_Log(dir.File("console.txt")) {
  // Everything the child needs is made before the fork.
  std::vector<const char*> argv = {exe};
  // These pointers borrow from `args`, and the fork copies the memory behind them, so they stay
  // good up to execv.
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const std::string home = dir.Path().string();
  m_pid = fork();
  // A failed step in the child ends in _exit, which skips the exit handlers and the unflushed
  // stdio buffers copied from the parent. Started() only tells that the fork worked; a program
  // that could not be run shows up in Exited() with exit status 127.
  if (m_pid == 0) {
    if (!freopen(m_Log.c_str(), "w", stdout)) _exit(127);
    // The folder changes before execv, so a relative `exe` would be looked up from the new folder.
    if (options.runInDir && chdir(home.c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.Name().c_str(), 1);
    if (options.setHome) setenv("HOME", home.c_str(), 1);
    execv(exe, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
}

CProgram::~CProgram() {
  if (m_pid <= 0) return;
  // SIGKILL cannot be caught, so the blocking wait below comes to an end; it also reaps the child,
  // which would otherwise stay as a zombie.
  kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

std::string CProgram::Console() const { return ReadFile(m_Log); }

bool CProgram::WaitForConsole(const std::string& text, double seconds) const {
  return WaitFor([&] { return Console().find(text) != std::string::npos; }, seconds);
}

bool CProgram::WaitForTickAfter(const std::string& text, double seconds) const {
  return WaitFor(
      [&] {
        // One snapshot serves both searches, so the position found in it stays valid. The search
        // starts from the first occurrence of `text`: if an earlier command already printed it,
        // that command's tick is enough.
        const std::string console = Console();
        const size_t at = console.find(text);
        return at != std::string::npos &&
               console.find("CImageViewUI::SetNumberIter(", at) != std::string::npos;
      },
      seconds);
}

bool CProgram::Exited(int* status) {
  // waitpid gives 0 while the program runs. Once it has reaped the child, the system may reuse the
  // pid, so m_pid is cleared to keep the destructor from killing another process. The status is
  // thus handed out once, and Started() is false from then on.
  if (m_pid <= 0 || waitpid(m_pid, status, WNOHANG) != m_pid) return false;
  m_pid = -1;
  return true;
}

int Xdo(const CPrivateDisplay& display, const std::string& args) {
  return display.Run("xdotool " + args + " >/dev/null 2>&1");
}

std::string Output(const CPrivateDisplay& display, const std::string& command) {
  std::string text;
  FILE* pipe = popen(("DISPLAY=" + display.Name() + " " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  return text;
}

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

void MoveTo(const CPrivateDisplay& display, const std::string& at) {
  Xdo(display, "mousemove " + at);
  Sleep(80);
}

void ClickAt(const CPrivateDisplay& display, const std::string& at) {
  Xdo(display, "mousemove " + at);
  Sleep(100);
  Xdo(display, "click 1");
  Sleep(150);
}

void DragThrough(const CPrivateDisplay& display, const std::vector<std::string>& points, int stepMs,
                 int holdMs) {
  if (points.empty()) return;
  MoveTo(display, points.front());
  Xdo(display, "mousedown 1");
  // A single point gives a press and a release in place. Three points with stepMs = 50 give two
  // moves, each after a 50 ms pause.
  for (size_t k = 1; k < points.size(); ++k) {
    Sleep(stepMs);
    Xdo(display, "mousemove " + points[k]);
  }
  if (holdMs > 0) Sleep(holdMs);
  Xdo(display, "mouseup 1");
}

void TypeIntoChooser(const CPrivateDisplay& display, const std::string& title,
                     const std::string& name) {
  // %1 is xdotool's mark for the first window the search found. The pointer goes 20 pixels into
  // it, and the pause lets the focus settle before the keys are sent.
  Xdo(display, "search --name '" + title + "' windowfocus mousemove --window %1 20 20");
  Sleep(200);
  Xdo(display, "type --delay 15 '" + name + "'");
  Xdo(display, "key Return");
}

std::string VisibleWindow(const CPrivateDisplay& display, const std::string& title) {
  // xdotool takes the name as a regular expression, so without ^ and $ a longer title that
  // contains this one would match too.
  const std::string ids = Output(display, "xdotool search --onlyvisible --name '^" + title + "$'");
  // With no newline, find gives npos and substr keeps the whole text, so an empty output gives "".
  return ids.substr(0, ids.find('\n'));
}

std::string FindWindow(const CPrivateDisplay& display, const std::string& title) {
  std::string id;
  WaitFor(
      [&] {
        // `id` keeps the result of the last poll, hence "" after a timeout.
        id = VisibleWindow(display, title);
        return !id.empty();
      },
      10);
  return id;
}

bool ParseGeometry(const std::string& shell, int* x, int* y) {
  const size_t px = shell.find("X="), py = shell.find("Y=");
  if (px == std::string::npos || py == std::string::npos) return false;
  // Both numbers are parsed into locals first, so a failure at Y cannot leave *x changed.
  int gx = 0, gy = 0;
  if (std::sscanf(shell.c_str() + px, "X=%d", &gx) != 1 ||
      std::sscanf(shell.c_str() + py, "Y=%d", &gy) != 1)
    return false;
  *x = gx;
  *y = gy;
  return true;
}

bool WindowOrigin(const CPrivateDisplay& display, const std::string& id, int* x, int* y) {
  *x = *y = 0;
  // On failure the origin stays at the 0, 0 set above, and the result is false.
  return ParseGeometry(Output(display, "xdotool getwindowgeometry --shell " + id), x, y);
}

bool FindWindows(const std::string& display, const char* title, CScreenRect* top,
                 std::vector<CScreenRect>* children) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  // A window that is not viewable keeps the default rectangle, so w == 0 means "not shown" to the
  // code below. The corner is translated to root coordinates because a child's own x and y are
  // relative to its parent.
  auto rectOf = [&](Window w) {
    XWindowAttributes a;
    CScreenRect r;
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
    // Only direct children of the root are looked at, so a window that a window manager has put
    // inside a frame of its own is not found by its title here.
    for (unsigned k = 0; k < n && !found; ++k) {
      char* name = nullptr;
      if (!XFetchName(d, tops[k], &name) || !name) continue;
      if (std::string(name) == title && rectOf(tops[k]).w > 0) {
        found = true;
        *top = rectOf(tops[k]);
        Window* kids = nullptr;
        unsigned m = 0;
        if (children && XQueryTree(d, tops[k], &r0, &parent, &kids, &m)) {
          for (unsigned c = 0; c < m; ++c) {
            const CScreenRect cr = rectOf(kids[c]);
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
  // XQueryTree lists windows in stacking order, so the left-to-right order has to be made here.
  // Entries already in *children are kept and sorted in with the new ones.
  if (children)
    std::sort(children->begin(), children->end(),
              [](const CScreenRect& a, const CScreenRect& b) { return a.x < b.x; });
  return found;
}

std::vector<unsigned char> ScreenPixels(const std::string& png, int x, int y, int w, int h) {
  // rgb:- writes bare samples without a header, three bytes a pixel: a 10 x 4 rectangle gives 120
  // bytes.
  const std::string command = "convert '" + png + "' -crop " + std::to_string(w) + "x" +
                              std::to_string(h) + "+" + std::to_string(x) + "+" +
                              std::to_string(y) + " -depth 8 rgb:- 2>/dev/null";
  std::vector<unsigned char> bytes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return bytes;
  unsigned char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  pclose(pipe);
  return bytes;
}

CGreyImage GreyCrop(const CPrivateDisplay& display, const std::string& shot, const CScreenRect& r,
                    const std::string& pgm) {
  CGreyImage g;
  if (display.Run("convert '" + shot + "' -crop " + std::to_string(r.w) + "x" +
                  std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                  " -colorspace Gray -depth 8 '" + pgm + "'") != 0)
    return g;
  const std::string data = ReadFile(pgm);
  int maxval = 0, used = 0;
  // %n is not counted in the result, so a full header gives 3. A partial match may already have
  // set g.w, which is why a fresh image is returned.
  if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxval, &used) != 3)
    return CGreyImage();
  // One whitespace byte parts the header from the pixels. For "P5\n4 2\n255\n" used is 10, so the
  // pixels start at 11 and the file needs 11 + 8 = 19 bytes.
  const size_t start = static_cast<size_t>(used) + 1;
  if (g.w <= 0 || g.h <= 0 || data.size() < start + static_cast<size_t>(g.w) * g.h)
    return CGreyImage();
  g.pixels = data.substr(start, static_cast<size_t>(g.w) * g.h);
  return g;
}

std::vector<int> OutlineJumps(const CGreyImage& g) {
  // -1 marks a column without surface. Both rows are set together, so testing `top` is enough
  // below.
  std::vector<int> jumps, top(g.w, -1), bottom(g.w, -1);
  for (int x = 0; x < g.w; ++x)
    for (int y = 0; y < g.h; ++y) {
      if (g.at(x, y) <= 40) continue;
      if (top[x] < 0) top[x] = y;
      bottom[x] = y;
    }
  // Tops 10 and 12 with bottoms 50 and 45 give max(2, 5) = 5. A pair with an empty column adds
  // nothing, so the result can be shorter than w - 1.
  for (int x = 0; x + 1 < g.w; ++x)
    if (top[x] >= 0 && top[x + 1] >= 0)
      jumps.push_back(std::max(std::abs(top[x + 1] - top[x]), std::abs(bottom[x + 1] - bottom[x])));
  return jumps;
}

bool WaitForSteadyScreen(const CPrivateDisplay& display, const std::string& ppm, double seconds,
                         const std::string& unlike) {
  std::string previous;
  return WaitFor(
      [&] {
        if (!display.Screenshot(ppm)) return false;
        const std::string pixels = ReadFile(ppm);
        // The first shot has nothing to agree with, so at least two are needed. With `unlike` = A,
        // the shots A, A, B, B succeed only at the second B.
        const bool same =
            !pixels.empty() && pixels == previous && (unlike.empty() || pixels != unlike);
        previous = pixels;
        return same;
      },
      seconds);
}

}  // namespace e2e
