// The scissors window on a synthetic photograph with one strong, curved
// edge: tracing with clicks, the display buffer's live wire, the export to a
// [p] curve and its world mapping, Ctrl+Enter, Backspace, zoom, panning and
// the hand-back to the main window's buttons.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>

#include <cmath>
#include <cstdlib>
#include <list>
#include <set>
#include <utility>
#include <vector>

#include "grid/Grid.h"
#include "grid/Operations.h"
#include "scissors/ScissorsUI.h"
#include "scissors/ScissorsView.h"
#include "scissors/iScissor.h"
#include "solver/Contour.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kW = 64, kH = 48;

// Column of the edge on image row r (row 0 at the top of the picture):
// dark left of it, bright from it on.
double EdgeColumn(int r) { return 30.0 + 8.0 * std::sin(r / 7.0); }

// The photograph as a grid keeps it: bottom row first, rows of rowLength
// pixels (wider than the picture, as the power-of-two texture is), with a
// mild texture so that flat areas are not exactly flat.
std::vector<unsigned char> Photograph(int rowLength) {
  std::vector<unsigned char> rgb(static_cast<size_t>(rowLength) * kH * 3, 7);
  for (int r = 0; r < kH; ++r) {
    const int sourceRow = kH - 1 - r;
    for (int c = 0; c < kW; ++c) {
      const int base = c >= EdgeColumn(r) ? 200 : 40;
      const int texture = ((c * 7 + r * 13) % 5) * 3;
      unsigned char* p = &rgb[(static_cast<size_t>(sourceRow) * rowLength + c) * 3];
      p[0] = static_cast<unsigned char>(base + texture);
      p[1] = static_cast<unsigned char>(base - texture);
      p[2] = static_cast<unsigned char>(base / 2 + texture);
    }
  }
  return rgb;
}

// A key point on the edge at row r: the first bright column.
std::pair<int, int> OnEdge(int r) { return {static_cast<int>(std::ceil(EdgeColumn(r))), r}; }

struct ButtonLog {
  int scissors = 0;
  int curve = 0;
  CScissorsUI* ui = nullptr;
};

void cb_Scissors(Fl_Widget* w, void* data) {
  ButtonLog* log = static_cast<ButtonLog*>(data);
  ++log->scissors;
  // As the main window's button does: hide a shown window, turn off.
  if (log->ui->IsShown()) {
    log->ui->Hide();
    static_cast<Fl_Button*>(w)->value(0);
  }
}

void cb_Curve(Fl_Widget*, void* data) { ++static_cast<ButtonLog*>(data)->curve; }

class ScissorsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Grid.SetHost(&m_Host);
    m_Grid.m_iImageWidth = kW;
    m_Grid.m_iImageHeight = kH;
    m_pUI = std::make_unique<CScissorsUI>(&m_Grid);
    m_pPanel = std::make_unique<Fl_Window>(200, 100);
    m_pScissorsButton = new Fl_Light_Button(0, 0, 100, 20, "Intelligent scissors");
    m_pCurveButton = new Fl_Round_Button(0, 20, 100, 20, "Curve constraint");
    m_pCurveButton->type(FL_RADIO_BUTTON);
    new Fl_Round_Button(0, 40, 100, 20, "Position constraint");
    m_pPanel->end();
    m_Log.ui = m_pUI.get();
    m_pScissorsButton->callback(cb_Scissors, &m_Log);
    m_pCurveButton->callback(cb_Curve, &m_Log);
    m_pUI->SetMainWindowButtons(m_pScissorsButton, m_pCurveButton);
    V().SetImage(Photograph(128).data(), kW, kH, 128);
  }
  void TearDown() override { Fl::e_state = 0; }

  CScissorsView& V() { return *m_pUI->m_pView; }

  // View position of the centre-top-left of image pixel (c, r).
  int ScreenX(int c) {
    return V().VisibleWindow().bx0 + (c - V().VisibleWindow().c0) * V().m_iZoom;
  }
  int ScreenY(int r) {
    return V().VisibleWindow().by0 + (r - V().VisibleWindow().r0) * V().m_iZoom;
  }

  void Event(int event, int x, int y, int state = 0, int key = 0) {
    Fl::e_x = Fl::e_x_root = x;
    Fl::e_y = Fl::e_y_root = y;
    Fl::e_state = state;
    Fl::e_keysym = key;
    V().handle(event);
  }
  void MoveTo(std::pair<int, int> p) { Event(FL_MOVE, ScreenX(p.first), ScreenY(p.second)); }
  void Click(std::pair<int, int> p, int state = 0) {
    MoveTo(p);
    Event(FL_PUSH, ScreenX(p.first), ScreenY(p.second), state | FL_BUTTON1,
          FL_Button + FL_LEFT_MOUSE);
    Event(FL_RELEASE, ScreenX(p.first), ScreenY(p.second), state, FL_Button + FL_LEFT_MOUSE);
  }
  void Key(int key, int state = 0) {
    Event(FL_SHORTCUT, V().m_iLastMouseX, V().m_iLastMouseY, state, key);
  }

  // Image pixels drawn in the wire's red in the display buffer.
  std::set<std::pair<int, int>> RedPixels() {
    std::set<std::pair<int, int>> red;
    for (int r = 0; r < kH; ++r)
      for (int c = 0; c < kW; ++c) {
        const unsigned char* p =
            &V().m_vDisplay[(static_cast<size_t>(ScreenY(r)) * V().m_iBufW + ScreenX(c)) * 3];
        if (p[0] == 255 && p[1] == 0 && p[2] == 0) red.insert({c, r});
      }
    return red;
  }
  std::set<std::pair<int, int>> ContourPixels() {
    std::set<std::pair<int, int>> s;
    for (const CScissorPoint& p : V().m_KeyPath) s.insert({p.m_sColumn, p.m_sRow});
    return s;
  }
  // The live wire the search gives from pixel (c, r).
  std::set<std::pair<int, int>> WireFrom(std::pair<int, int> p) {
    CScissorPath path;
    GetMinimumPath(path, p.first, p.second, V().m_Nodes.Data(), kW, kH);
    std::set<std::pair<int, int>> s;
    for (const CScissorNode* n : path) s.insert({n->m_sColumn, n->m_sRow});
    return s;
  }
  double WorldX(int c) { return (c + 0.5) / kW * 100.0; }
  double WorldY(int r) { return (kH - 1 - r + 0.5) / kH * 100.0; }

  CGlobalsGuard m_Globals;
  CRecordingHost m_Host;
  CGrid m_Grid;
  std::unique_ptr<CScissorsUI> m_pUI;
  std::unique_ptr<Fl_Window> m_pPanel;
  Fl_Light_Button* m_pScissorsButton = nullptr;
  Fl_Round_Button* m_pCurveButton = nullptr;
  ButtonLog m_Log;
};

