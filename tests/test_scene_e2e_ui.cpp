// The scene's history, its unsaved edits, typed values and the photograph's
// proportions end to end: the real program on an X display of its own,
// driven with xdotool as a user would, and the grid files it saves read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "solver/PointCstr.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// The "Position constraint" radio button in the main window at its start
// size, window pixels.
constexpr int kPositionToolX = 79, kPositionToolY = 575;

// The running program, its window and its views, and what a user does.
class CSession {
 public:
  CSession(const CPrivateDisplay& display, const CTempDir& dir,
           const std::vector<std::string>& args = {})
      : m_Display(display), m_Program(PHOTORELIEF_GUI_EXE, display, dir, WithSeed(args)) {}

  // Waits for the first tick and finds the window and its two views.
  bool Start() {
    if (!m_Program.Started()) return false;
    if (!WaitFor(
            [&] { return Console().find("CImageViewUI::SetNumberIter(") != std::string::npos; },
            20))
      return false;
    return WaitFor(
        [&] {
          views.clear();
          return FindWindows(m_Display.Name(), "Image View", &window, &views) && views.size() == 2;
        },
        10);
  }

  std::string Console() const { return m_Program.Console(); }
  // The screen pixel of an image-plane point of the 2D view (zoom 1, no pan)
  // of a w x h world rectangle.
  std::string On2D(double x, double y, double w = 100, double h = 100) const {
    const CScreenRect& v = views[0];
    return At(v.x + static_cast<int>(x / w * v.w), v.y + static_cast<int>((1 - y / h) * v.h));
  }
  void Click(const std::string& at) const { ClickAt(m_Display, at); }
  void Key(const std::string& keys) const { Xdo(m_Display, "key " + keys); }
  void PositionTool() const { Click(At(window.x + kPositionToolX, window.y + kPositionToolY)); }
  // Whether a window titled `title` shows up within `seconds`.
  bool Shows(const std::string& title, double seconds = 10) const {
    return WaitFor([&] { return !VisibleWindow(m_Display, title).empty(); }, seconds);
  }
  // The pointer onto the shown window titled `title`, `dx`, `dy` into it,
  // so that keys reach it.
  void PointInto(const std::string& title, int dx = 30, int dy = 30) const {
    Xdo(m_Display, "search --onlyvisible --name '^" + title + "$' mousemove --window %1 " +
                       std::to_string(dx) + " " + std::to_string(dy));
    Sleep(200);
  }
  // "&Save Grid" under `file`; the lighting question answered No.
  bool Save(const std::string& file) const {
    MoveTo(m_Display, On2D(50, 50));
    Key("alt+s");
    if (Xdo(m_Display, "search --sync --name 'please input grid file name'") != 0) return false;
    TypeIntoChooser(m_Display, "please input grid file name", file);
    int tick = 0;
    const bool written = WaitFor(
        [&] {
          const bool chooserOpen =
              Xdo(m_Display, "search --onlyvisible --name '^please input grid file name$'") == 0;
          if (!chooserOpen && ++tick % 10 == 0) Key("Escape");
          return !ReadFile(file).empty();
        },
        30);
    Sleep(300);
    return written;
  }

  CScreenRect window;
  std::vector<CScreenRect> views;

 private:
  static std::vector<std::string> WithSeed(std::vector<std::string> args) {
    args.insert(args.begin(), {"--seed", "1"});
    return args;
  }
  const CPrivateDisplay& m_Display;
  CProgram m_Program;
};

// The grid file's rectangle line and its point constraints.
struct CSaved {
  std::string rectangle;
  std::vector<CPointCstr> points;
};
CSaved ReadSaved(const std::string& file) {
  CSaved s;
  std::istringstream is(ReadFile(file));
  std::getline(is, s.rectangle);
  CConsoleCapture quiet;
  CGrid grid;
  if (grid.Load(file.c_str()))
    for (const auto& p : grid.m_lstPointCstr) s.points.push_back(*p);
  return s;
}

#define START_OR_SKIP(session)                                               \
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing"; \
  ASSERT_TRUE(session.Start()) << session.Console().substr(0, 2000)

