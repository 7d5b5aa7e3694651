// Starting from a depth map, end to end: the real program on an X display
// of its own opens a photograph of a step; "Load depth map…" in the Depth
// map menu reads a map that blurs the step, its dialog is accepted; a [p]
// curve is drawn along the step; the corrected surface is exported as STL.
// In the printed solid the step is sharp: the relief on either side of the
// curve, 1.5 % of the width away, differs by most of the relief's depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/Bmp.h"
#include "io/Png.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// The curve-constraint radio button in the main window at its start size.
constexpr int kCurveToolX = 74, kCurveToolY = 620;

// A 256 x 256 photograph: dark on the left half, light on the right.
void WritePhotograph(const std::string& file) {
  const int w = 256, h = 256;
  std::vector<unsigned char> rgb(3 * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) rgb[3 * (r * w + c) + k] = c < w / 2 ? 60 : 220;
  ASSERT_TRUE(Global::SaveBMP(file.c_str(), rgb.data(), w, h, 1));
}

// The depth map of that step, blurred by a Gaussian of sigma 1.5 % of the
// width: black on the left, white on the right.
void WriteBlurredMap(const std::string& file) {
  const int n = 257;
  std::vector<uint16_t> grey(n * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double fx = c / double(n - 1);
      grey[r * n + c] = static_cast<uint16_t>(
          std::lround(65535 * 0.5 * std::erfc(-(fx - 0.5) / (0.015 * std::sqrt(2.0)))));
    }
  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(Global::EncodePNG_Grey16(grey.data(), n, n, {}, png, error)) << error;
  WriteFile(file, std::string(png.begin(), png.end()));
}

// The mean height of the top surface's vertices of a binary STL within a
// band of x, in millimetres above the base's underside.
double MeanTopHeight(const std::string& stl, double x0, double x1, double base) {
  double sum = 0.0;
  int count = 0;
  if (stl.size() < 84) return NAN;
  uint32_t triangles = 0;
  std::memcpy(&triangles, stl.data() + 80, 4);
  for (uint32_t t = 0; t < triangles && 84 + 50 * (t + 1) <= stl.size(); ++t)
    for (int v = 0; v < 3; ++v) {
      float p[3];
      std::memcpy(p, stl.data() + 84 + 50 * t + 12 + 12 * v, 12);
      if (p[0] >= x0 && p[0] <= x1 && p[1] > 10 && p[1] < 90 && p[2] > base + 1e-3) {
        sum += p[2];
        ++count;
      }
    }
  return count ? sum / count : NAN;
}

