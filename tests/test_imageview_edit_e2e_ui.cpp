// Editing end to end: the real program on an X display of its own, driven
// with xdotool as a user would: a photograph is loaded, three position
// constraints are placed and one is raised, a [p] curve is drawn across the
// photograph, the surface settles, the grid is saved. The saved file is read
// back and the 3D view's screenshot is checked for the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// Where the constraint-kind radio buttons lie in the main window at its
// start size (870 x 660), window pixels.
constexpr int kPositionToolX = 79, kPositionToolY = 575;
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

TEST(ImageViewEditEndToEnd, ConstraintsAndACurveMakeAStepThatIsSaved) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string photo = dir.File("photo.bmp");
  const std::string saved = dir.File("step.grid");
  WritePhotograph(photo);
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1"});
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("CImageViewUI::SetNumberIter(") != std::string::npos; },
      20));

  // Where the window and its two views are.
  CScreenRect window;
  std::vector<CScreenRect> views;
  // (The views may be mapped a moment after the first tick.)
  ASSERT_TRUE(WaitFor(
      [&] {
        views.clear();
        return FindWindows(display.Name(), "Image View", &window, &views) && views.size() == 2;
      },
      10))
      << views.size() << " views";
  const CScreenRect view2D = views[0], view3D = views[1];
  const int wx = window.x, wy = window.y;
  // Screen pixel of an image-plane point of the 2D view (zoom 1, no pan).
  auto screen = [&](double x, double y) {
    const int px = view2D.x + static_cast<int>(x / 100 * view2D.w);
    const int py = view2D.y + static_cast<int>((1 - y / 100) * view2D.h);
    return std::to_string(px) + " " + std::to_string(py);
  };
  auto moveTo = [&](const std::string& at) { MoveTo(display, at); };
  auto click = [&](const std::string& at) { ClickAt(display, at); };
  // A file name typed into the chooser that a key opens.
  auto choose = [&](const std::string& keys, const char* title, const std::string& name) {
    Xdo(display, "key " + keys);
    ASSERT_EQ(Xdo(display, std::string("search --sync --name '") + title + "'"), 0) << title;
    TypeIntoChooser(display, title, name);
  };

  // The photograph.
  choose("shift+alt+o", "please input image file name", photo);
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("New texture generated") != std::string::npos; }, 10))
      << program.Console().substr(0, 2000);

  // Three position constraints; the one on the right is raised by 20.
  click(std::to_string(wx + kPositionToolX) + " " +
        std::to_string(wy + kPositionToolY));  // "Position constraint"
  click(screen(25, 30));
  click(screen(25, 70));
  std::vector<std::string> raise;
  for (int k = 0; k <= 10; ++k) raise.push_back(screen(75, 50 + 2 * k));
  DragThrough(display, raise, 30, 50);
  Sleep(100);

  // A [p] curve from the top of the photograph to its bottom: a click, then
  // Enter with the pointer at the other end.
  EXPECT_EQ(program.Console().find("Creation d'une nouvelle contrainte"), std::string::npos)
      << "the normal tool made the constraints";
  click(std::to_string(wx + kCurveToolX) + " " +
        std::to_string(wy + kCurveToolY));  // "Curve constraint"
  moveTo(screen(50, 99.8));
  Xdo(display, "key p");
  click(screen(50, 99.8));
  moveTo(screen(50, 0.2));
  Xdo(display, "key Return");

  // The surface settles: the solver converges and stops reporting.
  ASSERT_TRUE(WaitFor(
      [&] { return Occurrences(program.Console(), "contour with 2 nodes added ") == 1; }, 10))
      << program.Console().substr(0, 3000);
  const size_t added = program.Console().find("contour with 2 nodes added ");
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string& c = program.Console();
        return c.find("is too small", added) != std::string::npos ||
               c.find("of the height range after", added) != std::string::npos;
      },
      60))
      << "the solver did not converge";

  // The 3D view, tilted by a drag so that the step shows.
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/imageview_edit_e2e.png";
  // (PPM: no time stamps in the file, so equal screens give equal files.)
  const std::string unTilted = dir.File("before.ppm"), now = dir.File("now.ppm");
  ASSERT_TRUE(display.Screenshot(unTilted));
  const int cx = view3D.x + view3D.w / 2, cy = view3D.y + view3D.h / 2;
  std::vector<std::string> tilt;
  for (int k = 0; k <= 8; ++k) tilt.push_back(At(cx, cy - 40 + 10 * k));
  DragThrough(display, tilt, 30);
  // The screen has settled once two screenshots in a row agree and differ
  // from the one before the drag (a loaded machine draws the drag late).
  const bool settled = WaitForSteadyScreen(display, now, 20, ReadFile(unTilted));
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
  const bool written = WaitFor(
      [&] {
        const bool chooserOpen =
            Xdo(display, "search --onlyvisible --name '^please input grid file name$'") == 0;
        if (!chooserOpen && ++tick % 10 == 0) Xdo(display, "key Escape");
        return !ReadFile(saved).empty();
      },
      30);
  if (!written)
    display.Screenshot(std::string(PHOTORELIEF_BUILD_DIR) + "/imageview_edit_e2e_save.png");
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
  for (const CPointCstr* p : r)
    EXPECT_NEAR(grid.SurfaceHeightAt(p->m_dX, p->m_dY), p->m_dHeight, 0.01);
  const double jump = std::fabs(grid.SurfaceHeightAt(51.5, 50) - grid.SurfaceHeightAt(49, 50));
  const double before = std::fabs(grid.SurfaceHeightAt(46.5, 50) - grid.SurfaceHeightAt(44, 50));
  const double after = std::fabs(grid.SurfaceHeightAt(56.5, 50) - grid.SurfaceHeightAt(54, 50));
  EXPECT_GT(jump, 5.0);
  EXPECT_GT(jump, 5 * std::max(before, after));

  // In the screenshot the outline of the tilted surface jumps where the
  // curve cuts it: the two halves lie at different heights.
  const CGreyImage view = GreyCrop(display, shot, view3D, dir.File("view3d.pgm"));
  ASSERT_GT(view.w, 0);
  const std::vector<int> jumps = OutlineJumps(view);
  ASSERT_GT(jumps.size(), 100u) << "the surface fills the 3D view";
  std::vector<int> sorted = jumps;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_LE(sorted[sorted.size() / 2], 1) << "a smooth outline elsewhere";
  EXPECT_GE(sorted.back(), 10) << "the step; see " << shot;
}

}  // namespace
