// The "Advanced drawing options" dialog, built for real: its geometry, and
// the live effect of every slider and swatch on the settings, on the redraw
// requests and on the pixels of the views that draw with them.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/DrawingOptionsDlg.h"
#include "app/ImageViewUI.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// --- Advanced drawing options -------------------------------------------------------------

// Every drawing option and colour the dialog edits, saved and restored.
class CDrawingOptionsGuard {
 public:
  // Copies the globals by value in the order Floats() and Colors() list them. The destructor walks
  // the same lists, so position in the vectors is all that links a saved value to its global.
  CDrawingOptionsGuard() : m_iGrey(g_bGreyGridActive) {
    for (float* f : Floats()) m_vFloats.push_back(*f);
    for (double* c : Colors()) m_vColors.insert(m_vColors.end(), c, c + 3);
    // The level tables and backgrounds are true arrays both here and in the globals, so sizeof on
    // the member covers the whole table. Were a member changed to a pointer, only a few bytes
    // would be copied.
    std::memcpy(m_adLevels, g_adGridLevelColors, sizeof m_adLevels);
    std::memcpy(m_adLevelsAlt, g_adGridLevelColorsAlt, sizeof m_adLevelsAlt);
    std::memcpy(m_afBack2D, g_afBackground2D, sizeof m_afBack2D);
    std::memcpy(m_afBack3D, g_afBackground3D, sizeof m_afBack3D);
  }
  ~CDrawingOptionsGuard() {
    size_t k = 0;
    for (float* f : Floats()) *f = m_vFloats[k++];
    // The index restarts for the second vector, which holds three doubles per colour: the colour
    // at list position 2 is read back from elements 6, 7 and 8.
    k = 0;
    for (double* c : Colors())
      for (int i = 0; i < 3; ++i) c[i] = m_vColors[k++];
    std::memcpy(g_adGridLevelColors, m_adLevels, sizeof m_adLevels);
    std::memcpy(g_adGridLevelColorsAlt, m_adLevelsAlt, sizeof m_adLevelsAlt);
    std::memcpy(g_afBackground2D, m_afBack2D, sizeof m_afBack2D);
    std::memcpy(g_afBackground3D, m_afBack3D, sizeof m_afBack3D);
    g_bGreyGridActive = m_iGrey;
  }

 private:
  // Serves both saving and restoring, so a setting added here is covered in both directions. The
  // line widths are listed beside the radii and thicknesses because moving a thickness slider
  // rewrites them too.
  static std::vector<float*> Floats() {
    return {&g_fGridWidth2D,       &g_fGridWidth3D,
            &g_fPosSize2D,         &g_fPosSize3D,
            &g_fPosWidth2D,        &g_fPosWidthHighlighted2D,
            &g_fPosWidth3D,        &g_fPosWidthHighlighted3D,
            &g_fNormalRadius2D,    &g_fNormalRadius3D,
            &g_fNormalThickness2D, &g_fNormalThicknessSel2D,
            &g_fNormalThickness3D, &g_fNormalThicknessSel3D,
            &g_fNormalLineWidth2D, &g_fNormalLineWidthHighlighted2D,
            &g_fNormalLineWidth3D, &g_fNormalLineWidthHighlighted3D};
  }
  // Each array decays to a pointer to its first component, and the callers read and write three
  // doubles from there.
  static std::vector<double*> Colors() {
    return {g_adColorPosUnselected,    g_adColorPosHighlighted,    g_adColorPosSelected,
            g_adColorNormalUnselected, g_adColorNormalHighlighted, g_adColorNormalSelected};
  }
  std::vector<float> m_vFloats;
  std::vector<double> m_vColors;
  double m_adLevels[kNbGridLevelColors][3];
  double m_adLevelsAlt[kNbGridLevelColors][3];
  float m_afBack2D[4], m_afBack3D[4];
  int m_iGrey;
};

// A frame read back from a GL window at the end of its draw, before the
// buffers are swapped.
using Frame = std::vector<unsigned char>;
// Needs the window's GL context to be current, which holds inside draw(). Rows arrive bottom
// first, so byte 0 belongs to the bottom left pixel.
void CaptureInto(Frame& frame, int w, int h) {
  glFinish();
  frame.assign(static_cast<size_t>(w) * h * 3, 0);
  // Rows must be packed without padding to fit a buffer of w * h * 3 bytes. With the default
  // alignment of 4, a width of 201 would take 604 bytes a row instead of 603 and run past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
}