TEST(SceneEndToEnd, UndoRedoAndATypedHeightAreWhatIsSaved) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CSession s(display, dir);
  START_OR_SKIP(s);

  // Three clicks, Ctrl+Z twice, Ctrl+Shift+Z once: two constraints.
  s.PositionTool();
  for (const double x : {25.0, 50.0, 75.0}) s.Click(s.On2D(x, 50));
  MoveTo(display, s.On2D(50, 20));
  s.Key("ctrl+z");
  Sleep(300);
  s.Key("ctrl+z");
  Sleep(300);
  s.Key("ctrl+shift+z");
  Sleep(300);

  // Enter types the selected one's values (the second, selected when it
  // was made): height 12.5.
  MoveTo(display, s.On2D(50, 20));
  s.Key("Return");
  ASSERT_TRUE(s.Shows("Constraint values")) << s.Console().substr(0, 3000);
  s.PointInto("Constraint values", 150, 20);
  Xdo(display, "key ctrl+a");
  Xdo(display, "type --delay 30 12.5");
  s.Key("Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindow(display, "Constraint values").empty(); }, 5));

  const std::string file = dir.File("undo.grid");
  ASSERT_TRUE(s.Save(file));
  const CSaved saved = ReadSaved(file);
  ASSERT_EQ(saved.points.size(), 2u);
  // Newest first: the second click's constraint, then the first's.
  EXPECT_NEAR(saved.points[0].m_dX, 50, 0.5);
  EXPECT_EQ(saved.points[0].m_dHeight, 12.5);
  EXPECT_NEAR(saved.points[1].m_dX, 25, 0.5);
  EXPECT_NE(ReadFile(file).find("\t12.5\t"), std::string::npos) << "written as 12.5";
}

TEST(SceneEndToEnd, NewGridAfterAnEditAsksAndCancelKeepsTheScene) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CSession s(display, dir);
  START_OR_SKIP(s);

  s.PositionTool();
  s.Click(s.On2D(30, 60));
  MoveTo(display, s.On2D(50, 50));
  s.Key("alt+n");
  ASSERT_TRUE(s.Shows("photorelief")) << "no question about the unsaved edit";
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/scene_e2e_ask.png";
  display.Screenshot(shot);
  s.PointInto("photorelief");
  s.Key("Escape");  // Cancel
  ASSERT_TRUE(WaitFor([&] { return VisibleWindow(display, "photorelief").empty(); }, 5));
  Sleep(500);
  EXPECT_TRUE(VisibleWindow(display, "Grid Initial Parameters").empty()) << "cancel asks no more";

  const std::string file = dir.File("kept.grid");
  ASSERT_TRUE(s.Save(file));
  const CSaved saved = ReadSaved(file);
  EXPECT_EQ(saved.rectangle, "0\t0\t100\t100");
  ASSERT_EQ(saved.points.size(), 1u);
  EXPECT_NEAR(saved.points[0].m_dX, 30, 0.5);
}

TEST(SceneEndToEnd, APhotographOnTheCommandLineGivesTheGridItsProportions) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string photo = dir.File("wide.bmp");
  const std::vector<unsigned char> rgb(400 * 300 * 3, 128);
  ASSERT_TRUE(Global::SaveBMP(photo.c_str(), rgb.data(), 400, 300, 1));
  CSession s(display, dir, {photo});
  START_OR_SKIP(s);
  const std::string file = dir.File("wide.grid");
  ASSERT_TRUE(s.Save(file));
  // 0 0 133.333 100 (the file may hold more digits of 400 / 3).
  std::istringstream rectangle(ReadSaved(file).rectangle);
  double r[4] = {-1, -1, -1, -1};
  rectangle >> r[0] >> r[1] >> r[2] >> r[3];
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_NEAR(r[2], 133.333, 5e-4);
  EXPECT_EQ(r[3], 100);
}

// The bounding box of the pixels brighter than the background in a grey
// crop, as (x0, y0, x1, y1); all -1 when there is none.
std::vector<int> LitBox(const CGreyImage& g) {
  std::vector<int> box = {-1, -1, -1, -1};
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      if (g.at(x, y) < 40) continue;
      if (box[0] < 0 || x < box[0]) box[0] = x;
      if (box[1] < 0 || y < box[1]) box[1] = y;
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  return box;
}

