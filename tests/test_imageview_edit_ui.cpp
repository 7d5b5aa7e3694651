// Editing in the 2D view, in process: the real main window on a display of
// the suite's own, events synthesised into the view, results read from the
// model, the main window's widgets, the console and the view's frame buffer.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>
#include <FL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "app/Pump.h"
#include "app/Startup.h"
#include "grid/Grid.h"
#include "io/Bmp.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"
#include "solver/ContourAttributes.h"
#include "solver/PointCstr.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawingOptions.h"
#include "views/ImageView.h"

namespace {

// The suite runs on an X display of its own: the tests hold modifier keys
// down on the server (Fl::get_key asks the server), which must not reach
// the windows of other suites.
CPrivateDisplay* g_pDisplay = nullptr;

class COwnDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    g_pDisplay = new CPrivateDisplay(1280, 1024);
    if (g_pDisplay->Ok()) setenv("DISPLAY", g_pDisplay->Name().c_str(), 1);
  }
  void TearDown() override {
    delete g_pDisplay;
    g_pDisplay = nullptr;
  }
};

const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new COwnDisplay);

// Holds a key down on the suite's display while alive (xdotool).
class CHeldKey {
 public:
  explicit CHeldKey(const char* key) : m_Key(key) {
    m_bOk = g_pDisplay && g_pDisplay->Ok() && g_pDisplay->Run("xdotool keydown " + m_Key) == 0;
  }
  ~CHeldKey() {
    if (m_bOk) g_pDisplay->Run("xdotool keyup " + m_Key);
  }
  bool Ok() const { return m_bOk; }

 private:
  std::string m_Key;
  bool m_bOk;
};

// A "Contour Attributes" dialog that records its runs and cancels.
class CFakeContourDialog : public CContourAttributesDialog {
 public:
  int Run(CCntrCtrl&, CContourAttributes& values) override {
    ++m_iRuns;
    m_iType = values.m_iType;
    return CONTOUR_ATTR_CANCEL;
  }
  void Close() override {}
  int m_iRuns = 0;
  int m_iType = -1;
};

class ImageViewEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_pApp = StartApplication(1);
    m_pGrid = m_pApp->m_pGrid.get();
    m_pUI = m_pApp->m_pUI.get();
    m_pView = m_pUI->m_pImageView;
    // The pump is stopped: every tick runs when the test says so.
    Fl::remove_timeout(UpdateGridTimeout, m_pGrid);
    g_bSolverTimerArmed = 0;
    m_pGrid->m_bRunSolver = 0;
    m_pGrid->UpdateGrid();  // the start-up rebuild of the discontinuity map
    g_iSolverState = SOLVER_STOPPED;
    for (int k = 0; k < 5; ++k) Fl::wait(0.01);
    ASSERT_EQ(m_pView->w(), m_pView->h()) << "the view is square at the design size";
  }
  void TearDown() override {
    if (!m_pGrid) return;
    Fl::remove_timeout(UpdateGridTimeout, m_pGrid);
    m_pGrid->m_bRunSolver = 0;
    // The windows go first, while the grid and its host still exist: hiding
    // them sends the view a last event or two.
    m_pView->m_uInterfaceFlags = 0;
    m_pUI->m_pMainWindow->hide();
    Fl::flush();
    m_pGrid->SetHost(nullptr);
  }

  // One world unit per ten pixels on both axes.
  void SetTenPixelsPerUnit() { g_dZoom2D = m_pView->w() / 1000.0; }

  void World(int px, int py, double* x, double* y) const { m_pView->ScreenToWorld(px, py, x, y); }
  // The pixel whose centre is nearest the image-plane point.
  void Pixel(double x, double y, int* px, int* py) const {
    const double left = m_pView->CenterX() - m_pView->HalfWidth();
    const double bottom = m_pView->CenterY() - m_pView->HalfHeight();
    *px =
        static_cast<int>(std::lround((x - left) / (2 * m_pView->HalfWidth()) * m_pView->w() - 0.5));
    *py = static_cast<int>(
        std::lround((1 - (y - bottom) / (2 * m_pView->HalfHeight())) * m_pView->h() - 0.5));
  }

  // A mouse event at a pixel of the view, with a button held (pushes, drags
  // and releases) and modifier state.
  int Mouse(int event, int px, int py, int button = 0, int state = 0) {
    Fl::e_x = px;
    Fl::e_y = py;
    Fl::e_x_root = m_pView->x_root() + px;
    Fl::e_y_root = m_pView->y_root() + py;
    Fl::e_state = state | (button ? FL_BUTTON(button) : 0);
    if (event == FL_RELEASE) Fl::e_state = state;
    if (button) Fl::e_keysym = FL_Button + button;
    return m_pView->handle(event);
  }
  // Press, drag in steps to (px + dx, py + dy), release.
  void Drag(int px, int py, int dx, int dy, int button, int steps = 1) {
    Mouse(FL_MOVE, px, py);
    Mouse(FL_PUSH, px, py, button);
    for (int k = 1; k <= steps; ++k)
      Mouse(FL_DRAG, px + dx * k / steps, py + dy * k / steps, button);
    Mouse(FL_RELEASE, px + dx, py + dy, button);
  }
  void Click(int px, int py, int button = FL_LEFT_MOUSE) { Drag(px, py, 0, 0, button, 0); }
  int Key(int key, int state = 0, int event = FL_SHORTCUT) {
    static char text[8];
    text[0] = key < 128 ? static_cast<char>(key) : 0;
    text[1] = 0;
    Fl::e_text = text;
    Fl::e_length = static_cast<int>(strlen(text));
    Fl::e_keysym = key;
    Fl::e_state = state;
    return m_pView->handle(event);
  }
  int Wheel(int dy) {
    Fl::e_dx = 0;
    Fl::e_dy = dy;
    return m_pView->handle(FL_MOUSEWHEEL);
  }

  CPointCstr& AddPosition(double x, double y, double h) {
    CPointCstr r;
    r.m_dX = x;
    r.m_dY = y;
    r.m_dHeight = h;
    r.m_iFlags = CSTR_POSITION;
    m_pGrid->AddPointCstr(r);
    return *m_pGrid->m_lstPointCstr.front();
  }
  std::vector<CPointCstr*> Records() const {
    std::vector<CPointCstr*> v;
    for (auto& r : m_pGrid->m_lstPointCstr) v.push_back(r.get());
    return v;
  }
  int SelectedIndex() const {
    int k = 0;
    for (auto& r : m_pGrid->m_lstPointCstr) {
      if (r->IsSelected()) return k;
      ++k;
    }
    return -1;
  }
  // A curve through the image-plane points, in this order.
  CCntrCtrl& AddCurve(std::vector<std::pair<double, double>> pts, int type) {
    std::list<std::unique_ptr<CPointCstr>> list;
    for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
      auto p = std::make_unique<CPointCstr>();
      p->m_dX = it->first;
      p->m_dY = it->second;
      list.push_back(std::move(p));
    }
    m_pGrid->AddContour(list, type, 0);
    m_pGrid->Next_Operation = OP_NONE;
    return *m_pGrid->m_lstCurves.front();
  }
  std::string StatusText() const { return m_pUI->m_pStatusBar->value(); }
  std::vector<CQuadT*> SelectedLeaves() const {
    std::vector<CQuadT*> v;
    m_pGrid->m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
      if (c->m_iMask & 0x400) v.push_back(c);
    });
    return v;
  }
  // The view's frame as RGB rows from the top.
  std::vector<unsigned char> Frame() {
    m_pView->make_current();
    m_pView->draw();
    glFinish();
    const int w = m_pView->w(), h = m_pView->h();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
  bool IsWhite(const std::vector<unsigned char>& rgb, int px, int py) const {
    const int w = m_pView->w(), h = m_pView->h();
    const size_t k = 3 * (static_cast<size_t>(h - 1 - py) * w + px);
    return rgb[k] > 200 && rgb[k + 1] > 200 && rgb[k + 2] > 200;
  }

  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;  // the model's trace, kept off the test's output
  std::unique_ptr<CApplication> m_pApp;
  CGrid* m_pGrid = nullptr;
  CImageViewUI* m_pUI = nullptr;
  CImageView* m_pView = nullptr;
};