// The real 3D view, keeping each frame it draws.
class CCapturing3DView : public CGridView {
 public:
  CCapturing3DView(int x, int y, int w, int h) : CGridView(x, y, w, h) {}
  void draw() override {
    CGridView::draw();
    CaptureInto(m_Frame, w(), h());
    // Counted after the capture, so whoever sees the count change also finds the new frame in
    // m_Frame.
    ++m_iDraws;
  }
  Frame m_Frame;
  int m_iDraws = 0;
};

// The real 2D view, keeping each frame it draws.
class CCapturing2DView : public CImageView {
 public:
  CCapturing2DView(int x, int y, int w, int h) : CImageView(x, y, w, h) {}
  void draw() override {
    CImageView::draw();
    CaptureInto(m_Frame, w(), h());
    ++m_iDraws;
  }
  Frame m_Frame;
  int m_iDraws = 0;
};

// Puts a grid with six constraints in front of both views and builds the dialog on that grid, so
// that a change made in the dialog can be followed through the globals and the recorded host calls
// to the captured pixels. Tests call Show() themselves; SetUp leaves the dialog unshown.
class DrawingOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does, with
    // null pointers.
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    {
      CConsoleCapture quiet;
      grid = std::make_unique<CGrid>();
    }
    grid->SetHost(&host);
    // As after start-up: the uniform grey table is the active one.
    SwapGridLevelColors();
    // The flag goes together with the swap: with 1 the grey table is g_adGridLevelColors, with 0
    // it is g_adGridLevelColorsAlt. Changing one without the other would make the grey colour
    // functions address the wrong table.
    g_bGreyGridActive = 1;
    // A position and a normal constraint in each of the three states.
    const int states[3] = {0, SELECT_HIGHLIGHT, SELECT_SELECTED};
    // Gives two columns, positions at x = 25 and normals at x = 70, with the states at y = 20, 50
    // and 80. Each of the six constraint colours thus has something drawn in it, which the swatch
    // test needs to see a difference in the pixels.
    for (int k = 0; k < 3; ++k) {
      for (int kind : {CSTR_POSITION, CSTR_NORMAL}) {
        auto r = std::make_unique<CPointCstr>();
        r->m_dX = kind == CSTR_POSITION ? 25 : 70;
        r->m_dY = 20 + 30 * k;
        r->m_iFlags = kind;
        r->m_dGradX = 0.6;
        r->m_dGradY = 0.3;
        r->m_iSelect = states[k];
        grid->m_lstPointCstr.push_back(std::move(r));
      }
    }
    window = std::make_unique<Fl_Window>(430, 210, "views");
    // Widgets created between the window's constructor and end() become its children. The window
    // deletes them, so view2D and view3D are plain pointers that must not be deleted or used after
    // the window is gone.
    view2D = new CCapturing2DView(5, 5, 200, 200);
    view3D = new CCapturing3DView(225, 5, 200, 200);
    window->end();
    view2D->SetGrid(grid.get());
    view2D->SetShowFlag(DRAW_GRID | DRAW_POINT_CSTR, 1);
    view3D->SetGrid(grid.get());
    view3D->SetShowFlag(DRAW_GRID | DRAW_POINT_CSTR, 1);
    window->show();
    dialog = std::make_unique<CDrawingOptionsDlg>(*grid);
    // Fills both m_Frame buffers once, so that tests start from a real picture.
    Render();
  }
  void TearDown() override {
    // The dialog and the window with its views go first, while the grid they were given still
    // exists.
    dialog.reset();
    window.reset();
  }
  // Draws both views now (waiting, on a busy display, for them to be mapped).
  void Render() {
    // redraw() merely marks a view as damaged; the drawing happens when the event loop runs inside
    // RunUntil. Comparing with the counts from before tells a fresh frame from an old one, and
    // both views must have drawn before the wait ends.
    const int d2 = view2D->m_iDraws, d3 = view3D->m_iDraws;
    view2D->redraw();
    view3D->redraw();
    ui::RunUntil([&] { return view2D->m_iDraws != d2 && view3D->m_iDraws != d3; });
    ASSERT_GT(view2D->m_iDraws, d2);
    ASSERT_GT(view3D->m_iDraws, d3);
  }
  // Members are destroyed in reverse order, so the two guards, declared first, put the globals
  // back after the widgets and the grid are gone. The host likewise outlives the grid that points
  // to it.
  CGlobalsGuard guard;
  CDrawingOptionsGuard options;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<Fl_Window> window;
  CCapturing2DView* view2D = nullptr;
  CCapturing3DView* view3D = nullptr;
  std::unique_ptr<CDrawingOptionsDlg> dialog;
};

