// Scissors and animation end to end: the real program on an X display of its
// own, driven with xdotool as a user would. A photograph with one curved
// edge is opened, two position constraints go left of the edge and a raised
// one right of it, the scissors window traces the edge with three clicks and
// Enter; the new [p] curve shows in the 2D view and cuts a step into the
// surface in the 3D view. Then a short camera animation is recorded from the
// animation panel and exported, and the frame files are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/Bmp.h"
#include "views/FrameCapture.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// Main-window places at its start size (870 x 660), window pixels.
constexpr int kPositionToolX = 79, kPositionToolY = 575;
constexpr int kRecordButtonX = 514, kRecordButtonY = 598;
constexpr int kScissorsButtonX = 514, kScissorsButtonY = 619;
const char* const kScissorsTitle =
    "Click to set key points - Press Enter set the last point and finish";
const char* const kPanelTitle = "Animation Record Interface";

constexpr int kPhoto = 256;
// Column of the photograph's edge on picture row r (row 0 at the top).
int EdgeColumn(int r) { return static_cast<int>(std::lround(128 + 24 * std::sin(r / 40.0))); }

// Dark left of the edge, light from it on, stored bottom row first.
void WritePhotograph(const std::string& file) {
  std::vector<unsigned char> rgb(3 * kPhoto * kPhoto);
  for (int r = 0; r < kPhoto; ++r)
    for (int c = 0; c < kPhoto; ++c)
      for (int k = 0; k < 3; ++k)
        rgb[3 * ((kPhoto - 1 - r) * kPhoto + c) + k] = c < EdgeColumn(r) ? 50 : 210 - 30 * k;
  ASSERT_TRUE(Global::SaveBMP(file.c_str(), rgb.data(), kPhoto, kPhoto, 1));
}