TEST_F(ScissorsViewTest, WindowAndPictureAtZoomOneAreCentredOverGreyMargins) {
  EXPECT_STREQ(m_pUI->m_pWindow->label(),
               "Click to set key points - Press Enter set the last point and finish");
  EXPECT_EQ(m_pUI->m_pWindow->w(), 445);
  EXPECT_EQ(m_pUI->m_pWindow->h(), 439);
  EXPECT_EQ(m_pUI->m_pWindow->user_data(), m_pUI.get());
  EXPECT_EQ((std::vector<int>{V().x(), V().y(), V().w(), V().h()}),
            (std::vector<int>{0, 0, 445, 439}));
  EXPECT_EQ(V().box(), FL_DOWN_BOX);
  EXPECT_EQ(V().m_iPanX, -kW / 2);
  EXPECT_EQ(V().m_iPanY, -kH / 2);
  const CScissorsView::CVisibleWindow v = V().VisibleWindow();
  EXPECT_EQ(v.bx0, 445 / 2 - kW / 2);
  EXPECT_EQ(v.by0, 439 / 2 - kH / 2);
  EXPECT_EQ(v.c1 - v.c0, kW);
  EXPECT_EQ(v.r1 - v.r0, kH);
  auto pixel = [&](int x, int y) {
    const unsigned char* p = &V().m_vDisplay[(static_cast<size_t>(y) * V().m_iBufW + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{212, 208, 200}));
  EXPECT_EQ(pixel(v.bx0 - 1, v.by0), (std::vector<int>{212, 208, 200}));
  EXPECT_EQ(pixel(v.bx1, v.by1 - 1), (std::vector<int>{212, 208, 200}));
  // The top-left pixel of the picture is the last row of the source.
  const std::vector<unsigned char> source = Photograph(128);
  const unsigned char* topLeft = &source[(static_cast<size_t>(kH - 1) * 128) * 3];
  EXPECT_EQ(pixel(v.bx0, v.by0), (std::vector<int>{topLeft[0], topLeft[1], topLeft[2]}));
  // One pixel left of and above the picture is off it.
  int c = 0, r = 0;
  EXPECT_FALSE(V().MouseToImage(v.bx0 - 1, v.by0, c, r));
  EXPECT_FALSE(V().MouseToImage(v.bx0, v.by0 - 1, c, r));
  EXPECT_TRUE(V().MouseToImage(v.bx0, v.by0, c, r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
}

TEST_F(ScissorsViewTest, TracedContourFollowsTheEdgeAndEnterAddsAPCurve) {
  CConsoleCapture console;
  const auto a = OnEdge(0), b = OnEdge(22), c = OnEdge(44);
  Click(a);
  Click(b);
  // The wire follows the mouse: after two moves only the newest wire and
  // the contour are red in the buffer.
  const auto probe1 = OnEdge(30), probe2 = OnEdge(40);
  MoveTo(probe1);
  MoveTo(probe2);
  std::set<std::pair<int, int>> expected = ContourPixels();
  for (const auto& p : WireFrom(probe2)) expected.insert(p);
  EXPECT_EQ(RedPixels(), expected);
  Click(c);

  // Every point of the contour lies on the edge (within one pixel).
  ASSERT_GT(V().m_KeyPath.size(), 40u);
  for (const CScissorPoint& p : V().m_KeyPath)
    EXPECT_LE(std::fabs(p.m_sColumn - EdgeColumn(p.m_sRow)), 1.5) << p.m_sColumn << "," << p.m_sRow;
  EXPECT_EQ(RedPixels(), ContourPixels());
  int keys = 0;
  for (const CScissorPoint& p : V().m_KeyPath) keys += p.m_bIsKey;
  EXPECT_EQ(keys, 3);
  EXPECT_EQ(V().m_KeyPath.front().m_sRow, c.second);
  EXPECT_EQ(V().m_KeyPath.back().m_sRow, a.second);

  m_pUI->Show();
  Key(FL_Enter);
  EXPECT_EQ(console.Count("CScissorsView::ExportContour()\n"), 1);
  EXPECT_EQ(console.Count("current seed position: ( "), 3);
  EXPECT_NE(
      console.Text().find("current seed position: (   " + std::to_string(a.first) + " ,    0 )."),
      std::string::npos);
  EXPECT_EQ(console.Count("minimun path tree is finished\n"), 3);
  ASSERT_EQ(m_Grid.m_lstCurves.size(), 1u);
  const CCntrCtrl& curve = *m_Grid.m_lstCurves.front();
  EXPECT_EQ(curve.m_iType, CURVE_POSITION);
  EXPECT_EQ(curve.m_bClosed, 0);
  // Starts at the first key point, on image row 0: half a pixel inside the
  // top edge of the world rectangle; ends at the last key point.
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.front()->m_dX, WorldX(a.first));
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.front()->m_dY, 100.0 - 0.5 / kH * 100.0);
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.back()->m_dX, WorldX(c.first));
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.back()->m_dY, WorldY(c.second));
  EXPECT_EQ(m_Grid.Next_Operation, OP_CONTOUR_ADDED);
  // Back to idle, the window hidden through the main window's button, the
  // curve tool chosen, the solver restarted.
  EXPECT_TRUE(V().m_KeyPath.empty());
  EXPECT_TRUE(RedPixels().empty());
  EXPECT_FALSE(m_pUI->IsShown());
  EXPECT_EQ(m_Log.scissors, 1);
  EXPECT_EQ(m_Log.curve, 1);
  EXPECT_EQ(m_pCurveButton->value(), 1);
  EXPECT_EQ(m_Grid.m_bRunSolver, 1);
  EXPECT_EQ(m_Host.CountCalls("ShowSolverRunning 1"), 2);
}