// --- position constraints --------------------------------------------------------

TEST_F(ImageViewEditTest, AClickOnEmptySpaceCreatesAPositionConstraintAndItsDragRaisesIt) {
  SetTenPixelsPerUnit();
  m_pView->m_iTool = TOOL_POSITION;
  const int px = 200, py = 220;
  double x, y;
  World(px, py, &x, &y);
  const double h0 = m_pGrid->SurfaceHeightAt(x, y);

  Mouse(FL_MOVE, px, py);
  Mouse(FL_PUSH, px, py, FL_LEFT_MOUSE);
  ASSERT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
  CPointCstr& r = *m_pGrid->m_lstPointCstr.front();
  EXPECT_DOUBLE_EQ(r.m_dX, x);
  EXPECT_DOUBLE_EQ(r.m_dY, y);
  EXPECT_EQ(r.m_iFlags, CSTR_POSITION);
  EXPECT_DOUBLE_EQ(r.m_dHeight, h0);
  EXPECT_TRUE(r.IsSelected());
  EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_SYSTEM);

  // 3 units right and 2 up, in two steps, before the release.
  Mouse(FL_DRAG, px + 10, py - 10, FL_LEFT_MOUSE);
  Mouse(FL_DRAG, px + 30, py - 20, FL_LEFT_MOUSE);
  EXPECT_NEAR(r.m_dHeight, h0 + 5, 1e-9);
  EXPECT_DOUBLE_EQ(r.m_dX, x) << "the creating drag does not move the record";
  Mouse(FL_RELEASE, px + 30, py - 20, FL_LEFT_MOUSE);
  EXPECT_EQ(m_pView->m_bJustCreated, 0);
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
}

TEST_F(ImageViewEditTest, DragsOnAndBesideAPositionConstraint) {
  SetTenPixelsPerUnit();
  m_pView->m_iTool = TOOL_POSITION;
  struct Case {
    const char* name;
    bool onRecord;
    int button, dx, dy;  // drag in pixels
    double mx, my, dh;   // expected move and height change of the record
    size_t count;
  } cases[] = {
      {"left drag on it moves it", true, FL_LEFT_MOUSE, 20, 10, 2, -1, 0, 1},
      {"right drag right and up raises it", true, FL_RIGHT_MOUSE, 10, -10, 0, 0, 2, 1},
      {"right drag left and down lowers it", true, FL_RIGHT_MOUSE, -30, 10, 0, 0, -4, 1},
      {"middle drag on it does nothing", true, FL_MIDDLE_MOUSE, 20, 10, 0, 0, 0, 1},
      {"right drag on empty space creates nothing", false, FL_RIGHT_MOUSE, 10, 10, 0, 0, 0, 1},
      {"middle drag on empty space creates nothing", false, FL_MIDDLE_MOUSE, 10, 10, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pGrid->m_lstPointCstr.clear();
    const int px = 150, py = 150;
    double x, y;
    World(px, py, &x, &y);
    CPointCstr& r = AddPosition(x, y, 7.0);
    const int start = c.onRecord ? px : px + 100;
    Drag(start, py, c.dx, c.dy, c.button, 2);
    ASSERT_EQ(m_pGrid->m_lstPointCstr.size(), c.count);
    EXPECT_NEAR(r.m_dX, x + c.mx, 1e-9);
    EXPECT_NEAR(r.m_dY, y + c.my, 1e-9);
    EXPECT_NEAR(r.m_dHeight, 7.0 + c.dh, 1e-9);
  }
}

TEST_F(ImageViewEditTest, KeysAndTheWheelWalkDeleteAndDeselectPositionConstraints) {
  m_pView->m_iTool = TOOL_POSITION;
  // List order: c, b, a (new records go to the front); one normal record
  // between them is never selected by the position tool.
  AddPosition(10, 10, 0);
  CPointCstr n;
  n.m_dX = 50;
  n.m_dY = 50;
  n.m_iFlags = CSTR_NORMAL;
  m_pGrid->AddPointCstr(n);
  AddPosition(20, 20, 0);
  AddPosition(30, 30, 0);
  auto select = [&](int k) {
    int i = 0;
    for (auto& r : m_pGrid->m_lstPointCstr) {
      if (i++ == k)
        r->Select();
      else
        r->Deselect();
    }
  };
  struct Case {
    const char* name;
    int before;
    int key;  // 0: wheel
    int wheel;
    int after;
    size_t count;
  } cases[] = {
      {"Tab on the last record selects the first", 3, FL_Tab, 0, 0, 4},
      {"Tab moves to the next position record", 1, FL_Tab, 0, 3, 4},
      {"wheel down selects the next", 0, 0, 1, 1, 4},
      {"wheel up selects the previous", 1, 0, -1, 0, 4},
      {"wheel up on the first wraps to the last", 0, 0, -1, 3, 4},
      {"Escape deselects", 1, FL_Escape, 0, -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.before);
    CConsoleCapture console;
    if (c.key)
      EXPECT_EQ(Key(c.key), 1);
    else
      EXPECT_EQ(Wheel(c.wheel), 1);
    EXPECT_EQ(SelectedIndex(), c.after);
    EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), c.count);
    if (c.key) {
      EXPECT_EQ(console.Text(), "CImageView::HandlePtPosCstr : FL_KEYBOARD\n");
    }
  }

  // Delete and BackSpace remove the selected record and select the next
  // position record after it, wrapping to the front.
  for (auto [key, index] : {std::pair<int, int>{FL_Delete, 3}, {FL_BackSpace, 1}}) {
    select(index);
    CPointCstr* next = Records()[0];
    m_pGrid->Next_Operation = OP_NONE;
    EXPECT_EQ(Key(key), 1);
    EXPECT_TRUE(next->IsSelected());
    EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_SYSTEM);
  }
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 2u);
  // Keys the tool does not use are left to the window.
  EXPECT_EQ(Key('a'), 0);
}

