// The real program on an X display of its own, driven with xdotool: the
// solver switched to high resolution answering its question, stopped and
// resumed with the radio pair, switched back, and the window resized to a
// tall and a wide shape, checked on the console and on screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// How far along the run the window's grey background gives way to a view
// (its black background or its grid lines); -1 when it never does.
int FirstViewPixel(const std::string& png, int x, int y, int n, bool down) {
  const std::vector<unsigned char> b =
      down ? ScreenPixels(png, x, y, 1, n) : ScreenPixels(png, x, y, n, 1);
  for (size_t k = 0; k + 2 < b.size(); k += 3) {
    const bool grey =
        std::abs(b[k] - 192) <= 4 && std::abs(b[k + 1] - 192) <= 4 && std::abs(b[k + 2] - 192) <= 4;
    if (!grey) return static_cast<int>(k / 3);
  }
  return -1;
}

TEST(RunControlEndToEnd, StopResumeSwitchResolutionAndResize) {
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no Xvfb";
  CTempDir dir;
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1"}, {true, true});
  auto xdo = [&](const std::string& command) { return Xdo(display, command); };
  auto iterations = [&] { return Occurrences(program.Console(), "CImageViewUI::SetNumberIter("); };
  ASSERT_TRUE(WaitFor([&] { return iterations() > 0; }, 20)) << program.Console();
  const std::string id = VisibleWindow(display, "Image View");
  ASSERT_FALSE(id.empty());
  int wx = 0, wy = 0;
  ASSERT_TRUE(WindowOrigin(display, id, &wx, &wy));
  // A click at a window pixel, the pointer resting on it first.
  auto click = [&](int x, int y) { ClickAt(display, At(wx + x, wy + y)); };
  // Where the compact layout puts the buttons in the 870 x 660 window.
  const int kSwitchX = 722, kSwitchY = 566, kStopX = 681, kStopY = 602, kResumeX = 681,
            kResumeY = 625;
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
    auto holds = [&](const Probe& p) {
      return FirstViewPixel(png, wx + p.x, wy + p.y, p.n, p.down) == p.at;
    };
    WaitFor(
        [&] {
          png = shoot(name);
          for (const Probe& p : probes)
            if (!holds(p)) return false;
          return true;
        },
        15);
    for (const Probe& p : probes) EXPECT_TRUE(holds(p)) << name << ": " << p.what;
  };

  // The design size: the views start below a grey band, the 3D view at x 438.
  checkShot("design", {{"2D view top", 200, 25, 400, true, 65 - 25},
                       {"3D view left", 434, 280, 100, false, 438 - 434}});

  // Switch to HR: the question comes up under the pointer; Return answers
  // Yes, which interpolates the current surface onto the finer grid.
  // Return is pressed until the answer lands (before the question shows,
  // the main window ignores it).
  click(kSwitchX, kSwitchY);
  int tick = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (++tick % 8 == 0) xdo("key Return");
        return program.Console().find("Transmit : m_iNbAPoints : 1089") != std::string::npos;
      },
      20))
      << program.Console().substr(0, 3000);
  EXPECT_EQ(Occurrences(program.Console(), "CImageViewUI::cb_m_pbtnSwitchHR_LR\n"), 1);
  ASSERT_TRUE(WaitFor(
      [&] {
        return Occurrences(program.Console().substr(program.Console().find("Transmit")),
                           "SetNumberIter(") >= 2;
      },
      10))
      << program.Console().substr(program.Console().find("Transmit"));

  // Stop: the iterations stop coming; Resume: they come again.
  // The slice under way when Stop lands may still finish: wait until the
  // count rests, then check that it stays put.
  click(kStopX, kStopY);
  int stopped = iterations();
  WaitFor(
      [&] {
        Sleep(600);
        const int now = iterations();
        const bool rests = now == stopped;
        stopped = now;
        return rests;
      },
      15);
  Sleep(500);
  EXPECT_EQ(iterations(), stopped) << "the solver went on after Stop";
  click(kResumeX, kResumeY);
  EXPECT_TRUE(WaitFor([&] { return iterations() > stopped; }, 5))
      << "Resume did not restart the solver";

  // Back to the normal resolution: no question this time.
  const int maps = Occurrences(program.Console(), "CGrid::SetDiscMap()");
  click(kSwitchX, kSwitchY);
  EXPECT_TRUE(
      WaitFor([&] { return Occurrences(program.Console(), "CGrid::SetDiscMap()") > maps; }, 10));
  EXPECT_EQ(Occurrences(program.Console(), "CImageViewUI::cb_m_pbtnSwitchHR_LR\n"), 2);
  EXPECT_EQ(Occurrences(program.Console(), "Transmit : "), 1);

  // Tall: both views square, side 395, centred in the 856-pixel-high area.
  xdo("windowsize " + id + " 800 1000");
  checkShot("tall", {{"2D view top", 200, 25, 900, true, 252 - 25},
                     {"3D view top", 600, 25, 900, true, 252 - 25},
                     {"2D view bottom row", 200, 252 + 394, 200, true, 0},
                     {"grey below the 2D view", 200, 252 + 395, 200, true, -1}});

  // Wide: both views square, side 556, centred in their halves.
  xdo("windowsize " + id + " 1200 700");
  checkShot("wide", {{"2D view left", 3, 300, 300, false, 21 - 3},
                     {"3D view left", 580, 300, 300, false, 622 - 580}});

  const std::string console = program.Console();
  EXPECT_EQ(Occurrences(console, "Erreur de repartition"), 0);
  EXPECT_EQ(console.find("Error"), std::string::npos) << console.substr(0, 3000);
}

}  // namespace
