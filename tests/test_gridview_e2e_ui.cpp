// The real program on a display of its own: the 3D view shows the start-up
// surface's grid at its place in the window, and a left drag in it turns the
// surface away from the top view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// The rows of the 3D view's rectangle (438, 65, 430 x 430 in the laid-out window)
// that hold pixels of the grey grid, from a screenshot of the window.
struct CGridRows {
  int first = -1, last = -1, count = 0;  // rows with grey, and grey pixels
};

bool ReadGridRows(const CPrivateDisplay& display, const CTempDir& dir, int wx, int wy,
                  CGridRows* rows) {
  const std::string png = dir.File("shot.png");
  if (!display.Screenshot(png)) return false;
  const int w = 430, h = 430;
  const std::vector<unsigned char> data = ScreenPixels(png, wx + 438, wy + 65, w, h);
  if (data.size() != static_cast<size_t>(w) * h * 3) return false;
  *rows = CGridRows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &data[3 * (static_cast<size_t>(y) * w + x)];
      if (std::abs(p[0] - 179) > 12 || p[0] != p[1] || p[1] != p[2]) continue;
      ++rows->count;
      if (rows->first < 0) rows->first = y;
      rows->last = y;
    }
  return true;
}

TEST(GridViewEndToEnd, TheProgramShowsTheStartupSurfaceAndALeftDragTurnsIt) {
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1"});
  ASSERT_TRUE(program.Started());

  // The window's place on the screen. (The waits below give a machine with
  // every core busy its time: each ends as soon as what it waits for holds.)
  int wx = -1, wy = -1;
  WaitFor(
      [&] {
        return ParseGeometry(
            Output(display, "xdotool search --name '^Image View$' getwindowgeometry --shell"), &wx,
            &wy);
      },
      30);
  ASSERT_GE(wx, 0) << "the window did not appear";
  ASSERT_TRUE(program.WaitForConsole("CImageViewUI::SetNumberIter(", 30));

  // Seen from the top the 100 x 100 grid fills 100 / 141 of the view's height.
  // (The first frames may still be on their way.)
  CGridRows top;
  bool read = true;
  WaitFor([&] { return !(read = ReadGridRows(display, dir, wx, wy, &top)) || top.count > 5000; },
          30);
  ASSERT_TRUE(read);
  EXPECT_GT(top.count, 5000);
  EXPECT_NEAR(top.last - top.first, 430 * 100 / (2 * 70.7), 6);

  // A left drag of 150 pixels downwards tilts it: it gets flatter on screen.
  const int cx = wx + 438 + 215, cy = wy + 65 + 215;
  // One xdotool call per step: the toolkit then sees each motion with the
  // button held.
  ASSERT_EQ(display.Run("xdotool mousemove --sync " + std::to_string(cx) + " " +
                        std::to_string(cy) + " mousedown 1"),
            0);
  for (int k = 0; k < 30; ++k) ASSERT_EQ(display.Run("xdotool mousemove_relative --sync 0 5"), 0);
  ASSERT_EQ(display.Run("xdotool mouseup 1"), 0);
  CGridRows tilted;
  WaitFor(
      [&] {
        return !(read = ReadGridRows(display, dir, wx, wy, &tilted)) ||
               (tilted.count > 2000 && tilted.last - tilted.first < (top.last - top.first) * 0.9);
      },
      30);
  ASSERT_TRUE(read);
  if (!(tilted.last - tilted.first < (top.last - top.first) * 0.9))
    display.Screenshot(std::string(PHOTORELIEF_BUILD_DIR) + "/gridview_e2e_drag.png");
  EXPECT_GT(tilted.count, 2000);
  EXPECT_LT(tilted.last - tilted.first, (top.last - top.first) * 0.9)
      << "see gridview_e2e_drag.png in the build folder\n"
      << program.Console().substr(program.Console().size() > 3000 ? program.Console().size() - 3000
                                                                  : 0);
  EXPECT_GT(tilted.last - tilted.first, (top.last - top.first) * 0.3);
}

}  // namespace
