// The real program on a display of its own: the 3D view shows the start-up
// surface's grid at its place in the window, and a left drag in it turns the
// surface away from the top view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

// The rows of the 3D view's rectangle (438, 65, 430 x 430 in the laid-out window)
// that hold pixels of the grey grid, from a screenshot of the window.
struct CGridRows {
  int first = -1, last = -1, count = 0;  // rows with grey, and grey pixels
};

bool ReadGridRows(const CPrivateDisplay& display, const CTempDir& dir, int wx, int wy, CGridRows* rows) {
  const std::string png = dir.File("shot.png"), ppm = dir.File("view.ppm");
  if (!display.Screenshot(png)) return false;
  const std::string crop = "430x430+" + std::to_string(wx + 438) + "+" + std::to_string(wy + 65);
  if (std::system(("convert '" + png + "' -crop " + crop + " +repage -depth 8 ppm:'" + ppm + "'").c_str()) != 0)
    return false;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w != 430 || h != 430) return false;
  std::string data(static_cast<size_t>(w) * h * 3, '\0');
  in.read(&data[0], static_cast<std::streamsize>(data.size()));
  *rows = CGridRows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(&data[3 * (static_cast<size_t>(y) * w + x)]);
      if (std::abs(p[0] - 179) > 12 || p[0] != p[1] || p[1] != p[2]) continue;
      ++rows->count;
      if (rows->first < 0) rows->first = y;
      rows->last = y;
    }
  return true;
}

TEST(GridViewEndToEnd, TheProgramShowsTheStartupSurfaceAndALeftDragTurnsIt) {
  if (std::system("command -v xdotool >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick missing";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string log = dir.File("console.txt");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!freopen(log.c_str(), "w", stdout)) _exit(127);
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("HOME", dir.Path().c_str(), 1);
    execl(PHOTORELIEF_GUI_EXE, PHOTORELIEF_GUI_EXE, "--seed", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  struct CKill {
    pid_t pid;
    ~CKill() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } killer{pid};

  // The window's place on the screen.
  const std::string geometry = dir.File("geometry.txt");
  int wx = -1, wy = -1;
  for (int k = 0; k < 100 && wx < 0; ++k) {
    display.Run("xdotool search --name '^Image View$' getwindowgeometry --shell > '" + geometry + "' 2>/dev/null");
    std::istringstream in(ReadFile(geometry));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("X=", 0) == 0) wx = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) wy = std::atoi(line.c_str() + 2);
    }
    if (wx < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(wx, 0) << "the window did not appear";
  for (int k = 0; k < 100 && ReadFile(log).find("CImageViewUI::SetNumberIter(") == std::string::npos; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Seen from the top the 100 x 100 grid fills 100 / 141 of the view's height.
  // (The first frames may still be on their way.)
  CGridRows top;
  for (int k = 0; k < 20 && top.count < 5000; ++k) {
    ASSERT_TRUE(ReadGridRows(display, dir, wx, wy, &top));
    if (top.count < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(top.count, 5000);
  EXPECT_NEAR(top.last - top.first, 430 * 100 / (2 * 70.7), 6);

  // A left drag of 150 pixels downwards tilts it: it gets flatter on screen.
  const int cx = wx + 438 + 215, cy = wy + 65 + 215;
  // One xdotool call per step: the toolkit then sees each motion with the
  // button held.
  ASSERT_EQ(display.Run("xdotool mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) +
                        " mousedown 1"),
            0);
  for (int k = 0; k < 30; ++k) ASSERT_EQ(display.Run("xdotool mousemove_relative --sync 0 5"), 0);
  ASSERT_EQ(display.Run("xdotool mouseup 1"), 0);
  CGridRows tilted;
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(ReadGridRows(display, dir, wx, wy, &tilted));
    if (tilted.last - tilted.first < (top.last - top.first) * 0.9) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(tilted.count, 2000);
  EXPECT_LT(tilted.last - tilted.first, (top.last - top.first) * 0.9);
  EXPECT_GT(tilted.last - tilted.first, (top.last - top.first) * 0.3);
}

}  // namespace