TEST_F(ScissorsViewTest, ControlEnterEndsAtTheFirstKeyPoint) {
  const auto a = OnEdge(6), b = OnEdge(40);
  Click(a);
  Click(b);
  MoveTo({10, 20});
  Key(FL_Enter, FL_CTRL);
  EXPECT_EQ(V().m_bClosed, 1);
  ASSERT_EQ(m_Grid.m_lstCurves.size(), 1u);
  const CCntrCtrl& curve = *m_Grid.m_lstCurves.front();
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.front()->m_dX, WorldX(a.first));
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.front()->m_dY, WorldY(a.second));
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.back()->m_dX, WorldX(a.first));
  EXPECT_DOUBLE_EQ(curve.m_lstNodes.back()->m_dY, WorldY(a.second));
}

TEST_F(ScissorsViewTest, EnterDoesNothingOffThePictureOrWithoutAContour) {
  Key(FL_Enter);
  EXPECT_TRUE(m_Grid.m_lstCurves.empty());
  Click(OnEdge(5));
  Click(OnEdge(20));
  Event(FL_MOVE, 2, 2);  // the margin
  Key(FL_Enter);
  EXPECT_TRUE(m_Grid.m_lstCurves.empty());
  EXPECT_FALSE(V().m_KeyPath.empty());
  EXPECT_EQ(m_Log.scissors, 0);
}

TEST_F(ScissorsViewTest, SameKeyPointTwiceAddsNothing) {
  const auto a = OnEdge(10);
  Click(a);
  Click(a);
  ASSERT_EQ(V().m_KeyPath.size(), 1u);
  Click(OnEdge(30));
  const size_t n = V().m_KeyPath.size();
  Click(OnEdge(30));
  EXPECT_EQ(V().m_KeyPath.size(), n);
}

TEST_F(ScissorsViewTest, ControlPressRestartsAndBackspaceRemovesKeyPoints) {
  Click(OnEdge(4));
  Click(OnEdge(20));
  const std::set<std::pair<int, int>> afterTwo = ContourPixels();
  Click(OnEdge(36));
  Key(FL_BackSpace);
  EXPECT_EQ(ContourPixels(), afterTwo);
  // The wire from the mouse is back, from the previous key point.
  std::set<std::pair<int, int>> expected = afterTwo;
  for (const auto& p : WireFrom(OnEdge(36))) expected.insert(p);
  EXPECT_EQ(RedPixels(), expected);
  Key(FL_BackSpace);
  EXPECT_EQ(V().m_KeyPath.size(), 1u);
  Key(FL_BackSpace);
  EXPECT_TRUE(V().m_KeyPath.empty());
  EXPECT_TRUE(RedPixels().empty());
  Key(FL_BackSpace);  // nothing open: nothing happens
  EXPECT_TRUE(V().m_KeyPath.empty());

  Click(OnEdge(4));
  Click(OnEdge(20));
  Click({50, 40}, FL_CTRL);
  ASSERT_EQ(V().m_KeyPath.size(), 1u);
  EXPECT_EQ(V().m_KeyPath.front().m_sColumn, 50);
  EXPECT_EQ(RedPixels(), ContourPixels());
}

TEST_F(ScissorsViewTest, ZoomStaysWithinOneToSixteen) {
  struct Case {
    int key, presses, zoom;
  } cases[] = {{'=', 3, 4}, {'=', 20, 16}, {'-', 2, 14}, {'-', 30, 1}, {'=', 1, 2}};
  for (const Case& k : cases) {
    for (int i = 0; i < k.presses; ++i) Key(k.key, FL_CTRL);
    EXPECT_EQ(V().m_iZoom, k.zoom) << char(k.key) << " x" << k.presses;
  }
  // Without Control the keys do not zoom.
  Key('=');
  EXPECT_EQ(V().m_iZoom, 2);
}