TEST_F(DrawingOptionsTest, WindowGroupsSwatchesAndButtonsAtTheirGeometry) {
  CDrawingOptionsDlg& d = *dialog;
  auto swatch = [&d](int k) { return static_cast<Fl_Widget*>(d.m_vSwatches[k].m_pBox); };
  // The window's own x and y are passed as the expected values, so its place on the screen is left
  // open and its size and title are what count.
  ExpectGeometry({
      {"window", d.m_pWindow, d.m_pWindow->x(), d.m_pWindow->y(), 570, 730,
       "Advanced drawing options"},
      {"3D side", d.m_p3DGroup, 260, 20, 259, 460, "3D view (right)"},
      {"2D side", d.m_p2DGroup, 2, 20, 259, 460, "2D view (left)"},
      {"3D normal", d.m_pNormal3D, 263, 40, 253, 170, "Normal Constraints"},
      {"2D normal", d.m_pNormal2D, 4, 40, 255, 170, "Normal Constraints"},
      {"3D position", d.m_pPosition3D, 263, 230, 253, 179, "Position Constraints"},
      {"2D position", d.m_pPosition2D, 3, 230, 255, 179, "Position Constraints"},
      {"colour area", d.m_pColorArea, 2, 480, 517, 190, nullptr},
      {"colour title", d.m_pColorTitle, 2, 490, 517, 28, "Changing the colors"},
      {"position colours", d.m_pPosColors, 34, 555, 131, 100, "Position Constraints Colors"},
      {"normal colours", d.m_pNormalColors, 195, 555, 140, 100, "Normal Constraints Colors"},
      {"grid colours", d.m_pGridColors, 350, 555, 135, 100, "Grid Colors"},
      {"pos unselected", swatch(0), 40, 565, 27, 25, "Unselected"},
      {"pos highlighted", swatch(1), 40, 595, 27, 25, "Highlighted"},
      {"pos selected", swatch(2), 40, 625, 27, 25, "Selected"},
      {"normal unselected", swatch(3), 228, 564, 25, 25, "Unselected"},
      {"normal highlighted", swatch(4), 228, 594, 25, 25, "Highlighted"},
      {"normal selected", swatch(5), 228, 624, 25, 25, "Selected"},
      {"background", swatch(6), 355, 565, 25, 25, "Background Color"},
      {"grey grid", swatch(7), 355, 595, 25, 25, "Grey Grid Color"},
      {"button bar", d.m_pButtonBar, 2, 670, 517, 45, nullptr},
      {"OK", d.m_pbtnOK, 138, 679, 100, 30, "OK"},
      {"Cancel", d.m_pbtnCancel, 273, 679, 100, 30, "Cancel"},
  });
  EXPECT_TRUE(d.m_pWindow->modal());
  EXPECT_EQ(d.m_pbtnCancel->shortcut(), FL_Escape);
  EXPECT_EQ(d.m_pbtnOK->labelsize(), 20);
  EXPECT_EQ(d.m_pColorTitle->labelsize(), 17);
  EXPECT_EQ(d.m_pNormal3D->box(), FL_ENGRAVED_BOX);
  EXPECT_EQ(d.m_pNormal3D->labeltype(), FL_ENGRAVED_LABEL);
  EXPECT_EQ(d.m_p3DGroup->labelfont(), FL_HELVETICA_BOLD_ITALIC);
  for (int k = 0; k < 8; ++k) {
    const CColorBox* box = d.m_vSwatches[k].m_pBox;
    EXPECT_EQ(box->box(), FL_DOWN_BOX) << k;
    EXPECT_EQ(box->align(), FL_ALIGN_RIGHT) << k;
    // Swatches 0 to 5 are the constraint colours, 6 is the background and 7 the grey grid; the
    // last two have the smaller label.
    EXPECT_EQ(box->labelsize(), k < 6 ? 13 : 12) << k;
  }
  // The swatch-group titles are centred above their groups: neighbours must
  // not run into each other.
  const Fl_Group* titled[] = {d.m_pPosColors, d.m_pNormalColors, d.m_pGridColors};
  int lastRight = 0;
  for (const Fl_Group* g : titled) {
    // fl_width measures in the current font, so the group's label font has to be selected first.
    fl_font(g->labelfont(), g->labelsize());
    const int width = static_cast<int>(fl_width(g->label()) + 0.5);
    // A title wider than its group gives a negative offset and sticks out on both sides. For the
    // group at x = 34, 131 wide, a title of 171 would start at 34 - 20 = 14 and end at 185; the
    // next title would then have to start at 186 or later.
    const int left = g->x() + (g->w() - width) / 2;
    EXPECT_GT(left, lastRight) << g->label();
    lastRight = left + width;
  }
}