TEST_F(ImageViewEditTest, ThePositionToolTakesTheKeyboardWhenThePointerEnters) {
  m_pView->m_iTool = TOOL_POSITION;
  AddPosition(10, 10, 0);
  AddPosition(20, 20, 0);
  // A text field has the keyboard (it would take Delete for itself).
  ASSERT_TRUE(m_pUI->m_pStatusBar->take_focus());
  Mouse(FL_ENTER, 100, 100);
  EXPECT_EQ(Fl::focus(), m_pView);
  // Keys now routed by the toolkit from the main window, as typed.
  auto type = [&](int key) {
    static char text[2] = {0, 0};
    Fl::e_keysym = key;
    Fl::e_state = 0;
    Fl::e_text = text;
    Fl::e_length = 0;
    return Fl::handle(FL_KEYBOARD, m_pUI->m_pMainWindow);
  };
  CConsoleCapture console;
  EXPECT_EQ(type(FL_Tab), 1);
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(type(FL_Tab), 1);
  EXPECT_EQ(SelectedIndex(), 1);
  EXPECT_EQ(Fl::focus(), m_pView) << "Tab walks the constraints, not the focus";
  EXPECT_EQ(type(FL_Delete), 1);
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
  EXPECT_EQ(console.Count("CImageView::HandlePtPosCstr : FL_KEYBOARD\n"), 3) << "one line per key";
  // A key the tool does not use comes back to it as a shortcut.
  console.Clear();
  EXPECT_EQ(type(FL_Home), 0);
  EXPECT_GE(console.Count("CImageView::HandlePtPosCstr : FL_KEYBOARD\n"), 1);
}

TEST_F(ImageViewEditTest, ShiftTabWithNothingSelectedSelectsTheLastPositionConstraint) {
  CHeldKey shift("Shift_L");
  if (!shift.Ok()) GTEST_SKIP() << "cannot hold Shift on the display";
  m_pView->m_iTool = TOOL_POSITION;
  AddPosition(10, 10, 0);
  AddPosition(20, 20, 0);
  AddPosition(30, 30, 0);
  EXPECT_EQ(Key(FL_Tab, FL_SHIFT), 1);
  EXPECT_EQ(SelectedIndex(), 2);
  EXPECT_EQ(Key(FL_Tab, FL_SHIFT), 1);
  EXPECT_EQ(SelectedIndex(), 1);
}

TEST_F(ImageViewEditTest, PickingToleranceScalesWithTheZoom) {
  m_pView->m_iTool = TOOL_POSITION;
  for (double zoom : {0.5, 1.0}) {
    SCOPED_TRACE(zoom);
    g_dZoom2D = zoom;
    m_pGrid->m_lstPointCstr.clear();
    const int px = 200, py = 200;
    double x, y;
    World(px, py, &x, &y);
    CPointCstr& r = AddPosition(x - 0.6, y, 0);
    Click(px, py);
    const bool hit = zoom == 1.0;
    EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), hit ? 1u : 2u);
    EXPECT_EQ(r.IsSelected(), hit);
  }
}

TEST_F(ImageViewEditTest, APressCountsWhereItHappensWhenTheMoveThereComesLate) {
  // The toolkit may deliver the moves that lead to a press after it: the
  // press must not pick the record under the previous pointer position.
  m_pView->m_iTool = TOOL_POSITION;
  double x, y;
  World(100, 100, &x, &y);
  CPointCstr& r = AddPosition(x, y, 0);
  Mouse(FL_MOVE, 100, 100);
  Mouse(FL_PUSH, 300, 300, FL_LEFT_MOUSE);
  Mouse(FL_RELEASE, 300, 300, FL_LEFT_MOUSE);
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 2u);
  EXPECT_FALSE(r.IsSelected());
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.front()->IsSelected());
}

TEST_F(ImageViewEditTest, PointConstraintsStayInsideTheGrid) {
  m_pView->m_iTool = TOOL_POSITION;
  g_dZoom2D = 2.0;  // the view shows the world with a margin of 50 around it
  Click(2, m_pView->h() - 3);
  ASSERT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
  EXPECT_DOUBLE_EQ(m_pGrid->m_lstPointCstr.front()->m_dX, 0.1);
  EXPECT_DOUBLE_EQ(m_pGrid->m_lstPointCstr.front()->m_dY, 0.1);
}

// --- normal constraints ----------------------------------------------------------