TEST(SceneEndToEnd, AfterNewGridTheThreeDViewShowsTheWholeModel) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CSession s(display, dir);
  START_OR_SKIP(s);

  MoveTo(display, s.On2D(50, 50));
  s.Key("alt+n");  // nothing edited: straight to the dialog
  ASSERT_TRUE(s.Shows("Grid Initial Parameters"));
  // x1 is the second field of the top row.
  s.PointInto("Grid Initial Parameters", 275, 37);
  Xdo(display, "click 1");
  Xdo(display, "key ctrl+a");
  Xdo(display, "type --delay 30 150");
  s.Key("Return");
  ASSERT_TRUE(
      WaitFor([&] { return VisibleWindow(display, "Grid Initial Parameters").empty(); }, 5));
  ASSERT_TRUE(WaitForSteadyScreen(display, dir.File("now.ppm"), 20));
  // The views are laid out anew for the wider rectangle.
  CScreenRect window;
  std::vector<CScreenRect> views;
  ASSERT_TRUE(FindWindows(display.Name(), "Image View", &window, &views));
  ASSERT_EQ(views.size(), 2u);
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/scene_e2e_newgrid.png";
  ASSERT_TRUE(display.Screenshot(shot));
  EXPECT_GT(views[0].w, views[0].h * 1.4) << "the 2D view takes the 3 : 2 rectangle";

  // The whole model lies inside the 3D view, with background on every side,
  // and has the rectangle's proportions.
  const CGreyImage view = GreyCrop(display, shot, views[1], dir.File("view3d.pgm"));
  ASSERT_GT(view.w, 0);
  const std::vector<int> box = LitBox(view);
  ASSERT_GE(box[0], 0) << "nothing drawn; see " << shot;
  EXPECT_GT(box[0], 2);
  EXPECT_GT(box[1], 2);
  EXPECT_LT(box[2], view.w - 3);
  EXPECT_LT(box[3], view.h - 3);
  const double aspect = static_cast<double>(box[2] - box[0]) / (box[3] - box[1]);
  EXPECT_NEAR(aspect, 1.5, 0.1) << "see " << shot;
}

TEST(SceneEndToEnd, ALongMessageIsWrappedToFitTheScreen) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing";
  CTempDir dir;
  // A grid file with a long name that does not exist: its message names it
  // twice, some 450 characters on one line unless wrapped.
  const std::string missing = dir.File(std::string(180, 'a') + ".grid");
  CSession s(display, dir, {missing});
  ASSERT_TRUE(s.Shows("photorelief", 20)) << "no message about the missing grid file";
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/scene_e2e_message.png";
  ASSERT_TRUE(display.Screenshot(shot));
  const std::string id = VisibleWindow(display, "photorelief");
  const std::string geometry =
      Output(display, "xdotool getwindowgeometry --shell " + id + " | grep WIDTH");
  const int width = std::atoi(geometry.substr(geometry.find('=') + 1).c_str());
  int x = -1, y = -1;
  ASSERT_TRUE(WindowOrigin(display, id, &x, &y));
  EXPECT_GT(width, 100);
  EXPECT_GE(x, 0);
  EXPECT_LE(x + width, 1280) << "the box fits the screen; see " << shot;
  EXPECT_LE(width, 1000) << "see " << shot;
}

TEST(SceneEndToEnd, TheLightPanelOpensAndClosesFromTheEditMenu) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CSession s(display, dir);
  START_OR_SKIP(s);
  // The panel's window is the only one of its size.
  auto panelShown = [&] {
    return Output(display,
                  "xdotool search --onlyvisible --name '.*' getwindowgeometry %@ 2>/dev/null")
               .find("Geometry: 512x439") != std::string::npos;
  };
  EXPECT_FALSE(panelShown());
  // "Show the light panel" in the "Edit" menu, as a user picks it (the
  // menu and the item lie right of where the panel opens).
  auto pickItem = [&] {
    s.Click(At(s.window.x + 639, s.window.y + 8));  // "Edit"
    Sleep(300);
    s.Click(At(s.window.x + 700, s.window.y + 94));  // its fourth item
  };
  pickItem();
  EXPECT_TRUE(WaitFor(panelShown, 10)) << "the light panel did not open";
  // On top of the 2D view, not under it: its grey covers the grid's black.
  const std::string shot = std::string(PHOTORELIEF_BUILD_DIR) + "/scene_e2e_lights.png";
  auto panelGrey = [&] {
    if (!display.Screenshot(shot)) return false;
    const std::vector<unsigned char> px =
        ScreenPixels(shot, s.window.x + 250, s.window.y + 300, 10, 10);
    double sum = 0;
    for (const unsigned char v : px) sum += v;
    return !px.empty() && sum / px.size() > 150;
  };
  EXPECT_TRUE(WaitFor(panelGrey, 15)) << "the panel is not in sight; see " << shot;
  pickItem();
  EXPECT_TRUE(WaitFor([&] { return !panelShown(); }, 10)) << "the light panel did not close";
}

}  // namespace
