// The dialogs, built for real and driven through their widgets: the grid
// parameters, the "Contour Attributes" editor and the height-field export.
// Each modal dialog is operated from a timer that fires inside its own
// event loop, as a user's clicks would arrive.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/GridParamDlg.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "io/HeightFieldDialog.h"
#include "solver/Contour.h"
#include "solver/ContourAttributesWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"

namespace {

// Fixture with a fresh grid and a recording host for each test. Members are destroyed in reverse
// order, so the grid goes before the host it points to, and the globals guard goes last.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from this function alone and leaves grid null, so a derived SetUp has to
    // test IsSkipped() before it touches the grid.
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    Fl::visual(FL_RGB);
    // Both levels are set before the grid is constructed. The maximum of 4 also limits the start
    // level a test may accept: the dialog's counter opens at 5.
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
  }
  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

// --- Grid Initial Parameters --------------------------------------------------------------

// A host whose grid-parameters question is the real dialog.
class CDialogHost : public CRecordingHost {
 public:
  // The base call is there for its record of the question, and its return value is dropped. The
  // leading :: picks the free function; without it the name would resolve to this member and
  // recurse. m_pDialog is null at the first question and has to be set once the dialog is open,
  // which NewGrid asserts.
  int AskGridParameters(int& level, double& dx, double& dy) override {
    CRecordingHost::AskGridParameters(level, dx, dy);
    return ::AskGridParameters(m_pDialog, *m_pGrid, level, dx, dy);
  }
  // The host owns the dialog and keeps it from one question to the next, which is why typed values
  // are still there at a second "New Grid". Deleting null is harmless when no question was asked.
  ~CDialogHost() override { delete m_pDialog; }
  CGridParamDlg* m_pDialog = nullptr;
  CGrid* m_pGrid = nullptr;
};

class GridParamTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A skip in the base SetUp does not end this one; without the check the next lines would call
    // through a null grid.
    if (IsSkipped()) return;
    dialogHost.m_pGrid = grid.get();
    grid->SetHost(&dialogHost);
  }
  // Runs "&New Grid" with a user who does `act` in the open dialog.
  void NewGrid(std::function<void(CGridParamDlg&)> act) {
    // The user's actions are scheduled before the command starts, because the command does not
    // return until the modal dialog is closed. So act has to end with something that closes it:
    // OK, Cancel, a key or the window's callback. The lambda holds its own copy of act.
    ui::WhenWaiting([this, act] {
      ASSERT_NE(dialogHost.m_pDialog, nullptr);
      ASSERT_TRUE(dialogHost.m_pDialog->m_pWindow->shown());
      act(*dialogHost.m_pDialog);
    });
    CConsoleCapture quiet;
    grid->NewGridCommand();
  }
  // Fl_Value_Input wraps a text field named input, and the keystrokes go there, so the text is
  // parsed as it would be for a user.
  static void Type(Fl_Value_Input* field, const char* text) { ui::TypeInto(field->input, text); }
  CDialogHost dialogHost;
};

TEST_F(GridParamTest, WindowAndWidgetsAtTheirGeometry) {
  CGridParamDlg d(0, 0, 100, 50);
  // The window is compared with its own x and y, which leaves its size and label as the real
  // checks; the other rows state fixed positions.
  ExpectGeometry({
      {"window", d.m_pWindow, d.m_pWindow->x(), d.m_pWindow->y(), 350, 150,
       "Grid Initial Parameters"},
      {"OK", d.m_pbtnOK, 66, 120, 95, 25, "OK"},
      {"Cancel", d.m_pbtnCancel, 201, 120, 95, 25, "Cancel"},
      {"keep-old group", d.m_pchkKeepOld->parent(), 340, 42, 120, 40, nullptr},
      {"keep-old", d.m_pchkKeepOld, 340, 42, 120, 40, "Keep the \nold constraints"},
      {"start level", d.m_pStartLevel, 15, 47, 90, 25, "Start level:"},
      {"x0", d.m_pX0, 130, 25, 80, 25, "x0:"},
      {"x1", d.m_pX1, 235, 25, 80, 25, "x1:"},
      {"y0", d.m_pY0, 130, 70, 80, 25, "y0:"},
      {"y1", d.m_pY1, 235, 70, 80, 25, "y1:"},
  });
  EXPECT_TRUE(d.m_pWindow->modal());
  EXPECT_FALSE(d.m_pchkKeepOld->visible());
  EXPECT_EQ(d.m_pStartLevel->type(), FL_SIMPLE_COUNTER);
  EXPECT_EQ(d.m_pStartLevel->minimum(), 3);
  EXPECT_EQ(d.m_pStartLevel->maximum(), 7);
  EXPECT_EQ(d.GetStartLevel(), 5);
  for (Fl_Value_Input* f : {d.m_pX0, d.m_pX1, d.m_pY0, d.m_pY1}) {
    EXPECT_EQ(f->minimum(), 0);
    EXPECT_EQ(f->maximum(), 2000);
  }
  // The constructor takes x1 as its third argument and y1 as its fourth; the unequal 100 and 50
  // would expose a swap.
  EXPECT_EQ(d.GetX1(), 100);
  EXPECT_EQ(d.GetY1(), 50);
}