TEST_F(ImageViewEditTest, ANormalConstraintIsCreatedFlatAndARightDragTiltsIt) {
  SetTenPixelsPerUnit();
  m_pView->m_iTool = TOOL_NORMAL;
  const int px = 120, py = 260;
  double x, y;
  World(px, py, &x, &y);
  {
    CConsoleCapture console;
    Click(px, py);
    std::ostringstream line;
    line << "Creation d'une nouvelle contrainte : " << x << ", " << y << "\n";
    EXPECT_EQ(console.Count(line.str()), 1) << console.Text();
  }
  ASSERT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
  CPointCstr& r = *m_pGrid->m_lstPointCstr.front();
  EXPECT_EQ(r.m_iFlags, CSTR_NORMAL);
  EXPECT_EQ(r.m_dGradX, 0.0);
  EXPECT_EQ(r.m_dGradY, 0.0);
  EXPECT_DOUBLE_EQ(r.m_dHeight, m_pGrid->SurfaceHeightAt(x, y));

  // 5 world units to the right, in five steps.
  Drag(px, py, 50, 0, FL_RIGHT_MOUSE, 5);
  EXPECT_NEAR(r.m_dGradX, -2.0, 1e-9);
  EXPECT_NEAR(r.m_dGradY, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(r.m_dX, x);
  // 2.5 units up tilts dh/dy by -1; a left drag then moves it.
  Drag(px, py, 0, -25, FL_RIGHT_MOUSE, 1);
  EXPECT_NEAR(r.m_dGradY, -1.0, 1e-9);
  Drag(px, py, 20, 0, FL_LEFT_MOUSE, 2);
  EXPECT_NEAR(r.m_dX, x + 2, 1e-9);
  EXPECT_NEAR(r.m_dGradX, -2.0, 1e-9);
}

// The toolkit may hand over the last moves of a drag only after the release:
// the release then carries the position where the button was let go, and
// the drag must end there.
TEST_F(ImageViewEditTest, AReleaseBeyondTheLastDragEndsTheDragWhereItHappens) {
  SetTenPixelsPerUnit();
  const int px = 150, py = 150;
  double x, y;
  World(px, py, &x, &y);
  CPointCstr* record = nullptr;
  CCntrCtrl* curve = nullptr;
  struct Case {
    const char* name;
    int tool;
    unsigned flags;
    int button, state;
    std::function<void()> setUp;
    std::function<void()> check;
  } cases[] = {
      {"the creating drag raises the new position constraint", TOOL_POSITION, 0, FL_LEFT_MOUSE, 0,
       [] {},
       [&] {
         ASSERT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);
         const CPointCstr& r = *m_pGrid->m_lstPointCstr.front();
         EXPECT_NEAR(r.m_dHeight, m_pGrid->SurfaceHeightAt(x, y) + 2, 1e-9);  // 6 right, 4 down
       }},
      {"a left drag moves a position constraint", TOOL_POSITION, 0, FL_LEFT_MOUSE, 0,
       [&] { record = &AddPosition(x, y, 7.0); },
       [&] {
         EXPECT_NEAR(record->m_dX, x + 6, 1e-9);
         EXPECT_NEAR(record->m_dY, y - 4, 1e-9);
       }},
      {"a right drag tilts a normal constraint", TOOL_NORMAL, 0, FL_RIGHT_MOUSE, 0,
       [&] {
         CPointCstr n;
         n.m_dX = x;
         n.m_dY = y;
         n.m_iFlags = CSTR_NORMAL;
         m_pGrid->AddPointCstr(n);
         record = m_pGrid->m_lstPointCstr.front().get();
       },
       [&] {
         EXPECT_NEAR(record->m_dGradX, -6 / 2.5, 1e-9);
         EXPECT_NEAR(record->m_dGradY, 4 / 2.5, 1e-9);
       }},
      {"a left drag moves a curve node", TOOL_CURVE, 0, FL_LEFT_MOUSE, 0,
       [&] {
         curve = &AddCurve({{x, y}, {x + 20, y}}, CURVE_FAIRNESS);
       },
       [&] {
         EXPECT_NEAR(curve->m_lstNodes.front()->m_dX, x + 6, 1e-9);
         EXPECT_NEAR(curve->m_lstNodes.front()->m_dY, y - 4, 1e-9);
         EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_DISCMAP);
       }},
      {"a Shift-pan keeps the image point under the pointer", TOOL_POSITION, 0, FL_LEFT_MOUSE,
       FL_SHIFT, [] {},
       [&] {
         double ex, ey;
         World(px + 60, py + 40, &ex, &ey);
         EXPECT_NEAR(ex, x, 1e-9);
         EXPECT_NEAR(ey, y, 1e-9);
       }},
      {"a selection drag reaches the cell under the release", TOOL_POSITION, IF_SELECT,
       FL_LEFT_MOUSE, 0, [] {},
       [&] {
         // 6 right and 4 down from the press: every leaf (of side 100/32)
         // that the rectangle touches.
         const double s = 100.0 / 32;
         const int across = static_cast<int>(std::floor((x + 6) / s) - std::floor(x / s)) + 1;
         const int down = static_cast<int>(std::floor(y / s) - std::floor((y - 4) / s)) + 1;
         EXPECT_EQ(SelectedLeaves().size(), static_cast<size_t>(across * down));
         EXPECT_TRUE(m_pGrid->m_pQuadTree->FindLeafAt(x + 6, y - 4)->m_iMask & 0x400);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pGrid->m_lstPointCstr.clear();
    m_pGrid->m_lstCurves.clear();
    m_pGrid->m_pQuadTree->ClearSelection();
    m_pGrid->m_pSaveQuadT->ClearSelection();
    m_pGrid->Next_Operation = OP_NONE;
    g_dPanX2D = g_dPanY2D = 0;
    m_pView->m_iTool = c.tool;
    m_pView->m_uInterfaceFlags = c.flags;
    c.setUp();
    Mouse(FL_MOVE, px, py);
    Mouse(FL_PUSH, px, py, c.button, c.state);
    Mouse(FL_DRAG, px + 10, py + 10, c.button, c.state);
    Mouse(FL_RELEASE, px + 60, py + 40, c.button, c.state);
    c.check();
    m_pView->m_uInterfaceFlags = 0;
  }
}

// --- curves ----------------------------------------------------------------------

TEST_F(ImageViewEditTest, ClicksTraceACurveWhoseNodesRunInClickOrder) {
  m_pView->m_iTool = TOOL_CURVE;
  EXPECT_EQ(Key('p'), 0);
  ASSERT_EQ(m_pView->m_iCurveType, CURVE_POSITION);
  const int pts[4][2] = {{60, 60}, {200, 80}, {300, 250}, {100, 350}};
  CConsoleCapture console;
  for (int k = 0; k < 3; ++k) Click(pts[k][0], pts[k][1]);
  EXPECT_EQ(console.Count("CImageView::HandleCurveCstr\t\t\tFL_PUSH\n"), 3);
  EXPECT_EQ(m_pView->m_bTraceIdle, 0);
  EXPECT_EQ(StatusText(),
            "Left-Click on the left window to go on creating a piece-wise linear "
            "curve. Press Enter to validate it, or Escape to cancel it");
  ASSERT_EQ(m_pView->m_lstTrace.size(), 3u);
  double x, y;
  World(pts[2][0], pts[2][1], &x, &y);
  EXPECT_DOUBLE_EQ(m_pView->m_lstTrace.front()->m_dX, x) << "newest first";

  // The rubber band follows the pointer.
  Mouse(FL_MOVE, pts[3][0], pts[3][1]);
  World(pts[3][0], pts[3][1], &x, &y);
  EXPECT_DOUBLE_EQ(m_pView->m_dCurX, x);
  EXPECT_DOUBLE_EQ(m_pView->m_dCurY, y);
  EXPECT_EQ(m_pView->m_bCloseTrace, 0);

  EXPECT_EQ(Key(FL_Enter), 0);
  ASSERT_EQ(m_pGrid->m_lstCurves.size(), 1u);
  const CCntrCtrl& c = *m_pGrid->m_lstCurves.front();
  EXPECT_EQ(c.m_iType, CURVE_POSITION);
  EXPECT_EQ(c.m_bClosed, 0);
  ASSERT_EQ(c.m_lstNodes.size(), 4u);
  int k = 0;
  for (const auto& node : c.m_lstNodes) {
    World(pts[k][0], pts[k][1], &x, &y);
    EXPECT_DOUBLE_EQ(node->m_dX, x) << "node " << k;
    EXPECT_DOUBLE_EQ(node->m_dY, y) << "node " << k;
    ++k;
  }
  EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_EQ(m_pView->m_bTraceIdle, 1);
  EXPECT_TRUE(m_pView->m_lstTrace.empty());
  EXPECT_EQ(StatusText(),
            "Left-click on the left window to start creating a curve. Right click on "
            "an existing curve do modify its parameters.");
}

TEST_F(ImageViewEditTest, EndingATrace) {
  m_pView->m_iTool = TOOL_CURVE;
  Key('n');
  struct Case {
    const char* name;
    int clicks;      // of the three corners below
    int endX, endY;  // the pointer when the key is pressed
    int key, state;
    size_t curves, nodes;
    int closed;
    // The key comes before the move to where it is pressed (the toolkit
    // hands over moves late): only the key carries the pointer position.
    bool lateMove = false;
  } cases[] = {
      {"Enter on the first point closes without a new point", 3, 61, 59, FL_Enter, 0, 1, 3, 1},
      {"Shift+Enter closes at the pointer", 3, 100, 350, FL_Enter, FL_SHIFT, 1, 4, 1},
      {"Enter after one click adds no curve", 1, 60, 60, FL_Enter, 0, 0, 0, 0},
      {"Enter with two clicks makes an open curve", 2, 100, 350, FL_KP_Enter, 0, 1, 3, 0},
      {"Escape cancels", 3, 100, 350, FL_Escape, 0, 0, 0, 0},
      {"Enter away from a single click, the move still to come", 1, 100, 350, FL_Enter, 0, 1, 2, 0,
       true},
      {"Enter on the first point, the move still to come", 3, 61, 59, FL_Enter, 0, 1, 3, 1, true},
  };
  const int corners[3][2] = {{60, 60}, {300, 80}, {250, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pGrid->m_lstCurves.clear();
    for (int k = 0; k < c.clicks; ++k) Click(corners[k][0], corners[k][1]);
    if (c.lateMove) {
      Fl::e_x = c.endX;
      Fl::e_y = c.endY;
    } else if (c.endX != corners[c.clicks - 1][0]) {
      Mouse(FL_MOVE, c.endX, c.endY);
    }
    m_pGrid->Next_Operation = OP_NONE;
    EXPECT_EQ(Key(c.key, c.state), 0);
    ASSERT_EQ(m_pGrid->m_lstCurves.size(), c.curves);
    if (c.curves) {
      const CCntrCtrl& curve = *m_pGrid->m_lstCurves.front();
      EXPECT_EQ(curve.m_lstNodes.size(), c.nodes);
      EXPECT_EQ(curve.m_bClosed, c.closed);
      EXPECT_EQ(curve.m_iType, CURVE_NORMAL);
    }
    EXPECT_EQ(m_pView->m_bTraceIdle, 1);
    EXPECT_TRUE(m_pView->m_lstTrace.empty());
    EXPECT_EQ(m_pGrid->Next_Operation, c.key == FL_Escape ? OP_NONE : OP_REBUILD_DISCMAP);
  }
}

TEST_F(ImageViewEditTest, TheTraceIsDrawnAsARubberBandAndThickensWhenItCloses) {
  m_pView->m_iTool = TOOL_CURVE;
  m_pView->m_uShowFlags = 0;  // nothing but the trace on the black background
  // A dark photograph is loaded: its texture must not tint the trace.
  CTempDir dir;
  const std::vector<unsigned char> dark(4 * 4 * 3, 20);
  ASSERT_TRUE(Global::SaveBMP(dir.File("dark.bmp").c_str(), dark.data(), 4, 4, 1));
  m_pView->make_current();
  ASSERT_TRUE(m_pView->LoadImage(dir.File("dark.bmp").c_str()));
  Click(100, 100);
  Click(300, 100);
  Click(300, 300);
  Mouse(FL_MOVE, 100, 300);
  std::vector<unsigned char> open = Frame();
  EXPECT_TRUE(IsWhite(open, 200, 100)) << "the first segment";
  EXPECT_TRUE(IsWhite(open, 300, 200)) << "the second segment";
  EXPECT_TRUE(IsWhite(open, 200, 300)) << "the rubber band to the pointer";
  EXPECT_FALSE(IsWhite(open, 200, 200)) << "no closing segment";
  EXPECT_FALSE(IsWhite(open, 200, 97)) << "a thin line";

  Mouse(FL_MOVE, 101, 101);
  ASSERT_EQ(m_pView->m_bCloseTrace, 1);
  std::vector<unsigned char> closing = Frame();
  EXPECT_TRUE(IsWhite(closing, 200, 100));
  EXPECT_TRUE(IsWhite(closing, 200, 98)) << "a line 5 pixels wide";
  EXPECT_TRUE(IsWhite(closing, 200, 200)) << "the closing segment from the first point";
  EXPECT_FALSE(IsWhite(closing, 200, 300)) << "no rubber band";

  // Another tool hides the trace but keeps it.
  m_pView->m_iTool = TOOL_POSITION;
  std::vector<unsigned char> hidden = Frame();
  EXPECT_FALSE(IsWhite(hidden, 200, 100));
  EXPECT_EQ(m_pView->m_lstTrace.size(), 3u);
}

TEST_F(ImageViewEditTest, PressesOnACurveNode) {
  m_pView->m_iTool = TOOL_CURVE;
  SetTenPixelsPerUnit();
  double x0, y0, x1, y1;
  World(100, 100, &x0, &y0);
  World(300, 100, &x1, &y1);
  CCntrCtrl& curve = AddCurve({{x0, y0}, {x1, y1}}, CURVE_FAIRNESS);
  CFakeContourDialog dialog;
  m_pApp->m_pHost->SetContourAttributesDialog(&dialog);

  // A middle click retypes the curve to the chosen type.
  Key('p');
  Click(100, 100, FL_MIDDLE_MOUSE);
  EXPECT_EQ(curve.m_iType, CURVE_POSITION);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_TRUE(m_pView->m_lstTrace.empty()) << "no trace point";

  // A right click shows the curve's type and opens the attributes: posted
  // while the pump runs, at once otherwise.
  curve.m_iType = CURVE_NORMAL;
  m_pGrid->Next_Operation = OP_NONE;
  g_bSolverTimerArmed = 1;
  {
    CConsoleCapture console;
    Click(300, 100, FL_RIGHT_MOUSE);
    EXPECT_EQ(console.Count("Fl::event_button() == FL_RIGHT_MOUSE\n"), 1);
  }
  EXPECT_EQ(m_pView->m_iCurveType, CURVE_NORMAL);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_CONTOUR_ATTRIBUTES);
  EXPECT_DOUBLE_EQ(m_pGrid->m_dContourAttribX, x1);
  EXPECT_DOUBLE_EQ(m_pGrid->m_dContourAttribY, y1);
  EXPECT_EQ(m_pGrid->m_iContourAttribType, CURVE_NORMAL);
  EXPECT_EQ(dialog.m_iRuns, 0);
  m_pGrid->UpdateGrid();
  EXPECT_EQ(dialog.m_iRuns, 1);
  g_bSolverTimerArmed = 0;
  Click(300, 100, FL_RIGHT_MOUSE);
  EXPECT_EQ(dialog.m_iRuns, 2);
  EXPECT_TRUE(m_pView->m_lstTrace.empty());

  // A left drag moves the node and pauses a running solver; the release
  // posts the rebuild of the discontinuity map and resumes it.
  m_pGrid->m_bRunSolver = 1;
  m_pGrid->Next_Operation = OP_NONE;
  Mouse(FL_MOVE, 100, 100);
  Mouse(FL_PUSH, 100, 100, FL_LEFT_MOUSE);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0);
  Mouse(FL_DRAG, 110, 120, FL_LEFT_MOUSE);
  Mouse(FL_DRAG, 120, 140, FL_LEFT_MOUSE);
  const CCntrNode& first = *curve.m_lstNodes.front();
  EXPECT_NEAR(first.m_dX, x0 + 2, 1e-9);
  EXPECT_NEAR(first.m_dY, y0 - 4, 1e-9);
  EXPECT_EQ(m_pGrid->m_iNbIter, -1);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_NONE);
  Mouse(FL_RELEASE, 120, 140, FL_LEFT_MOUSE);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 1);
  EXPECT_TRUE(m_pView->m_lstTrace.empty()) << "an idle left press on a node adds no point";
  m_pApp->m_pHost->SetContourAttributesDialog(nullptr);
}