TEST(DepthMapEndToEnd, AMapLoadedThroughTheMenuIsSharpenedByACurveAndExportedAsStl) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick is not installed";
  CTempDir dir;
  const std::string photo = dir.File("step.bmp"), map = dir.File("blurred.png");
  const std::string stl = dir.File("relief.stl");
  WritePhotograph(photo);
  WriteBlurredMap(map);
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1", photo});
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("New texture generated") != std::string::npos; }, 20))
      << program.Console().substr(0, 2000);
  auto xdo = [&](const std::string& args) { return Xdo(display, args); };
  auto shown = [&](const std::string& title, double seconds) {
    return WaitFor([&] { return xdo("search --onlyvisible --name '^" + title + "$'") == 0; },
                   seconds);
  };
  auto pointAt = [&](const std::string& title, int x, int y) {
    xdo("search --onlyvisible --name '^" + title + "$' mousemove --window %1 " + std::to_string(x) +
        " " + std::to_string(y));
    Sleep(200);
  };
  // A menu key and an item key; on a busy machine a key can arrive before
  // the menu is up, so the pair is tried again until `title` shows.
  auto pick = [&](const std::string& menu, const std::string& item, const std::string& title) {
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
      pointAt("Image View", 400, 300);
      xdo("key Escape");
      xdo("key " + menu);
      Sleep(400 + 300 * attempt);
      xdo("key " + item);
      open = shown(title, 3);
    }
    return open;
  };
  auto typeName = [&](const std::string& title, const std::string& name,
                      const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3 && !done() && shown(title, 1); ++attempt) {
      pointAt(title, 30, 30);
      xdo("key ctrl+a");
      xdo("type --delay 10 '" + name + "'");
      xdo("key Return");
      WaitFor(done, 8);
    }
    return done();
  };

  // Depth map > Load depth map…, the file, then the dialog's OK.
  ASSERT_TRUE(pick("alt+p", "l", "please input depth map file name"))
      << program.Console().substr(0, 2000);
  ASSERT_TRUE(
      typeName("please input depth map file name", map, [&] { return shown("Depth map", 0.1); }));
  pointAt("Depth map", 150, 100);
  xdo("key Return");
  ASSERT_TRUE(WaitFor(
      [&] {
        return program.Console().find("Depth map\t\t" + map +
                                      ": 257 x 257 samples, black 0, "
                                      "white 20, weight 1") != std::string::npos;
      },
      10))
      << program.Console().substr(0, 3000);

  // The surface settles on the map first.
  const size_t taken = program.Console().find("Depth map\t\t");
  auto settledAfter = [&](size_t from) {
    const std::string c = program.Console();
    return c.find("is too small", from) != std::string::npos ||
           c.find("of the height range after", from) != std::string::npos;
  };
  EXPECT_TRUE(WaitFor([&] { return settledAfter(taken); }, 60)) << "no convergence on the map";

  // Where the window and its 2D view are, now that the window has its
  // place and size.
  CScreenRect window;
  std::vector<CScreenRect> views;
  ASSERT_TRUE(WaitFor(
      [&] {
        views.clear();
        return FindWindows(display.Name(), "Image View", &window, &views) && views.size() == 2;
      },
      10));
  const CScreenRect view2D = views[0];
  auto screen = [&](double x, double y) {
    return At(view2D.x + static_cast<int>(x / 100 * view2D.w),
              view2D.y + static_cast<int>((1 - y / 100) * view2D.h));
  };

  // A [p] curve along the step, from near the top of the photograph to near
  // its bottom (drawn again if a busy machine lost a click or the Enter).
  // The map holds each side, so the curve need not reach the border.
  auto curveAdded = [&] { return program.Console().find(" nodes added ") != std::string::npos; };
  for (int attempt = 0; attempt < 3 && !curveAdded(); ++attempt) {
    ClickAt(display, At(window.x + kCurveToolX, window.y + kCurveToolY));
    MoveTo(display, screen(50, 98));
    xdo("key p");
    ClickAt(display, screen(50, 98));
    MoveTo(display, screen(50, 2));
    xdo("key Return");
    WaitFor(curveAdded, 10);
  }
  ASSERT_TRUE(curveAdded()) << program.Console().substr(0, 3000);
  const size_t added = program.Console().find(" nodes added ");
  ASSERT_TRUE(WaitFor([&] { return settledAfter(added); }, 60)) << "the solver did not converge";

  // Export > Export STL, the sizes accepted, the file named.
  ASSERT_TRUE(pick("alt+x", "l", "STL sizes")) << program.Console().substr(0, 2000);
  pointAt("STL sizes", 150, 80);
  xdo("key Return");
  ASSERT_TRUE(shown("please input STL file name", 10));
  ASSERT_TRUE(typeName("please input STL file name", stl, [&] {
    return program.Console().find("ExportSTL\t\t") != std::string::npos;
  })) << program.Console().substr(0, 3000);

  // The solid's relief (10 mm deep over a 2 mm base): the step is sharp.
  const std::string solid = ReadFile(stl);
  ASSERT_GT(solid.size(), 84u);
  const double left = MeanTopHeight(solid, 47.5, 48.8, 2.0);
  const double right = MeanTopHeight(solid, 51.2, 52.5, 2.0);
  EXPECT_GE(right - left, 8.0) << "left " << left << ", right " << right;
  EXPECT_NEAR(MeanTopHeight(solid, 5, 30, 2.0), 2.0, 1.0);
  EXPECT_NEAR(MeanTopHeight(solid, 70, 95, 2.0), 12.0, 1.0);
}

}  // namespace