// The sliders of the design table: label, range from its left end to its
// right end, the setting, and the side it sits on. Moving each to its far
// end writes the setting, redraws what the table names, and changes the
// picture of its own view and not of the other.
TEST_F(DrawingOptionsTest, EachSliderChangesItsSettingAndItsViewLive) {
  struct Row {
    const char* label;
    // The value at the left end may be the larger one: some position thickness sliders run from
    // 8.0 down to 1.0.
    double from, to;
    float* setting;
    bool b3D;
    const char* redraws;  // host calls expected, in order
  };
  // The order is that of m_vSliders, seven 3D sliders and then seven 2D ones. Labels are compared
  // exactly, runs of spaces included.
  const Row rows[] = {
      {"Adjust the thickness of an unselected normal constraint", 1.3, 8.0, &g_fNormalThickness3D,
       true, "RedrawImageView RedrawGridView"},
      {"Adjust the thickness of a selected     normal constraint", 1.3, 8.0,
       &g_fNormalThicknessSel3D, true, "RedrawImageView RedrawGridView"},
      {"Adjust the radius of a normal constraint", 1.0, 10.0, &g_fNormalRadius3D, true,
       "RedrawGridView"},
      {"Adjust the size of a position constraint", 0.5, 8.0, &g_fPosSize3D, true, "RedrawGridView"},
      {"Adjust the thickness of an unselected position constraint", 8.0, 1.0, &g_fPosWidth3D, true,
       "RedrawGridView"},
      {"Adjust the thickness of a highlighted position constraint", 8.0, 1.0,
       &g_fPosWidthHighlighted3D, true, "RedrawGridView"},
      {"Adjust the thickness of grid lines           (3d view)", 0.5, 6.0, &g_fGridWidth3D, true,
       "RedrawGridView"},
      {"Adjust the thickness of an unselected normal constraint", 1.3, 8.0, &g_fNormalThickness2D,
       false, "RedrawImageView RedrawGridView"},
      {"Adjust the thickness of a selected    normal constraint", 1.3, 8.0,
       &g_fNormalThicknessSel2D, false, "RedrawImageView RedrawGridView"},
      {"Adjust the radius of a normal constraint", 0.5, 5.0, &g_fNormalRadius2D, false,
       "RedrawImageView"},
      {"Adjust the size of a position constraint", 0.5, 8.0, &g_fPosSize2D, false,
       "RedrawImageView"},
      {"Adjust the thickness of an unselected position constraint", 8.0, 1.0, &g_fPosWidth2D, false,
       "RedrawImageView"},
      {"Adjust the thickness of a highlighted position constraint", 8.0, 1.0,
       &g_fPosWidthHighlighted2D, false, "RedrawImageView"},
      {"Adjust the thickness of grid lines                  (2d view)", 1.0, 5.0, &g_fGridWidth2D,
       false, "RedrawImageView"},
  };
  ASSERT_EQ(dialog->m_vSliders.size(), std::size(rows));
  dialog->Show();
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    const CDrawingOptionsDlg::CSliderEntry& e = dialog->m_vSliders[k];
    SCOPED_TRACE(std::string(row.b3D ? "3D " : "2D ") + row.label);
    Fl_Slider* s = e.m_pSlider;
    EXPECT_STREQ(s->label(), row.label);
    EXPECT_EQ(e.m_pfSetting, row.setting);
    EXPECT_EQ(s->type(), FL_HOR_NICE_SLIDER);
    EXPECT_EQ(s->box(), FL_ROUND_UP_BOX);
    EXPECT_EQ(s->labelsize(), 11);
    EXPECT_EQ(s->step(), 0.01);
    EXPECT_EQ(s->minimum(), row.from);
    EXPECT_EQ(s->maximum(), row.to);
    EXPECT_FLOAT_EQ(static_cast<float>(s->value()), *row.setting) << "Show loads the setting";
    // A slider sits either directly in its side's group or one group deeper.
    EXPECT_TRUE(s->parent() == (row.b3D ? dialog->m_p3DGroup : dialog->m_p2DGroup) ||
                s->parent()->parent() == (row.b3D ? dialog->m_p3DGroup : dialog->m_p2DGroup));

    // The needle widths as the thickness sliders left them, so that only
    // this row's slider makes a difference.
    {
      CConsoleCapture quiet;
      // A needle width is twice the radius divided by the thickness, and a radius slider does not
      // refresh it. After the 3D radius row the 3D widths are therefore out of step, and a later
      // refresh would alter the picture for a reason other than the slider being tested.
      grid->SetNormalThickness(g_fNormalThickness2D, g_fNormalThicknessSel2D, g_fNormalThickness3D,
                               g_fNormalThicknessSel3D);
      Render();
    }
    const Frame before2D = view2D->m_Frame, before3D = view3D->m_Frame;
    // To the end farther from the current value.
    const bool toRight = std::fabs(s->value() - row.from) < std::fabs(s->value() - row.to);
    host.m_vCalls.clear();
    // The offset lies far beyond the slider's length, so the value stops exactly at the end of its
    // range.
    ui::SlideTo(s, toRight ? 10000 : -10000);
    EXPECT_FLOAT_EQ(*row.setting, static_cast<float>(toRight ? row.to : row.from));
    // Each change of the value (the press and the drag) redraws the same.
    std::string calls, expected;
    for (const std::string& c : host.m_vCalls) calls += (calls.empty() ? "" : " ") + c;
    // Repeats the row's sequence until it is at least as long as what was recorded, so the two
    // match only for a whole number of repeats. Two calls of RedrawGridView make 29 characters:
    // expected grows from 0 to 14 to 29 and stops. A sequence cut short leaves expected longer and
    // the comparison fails.
    while (expected.size() < calls.size())
      expected += (expected.empty() ? "" : " ") + std::string(row.redraws);
    // Without this check a slider that caused no redraw would pass, since two empty strings are
    // equal.
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(calls, expected);
    Render();
    EXPECT_NE(row.b3D ? view3D->m_Frame : view2D->m_Frame, row.b3D ? before3D : before2D)
        << "its own view changes";
    EXPECT_EQ(row.b3D ? view2D->m_Frame : view3D->m_Frame, row.b3D ? before2D : before3D)
        << "the other view does not";
  }
}