TEST_F(ImageViewEditTest, CurveTypeKeysAndDeletion) {
  m_pView->m_iTool = TOOL_CURVE;
  for (auto [key, type] :
       {std::pair<int, int>{'f', CURVE_FAIRNESS}, {'n', CURVE_NORMAL}, {'p', CURVE_POSITION}}) {
    EXPECT_EQ(Key(key), 0);
    EXPECT_EQ(m_pView->m_iCurveType, type);
  }
  EXPECT_EQ(Key('f', FL_CTRL), 0);
  EXPECT_EQ(m_pView->m_iCurveType, CURVE_POSITION) << "Ctrl+f is not a type key";

  CCntrCtrl& c = AddCurve({{10, 10}, {50, 10}, {50, 50}}, CURVE_POSITION);
  int px, py;
  Pixel(50, 10, &px, &py);
  Mouse(FL_MOVE, px, py);
  Click(px, py);  // selects the node and its curve
  EXPECT_EQ(Key(FL_BackSpace), 0);
  EXPECT_EQ(c.m_lstNodes.size(), 2u);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_REBUILD_DISCMAP);
  Pixel(10, 10, &px, &py);
  Click(px, py);
  EXPECT_EQ(Key(FL_Delete), 0);
  EXPECT_TRUE(m_pGrid->m_lstCurves.empty());
}