TEST(ScissorsEndToEnd, TracedEdgeCutsTheSurfaceAndARecordedAnimationIsExported) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string photo = dir.File("photo.bmp");
  WritePhotograph(photo);
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1", photo});
  ASSERT_TRUE(program.Started());
  // The scissors window gets the photograph when it is loaded.
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("Width 256\nHeight 256\n") != std::string::npos; }, 20))
      << program.Console().substr(0, 2000);
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("CImageViewUI::SetNumberIter(") != std::string::npos; },
      20));

  CScreenRect window;
  std::vector<CScreenRect> views;
  ASSERT_TRUE(FindWindows(display.Name(), "Image View", &window, &views));
  ASSERT_EQ(views.size(), 2u);
  const CScreenRect view2D = views[0], view3D = views[1];
  const int wx = window.x, wy = window.y;
  auto screen2D = [&](double x, double y) {
    return At(view2D.x + static_cast<int>(x / 100 * view2D.w),
              view2D.y + static_cast<int>((1 - y / 100) * view2D.h));
  };
  auto moveTo = [&](const std::string& at) { MoveTo(display, at); };
  auto click = [&](const std::string& at) { ClickAt(display, at); };
  // The screen has settled once two screenshots in a row agree.
  auto settle = [&] { return WaitForSteadyScreen(display, dir.File("now.ppm"), 20); };
  auto drag3D = [&](int steps) {
    const int cx = view3D.x + view3D.w / 2, cy = view3D.y + view3D.h / 2;
    std::vector<std::string> points;
    for (int k = 0; k <= steps; ++k) points.push_back(At(cx, cy - 40 + 10 * k));
    DragThrough(display, points, 40);
    Sleep(300);
  };

  // Two constraints left of the edge; one right of it, raised by a drag.
  click(At(wx + kPositionToolX, wy + kPositionToolY));
  click(screen2D(15, 30));
  click(screen2D(15, 70));
  std::vector<std::string> raise;
  for (int k = 0; k <= 15; ++k) raise.push_back(screen2D(85, 50 + 2 * k));
  DragThrough(display, raise, 30, 50);
  Sleep(300);
  settle();  // the 3D view may still be moving; only the 2D view is compared
  const std::string before = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_before.png";
  ASSERT_TRUE(display.Screenshot(before));

  // The scissors window: three key points down the edge, then Enter.
  click(At(wx + kScissorsButtonX, wy + kScissorsButtonY));
  ASSERT_EQ(Xdo(display, std::string("search --sync --name '") + kScissorsTitle + "'"), 0);
  CScreenRect scissors;
  ASSERT_TRUE(
      WaitFor([&] { return FindWindows(display.Name(), kScissorsTitle, &scissors, nullptr); }, 5));
  ASSERT_EQ(scissors.w, 445);
  ASSERT_EQ(scissors.h, 439);
  // At zoom 1 the photograph is centred in the window.
  const int bx0 = scissors.x + 445 / 2 - kPhoto / 2, by0 = scissors.y + 439 / 2 - kPhoto / 2;
  auto onPicture = [&](int c, int r) { return At(bx0 + c, by0 + r); };
  const int rows[] = {0, 128, kPhoto - 1};
  for (int r : rows) {
    moveTo(onPicture(EdgeColumn(r) + 6, r));  // the wire follows the pointer
    click(onPicture(EdgeColumn(r), r));
  }
  const std::string traced = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_traced.png";
  ASSERT_TRUE(display.Screenshot(traced));
  const size_t mark = program.Console().size();
  Xdo(display, "key Return");
  ASSERT_TRUE(WaitFor(
      [&] {
        return program.Console().find("CScissorsView::ExportContour()", mark) != std::string::npos;
      },
      10))
      << program.Console().substr(mark, 2000);
  EXPECT_EQ(
      program.Console().find(
          "current seed position: ( " +
          std::to_string(EdgeColumn(0)).insert(0, 4 - std::to_string(EdgeColumn(0)).size(), ' ') +
          " ,    0 )."),
      program.Console().find("current seed position: ("));
  ASSERT_TRUE(
      WaitFor([&] { return !FindWindows(display.Name(), kScissorsTitle, &scissors, nullptr); }, 5))
      << "Enter hides the scissors window";
  const size_t added = program.Console().find("contour with ", mark);
  ASSERT_NE(added, std::string::npos);
  // The 2D view: the curve runs along the edge. In the screenshot the
  // pixels that changed at each picture row lie at the edge (polled: a
  // loaded machine draws late).
  const std::string after = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_2d.png";
  moveTo(At(wx + 400, wy + 640));
  const CGreyImage g0 = GreyCrop(display, before, view2D, dir.File("before.pgm"));
  ASSERT_GT(g0.w, 0);
  CGreyImage g1;
  int rowsNearEdge = 0, rowsChecked = 0;
  WaitFor(
      [&] {
        if (!display.Screenshot(after)) return false;
        g1 = GreyCrop(display, after, view2D, dir.File("after.pgm"));
        if (g1.w != g0.w || g1.h != g0.h) return false;
        rowsNearEdge = rowsChecked = 0;
        for (int r = 16; r < kPhoto - 16; r += 8) {
          const int y = static_cast<int>((r + 0.5) / kPhoto * view2D.h);
          const int expected = static_cast<int>((EdgeColumn(r) + 0.5) / kPhoto * view2D.w);
          int nearest = 1 << 20;
          for (int x = 0; x < g1.w; ++x)
            if (std::abs(g1.at(x, y) - g0.at(x, y)) > 40)
              nearest = std::min(nearest, std::abs(x - expected));
          ++rowsChecked;
          rowsNearEdge += nearest <= 4;
        }
        return rowsNearEdge >= rowsChecked * 9 / 10;
      },
      20);
  EXPECT_GE(rowsNearEdge, rowsChecked * 9 / 10) << "see " << after;

  // The 3D view, tilted by a drag: as the solver goes on, the outline
  // comes to jump where the curve cuts the surface (the two halves lie at
  // different heights) and stays smooth elsewhere.
  drag3D(12);
  const std::string tilted = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_3d.png";
  std::vector<int> jumps;
  const bool stepped = WaitFor(
      [&] {
        if (!display.Screenshot(tilted)) return false;
        jumps = OutlineJumps(GreyCrop(display, tilted, view3D, dir.File("view3d.pgm")));
        if (jumps.size() <= 100) return false;
        std::sort(jumps.begin(), jumps.end());
        return jumps[jumps.size() / 2] <= 1 && jumps.back() >= 10;
      },
      60);
  ASSERT_GT(jumps.size(), 100u) << "the surface fills the 3D view";
  EXPECT_LE(jumps[jumps.size() / 2], 1) << "a smooth outline elsewhere";
  EXPECT_TRUE(stepped) << "the step; see " << tilted;

  // A short animation: the panel, Record (starts paused), Pause (records),
  // a few camera moves, Stop, Export.
  click(At(wx + kRecordButtonX, wy + kRecordButtonY));
  CScreenRect panel;
  ASSERT_TRUE(
      WaitFor([&] { return FindWindows(display.Name(), kPanelTitle, &panel, nullptr); }, 5));
  click(At(panel.x + 25, panel.y + 25));  // Record
  click(At(panel.x + 70, panel.y + 25));  // Pause: recording runs
  drag3D(6);
  // The drag brought the main window to the front, as a click does under
  // a window manager: the panel is raised again.
  Xdo(display, std::string("search --name '") + kPanelTitle + "' windowraise");
  Sleep(200);
  click(At(panel.x + 25, panel.y + 70));   // Stop
  click(At(panel.x + 115, panel.y + 70));  // Export
  // The question opens with its "Yes" (Return) button under the pointer:
  // Return until the file chooser is there.
  const char* chooser = "please input template file name, without extension";
  int presses = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (++presses % 10 == 0) Xdo(display, "key Return");
        return Xdo(display, std::string("search --name '") + chooser + "'") == 0;
      },
      15))
      << "see scissors_e2e_export.png: "
      << (display.Screenshot(std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_export.png"), "");
  const std::string take = dir.File("take");
  TypeIntoChooser(display, chooser, take);
  // "Export finished", then the frames.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(AnimationFrameName(take, 0)); }, 20));
  int tick = 0;
  WaitFor(
      [&] {
        if (++tick % 10 == 0) Xdo(display, "key Return");
        return FindWindows(display.Name(), kPanelTitle, &panel, nullptr);
      },
      15);
  int frames = 0;
  while (fs::exists(AnimationFrameName(take, frames))) ++frames;
  EXPECT_GE(frames, 3) << "one frame per draw while recording";
  int w = 0, h = 0;
  std::vector<std::vector<unsigned char>> pictures;
  for (int k : {0, frames - 1}) {
    unsigned char* data = nullptr;
    ASSERT_TRUE(Global::LoadBMP(AnimationFrameName(take, k).c_str(), &data, &w, &h, 1)) << k;
    EXPECT_EQ(w, view3D.w);
    EXPECT_EQ(h, view3D.h);
    pictures.emplace_back(data, data + static_cast<size_t>(w) * h * 3);
    free(data);
  }
  EXPECT_TRUE(pictures[0] != pictures[1])
      << "the camera moved between the first and the last frame";
  // A third-party reader takes the frames too.
  EXPECT_EQ(display.Run("identify '" + AnimationFrameName(take, frames - 1) + "' >/dev/null 2>&1"),
            0);
  // The 2D view, hidden while the frames were drawn, is back with its
  // photograph and the curve.
  moveTo(At(wx + 400, wy + 640));
  ASSERT_TRUE(settle());
  const std::string end = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_end.png";
  ASSERT_TRUE(display.Screenshot(end));
  const CGreyImage g2 = GreyCrop(display, end, view2D, dir.File("end.pgm"));
  ASSERT_EQ(g2.w, g1.w);
  size_t same = 0;
  for (size_t k = 0; k < g2.pixels.size(); ++k) same += std::abs(g2.pixels[k] - g1.pixels[k]) <= 8;
  EXPECT_GE(same, g2.pixels.size() * 95 / 100) << "see " << end;
  const std::string copy = std::string(PHOTORELIEF_BUILD_DIR) + "/scissors_e2e_frame.bmp";
  fs::copy_file(AnimationFrameName(take, frames - 1), copy, fs::copy_options::overwrite_existing);
}

}  // namespace