TEST_F(GridParamTest, CancelKeepsTheGridOkMakesOneWithTheShorterSide100) {
  // The leaf count is the evidence that Cancel did not rebuild the quadtree; the width alone would
  // not show it.
  const int leaves = grid->m_pQuadTree->CountLeaves();
  NewGrid([](CGridParamDlg& d) {
    Type(d.m_pX1, "300");
    ui::Click(d.m_pbtnCancel);
  });
  EXPECT_EQ(grid->m_dXMax, 100);
  EXPECT_EQ(grid->m_pQuadTree->CountLeaves(), leaves);
  EXPECT_FALSE(dialogHost.m_pDialog->m_pWindow->shown());

  // The fields kept what was typed; the counter steps down to level 3.
  NewGrid([](CGridParamDlg& d) {
    EXPECT_EQ(d.GetX1(), 300);
    Type(d.m_pY1, "150");
    // Two steps, 5 to 4 to 3; 3 is also the counter's minimum.
    ui::Click(d.m_pStartLevel, 5);  // the left arrow
    ui::Click(d.m_pStartLevel, 5);
    EXPECT_EQ(d.GetStartLevel(), 3);
    ui::Click(d.m_pbtnOK);
  });
  EXPECT_EQ(grid->m_dXMin, 0);
  EXPECT_EQ(grid->m_dYMin, 0);
  // The typed 300 x 150 is scaled by 100/150, which makes the shorter side 100 and the longer one
  // 200.
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 200);
  EXPECT_DOUBLE_EQ(grid->m_dYMax, 100);
  EXPECT_EQ(grid->m_iLevel, 3);
  // A uniform grid at level 3 has 8 cells a side, so 8 x 8 = 64 leaves.
  EXPECT_EQ(grid->m_pQuadTree->CountLeaves(), 64);

  // Taller than wide: the width becomes 100.
  NewGrid([](CGridParamDlg& d) {
    Type(d.m_pX0, "10");
    Type(d.m_pX1, "30");
    Type(d.m_pY0, "0");
    Type(d.m_pY1, "50");
    ui::Click(d.m_pbtnOK);
  });
  // The typed rectangle is 20 wide and 50 tall, so the factor is 100/20 = 5 and the height becomes
  // 250. The right edge is 100 and not 30 * 5 = 150, so the offset of x0 = 10 is dropped.
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 100);
  EXPECT_DOUBLE_EQ(grid->m_dYMax, 250);
}

TEST_F(GridParamTest, EnterInAFieldPressesOkAndClosingTheWindowCancels) {
  NewGrid([](CGridParamDlg& d) {
    d.m_pStartLevel->value(3);  // within this grid's max level 4
    Type(d.m_pX1, "400");
    ui::Key(d.m_pWindow, FL_Enter, "\r");
  });
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 400);

  NewGrid([](CGridParamDlg& d) {
    Type(d.m_pX1, "50");
    ui::Key(d.m_pWindow, FL_Escape, "\033");
  });
  // Had the 50 been accepted beside a height of 100, the width would have become the shorter side
  // and been scaled to 100; 400 shows that the grid was left alone.
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 400) << "Escape counts as Cancel";

  NewGrid([](CGridParamDlg& d) {
    Type(d.m_pX1, "50");
    d.m_pWindow->do_callback();  // what the window manager's close does
  });
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 400);
}