// --- cell selection --------------------------------------------------------------

TEST_F(ImageViewEditTest, SelectModeDragsSelectCellsAndKeysSubdivideMergeAndClear) {
  m_pView->m_uInterfaceFlags = IF_SELECT;
  m_pView->m_iTool = TOOL_POSITION;
  const double s = 100.0 / 32;  // leaf size at level 5
  auto centre = [&](int i, int j, int* px, int* py) {
    Pixel((i + 0.5) * s, (j + 0.5) * s, px, py);
  };
  auto dragCells = [&](int i0, int j0, int i1, int j1) {
    int ax, ay, bx, by;
    centre(i0, j0, &ax, &ay);
    centre(i1, j1, &bx, &by);
    Drag(ax, ay, bx - ax, by - ay, FL_LEFT_MOUSE, 3);
  };
  dragCells(2, 2, 4, 2);
  EXPECT_EQ(SelectedLeaves().size(), 3u);
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.empty()) << "the tools see no events";
  dragCells(10, 10, 10, 12);
  std::vector<CQuadT*> sel = SelectedLeaves();
  ASSERT_EQ(sel.size(), 3u) << "a new drag replaces the selection";
  for (CQuadT* c : sel) EXPECT_EQ(c->m_iI0, 40);
  {
    CHeldKey ctrl("Control_L");
    if (ctrl.Ok()) {
      dragCells(2, 2, 4, 2);
      EXPECT_EQ(SelectedLeaves().size(), 6u) << "Control adds to the selection";
    }
  }

  // "=" subdivides the selection at once while the pump is idle.
  const int leaves = m_pGrid->m_pQuadTree->CountLeaves();
  const int selected = static_cast<int>(SelectedLeaves().size());
  EXPECT_EQ(Key('='), 1);
  EXPECT_EQ(m_pGrid->m_pQuadTree->CountLeaves(), leaves + 3 * selected);
  // "-" merges four selected siblings, posted while the pump runs.
  dragCells(0, 0, 1, 1);
  g_bSolverTimerArmed = 1;
  EXPECT_EQ(Key('-'), 1);
  EXPECT_EQ(m_pGrid->Next_Operation, OP_MERGE_SELECTED);
  const int before = m_pGrid->m_pQuadTree->CountLeaves();
  m_pGrid->UpdateGrid();
  EXPECT_EQ(m_pGrid->m_pQuadTree->CountLeaves(), before - 3);
  g_bSolverTimerArmed = 0;

  // Escape clears the selection and shows the counts.
  dragCells(20, 20, 21, 21);
  EXPECT_EQ(Key(FL_Escape), 1);
  EXPECT_TRUE(SelectedLeaves().empty());
  EXPECT_EQ(m_pUI->m_pNbActiveCells->value(), m_pGrid->m_pQuadTree->CountLeaves());
  EXPECT_EQ(m_pUI->m_pNbActivePoints->value(), m_pGrid->CountActivePoints());
  EXPECT_EQ(Key('a'), 0);
}

// --- freeze painting -------------------------------------------------------------