TEST_F(ScissorsViewTest, RightDragShorterThanTheZoomDoesNotMoveThePicture) {
  for (int i = 0; i < 3; ++i) Key('=', FL_CTRL);
  ASSERT_EQ(V().m_iZoom, 4);
  const int panX = V().m_iPanX, panY = V().m_iPanY;
  Event(FL_PUSH, 100, 100, FL_BUTTON3, FL_Button + FL_RIGHT_MOUSE);
  Event(FL_DRAG, 103, 97, FL_BUTTON3);
  EXPECT_EQ(V().m_iPanX, panX);
  EXPECT_EQ(V().m_iPanY, panY);
  Event(FL_DRAG, 112, 88, FL_BUTTON3);
  EXPECT_EQ(V().m_iPanX, panX + 2);
  EXPECT_EQ(V().m_iPanY, panY - 2);
  Event(FL_RELEASE, 112, 88, 0, FL_Button + FL_RIGHT_MOUSE);
  // The picture moved with the pan: its first block is 8 pixels to the
  // right of where it was.
  EXPECT_EQ(V().VisibleWindow().bx0, 445 / 2 + 4 * (panX + 2));
}

TEST_F(ScissorsViewTest, ResizeKeepsThePictureCentredAndTheContour) {
  Click(OnEdge(4));
  Click(OnEdge(30));
  m_pUI->Show();  // makes the view the resizable widget
  m_pUI->m_pWindow->resize(0, 0, 600, 500);
  EXPECT_EQ(V().m_iBufW, 600);
  EXPECT_EQ(V().m_iBufH, 500);
  EXPECT_EQ(V().VisibleWindow().bx0, 300 - kW / 2);
  std::set<std::pair<int, int>> expected = ContourPixels();
  for (const auto& p : WireFrom(OnEdge(30))) expected.insert(p);
  EXPECT_EQ(RedPixels(), expected);
}

TEST_F(ScissorsViewTest, WindowManagerCloseRunsTheMainWindowButton) {
  m_pScissorsButton->value(1);
  m_pUI->Show();
  ASSERT_TRUE(m_pUI->IsShown());
  m_pUI->m_pWindow->do_callback();
  EXPECT_FALSE(m_pUI->IsShown());
  EXPECT_EQ(m_pScissorsButton->value(), 0);
  EXPECT_EQ(m_Log.scissors, 1);
}

TEST(ScissorsViewNoImage, EventsAreIgnoredAndAnUnusableImageIsRefused) {
  CGlobalsGuard globals;
  CGrid grid;
  CScissorsUI ui(&grid);
  CScissorsView& v = *ui.m_pView;
  Fl::e_x = 100;
  Fl::e_y = 100;
  Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
  EXPECT_EQ(v.handle(FL_PUSH), 1);
  Fl::e_keysym = FL_Enter;
  v.handle(FL_SHORTCUT);
  EXPECT_TRUE(v.m_KeyPath.empty());
  CConsoleCapture console;
  unsigned char pixels[12] = {};
  v.SetImage(pixels, 2, 2, 1);  // rows shorter than the picture
  EXPECT_TRUE(v.m_vImage.empty());
  EXPECT_NE(console.Text().find("Width 2\nHeight 2\n"), std::string::npos);
  EXPECT_NE(console.Text().find("Error "), std::string::npos);
}