TEST_F(DrawingOptionsTest, TheNeedleWidthsFollowTheThicknessSlidersNotTheRadius) {
  dialog->Show();
  // The indices follow the rows of the slider test: 2 is the 3D radius and 0 the 3D unselected
  // thickness.
  Fl_Slider* radius3D = dialog->m_vSliders[2].m_pSlider;
  Fl_Slider* thickness3D = dialog->m_vSliders[0].m_pSlider;
  const float width = g_fNormalLineWidth3D;
  ui::SlideTo(radius3D, 10000);
  EXPECT_EQ(g_fNormalRadius3D, 10.0f);
  EXPECT_EQ(g_fNormalLineWidth3D, width) << "the radius alone leaves the needles";
  ui::SlideTo(thickness3D, -10000);
  EXPECT_FLOAT_EQ(g_fNormalThickness3D, 1.3f);
  EXPECT_FLOAT_EQ(g_fNormalLineWidth3D, 2 * 10.0f / 1.3f);
  // The selected thickness was not moved, yet its needle width takes up the new radius of 10 as
  // well: one thickness slider refreshes both 3D widths.
  EXPECT_FLOAT_EQ(g_fNormalLineWidthHighlighted3D, 2 * 10.0f / g_fNormalThicknessSel3D);
}

TEST_F(DrawingOptionsTest, EachSwatchTakesTheChosenColourLive) {
  struct Row {
    const char* label;
    double* setting;  // null: background or grey grid
    const char* title;
    bool changes2D, changes3D;
  };
  const Row rows[] = {
      {"Unselected", g_adColorPosUnselected, "Unselected postition constraint", true, true},
      {"Highlighted", g_adColorPosHighlighted, "Unselected postition constraint", true, true},
      {"Selected", g_adColorPosSelected, "Unselected postition constraint", true, true},
      {"Unselected", g_adColorNormalUnselected, "Unselected postition constraint", true, true},
      {"Highlighted", g_adColorNormalHighlighted, "Unselected postition constraint", true, true},
      {"Selected", g_adColorNormalSelected, "Unselected postition constraint", true, true},
      {"Background Color", nullptr, "Background color", true, true},
      {"Grey Grid Color", nullptr, "Grey Grid Color", true, true},
  };
  ASSERT_EQ(dialog->m_vSwatches.size(), std::size(rows));
  dialog->Show();
  // Not on the colour cube: the swatch shows the cube colour below it.
  const unsigned char r = 200, g = 40, b = 130;
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.label);
    CColorBox* box = dialog->m_vSwatches[k].m_pBox;
    EXPECT_STREQ(box->label(), row.label);
    EXPECT_EQ(box->box(), FL_DOWN_BOX);

    // A cancelled chooser changes nothing.
    host.m_vCalls.clear();
    const Fl_Color shown = box->color();
    ui::Click(box);
    EXPECT_EQ(host.CountCalls(std::string("ChooseColor ") + row.title), 1);
    EXPECT_EQ(box->color(), shown);

    const Frame before2D = view2D->m_Frame, before3D = view3D->m_Frame;
    // One queued colour answers one click. The queue is empty again when the next row makes its
    // first click, which then counts as a cancelled chooser.
    host.m_qColors = {{r, g, b}};
    ui::Click(box);
    // The cube has 5 red, 8 green and 5 blue steps and integer division rounds down: 200 gives 3,
    // 40 gives 1 and 130 gives 2.
    EXPECT_EQ(box->color(), fl_color_cube(r * 5 / 256, g * 8 / 256, b * 5 / 256));
    if (row.setting) {
      EXPECT_EQ(row.setting[0], r / 255.0);
      EXPECT_EQ(row.setting[1], g / 255.0);
      EXPECT_EQ(row.setting[2], b / 255.0);
    }
    Render();
    // The same colour is chosen in every row, so by the last one the grid takes on the
    // background's colour. Its lines merging into the background is the change seen there.
    EXPECT_EQ(view2D->m_Frame != before2D, row.changes2D);
    EXPECT_EQ(view3D->m_Frame != before3D, row.changes3D);
  }
  // The background: both views cleared to it (a corner pixel, exact bytes).
  for (const Frame* f : {&view2D->m_Frame, &view3D->m_Frame}) {
    ASSERT_GE(f->size(), 3u);
    EXPECT_EQ((*f)[0], r);
    EXPECT_EQ((*f)[1], g);
    EXPECT_EQ((*f)[2], b);
  }
  EXPECT_EQ(g_afBackground2D[3], 0.0f);
  // The grey table holds the bytes; the other table kept its colours.
  for (int level = 0; level < kNbGridLevelColors; ++level)
    EXPECT_EQ(g_adGridLevelColors[level][1], g / 255.0);
  EXPECT_NE(g_adGridLevelColorsAlt[0][1], g / 255.0);
  // The bytes must survive the way through the table's doubles between 0 and 1 unchanged.
  const CColorBytes back = GetGreyGridColor();
  EXPECT_EQ(back.r, r);
  EXPECT_EQ(back.g, g);
  EXPECT_EQ(back.b, b);
}