TEST_F(GridParamTest, KeepOldSwapsTheStoredRectangleAndLocksTheFields) {
  CGridParamDlg d(0, 0, 100, 100);
  d.SetOldRect(0, 0, 640, 480);
  EXPECT_EQ(d.GetX1(), 100) << "the fields keep what they show";
  // A value other than the constructor's 100, so that the second swap can be seen to bring back
  // the edit and not the initial rectangle.
  d.m_pX1->value(300);
  // Setting a check button's value from code does not run its callback, so the test calls
  // SwapOldRect itself, after the box has its new state. The fields and the stored rectangle trade
  // places: 640 x 480 is shown while 300 x 100 is kept, and the second call reverses it.
  d.m_pchkKeepOld->value(1);
  d.SwapOldRect();
  EXPECT_EQ(d.GetX1(), 640);
  EXPECT_EQ(d.GetY1(), 480);
  EXPECT_FALSE(d.m_pX0->active());
  d.m_pchkKeepOld->value(0);
  d.SwapOldRect();
  EXPECT_EQ(d.GetX1(), 300);
  EXPECT_TRUE(d.m_pY1->active());
}

// --- Contour Attributes -------------------------------------------------------------------

std::unique_ptr<CCntrCtrl> Curve(const std::vector<std::pair<double, double>>& pts, int type) {
  CConsoleCapture quiet;
  auto c = std::make_unique<CCntrCtrl>(type);
  for (const auto& p : pts) {
    auto n = std::make_unique<CCntrNode>();
    n->m_dX = p.first;
    n->m_dY = p.second;
    c->m_lstNodes.push_back(std::move(n));
  }
  return c;
}

// Adds one four-node curve and the real attributes dialog to the grid. The grid's list owns the
// curve; the raw pointer lets tests change it before an edit and inspect it afterwards.
class ContourDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    grid->m_lstCurves.push_back(Curve({{20, 20}, {50, 20}, {80, 20}, {80, 60}}, CURVE_NORMAL));
    curve = grid->m_lstCurves.back().get();
    // The first argument is the left curvature and the fourth the right torsion; later tests rely
    // on finding 1 and 4 there.
    curve->SetAllNodeWeights(1, 2, 3, 4);
    grid->UpdateAllNormals();
    dialog = std::make_unique<CContourAttributesUI>(*grid);
    host.m_pContourDialog = dialog.get();
  }
  // The dialog is a member of this derived fixture and dies before the base's host, so the host's
  // pointer is cleared first and does not dangle.
  void TearDown() override { host.m_pContourDialog = nullptr; }
  // Right-click edit of the curve at (x, y) with a user who does `act`.
  void Edit(std::function<void(CContourAttributesUI&)> act, double x = 50, double y = 20,
            int type = CURVE_NORMAL) {
    // Scheduled ahead of RunContourAttributes, which returns once the dialog is closed. The
    // default point (50, 20) lies exactly on the curve's second node, so that node counts as the
    // clicked one.
    ui::WhenWaiting([this, act] {
      ASSERT_TRUE(dialog->m_pWindow->shown());
      act(*dialog);
    });
    CConsoleCapture quiet;
    grid->RunContourAttributes(x, y, type);
  }
  static CContourAttributesUI::CSide& Left(CContourAttributesUI& d) { return d.m_aSides[0]; }
  static CContourAttributesUI::CSide& Right(CContourAttributesUI& d) { return d.m_aSides[1]; }
  static void Type(Fl_Value_Input* field, const char* text) { ui::TypeInto(field->input, text); }
  std::unique_ptr<CContourAttributesUI> dialog;
  CCntrCtrl* curve = nullptr;
};