// A photograph larger than the view opens zoomed out to show it whole; the
// zoom keys go on below zoom 1 down to that, and back up; Control + "0"
// shows it whole again. At every zoom out, the buffer shows at a view
// position the very pixel the mouse is mapped to there.
TEST(ScissorsViewZoomOut, ALargePhotographIsShownWholeAndTheMouseFindsItsPixels) {
  CGlobalsGuard globals;
  CGrid grid;
  CScissorsUI ui(&grid);
  CScissorsView& v = *ui.m_pView;
  const int w = 1000, h = 800;  // 3 x 3 blocks fit 445 x 439
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<unsigned char>((k * 7919) % 251);
  {
    CConsoleCapture quiet;
    v.SetImage(rgb.data(), w, h, w);
  }
  auto key = [&](int k, int state) {
    Fl::e_state = state;
    Fl::e_keysym = k;
    v.handle(FL_SHORTCUT);
    Fl::e_state = 0;
  };
  EXPECT_EQ(v.MaxShrink(), 3);
  EXPECT_EQ(v.m_iShrink, 3);
  EXPECT_EQ(v.m_iZoom, 1);
  auto whole = [&] {
    const CScissorsView::CVisibleWindow vw = v.VisibleWindow();
    return vw.c0 == 0 && vw.c1 == w && vw.r0 == 0 && vw.r1 == h;
  };
  EXPECT_TRUE(whole());
  auto consistent = [&] {
    int checked = 0;
    for (int y = 0; y < v.m_iBufH; y += 7)
      for (int x = 0; x < v.m_iBufW; x += 5) {
        int c = -1, r = -1;
        if (!v.MouseToImage(x, y, c, r)) continue;
        const unsigned char* shown = &v.m_vDisplay[(static_cast<size_t>(y) * v.m_iBufW + x) * 3];
        // The photograph is turned: image row r is source row h - 1 - r.
        const unsigned char* pixel = &rgb[(static_cast<size_t>(h - 1 - r) * w + c) * 3];
        if (shown[0] != pixel[0] || shown[1] != pixel[1] || shown[2] != pixel[2]) return -1;
        ++checked;
      }
    return checked;
  };
  EXPECT_GT(consistent(), 1000);
  const struct {
    int key, shrink, zoom;
  } steps[] = {{'-', 3, 1}, {'=', 2, 1}, {'=', 1, 1}, {'=', 1, 2}, {'-', 1, 1}, {'-', 2, 1}};
  for (const auto& step : steps) {
    key(step.key, FL_CTRL);
    EXPECT_EQ(v.m_iShrink, step.shrink) << char(step.key);
    EXPECT_EQ(v.m_iZoom, step.zoom) << char(step.key);
    EXPECT_GT(consistent(), 1000) << "shrink " << v.m_iShrink << " zoom " << v.m_iZoom;
  }
  // A right drag at shrink 2 moves the picture by twice the mouse's way.
  const int panX = v.m_iPanX;
  Fl::e_state = FL_BUTTON3;
  Fl::e_x = 100;
  Fl::e_y = 100;
  v.handle(FL_PUSH);
  Fl::e_x = 110;
  v.handle(FL_DRAG);
  Fl::e_state = 0;
  v.handle(FL_RELEASE);
  EXPECT_EQ(v.m_iPanX, panX + 20);
  key('0', FL_CTRL);
  EXPECT_EQ(v.m_iShrink, 3);
  EXPECT_TRUE(whole());
}

// A traced path becomes the points where it turns: each dropped point lies
// within half a pixel of the segment between the points kept around it.
TEST(ScissorsTurningPoints, StraightStretchesCollapseAndTurnsStay) {
  auto path = [](std::vector<std::pair<int, int>> pts) {
    std::list<CScissorPoint> l;
    for (auto [c, r] : pts) {
      CScissorPoint p;
      p.m_sColumn = static_cast<int16_t>(c);
      p.m_sRow = static_cast<int16_t>(r);
      l.push_back(p);
    }
    return l;
  };
  std::vector<std::pair<int, int>> line, ell, slope, square;
  for (int c = 0; c <= 40; ++c) line.push_back({c, 5});
  for (int c = 0; c <= 20; ++c) ell.push_back({c, 0});
  for (int r = 1; r <= 20; ++r) ell.push_back({20, r});
  for (int c = 0; c <= 60; ++c) slope.push_back({c, (c + 1) / 3});  // a digital line of slope 1/3
  for (int c = 0; c < 10; ++c) square.push_back({c, 0});
  for (int r = 0; r < 10; ++r) square.push_back({10, r});
  for (int c = 10; c > 0; --c) square.push_back({c, 10});
  for (int r = 10; r >= 0; --r) square.push_back({0, r});  // back to the start: closed
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> points;
    std::vector<std::pair<int, int>> kept;
  } cases[] = {
      {"line", line, {{0, 5}, {40, 5}}},
      {"ell", ell, {{0, 0}, {20, 0}, {20, 20}}},
      {"digital slope", slope, {{0, 0}, {60, 20}}},
      {"closed square", square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const CScissorPoint& p : CScissorsView::TurningPoints(path(c.points)))
      got.push_back({p.m_sColumn, p.m_sRow});
    EXPECT_EQ(got, c.kept) << c.name;
  }
}

}  // namespace