TEST_F(DrawingOptionsTest, GreyGridColourEditsTheGreyTableWhereverItIs) {
  // With the level colours switched on, the grey table is the alternate one.
  SwapGridLevelColors();
  g_bGreyGridActive = 0;
  // Taken from the active table before the edit, to show that the level colours are left alone.
  const double levelColour = g_adGridLevelColors[3][0];
  SetGreyGridColor(10, 20, 255);
  EXPECT_EQ(g_adGridLevelColors[3][0], levelColour);
  EXPECT_EQ(g_adGridLevelColorsAlt[10][2], 1.0);
  const CColorBytes c = GetGreyGridColor();
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 20);
  // Show gives the swatch the cube colour of the setting, channel by channel.
  dialog->Show();
  EXPECT_EQ(dialog->m_vSwatches[7].m_pBox->color(), SwatchColorOf(10 / 255.0, 20 / 255.0, 1.0));
  // Full red and green are the top steps, 4 of 0 to 4 and 7 of 0 to 7. This relies on the
  // unselected position colour still being (1, 1, 0), so tests that change it must restore it, as
  // CDrawingOptionsGuard does.
  EXPECT_EQ(dialog->m_vSwatches[0].m_pBox->color(), fl_color_cube(4, 7, 0)) << "(1, 1, 0)";
  ui::Click(dialog->m_pbtnOK);
  EXPECT_FALSE(dialog->m_pWindow->shown());
}

}  // namespace