TEST_F(ContourDialogTest, WindowAndWidgetsAtTheirGeometry) {
  CContourAttributesUI& d = *dialog;
  ExpectGeometry({
      {"window", d.m_pWindow, d.m_pWindow->x(), d.m_pWindow->y(), 359, 318, "Contour Attributes"},
      {"left weights", Left(d).m_pWeights, 10, 25, 165, 100, "Left Weights:"},
      {"left curvature", Left(d).m_pCurvature, 80, 33, 85, 25, "curvature:"},
      {"left torsion", Left(d).m_pTorsion, 80, 63, 85, 25, "torsion:"},
      {"left bump", Left(d).m_pAutoBump, 185, 25, 165, 100, "Left Auto Bump"},
      {"left dist", Left(d).m_pDistance, 255, 35, 85, 20, "Intercons-\ntraint dist."},
      {"left frame", Left(d).m_pOrientation->parent(), 190, 60, 155, 60, nullptr},
      {"left orientation", Left(d).m_pOrientation, 255, 65, 85, 20, "Normal\nOrientation"},
      {"left deg", Left(d).m_pDeg, 255, 90, 50, 25, "Deg"},
      {"left enable", Left(d).m_pEnable, 335, 6, 20, 20, "Enable"},
      {"right weights", Right(d).m_pWeights, 10, 151, 165, 100, "Right Weights:"},
      {"right curvature", Right(d).m_pCurvature, 80, 159, 85, 25, "curvature:"},
      {"right torsion", Right(d).m_pTorsion, 80, 189, 85, 25, "torsion:"},
      {"right bump", Right(d).m_pAutoBump, 185, 151, 165, 100, "Right Auto Bump"},
      {"right dist", Right(d).m_pDistance, 255, 161, 85, 20, "Intercons-\ntraint dist."},
      {"right frame", Right(d).m_pOrientation->parent(), 190, 186, 155, 60, nullptr},
      {"right orientation", Right(d).m_pOrientation, 255, 191, 85, 20, "Normal\nOrientation"},
      {"right deg", Right(d).m_pDeg, 255, 216, 50, 25, "Deg"},
      {"right enable", Right(d).m_pEnable, 335, 132, 20, 20, "Enable"},
      {"closed", d.m_pClosed, 10, 253, 125, 25, "closed contour"},
      {"OK", d.m_pbtnOK, 10, 283, 80, 25, "OK"},
      {"Cancel", d.m_pbtnCancel, 95, 283, 80, 25, "Cancel"},
      {"Export", d.m_pbtnExport, 200, 283, 150, 25, "Export Constraints"},
  });
  EXPECT_TRUE(d.m_pWindow->modal());
  EXPECT_EQ(Right(d).m_pCurvature->value(), 1000);
  for (CContourAttributesUI::CSide* s : {&Left(d), &Right(d)}) {
    EXPECT_EQ(s->m_pDistance->type(), FL_HOR_NICE_SLIDER);
    EXPECT_EQ(s->m_pDistance->minimum(), 1);
    EXPECT_EQ(s->m_pDistance->maximum(), 10);
    EXPECT_EQ(s->m_pOrientation->minimum(), -80);
    EXPECT_EQ(s->m_pOrientation->maximum(), 80);
    EXPECT_EQ(s->m_pCurvature->minimum(), 0.0001);
    EXPECT_EQ(s->m_pCurvature->maximum(), 10000);
    EXPECT_FALSE(s->m_pAutoBump->active()) << "until enabled";
  }
  // No side is enabled yet, so there are no generated constraints to export; enabling one side is
  // enough to unlock the button.
  EXPECT_FALSE(d.m_pbtnExport->active());
}

TEST_F(ContourDialogTest, OpensWithTheCurveAndTheLayoutOfItsKind) {
  (**std::next(curve->m_lstNodes.begin(), 1)).m_dCurvLeft = 7;
  curve->m_dOrientRight = -12;
  curve->m_iAutoBump = AUTOBUMP_RIGHT;
  Edit([](CContourAttributesUI& d) {
    // The other nodes have a left curvature of 1, so 7 shows that the weights come from the
    // clicked node and not from the first.
    EXPECT_EQ(Left(d).m_pCurvature->value(), 7);
    EXPECT_EQ(Right(d).m_pTorsion->value(), 4);
    EXPECT_EQ(Right(d).m_pDeg->value(), -12);
    EXPECT_EQ(Right(d).m_pOrientation->value(), -12);
    EXPECT_TRUE(Right(d).m_pEnable->value());
    EXPECT_TRUE(Right(d).m_pAutoBump->active());
    EXPECT_FALSE(Left(d).m_pAutoBump->active());
    EXPECT_TRUE(d.m_pbtnExport->active());
    // Not a fairness curve: both weight groups shown but locked.
    EXPECT_FALSE(Left(d).m_pWeights->active());
    EXPECT_FALSE(Right(d).m_pWeights->active());
    EXPECT_TRUE(Right(d).m_pWeights->visible());
    ui::Click(d.m_pbtnCancel);
  });
  EXPECT_FALSE(dialog->m_pWindow->shown());

  // The layout is chosen anew at each opening, so changing the type between two edits is enough to
  // turn the left group into a single "Weights" group and hide the right one.
  curve->m_iType = CURVE_FAIRNESS;
  Edit([](CContourAttributesUI& d) {
    EXPECT_STREQ(Left(d).m_pWeights->label(), "Weights");
    EXPECT_TRUE(Left(d).m_pWeights->active());
    EXPECT_FALSE(Right(d).m_pWeights->visible());
    ui::Click(d.m_pbtnCancel);
  });
}