TEST_F(ImageViewEditTest, FreezePaintingMarksAndClearsThePointsUnderTheBrush) {
  m_pView->m_iTool = TOOL_POSITION;
  m_pView->m_uInterfaceFlags = IF_FREEZE;
  m_pView->HideFreezeBrush();
  double hx, hy;
  World(-400, -400, &hx, &hy);
  EXPECT_DOUBLE_EQ(m_pView->m_dCursorX, hx);
  CGrid& g = *m_pGrid;
  auto frozen = [&](int i, int j) { return (g.m_piPointMask[g.Index(i, j)] & 128) != 0; };
  for (double zoom : {1.0, 0.5}) {
    SCOPED_TRACE(zoom);
    g_dZoom2D = zoom;
    const double r = 4.0 * zoom;
    for (int& m : g.m_piPointMask) m &= ~128;
    int ax, ay;
    Pixel(30, 30, &ax, &ay);
    double x0, y0, x1, y1;
    World(ax, ay, &x0, &y0);
    World(ax + 40, ay, &x1, &y1);
    Drag(ax, ay, 40, 0, FL_LEFT_MOUSE, 1);
    EXPECT_DOUBLE_EQ(m_pView->m_dCursorX, x1) << "the brush follows the pointer";
    int marked = 0;
    for (int i = 0; i < g.m_iGridSize; ++i) {
      for (int j = 0; j < g.m_iGridSize; ++j) {
        const double xi = g.UToWorld(i), yj = g.VToWorld(j);
        const bool near = std::hypot(xi - x0, yj - y0) <= r || std::hypot(xi - x1, yj - y1) <= r;
        const bool active = (g.m_piPointMask[g.Index(i, j)] & 8) != 0;
        ASSERT_EQ(frozen(i, j), near && active) << i << ", " << j;
        marked += frozen(i, j);
      }
    }
    EXPECT_GT(marked, 0);
    // A right press clears the marks around its point only.
    Click(ax, ay, FL_RIGHT_MOUSE);
    for (int i = 0; i < g.m_iGridSize; ++i)
      for (int j = 0; j < g.m_iGridSize; ++j)
        if (std::hypot(g.UToWorld(i) - x0, g.VToWorld(j) - y0) <= r) {
          ASSERT_FALSE(frozen(i, j));
        }
    EXPECT_TRUE(g.m_lstPointCstr.empty()) << "the tools see no events";
  }

  // The brush follows the pointer in pixels during a Shift-pan, and a
  // middle press paints nothing.
  g_dZoom2D = 1.0;
  for (int& m : g.m_piPointMask) m &= ~128;
  Mouse(FL_MOVE, 200, 200);
  Mouse(FL_PUSH, 200, 200, FL_LEFT_MOUSE, FL_SHIFT);
  EXPECT_EQ(m_pView->m_bCursorFixed, 0);
  Mouse(FL_DRAG, 230, 210, FL_LEFT_MOUSE, FL_SHIFT);
  EXPECT_EQ(m_pView->m_iMouseX, 230);
  EXPECT_EQ(m_pView->m_iMouseY, 210);
  EXPECT_NE(g_dPanX2D, 0.0);
  for (int m : g.m_piPointMask) ASSERT_FALSE(m & 128) << "a pan paints nothing";
  Mouse(FL_RELEASE, 230, 210, FL_LEFT_MOUSE, FL_SHIFT);
  Mouse(FL_MOVE, 250, 260);
  double bx = m_pView->m_dCursorX, by = m_pView->m_dCursorY, px, py;
  if (!m_pView->m_bCursorFixed) World(m_pView->m_iMouseX, m_pView->m_iMouseY, &bx, &by);
  World(250, 260, &px, &py);
  EXPECT_DOUBLE_EQ(bx, px);
  EXPECT_DOUBLE_EQ(by, py);
  Mouse(FL_PUSH, 250, 260, FL_MIDDLE_MOUSE);
  EXPECT_EQ(m_pView->m_bCursorFixed, 1) << "a plain press fixes the brush in the image plane";
  Mouse(FL_RELEASE, 250, 260, FL_MIDDLE_MOUSE);
  Click(200, 200, FL_MIDDLE_MOUSE);
  for (int m : g.m_piPointMask) ASSERT_FALSE(m & 128);
  Mouse(FL_LEAVE, 500, 500);
  World(-400, -400, &hx, &hy);
  EXPECT_DOUBLE_EQ(m_pView->m_dCursorX, hx) << "parked when the pointer leaves";
}

// --- navigation and dispatch -----------------------------------------------------

TEST_F(ImageViewEditTest, ShiftDragsPanAndZoomAndLeaveTheConstraintsAlone) {
  m_pView->m_iTool = TOOL_POSITION;
  m_pGrid->m_bRunSolver = 1;
  // Zoom: 50 pixels right count as 20: a factor 1.1 per event.
  Mouse(FL_PUSH, 200, 200, FL_MIDDLE_MOUSE, FL_SHIFT);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0) << "paused";
  Mouse(FL_DRAG, 250, 200, FL_MIDDLE_MOUSE, FL_SHIFT);
  EXPECT_NEAR(g_dZoom2D, 1.1, 1e-12);
  Mouse(FL_DRAG, 250, 205, FL_MIDDLE_MOUSE, FL_SHIFT);
  EXPECT_NEAR(g_dZoom2D, 1.1 * 0.975, 1e-12);
  Mouse(FL_RELEASE, 250, 205, FL_MIDDLE_MOUSE, FL_SHIFT);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 1) << "resumed";
  Fl::remove_timeout(UpdateGridTimeout, m_pGrid);

  // Pan: the image-plane point under the pointer stays under it.
  double x0, y0, x1, y1;
  World(100, 100, &x0, &y0);
  Drag(100, 100, 40, -30, FL_LEFT_MOUSE);
  Mouse(FL_PUSH, 100, 100, FL_LEFT_MOUSE, FL_SHIFT);
  Mouse(FL_DRAG, 140, 70, FL_LEFT_MOUSE, FL_SHIFT);
  Mouse(FL_RELEASE, 140, 70, FL_LEFT_MOUSE, FL_SHIFT);
  World(140, 70, &x1, &y1);
  EXPECT_NEAR(x1, x0, 1e-9);
  EXPECT_NEAR(y1, y0, 1e-9);
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 1u) << "only the plain drag made a constraint";
}

TEST_F(ImageViewEditTest, NoEditingBeforeTheWindowIsReady) {
  m_pView->m_iTool = TOOL_POSITION;
  g_bUINotReady = 1;
  Click(200, 200);
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.empty());
  g_bUINotReady = 0;
  m_pView->m_iTool = 0;
  Click(200, 200);
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.empty()) << "no tool chosen";
}

// --- debugging displays ----------------------------------------------------------

