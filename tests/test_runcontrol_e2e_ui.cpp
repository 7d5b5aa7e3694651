// The real program on an X display of its own, driven with xdotool: the
// solver switched to high resolution answering its question, stopped and
// resumed with the radio pair, switched back, and the window resized to a
// tall and a wide shape, checked on the console and on screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The RGB bytes of a straight run of screenshot pixels from (x, y), `n`
// long, along a row or down a column.
std::vector<unsigned char> Run(const std::string& png, int x, int y, int n, bool down) {
  const std::string crop = down ? "1x" + std::to_string(n) : std::to_string(n) + "x1";
  const std::string command = "convert '" + png + "' -crop " + crop + "+" + std::to_string(x) + "+" +
                              std::to_string(y) + " -depth 8 rgb:- 2>/dev/null";
  std::vector<unsigned char> bytes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return bytes;
  unsigned char buffer[4096];
  size_t k = 0;
  while ((k = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + k);
  pclose(pipe);
  return bytes;
}

// How far along the run the window's grey background gives way to a view
// (its black background or its grid lines); -1 when it never does.
int FirstViewPixel(const std::string& png, int x, int y, int n, bool down) {
  const std::vector<unsigned char> b = Run(png, x, y, n, down);
  for (size_t k = 0; k + 2 < b.size(); k += 3) {
    const bool grey = std::abs(b[k] - 192) <= 4 && std::abs(b[k + 1] - 192) <= 4 && std::abs(b[k + 2] - 192) <= 4;
    if (!grey) return static_cast<int>(k / 3);
  }
  return -1;
}

class CProgram {
public:
  CProgram(const CPrivateDisplay& display, const CTempDir& dir) : m_sLog(dir.File("console.txt")) {
    m_Pid = fork();
    if (m_Pid == 0) {
      if (!freopen(m_sLog.c_str(), "w", stdout) || chdir(dir.Path().c_str()) != 0) _exit(127);
      setenv("DISPLAY", display.Name().c_str(), 1);
      setenv("HOME", dir.Path().c_str(), 1);
      execl(PHOTORELIEF_GUI_EXE, PHOTORELIEF_GUI_EXE, "--seed", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~CProgram() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGKILL);
    int status = 0;
    waitpid(m_Pid, &status, 0);
  }
  std::string Console() const { return ReadFile(m_sLog); }

private:
  std::string m_sLog;
  pid_t m_Pid = -1;
};

TEST(RunControlEndToEnd, StopResumeSwitchResolutionAndResize) {
  if (system("command -v xdotool >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick missing";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb";
  CTempDir dir;
  CProgram program(display, dir);
  auto xdo = [&](const std::string& command) { return display.Run("xdotool " + command + " >/dev/null 2>&1"); };
  auto iterations = [&] { return Count(program.Console(), "CImageViewUI::SetNumberIter("); };
  ASSERT_TRUE(WaitFor([&] { return iterations() > 0; }, 20)) << program.Console();
  const std::string window = Output(display, "xdotool search --onlyvisible --name '^Image View$'");
  ASSERT_FALSE(window.empty());
  const std::string id = window.substr(0, window.find('\n'));
  int wx = 0, wy = 0;
  const std::string geometry = Output(display, "xdotool getwindowgeometry --shell " + id);
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &wx, &wy), 2) << geometry;
  // A click at a window pixel, the pointer resting on it first.
  auto click = [&](int x, int y) {
    xdo("mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y));
    Sleep(100);
    xdo("click 1");
    Sleep(150);
  };
  // Where the compact layout puts the buttons in the 870 x 660 window.
  const int kSwitchX = 722, kSwitchY = 566, kStopX = 681, kStopY = 602, kResumeX = 681, kResumeY = 625;
  // Screenshots are kept when PHOTORELIEF_SHOT_DIR names a folder.
  const char* keep = getenv("PHOTORELIEF_SHOT_DIR");
  auto shoot = [&](const std::string& name) {
    const std::string png = dir.File(name + ".png");
    EXPECT_TRUE(display.Screenshot(png));
    if (keep) display.Run("cp '" + png + "' '" + std::string(keep) + "/'");
    return png;
  };

  // One expectation on a screenshot: where along a run of pixels from
  // (x, y) of the window the grey gives way to a view (-1: never).
  struct Probe {
    const char* what;
    int x, y, n;
    bool down;
    int at;
  };
  // Screenshots are taken until every probe holds (the window has been laid
  // out and both views drawn at the new size) or 15 s have passed; the last
  // one is then checked probe by probe.
  auto checkShot = [&](const std::string& name, const std::vector<Probe>& probes) {
    std::string png;
    auto holds = [&](const Probe& p) { return FirstViewPixel(png, wx + p.x, wy + p.y, p.n, p.down) == p.at; };
    WaitFor([&] {
      png = shoot(name);
      for (const Probe& p : probes)
        if (!holds(p)) return false;
      return true;
    }, 15);
    for (const Probe& p : probes) EXPECT_TRUE(holds(p)) << name << ": " << p.what;
  };

  // The design size: the views start below a grey band, the 3D view at x 438.
  checkShot("design", {{"2D view top", 200, 25, 400, true, 65 - 25}, {"3D view left", 434, 280, 100, false, 438 - 434}});

  // Switch to HR: the question comes up under the pointer; Return answers
  // Yes, which interpolates the current surface onto the finer grid.
  // Return is pressed until the answer lands (before the question shows,
  // the main window ignores it).
  click(kSwitchX, kSwitchY);
  int tick = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (++tick % 8 == 0) xdo("key Return");
    return program.Console().find("Transmit : m_iNbAPoints : 1089") != std::string::npos;
  }, 20)) << program.Console().substr(0, 3000);
  EXPECT_EQ(Count(program.Console(), "CImageViewUI::cb_m_pbtnSwitchHR_LR\n"), 1);
  ASSERT_TRUE(WaitFor([&] { return Count(program.Console().substr(program.Console().find("Transmit")), "SetNumberIter(") > 2; }, 10));

  // Stop: the iterations stop coming; Resume: they come again.
  // The slice under way when Stop lands may still finish: wait until the
  // count rests, then check that it stays put.
  click(kStopX, kStopY);
  int stopped = iterations();
  WaitFor([&] {
    Sleep(600);
    const int now = iterations();
    const bool rests = now == stopped;
    stopped = now;
    return rests;
  }, 15);
  Sleep(500);
  EXPECT_EQ(iterations(), stopped) << "the solver went on after Stop";
  click(kResumeX, kResumeY);
  EXPECT_TRUE(WaitFor([&] { return iterations() > stopped; }, 5)) << "Resume did not restart the solver";

  // Back to the normal resolution: no question this time.
  const int maps = Count(program.Console(), "CGrid::SetDiscMap()");
  click(kSwitchX, kSwitchY);
  EXPECT_TRUE(WaitFor([&] { return Count(program.Console(), "CGrid::SetDiscMap()") > maps; }, 10));
  EXPECT_EQ(Count(program.Console(), "CImageViewUI::cb_m_pbtnSwitchHR_LR\n"), 2);
  EXPECT_EQ(Count(program.Console(), "Transmit : "), 1);

  // Tall: both views square, side 395, centred in the 856-pixel-high area.
  xdo("windowsize " + id + " 800 1000");
  checkShot("tall", {{"2D view top", 200, 25, 900, true, 252 - 25},
                     {"3D view top", 600, 25, 900, true, 252 - 25},
                     {"2D view bottom row", 200, 252 + 394, 200, true, 0},
                     {"grey below the 2D view", 200, 252 + 395, 200, true, -1}});

  // Wide: both views square, side 556, centred in their halves.
  xdo("windowsize " + id + " 1200 700");
  checkShot("wide", {{"2D view left", 3, 300, 300, false, 21 - 3}, {"3D view left", 580, 300, 300, false, 622 - 580}});

  const std::string console = program.Console();
  EXPECT_EQ(Count(console, "Erreur de repartition"), 0);
  EXPECT_EQ(console.find("Error"), std::string::npos) << console.substr(0, 3000);
}

}  // namespace