TEST_F(ContourDialogTest, CancelRestoresTheEnableBoxesWhichActAtOnce) {
  curve->m_iAutoBump = AUTOBUMP_LEFT;
  Edit([this](CContourAttributesUI& d) {
    // The left side starts enabled and the right one disabled, so one click on each exchanges
    // them.
    ui::Click(Left(d).m_pEnable);
    ui::Click(Right(d).m_pEnable);
    EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_RIGHT) << "applied while the dialog is open";
    EXPECT_FALSE(Left(d).m_pAutoBump->active());
    EXPECT_TRUE(Right(d).m_pAutoBump->active());
    EXPECT_TRUE(d.m_pbtnExport->active());
    // A target far beyond the slider's end is held at its maximum of 10.
    ui::SlideTo(Right(d).m_pDistance, 1000);
    EXPECT_EQ(Right(d).m_pDistance->value(), 10);
    ui::Click(d.m_pbtnCancel);
  });
  EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_LEFT);
  // The slider was at 10 when Cancel was pressed, but unlike the Enable boxes it does not write to
  // the curve before OK, so the old distance stands.
  EXPECT_EQ(curve->m_dDistRight, 5.0);
  EXPECT_EQ(host.CountCalls("Ask"), 0);
  EXPECT_GE(host.CountCalls("RedrawImageView"), 2) << "each Enable redraws the 2D view";
}

TEST_F(ContourDialogTest, OkAppliesWhatTheWidgetsShow) {
  curve->m_iType = CURVE_FAIRNESS;
  double slid = 0;
  Edit(
      [&slid](CContourAttributesUI& d) {
        ui::Click(Left(d).m_pEnable);
        ui::Click(Right(d).m_pEnable);
        Type(Left(d).m_pCurvature, "100");
        ui::SlideTo(Right(d).m_pDistance, -1000);  // the left end: 1
        ui::SlideTo(Left(d).m_pOrientation, 60);
        // The value reached depends on the slider's pixels, so it is read back here instead of
        // being written down as a constant.
        slid = Left(d).m_pOrientation->value();
        // The slider writes its value to a tenth into "Deg".
        EXPECT_DOUBLE_EQ(Left(d).m_pDeg->value(), std::floor(10 * slid + 0.5) * 0.1);
        Type(Right(d).m_pDeg, "95");  // kept within the range
        EXPECT_EQ(Right(d).m_pDeg->value(), 80);
        EXPECT_EQ(Right(d).m_pOrientation->value(), 80) << "Deg moves the slider";
        ui::Click(d.m_pClosed);
        ui::Click(d.m_pbtnOK);
      },
      50, 20, CURVE_FAIRNESS);
  // No answer was queued for this question, and the recording host then answers "No"; a queued 1
  // would mean "Yes".
  EXPECT_EQ(host.CountCalls("Ask weights applied to all contour nodes?"), 1);
  EXPECT_EQ(curve->m_bClosed, 1);
  EXPECT_EQ(curve->m_iAutoBump, AUTOBUMP_LEFT | AUTOBUMP_RIGHT);
  EXPECT_EQ(curve->m_dDistRight, 1);
  // The curve receives the rounded number shown in "Deg", not the slider's finer value.
  EXPECT_DOUBLE_EQ(curve->m_dOrientLeft, std::floor(10 * slid + 0.5) * 0.1);
  EXPECT_EQ(curve->m_dOrientRight, 80);
  // "No" to the question: only the clicked node changed.
  int k = 0;
  for (const auto& n : curve->m_lstNodes) {
    EXPECT_EQ(n->m_dCurvLeft, k == 1 ? 100 : 1) << "node " << k;
    ++k;
  }
  EXPECT_FALSE(dialog->m_pWindow->shown());
}