TEST_F(ImageViewEditTest, DebuggingDisplaysMarkTheGridPointUnderThePointer) {
  CGrid& g = *m_pGrid;
  m_pView->m_iTool = TOOL_POSITION;
  // The active point (40, 40) at world (31.25, 31.25); its neighbours on a
  // level-5 grid lie 4 grid steps away.
  int px, py;
  Pixel(31.4, 31.1, &px, &py);
  const int p = g.Index(40, 40);
  struct Case {
    unsigned flag;
    std::vector<int> bit32, bit16;
  } cases[] = {
      {IF_HORIZ_COEFS, {p}, {g.Index(36, 40), g.Index(44, 40)}},
      {IF_VERT_COEFS, {p}, {g.Index(40, 36), g.Index(40, 44)}},
      {IF_SHOW_HLEVEL, {p}, {}},
      {IF_TORSION_CELLS, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    m_pView->m_uInterfaceFlags = c.flag;
    Mouse(FL_MOVE, px, py);
    std::vector<int> got32, got16;
    for (int k = 0; k < static_cast<int>(g.m_piPointMask.size()); ++k) {
      if (g.m_piPointMask[k] & 32) got32.push_back(k);
      if (g.m_piPointMask[k] & 16) got16.push_back(k);
    }
    EXPECT_EQ(got32, c.bit32);
    EXPECT_EQ(got16, c.bit16);
    EXPECT_EQ(m_pUI->m_pHNumerotation->value(), g.m_piHNumber[p]);
  }
  CQuadT* leaf = g.m_pQuadTree->FindLeafAt(31.4, 31.1);
  EXPECT_TRUE(leaf->m_iMask & 0x200) << "the torsion display highlights the leaf";
  m_pView->m_uInterfaceFlags = IF_SHOW_HLEVEL;
  Mouse(FL_MOVE, px, py);
  EXPECT_EQ(m_pUI->m_pHLevel->value(), g.m_piHLevelCode[p]);

  // The normal probe: grid coordinates of the pointer, off beyond the grid.
  m_pView->m_uInterfaceFlags = IF_NORMAL_TEST;
  Mouse(FL_MOVE, px, py);
  double x, y;
  World(px, py, &x, &y);
  EXPECT_DOUBLE_EQ(g_dProbeX, g.WorldToU(x));
  EXPECT_DOUBLE_EQ(g_dProbeY, g.WorldToV(y));
  g_dZoom2D = 2.0;
  Mouse(FL_MOVE, m_pView->w() - 2, 5);
  EXPECT_EQ(g_dProbeX, -1.0);
  EXPECT_EQ(g_dProbeY, -1.0);
}

TEST_F(ImageViewEditTest, TheNormalTestTheInterpolationTestAndTheTexelLine) {
  CGrid& g = *m_pGrid;
  m_pView->m_iTool = TOOL_CURVE;
  // A [p] curve across the grid: the normal test reports the gap under the
  // pointer while the debugging widgets are shown.
  AddCurve({{50.3, 100}, {50.3, 0}}, CURVE_POSITION);
  g.SetDiscMap();
  double gx = -1, gy = 50;
  for (double x = 45; x < 55 && gx < 0; x += 0.05)
    if (g.IsPointInMarkedTriangle(x, gy)) gx = x;
  ASSERT_GT(gx, 0) << "the curve leaves a gap";
  int px, py, qx, qy;
  Pixel(gx, gy, &px, &py);
  double wx, wy;
  World(px, py, &wx, &wy);
  ASSERT_TRUE(g.IsPointInMarkedTriangle(wx, wy));
  Pixel(20, 50, &qx, &qy);
  g_bShowDebugInterface = 1;
  Mouse(FL_MOVE, px, py);
  EXPECT_EQ(m_pUI->m_pNormalTestResult->value(), 1);
  Mouse(FL_MOVE, qx, qy);
  EXPECT_EQ(m_pUI->m_pNormalTestResult->value(), 0);
  g_bShowDebugInterface = 0;

  // The interpolation test marks the end points of the sub-edge under the
  // pointer.
  m_pView->m_uInterfaceFlags = IF_TEST_INTERP;
  for (int& m : g.m_piPointMask) m &= ~16;
  Mouse(FL_MOVE, qx + 3, qy + 2);
  int marked = 0;
  for (int m : g.m_piPointMask) marked += (m & 16) != 0;
  EXPECT_EQ(marked, 2);
  m_pView->m_uInterfaceFlags = 0;

  // With the diffuse texture shown, every event writes the texel under the
  // pointer and its diffuse coefficients.
  CTempDir dir;
  const std::vector<unsigned char> photo(8 * 4 * 3, 100);
  ASSERT_TRUE(Global::SaveBMP(dir.File("photo.bmp").c_str(), photo.data(), 8, 4, 1));
  m_pView->make_current();
  ASSERT_TRUE(m_pView->LoadImage(dir.File("photo.bmp").c_str()));
  g.MakeDiffuseMap();
  ASSERT_EQ(g.m_pfKd.size(), 8u * 4 * 3);
  for (size_t k = 0; k < g.m_pfKd.size(); ++k) g.m_pfKd[k] = 0.001 * k;
  g.m_iDrawTexture = 2;
  Pixel(70, 30, &px, &py);
  World(px, py, &wx, &wy);
  const int xt = static_cast<int>(std::floor(g.WorldToU(wx) * 8 / 128));
  const int yt = static_cast<int>(std::floor(g.WorldToV(wy) * 4 / 128));
  const size_t k = 3 * (static_cast<size_t>(yt) * 8 + xt);
  char line[160];
  std::snprintf(line, sizeof line, "xt : %d , yt : %d , kdr : %f , kdg : %f , kdb : %f\n", xt, yt,
                g.m_pfKd[k], g.m_pfKd[k + 1], g.m_pfKd[k + 2]);
  CConsoleCapture console;
  Mouse(FL_MOVE, px, py);
  EXPECT_EQ(console.Text(), line);
  // Off the photograph's corner the texel is the nearest one.
  g_dZoom2D = 2.0;
  console.Clear();
  Mouse(FL_MOVE, m_pView->w() - 1, 0);
  EXPECT_EQ(console.Text().rfind("xt : 7 , yt : 3 , ", 0), 0u) << console.Text();
  g.m_iDrawTexture = 1;
  console.Clear();
  Mouse(FL_MOVE, px, py);
  EXPECT_EQ(console.Count("xt : "), 0);
}

TEST_F(ImageViewEditTest, ACurveFromTheScissorsDropsThePointsBeingTraced) {
  m_pView->m_iTool = TOOL_CURVE;
  Click(100, 100);
  Click(200, 100);
  ASSERT_EQ(m_pView->m_lstTrace.size(), 2u);
  AddCurve({{10, 10}, {20, 20}}, CURVE_POSITION);
  m_pGrid->Post(OP_CONTOUR_ADDED);
  m_pGrid->UpdateGrid();
  EXPECT_TRUE(m_pView->m_lstTrace.empty());
}

TEST_F(ImageViewEditTest, TheCoefficientDisplaysSkipCreasesAndGaps) {
  // HORIZ COEFS marks the neighbours of (40, 40) only where the energy holds
  // a second difference through them: not across a [p] gap, not on an [n]
  // crease.
  CGrid& g = *m_pGrid;
  m_pView->m_iTool = TOOL_POSITION;
  m_pView->m_uInterfaceFlags = IF_HORIZ_COEFS;
  int px, py;
  Pixel(31.4, 31.1, &px, &py);
  struct Case {
    const char* name;
    int type;
    double x;  // a vertical curve at this x
    int marked;
  } cases[] = {
      {"a fairness curve beside the point", CURVE_FAIRNESS, 31.6, 2},
      {"a gap beside the point", CURVE_POSITION, 31.6, 0},
      {"a crease through the point", CURVE_NORMAL, 31.25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.m_lstCurves.clear();
    AddCurve({{c.x, 0}, {c.x, 100}}, c.type);
    g.SetDiscMap();
    Mouse(FL_MOVE, px, py);
    EXPECT_EQ(g.m_piPointMask[g.Index(40, 40)] & 32, 32);
    int marked = 0;
    for (int m : g.m_piPointMask) marked += (m & 16) != 0;
    EXPECT_EQ(marked, c.marked);
  }
}

}  // namespace