TEST_F(ContourDialogTest, ExportTurnsTheGeneratedConstraintsIntoManualOnes) {
  // The "Yes" is queued before the dialog opens because the question comes up inside Edit, during
  // the click on Export. No OK or Cancel follows: Export closes the dialog itself.
  host.m_qAnswers = {1};
  Edit([](CContourAttributesUI& d) {
    ui::Click(Left(d).m_pEnable);
    ui::Click(Right(d).m_pEnable);
    ui::Click(d.m_pbtnExport);
  });
  EXPECT_EQ(host.CountCalls("Ask You chose to transform auto generated constraints"), 1);
  EXPECT_EQ(curve->m_iAutoBump, 0);
  // Checked first, since the equality below would also hold for two empty lists.
  EXPECT_GT(grid->m_lstPointCstr.size(), 0u);
  EXPECT_EQ(grid->m_lstPointCstr.size(), grid->m_lstAutoCstr.size());
}

// --- height-field export ------------------------------------------------------------------

TEST_F(DialogTest, HeightFieldDialogAtItsGeometryWritesItsRaster) {
  CHeightFieldDialog d(*grid);
  // The constructor registers the dialog with the grid.
  EXPECT_EQ(grid->m_pHeightFieldDialog, &d);
  ExpectGeometry({
      {"window", d.m_pWindow, d.m_pWindow->x(), d.m_pWindow->y(), 265, 255,
       "Choose the dimention of the Height field"},
      {"frame", d.m_pFrame, 35, 45, 195, 150, "Choose the sampling \n(Number of grid points)"},
      {"Width", d.m_pWidth, 105, 81, 110, 25, "Width"},
      {"Height", d.m_pHeight, 105, 133, 110, 25, "Height"},
      {"OK", d.m_pbtnOK, 25, 210, 105, 30, "OK"},
      {"Cancel", d.m_pbtnCancel, 140, 210, 105, 30, "Cancel"},
  });
  EXPECT_EQ(d.m_pFrame->box(), FL_ENGRAVED_BOX);
  EXPECT_EQ(d.RasterWidth(), 200);
  EXPECT_EQ(d.RasterHeight(), 200);
  // Being non-modal, the dialog does not block in Show(), so the test drives its widgets directly,
  // without a timer.
  EXPECT_TRUE(d.m_pWindow->non_modal());
  EXPECT_FALSE(d.m_pWindow->modal());

  CTempDir dir;
  const std::string file = dir.File("field.txt");
  d.Show();
  ui::TypeInto(d.m_pWidth->input, "3.7");
  ui::TypeInto(d.m_pHeight->input, "2");
  // Queued before the click, because OK asks the host for the file name within its callback.
  host.m_qFiles = {file};
  ui::Click(d.m_pbtnOK);
  EXPECT_EQ(host.CountCalls("ChooseFile please input Height-Field file name"), 1);
  EXPECT_FALSE(d.m_pWindow->shown());
  // 3 columns (3.7 cut to 3) on 2 rows, each number followed by a blank.
  const std::string text = ReadFile(file);
  // An ASSERT, since the lines below cut the first row out of this text and need it to be there.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  const std::string firstRow = text.substr(0, text.find('\n'));
  EXPECT_EQ(std::count(firstRow.begin(), firstRow.end(), ' '), 3) << firstRow;
  EXPECT_EQ(firstRow.back(), ' ');

  // Cancel only hides; nothing is asked.
  d.Show();
  // Forgets the file question of the OK above, which would otherwise be counted against Cancel.
  host.m_vCalls.clear();
  ui::Click(d.m_pbtnCancel);
  EXPECT_FALSE(d.m_pWindow->shown());
  EXPECT_EQ(host.CountCalls("ChooseFile"), 0);

  // A side typed negative or absurdly large stays a defined int.
  d.m_pWidth->value(-4);
  d.m_pHeight->value(1e300);
  EXPECT_EQ(d.RasterWidth(), 0);
  EXPECT_EQ(d.RasterHeight(), 1000000);
}

}  // namespace
