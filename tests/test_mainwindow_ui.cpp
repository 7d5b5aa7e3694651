// The main window in process: every widget at its design rectangle, the
// menu table, the state InitMenus leaves, the file commands posting or
// running, the status bar's help and the debugging widgets.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// A main window over a small grid whose host answers from a script; the
// process-wide settings come back as they were.
class MainWindowTest : public ::testing::Test {
 protected:
  // GTEST_SKIP leaves SetUp at once, but GoogleTest still calls TearDown after a skip. m_bStarted
  // therefore stays false without a display, and TearDown then leaves alone settings that were
  // never saved.
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_bStarted = true;
    // The settings are saved before the grid and the window exist, so nothing these two write to
    // the process-wide state can get into the saved copy.
    m_Settings.Save();
    m_pGrid = std::make_unique<CGrid>();
    // The host is set before the window is built, so any question the grid asks from here on goes
    // to the script and not to a real dialog.
    m_pGrid->SetHost(&m_Host);
    m_pUI = std::make_unique<CImageViewUI>();
  }
  // The window goes first because it was attached to the grid, then the grid, and the settings
  // last, so that whatever the two destructors change is undone as well.
  void TearDown() override {
    if (!m_bStarted) return;
    m_pUI.reset();
    m_pGrid.reset();
    m_Settings.Restore();
  }
  // Start-up's steps on this window, without showing it.
  void Attach() { AttachToGrid(*m_pUI, *m_pGrid); }

  // Members are destroyed in reverse order of declaration, so the guard declared first is the last
  // to go, after the console capture, the host and the settings object.
  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  // The grid is given this object's address, so it has to outlive the grid. Its place above
  // m_pGrid ensures that even if TearDown did not run.
  CRecordingHost m_Host;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  bool m_bStarted = false;
  CMainWindowSettings m_Settings;
};

// One expected rectangle. FLTK measures x and y from the enclosing window and not from the
// enclosing group, so a button inside a group is listed with window coordinates: the Position
// button is at y 478 in a group that starts at 476.
struct CWidgetCase {
  const char* name;
  Fl_Widget* widget;
  int x, y, w, h;
};

// Appends the descendants of group in depth-first order, each parent before its children. A child
// that is a window of its own is recorded but not entered, so widgets inside it need no row in the
// table. The starting group itself is not added, and out is not cleared first.
void CollectWidgets(Fl_Group* group, std::vector<Fl_Widget*>& out) {
  for (int k = 0; k < group->children(); ++k) {
    Fl_Widget* child = group->child(k);
    out.push_back(child);
    if (child->as_group() && !child->as_window()) CollectWidgets(child->as_group(), out);
  }
}

// This test does not call Attach, so it sees what the constructor alone leaves. It checks the
// table against the window in both directions: every row must match its widget, and every widget
// found in the tree must have a row.
TEST_F(MainWindowTest, EveryWidgetStandsAtItsDesignRectangle) {
  CImageViewUI& u = *m_pUI;
  EXPECT_EQ(u.m_pMainWindow->w(), 870);
  EXPECT_EQ(u.m_pMainWindow->h(), 660);
  EXPECT_STREQ(u.m_pMainWindow->label(), "Image View");
  // Callbacks that get only the window can reach the owning object through its user data, so the
  // pointer must be this very object.
  EXPECT_EQ(u.m_pMainWindow->user_data(), &u);
  // The rows add up by height: the menu bar fills 0 to 20, the views 20 to 455, the two panels 456
  // to 636 and the status bar 639 to 659, inside a window of 660. Some widgets share a rectangle,
  // such as the active-points counter and H-Numerotation at 203, 600, so a place does not identify
  // a widget.
  const std::vector<CWidgetCase> table = {
      {"background box", u.m_pBackgroundBox, 0, 20, 870, 435},
      {"views group", u.m_pViewsGroup, 0, 20, 870, 435},
      {"2D view", u.m_pImageView, 2, 23, 430, 430},
      {"3D view", u.m_pGridView, 438, 23, 430, 430},
      {"left panel", u.m_pLeftPanel, 0, 456, 435, 180},
      {"constraint group", u.m_pConstraintGroup, 5, 476, 140, 66},
      {"Position constraint", u.m_pbtnPositionCstr, 5, 478, 140, 20},
      {"Normal constraint", u.m_pbtnNormalCstr, 5, 498, 140, 20},
      {"Curve constraint", u.m_pbtnCurveCstr, 5, 518, 140, 20},
      {"curve-type group", u.m_pCurveTypeGroup, 260, 476, 168, 80},
      {"[p]", u.m_pbtnCurveP, 265, 481, 158, 18},
      {"[n]", u.m_pbtnCurveN, 265, 505, 158, 18},
      {"[f]", u.m_pbtnCurveF, 265, 529, 158, 18},
      {"Select", u.m_pbtnSelect, 150, 493, 38, 30},
      {"Freeze", u.m_pbtnFreeze, 195, 493, 38, 30},
      {"Reset the 2D view", u.m_pbtnReset2D, 150, 526, 83, 30},
      {"Popup", u.m_pbtnPopup, 150, 458, 38, 30},
      {"Normal test", u.m_pbtnNormalTest, 195, 458, 38, 30},
      {"active constraints", u.m_pNbActiveConstraints, 90, 545, 40, 15},
      {"DEBUG ZONE:", u.m_pDebugTitle, 15, 565, 80, 18},
      {"normal-test result", u.m_pNormalTestResult, 120, 565, 14, 14},
      {"active cells", u.m_pNbActiveCells, 203, 565, 50, 18},
      {"active points", u.m_pNbActivePoints, 203, 600, 50, 18},
      {"H-Numerotation", u.m_pHNumerotation, 203, 600, 50, 18},
      {"HORIZ COEFS", u.m_pbtnHorizCoefs, 273, 558, 50, 32},
      {"VERT COEFS", u.m_pbtnVertCoefs, 325, 558, 50, 32},
      {"TORSION CELLS", u.m_pbtnTorsionCells, 377, 558, 50, 32},
      {"H-level mode", u.m_pbtnHLevel, 377, 592, 50, 42},
      {"Influence", u.m_pInfluence, 315, 600, 50, 18},
      {"H level", u.m_pHLevel, 315, 600, 50, 18},
      {"TEST INTERP", u.m_pbtnTestInterp, 15, 600, 50, 30},
      {"interpolation group", u.m_pInterpGroup, 68, 594, 205, 40},
      {"P1", u.m_pP1, 160, 595, 50, 12},
      {"P2 number", u.m_pP2Number, 160, 608, 50, 12},
      {"P3 number", u.m_pP3Number, 160, 621, 50, 12},
      {"P1 coef", u.m_pP1Coef, 212, 595, 60, 12},
      {"P2 coef", u.m_pP2Coef, 212, 608, 60, 12},
      {"P3 coef", u.m_pP3Coef, 212, 621, 60, 12},
      {"right panel", u.m_pRightPanel, 435, 456, 435, 180},
      {"Reset the 3D view", u.m_pbtnReset3D, 767, 513, 100, 49},
      {"Reset the solver", u.m_pbtnResetSolver, 767, 460, 100, 49},
      {"interfaces group", u.m_pInterfacesGroup, 440, 476, 155, 66},
      {"Light sources", u.m_pbtnLightSources, 444, 480, 146, 18},
      {"Record an animation", u.m_pbtnRecordAnim, 444, 504, 146, 18},
      {"Intelligent scissors", u.m_pbtnScissors, 444, 504, 146, 18},
      {"Switch to HR", u.m_pbtnSwitchHR_LR, 685, 460, 80, 49},
      {"solver group", u.m_pSolverGroup, 600, 513, 165, 49},
      {"Stop", u.m_pbtnStopSolver, 600, 513, 165, 24},
      {"Resume", u.m_pbtnResumeSolver, 600, 538, 165, 24},
      {"Number of Iterations", u.m_pNbIterations, 650, 565, 50, 16},
      {"slower", u.m_pbtnSlower, 705, 565, 16, 16},
      {"faster", u.m_pbtnFaster, 722, 565, 16, 16},
      {"Test W*invW", u.m_pbtnTestWInvW, 685, 584, 80, 49},
      {"status bar", u.m_pStatusBar, 0, 639, 870, 20},
      {"menu bar", u.m_pMenuBar, 0, 0, 870, 20},
  };
  // Keyed by pointer because names and rectangles are not enough to tell widgets apart.
  std::map<Fl_Widget*, const CWidgetCase*> byWidget;
  for (const CWidgetCase& c : table) {
    // A fatal check, since the lines below read through the pointer.
    ASSERT_NE(c.widget, nullptr) << c.name;
    byWidget[c.widget] = &c;
    EXPECT_EQ(c.widget->x(), c.x) << c.name;
    EXPECT_EQ(c.widget->y(), c.y) << c.name;
    EXPECT_EQ(c.widget->w(), c.w) << c.name;
    EXPECT_EQ(c.widget->h(), c.h) << c.name;
  }
  // The window holds exactly these widgets.
  std::vector<Fl_Widget*> tree;
  // The window's children are gathered from the live tree, so a widget added to the window without
  // a row here makes the test fail.
  CollectWidgets(u.m_pMainWindow, tree);
  for (Fl_Widget* w : tree)
    EXPECT_TRUE(byWidget.count(w))
        << "a widget not in the table: " << (w->label() ? w->label() : "(no label)");
  // Together with the lookup above, equal sizes also rule out a row whose widget is outside the
  // window and a widget listed twice, as either would leave more rows than widgets found.
  EXPECT_EQ(tree.size(), table.size());

  // Labels, help ids and the states the constructor leaves.
  EXPECT_STREQ(u.m_pbtnReset2D->label(), "Reset\nthe\n2D view");
  EXPECT_STREQ(u.m_pbtnReset3D->label(), "Reset\nthe 3D view");
  EXPECT_STREQ(u.m_pbtnResetSolver->label(), "Reset\nthe solver");
  EXPECT_STREQ(u.m_pConstraintGroup->label(), "Constraints:");
  EXPECT_STREQ(u.m_pCurveTypeGroup->label(), "Curve Constraint Type :");
  EXPECT_STREQ(u.m_pInterfacesGroup->label(), "Interfaces");
  EXPECT_STREQ(u.m_pbtnCurveP->label(), "[p] Position discontinuity");
  EXPECT_STREQ(u.m_pbtnVertCoefs->label(), "VERT\n COEFS");
  EXPECT_STREQ(u.m_pP1->value(), "Center");
  EXPECT_EQ(u.m_pHNumerotation->value(), -1);
  // Each pair holds the id read from the button and the expected one. The numbers are indexes into
  // g_apszHelpTexts. 8 is absent because its text explains how to finish a curve being drawn and
  // belongs to none of these buttons.
  const std::vector<std::pair<int, int>> helpIds = {
      {u.m_pbtnReset2D->m_iHelpId, 1},      {u.m_pbtnPositionCstr->m_iHelpId, 2},
      {u.m_pbtnNormalCstr->m_iHelpId, 3},   {u.m_pbtnCurveCstr->m_iHelpId, 4},
      {u.m_pbtnCurveP->m_iHelpId, 5},       {u.m_pbtnCurveN->m_iHelpId, 6},
      {u.m_pbtnCurveF->m_iHelpId, 7},       {u.m_pbtnFreeze->m_iHelpId, 9},
      {u.m_pbtnSelect->m_iHelpId, 10},      {u.m_pbtnLightSources->m_iHelpId, 11},
      {u.m_pbtnRecordAnim->m_iHelpId, 12},  {u.m_pbtnScissors->m_iHelpId, 13},
      {u.m_pbtnReset3D->m_iHelpId, 14},     {u.m_pbtnResetSolver->m_iHelpId, 15},
      {u.m_pbtnSwitchHR_LR->m_iHelpId, 16}, {u.m_pbtnStopSolver->m_iHelpId, 17},
      {u.m_pbtnResumeSolver->m_iHelpId, 18}};
  // The position in the list is printed on failure because both halves of a pair are bare numbers.
  for (size_t k = 0; k < helpIds.size(); ++k)
    EXPECT_EQ(helpIds[k].first, helpIds[k].second) << "case " << k;
  EXPECT_FALSE(u.m_pbtnFreeze->visible());
  EXPECT_FALSE(u.m_pbtnLightSources->visible());
  EXPECT_FALSE(u.m_pbtnScissors->active());
  EXPECT_FALSE(u.m_pNormalTestResult->active());
  EXPECT_TRUE(u.m_pbtnResumeSolver->value());
  EXPECT_FALSE(u.m_pbtnStopSolver->value());
  EXPECT_EQ(u.m_iLayoutW, 870);
  EXPECT_EQ(u.m_iLayoutH, 635);
  // The window has no grid until AttachToGrid gives it one.
  EXPECT_EQ(u.m_pMainWindow->m_pGrid, nullptr);
}

// One expected menu item. The enumerator and the literal position are kept apart so that inserting
// an item in the middle, which would shift every enumerator after it, shows up as a difference
// between index and at.
struct CMenuCase {
  int index;
  int at;  // the item's place in the table: the Parts' items never move
  const char* label;
  int shortcut;
  int kind;  // FL_SUBMENU, FL_MENU_TOGGLE, FL_MENU_RADIO or 0 (command)
};

// Reads the items from a window that was not attached, so it checks the table as built. Undo and
// Redo have labels that change with the history, and the next test follows them.
TEST_F(MainWindowTest, TheMenuTableHasEveryLabelShortcutAndKind) {
  // Items added later (the direct solve, the exports of the last submenu)
  // come after the others, so that "Show &Image" stays at 10.
  const std::vector<CMenuCase> table = {
      {MENU_FILE, 0, "&File", 0, FL_SUBMENU},
      {MENU_NEW_GRID, 1, "&New Grid", FL_ALT + 'n', 0},
      {MENU_LOAD_GRID, 2, "Load &Grid", FL_ALT + 'o', 0},
      {MENU_LOAD_IMAGE, 3, "Load &Image", FL_SHIFT + FL_ALT + 'o', 0},
      {MENU_SAVE_GRID, 4, "&Save Grid", FL_ALT + 's', 0},
      {MENU_SAVE_VRML, 5, "Save &VRML", 0, 0},
      {MENU_EXPORT_HEIGHT_FIELD, 6, "Export &Height field", FL_ALT + 'e', 0},
      {MENU_2D_VIEW, 8, "&2D View", 0, FL_SUBMENU},
      {MENU_2D_SHOW_GRID, 9, "Show &Grid", FL_CTRL + 'g', FL_MENU_TOGGLE},
      {MENU_2D_SHOW_IMAGE, 10, "Show &Image", FL_CTRL + 'i', FL_MENU_TOGGLE},
      {MENU_2D_SHOW_POINT_CSTR, 11, "Show &Point Constraints", FL_CTRL + 'p', FL_MENU_TOGGLE},
      {MENU_2D_SHOW_CURVES, 12, "Show &Curve Constraints", FL_CTRL + 'c', FL_MENU_TOGGLE},
      {MENU_2D_SHOW_FREEZE_MAP, 13, "Show &Freeze-map", 0, FL_MENU_TOGGLE},
      {MENU_2D_SHOW_TEXELS_DISC, 14, "Show Texels in disc.", 0, FL_MENU_TOGGLE},
      {MENU_3D_VIEW, 16, "&3D View", 0, FL_SUBMENU},
      {MENU_3D_SHOW_GRID, 17, "Show &Grid", FL_CTRL + FL_ALT + 'g', FL_MENU_TOGGLE},
      {MENU_3D_SHOW_TEXTURED, 18, "Show &Textured Model", FL_CTRL + FL_ALT + 'i', FL_MENU_TOGGLE},
      {MENU_3D_SHOW_POINT_CSTR, 19, "Show &Point Constraints", FL_CTRL + FL_ALT + 'p',
       FL_MENU_TOGGLE},
      {MENU_3D_SHOW_CURVES, 20, "Show &Curve Constraints", FL_CTRL + FL_ALT + 'c', FL_MENU_TOGGLE},
      {MENU_3D_SHOW_CELL_NORMALS, 21, "Show Cell &Normals", FL_CTRL + FL_ALT + 'n', FL_MENU_TOGGLE},
      {MENU_3D_SHOW_POINT_NORMALS, 22, "Show Point Normals", FL_SHIFT + FL_CTRL + FL_ALT + 'n',
       FL_MENU_TOGGLE},
      {MENU_3D_SHOW_TEXEL_NORMALS, 23, "Show Texels Normals", FL_SHIFT + FL_ALT + 'n',
       FL_MENU_TOGGLE},
      {MENU_SHOOT, 25, "&Shoot a frame", 0, FL_SUBMENU},
      {MENU_SHOOT_2D, 26, "&2D view", 0, 0},
      {MENU_SHOOT_3D, 27, "&3D view", 0, 0},
      {MENU_ADVANCED, 29, "A&dvanced", 0, FL_SUBMENU},
      {MENU_SHOW_DEBUG, 30, "Show debugging &interface", 0, FL_MENU_TOGGLE},
      {MENU_SHOW_STATUS_BAR, 31, "Show &status bar", 0, FL_MENU_TOGGLE},
      {MENU_SUBDIVISION_COLORS, 32, "Specific &colors for subdivision", 0, FL_MENU_TOGGLE},
      {MENU_SHOW_DISC_GAP, 33, "Show the position &discontinuity gap", 0, FL_MENU_TOGGLE},
      {MENU_SHOW_DISC_EDGES, 34, "Show the &edges inside a position discontinuity", 0,
       FL_MENU_TOGGLE},
      {MENU_DRAWING_PARAMETERS, 35, "Adjust advanced drawing &parameters", 0, 0},
      {MENU_CONVERGENCE, 37, "&Way of convergence", 0, FL_SUBMENU},
      {MENU_WAVE_NEW, 38, "New &Wavelet Transformation - default mode", 0, FL_MENU_RADIO},
      {MENU_WAVE_SIMPLE, 39, "Simple Wavelet &Transformation", 0, FL_MENU_RADIO},
      {MENU_WAVE_NONE, 40, "&No Wavelet Transformation", 0, FL_MENU_RADIO},
      {MENU_WAVE_DIRECT, 41, "&Direct solve", 0, FL_MENU_RADIO},
      {MENU_EXPORT, 43, "E&xport", 0, FL_SUBMENU},
      {MENU_EXPORT_STL, 44, "Export ST&L (3D print)", 0, 0},
      {MENU_EXPORT_OBJ, 45, "Export &OBJ", 0, 0},
      {MENU_EXPORT_GLTF, 46, "Export gl&TF (.glb)", 0, 0},
      {MENU_EXPORT_HEIGHT_PNG, 47, "Export height map &PNG (16-bit)", 0, 0},
      {MENU_EXPORT_3MF, 48, "Export &3MF (3D print)", 0, 0},
      {MENU_EXPORT_NORMAL_MAP, 49, "Export &normal map PNG", 0, 0},
      {MENU_EXPORT_MP4, 50, "Export animation as &MP4", 0, 0},
  };
  // The flags word of an item also carries state, such as checked or inactive. Masking with the
  // three kind bits keeps the comparison to the kind, and a plain command gives 0.
  const int kinds = FL_SUBMENU | FL_MENU_TOGGLE | FL_MENU_RADIO;
  for (const CMenuCase& c : table) {
    // This compares the enumerator with the fixed position and does not touch the menu. The lines
    // after it check what really stands at that position.
    EXPECT_EQ(c.index, c.at) << c.label;
    const Fl_Menu_Item& item = m_pUI->MenuItem(c.index);
    // Submenu terminators have a null label, so an index that lands on one stops the test here.
    ASSERT_NE(item.label(), nullptr) << c.label;
    EXPECT_STREQ(item.label(), c.label);
    EXPECT_EQ(item.shortcut(), c.shortcut) << c.label;
    EXPECT_EQ(item.flags & kinds, c.kind) << c.label;
    EXPECT_EQ(item.labelsize(), 14) << c.label;
  }
  // Every submenu ends where its named end says, and the table ends there.
  for (int end : {MENU_FILE_END, MENU_2D_VIEW_END, MENU_3D_VIEW_END, MENU_SHOOT_END,
                  MENU_ADVANCED_END, MENU_CONVERGENCE_END, MENU_EXPORT_END, MENU_END})
    EXPECT_EQ(m_pUI->MenuItem(end).label(), nullptr) << "index " << end;
  // FLTK's size() counts array entries, including the terminators of the submenus and the one that
  // ends the table, so MENU_COUNT has to count them too.
  EXPECT_EQ(m_pUI->m_pMenuBar->size(), MENU_COUNT);
}

// The Edit menu names the step it takes back or does again, the status bar
// says whether the scene has unsaved edits, and "Switch to HR/LR" names the
// resolution not in force; undo and redo wait for the tick while the pump runs.
TEST_F(MainWindowTest, TheEditMenuNamesItsStepsAndTheSwitchTheOtherResolution) {
  // The window must be attached before the edits below, as the labels and the status text are
  // derived from the grid's history.
  Attach();
  m_pUI->InitMenus();
  CImageViewUI& ui = *m_pUI;
  EXPECT_STREQ(ui.MenuItem(MENU_UNDO).label(), "Undo");
  EXPECT_FALSE(ui.MenuItem(MENU_UNDO).active());
  EXPECT_EQ(ui.m_pStatusBar->Info(), "untitled");

  // The step is opened with its name before the edit, so that the constraint added next belongs to
  // it and the name can appear after "Undo".
  m_pGrid->BeginStep("move constraint");
  AddPositionConstraint(*m_pGrid, 50, 50, 3);
  // The test edits the grid directly, so the window is asked here to read the new state of the
  // history.
  ui.UpdateSceneUI();
  EXPECT_STREQ(ui.MenuItem(MENU_UNDO).label(), "Undo move constraint");
  EXPECT_TRUE(ui.MenuItem(MENU_UNDO).active());
  EXPECT_STREQ(ui.MenuItem(MENU_REDO).label(), "Redo");
  EXPECT_EQ(ui.m_pStatusBar->Info(), "untitled, unsaved");

  // With the timer disarmed the picked command runs inside PickMenuItem, so the constraint list
  // can be checked straight away.
  g_bSolverTimerArmed = 0;
  ui.PickMenuItem(MENU_UNDO);
  ui.UpdateSceneUI();
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.empty());
  EXPECT_STREQ(ui.MenuItem(MENU_REDO).label(), "Redo move constraint");
  // Undoing the only edit brings the scene back to its unedited state, so the unsaved mark goes as
  // well.
  EXPECT_EQ(ui.m_pStatusBar->Info(), "untitled");
  // While the pump runs they wait for the tick, and count: redo, undo and
  // redo again before it are one redo; a second redo has nothing to do.
  g_bSolverTimerArmed = 1;
  // One step can be redone at this point. The pending count goes 1, 0, 1 and stays at 1 for the
  // last redo, because there is no second step to move to.
  for (const int item : {MENU_REDO, MENU_UNDO, MENU_REDO, MENU_REDO}) ui.PickMenuItem(item);
  EXPECT_EQ(m_pGrid->m_iPendingHistory, 1) << "carried out at the next tick";
  // The picks only changed the count; the scene itself must stay as it was until the pending
  // history is run.
  EXPECT_TRUE(m_pGrid->m_lstPointCstr.empty());
  // Called by hand in place of the tick. The net count of 1 redoes the single step, so the one
  // constraint returns.
  m_pGrid->RunPendingHistory();
  EXPECT_EQ(m_pGrid->m_lstPointCstr.size(), 1u);

  for (const int highRes : {1, 0}) {
    // The flag is written directly, without a real change of resolution, to show that the label is
    // derived from it on each update.
    g_bHighRes = highRes;
    ui.UpdateSceneUI();
    EXPECT_STREQ(ui.m_pbtnSwitchHR_LR->label(), highRes ? "Switch to LR" : "Switch to HR");
  }
}

// Nothing but Attach is called before the checks, so everything here must come from attaching the
// window. Many later tests start from this state, for example from the normal tool and curve type
// [f].
TEST_F(MainWindowTest, InitMenusLeavesTheStartState) {
  Attach();
  CImageViewUI& u = *m_pUI;
  // The toolkit returns the check mark and the active state as integers, possibly a flag bit and
  // not 1, so both helpers compare with 0.
  auto checked = [&](int index) { return u.MenuItem(index).value() != 0; };
  auto active = [&](int index) { return u.MenuItem(index).active() != 0; };
  EXPECT_TRUE(checked(MENU_2D_SHOW_GRID));
  EXPECT_TRUE(checked(MENU_3D_SHOW_GRID));
  EXPECT_TRUE(checked(MENU_2D_SHOW_POINT_CSTR));
  EXPECT_TRUE(checked(MENU_2D_SHOW_CURVES));
  EXPECT_TRUE(checked(MENU_3D_SHOW_POINT_CSTR));
  EXPECT_TRUE(checked(MENU_3D_SHOW_CURVES));
  EXPECT_TRUE(checked(MENU_SHOW_STATUS_BAR));
  EXPECT_TRUE(checked(MENU_WAVE_NEW));
  for (int off :
       {MENU_2D_SHOW_IMAGE, MENU_2D_SHOW_FREEZE_MAP, MENU_3D_SHOW_TEXTURED, MENU_SUBDIVISION_COLORS,
        MENU_SHOW_DEBUG, MENU_WAVE_SIMPLE, MENU_WAVE_NONE, MENU_WAVE_DIRECT})
    EXPECT_FALSE(checked(off)) << "index " << off;
  // No image has been loaded on this grid, and the two items that would show one are greyed as
  // well as unchecked.
  EXPECT_FALSE(active(MENU_2D_SHOW_IMAGE));
  EXPECT_FALSE(active(MENU_3D_SHOW_TEXTURED));
  EXPECT_TRUE(active(MENU_2D_SHOW_GRID));

  // The views got the flags the checked items stand for.
  EXPECT_EQ(u.m_pImageView->m_uShowFlags,
            DRAW_CURVE_SIDES | DRAW_FREE_REGIONS | DRAW_GRID | DRAW_POINT_CSTR | DRAW_CURVES);
  // The 3D view keeps several things in one word, so the checks are split by mask: the drawing
  // flags in the low byte here, and the wavelet mode in bits 9 to 11 on the next line.
  EXPECT_EQ(u.m_pGridView->m_uShowFlags & 0xffu,
            unsigned{DRAW_GRID | DRAW_POINT_CSTR | DRAW_CURVES});
  EXPECT_EQ(u.m_pGridView->m_uShowFlags & 0xe00u, unsigned{WAVE_NEW});
  // The grid and the view each hold the mode, with the same value, so the two must agree from the
  // start.
  EXPECT_EQ(m_pGrid->m_iWaveMode, WAVE_NEW);
  EXPECT_EQ(u.m_pGridView->m_bActive, 1);
  EXPECT_EQ(g_bGreyGridActive, 1);
  EXPECT_DOUBLE_EQ(g_adGridLevelColors[0][0], 0.7);
  EXPECT_EQ(g_bShowDebugInterface, 0);
  EXPECT_EQ(g_bShowStatusBar, 1);
  EXPECT_EQ(g_bUINotReady, 0);

  // Normal constraints chosen: kind 102, its help standing, curve types idle.
  EXPECT_EQ(u.m_pImageView->m_iTool, TOOL_NORMAL);
  EXPECT_TRUE(u.m_pbtnNormalCstr->value());
  EXPECT_EQ(u.m_pStatusBar->m_iMessage, HELP_NORMAL);
  EXPECT_STREQ(u.m_pStatusBar->value(), g_apszHelpTexts[HELP_NORMAL]);
  EXPECT_FALSE(u.m_pCurveTypeGroup->active());
  // The three curve types are coded 1 for [p], 2 for [n] and 4 for [f], so 4 goes with the [f]
  // radio button checked on the next line.
  EXPECT_EQ(u.m_pImageView->m_iCurveType, 4);
  EXPECT_TRUE(u.m_pbtnCurveF->value());

  // The debugging widgets are hidden, the others are not.
  for (Fl_Widget* w :
       {static_cast<Fl_Widget*>(u.m_pbtnPopup), static_cast<Fl_Widget*>(u.m_pbtnNormalTest),
        static_cast<Fl_Widget*>(u.m_pbtnTestInterp), static_cast<Fl_Widget*>(u.m_pbtnTorsionCells),
        static_cast<Fl_Widget*>(u.m_pbtnVertCoefs), static_cast<Fl_Widget*>(u.m_pbtnHorizCoefs),
        static_cast<Fl_Widget*>(u.m_pbtnHLevel), static_cast<Fl_Widget*>(u.m_pNbActiveCells),
        static_cast<Fl_Widget*>(u.m_pNbActivePoints),
        static_cast<Fl_Widget*>(u.m_pNbActiveConstraints), static_cast<Fl_Widget*>(u.m_pDebugTitle),
        static_cast<Fl_Widget*>(u.m_pNbIterations), static_cast<Fl_Widget*>(u.m_pbtnFaster),
        static_cast<Fl_Widget*>(u.m_pbtnSlower), static_cast<Fl_Widget*>(u.m_pbtnTestWInvW),
        static_cast<Fl_Widget*>(u.m_pNormalTestResult), static_cast<Fl_Widget*>(u.m_pHNumerotation),
        static_cast<Fl_Widget*>(u.m_pInterpGroup)})
    EXPECT_FALSE(w->visible()) << (w->label() ? w->label() : "(no label)");
  // The casts are needed because a braced list in a range-based for must have a single element
  // type. visible() looks only at the widget's own flag and not at its parents, so it works
  // although the window was never shown.
  for (Fl_Widget* w :
       {static_cast<Fl_Widget*>(u.m_pbtnSelect), static_cast<Fl_Widget*>(u.m_pbtnReset2D),
        static_cast<Fl_Widget*>(u.m_pbtnSwitchHR_LR), static_cast<Fl_Widget*>(u.m_pSolverGroup)})
    EXPECT_TRUE(w->visible()) << w->label();
  // SetGrid showed the counts.
  EXPECT_EQ(u.m_pNbActiveCells->value(), 1024);
  EXPECT_EQ(u.m_pNbActivePoints->value(), 1089);
  // The link runs both ways: the grid has to know the views, as well as the window the grid.
  EXPECT_EQ(m_pGrid->m_pImageView, u.m_pImageView);
  EXPECT_EQ(m_pGrid->m_pGridView, u.m_pGridView);
}

// Each command is picked twice, first with the timer armed and then disarmed. The armed pick may
// only leave its code in Next_Operation, and the other must do the work and leave no code behind.
TEST_F(MainWindowTest, FileCommandsPostWhileThePumpIsArmedAndRunAtOnceOtherwise) {
  Attach();
  const std::vector<std::pair<int, int>> commands = {{MENU_NEW_GRID, OP_NEW_GRID},
                                                     {MENU_LOAD_GRID, OP_LOAD_GRID},
                                                     {MENU_LOAD_IMAGE, OP_LOAD_IMAGE},
                                                     {MENU_SAVE_GRID, OP_SAVE_GRID}};
  for (const auto& [index, code] : commands) {
    g_bSolverTimerArmed = 1;
    // Reset before each pick, so that a code left by the previous command cannot pass for this
    // one's.
    m_pGrid->Next_Operation = OP_NONE;
    m_Host.m_vCalls.clear();
    m_pUI->PickMenuItem(index);
    EXPECT_EQ(m_pGrid->Next_Operation, code) << m_pUI->MenuItem(index).label();
    // While the pump is armed no dialog may open from the menu; the command is only noted.
    EXPECT_EQ(m_Host.CountCalls("ChooseFile"), 0);

    g_bSolverTimerArmed = 0;
    m_pGrid->Next_Operation = OP_NONE;
    m_Host.m_vCalls.clear();
    m_pUI->PickMenuItem(index);
    EXPECT_EQ(m_pGrid->Next_Operation, OP_NONE) << m_pUI->MenuItem(index).label();
    // Each ran its dialog at once (the script cancels it).
    const int asked = m_Host.CountCalls("ChooseFile") + m_Host.CountCalls("AskGridParameters");
    // Either kind of dialog counts, since the commands do not all ask the same question. Exactly
    // one means that the command ran and did not ask again after the cancel.
    EXPECT_EQ(asked, 1) << m_pUI->MenuItem(index).label();
  }
  // The message of a load without a file name appears once in the whole loop. Had the armed pick
  // run the load too, there would be two.
  EXPECT_EQ(m_Console.Count("CImageView::LoadGrid() : filename == NULL\n"), 1);
}

// The export items each ask through the host: STL and 3MF their sizes first
// (and no file when they are cancelled), the others their own file chooser;
// the video with nothing recorded only says so.
TEST_F(MainWindowTest, ExportItemsAskThroughTheHost) {
  Attach();
  // Each call is the line the host records: the method's name followed by its arguments.
  // CountCalls also accepts just the beginning of such a line, which the plain "ChooseFile" count
  // below relies on.
  const struct {
    int index;
    const char* call;
  } items[] = {
      {MENU_EXPORT_STL, "AskStlSizes 100.000000 10.000000 2.000000"},
      {MENU_EXPORT_OBJ, "ChooseFile please input OBJ file name *.obj"},
      {MENU_EXPORT_GLTF, "ChooseFile please input glTF file name *.glb"},
      {MENU_EXPORT_HEIGHT_PNG, "ChooseFile please input height map file name *.png"},
      {MENU_EXPORT_3MF, "AskStlSizes 100.000000 10.000000 2.000000"},
      {MENU_EXPORT_NORMAL_MAP, "ChooseFile please input normal map file name *.png"},
      {MENU_EXPORT_MP4, "Message There is no recorded animation to export: record one first."},
  };
  for (const auto& item : items) {
    // STL and 3MF record the very same line, so without clearing the list the second of them would
    // count 2.
    m_Host.m_vCalls.clear();
    m_pUI->PickMenuItem(item.index);
    EXPECT_EQ(m_Host.CountCalls(item.call), 1) << m_pUI->MenuItem(item.index).label();
    const bool asksFile = item.index != MENU_EXPORT_STL && item.index != MENU_EXPORT_3MF &&
                          item.index != MENU_EXPORT_MP4;
    EXPECT_EQ(m_Host.CountCalls("ChooseFile"), asksFile ? 1 : 0);
  }
}

TEST_F(MainWindowTest, TheStatusBarShowsHoverHelpAndRestoresTheStandingMessage) {
  Attach();
  CImageViewUI& u = *m_pUI;
  CStatusBar& bar = *u.m_pStatusBar;
  // The standing message is the one restored on leaving. The checks below compare with the normal
  // tool's help, so the test stops if another one stands.
  ASSERT_EQ(bar.m_iMessage, HELP_NORMAL);
  // Every kind of help button, entered and left; then after a frame message.
  for (Fl_Widget* button :
       {static_cast<Fl_Widget*>(u.m_pbtnSelect), static_cast<Fl_Widget*>(u.m_pbtnCurveP),
        static_cast<Fl_Widget*>(u.m_pbtnPositionCstr)}) {
    // FLTK sends FL_LEAVE only to a widget that returned 1 for FL_ENTER. A button returning 0
    // would show its help and never take it back.
    EXPECT_EQ(button->handle(FL_ENTER), 1);
    // The three buttons have help ids 10, 5 and 2, so each of them has to replace the normal
    // tool's text.
    EXPECT_NE(bar.m_iShownMessage, HELP_NORMAL);
    EXPECT_STREQ(bar.value(), g_apszHelpTexts[bar.m_iShownMessage]);
    EXPECT_EQ(button->handle(FL_LEAVE), 1);
    EXPECT_EQ(bar.m_iShownMessage, HELP_NORMAL);
    EXPECT_STREQ(bar.value(), g_apszHelpTexts[HELP_NORMAL]);
    // Refusing FL_FOCUS keeps a button from taking the keyboard when it is clicked.
    EXPECT_EQ(button->handle(FL_FOCUS), 0);
  }
  // The 3D view shows its help on entering and on moving; a move also hands
  // the keyboard to the 2D view and goes on to the window.
  EXPECT_EQ(u.m_pGridView->handle(FL_ENTER), 1);
  EXPECT_EQ(bar.m_iShownMessage, HELP_3D_VIEW);
  // Leaving the view brings back the standing help, so the move tested next starts from a clean
  // bar and not from the view's own text.
  EXPECT_EQ(u.m_pGridView->handle(FL_LEAVE), 1);
  EXPECT_EQ(bar.m_iShownMessage, HELP_NORMAL);
  EXPECT_EQ(u.m_pGridView->handle(FL_MOVE), 0);
  EXPECT_EQ(bar.m_iShownMessage, HELP_3D_VIEW);
  EXPECT_EQ(Fl::focus(), u.m_pImageView);
  u.m_pGridView->handle(FL_LEAVE);
  // The number is padded to four places: 7 becomes three spaces and the digit, after the space
  // that follows "nb".
  u.ShowFrameRecorded(7);
  EXPECT_STREQ(bar.value(), "Frame nb    7 recorded.");
  // A frame message is not one of the help texts, and the shown id 0 says so. The standing message
  // stays in m_iMessage and is not lost.
  EXPECT_EQ(bar.m_iShownMessage, 0);
  // A move without an enter must be enough, because a frame message can replace the help while the
  // pointer is already over the button.
  u.m_pbtnReset3D->handle(FL_MOVE);
  EXPECT_STREQ(bar.value(), "Reset the right view");
  // Leaving restores the standing help, not the frame message that was showing before.
  u.m_pbtnReset3D->handle(FL_LEAVE);
  EXPECT_STREQ(bar.value(), g_apszHelpTexts[HELP_NORMAL]);
  EXPECT_EQ(bar.m_iMessage, HELP_NORMAL);
}

TEST_F(MainWindowTest, TheHelpTextsAreTheGivenOnes) {
  // The position in this array is the help id the widgets carry: entry 14, "Reset the right view",
  // is the one m_pbtnReset3D shows. A text left out would leave a null at the end and fail the
  // comparison, and one too many would not compile.
  const char* const texts[HELP_COUNT] = {
      "",
      "Reset the left view",
      "Left-click on the left window to create new position constraints. Left-click and drag to "
      "move them, Right "
      "click and drag to change the height",
      "Left-click on the left window to create new normal constraints. Left-click and drag to move "
      "them, Right click "
      "and drag to change the orientation",
      "Left-click on the left window to start creating a curve. Right click on an existing curve "
      "do modify its "
      "parameters.",
      "Create Position Discontinuities to deal with depth gaps",
      "Create Normal Discontinuities to render sharp edges",
      "Create Fairing curves to smoothen the model along a line",
      "Left-Click on the left window to go on creating a piece-wise linear curve. Press Enter to "
      "validate it, or "
      "Escape to cancel it",
      "This feature hasn't been fully implemented yet",
      "Use this tool to modify the grid resolution manually",
      "Use this feature to extract and modify the illumination of the model",
      "Use this feature to record and save an animation",
      "Use this feature to draw discontinuities easier using intelligent scissors",
      "Reset the right view",
      "Reset the solver by setting the height field to 0",
      "Switch between normal grid resolution and highest grid resolution",
      "Manualy stop the solver",
      "Manualy resume the solver",
      "Click and drag to change the 3D view : left-click and right-click to rotate, middle-click "
      "to zoom"};
  for (int id = 0; id < HELP_COUNT; ++id)
    EXPECT_STREQ(g_apszHelpTexts[id], texts[id]) << "id " << id;
}

// Drives the controls as a user would and reads the result from the image view, the status bar and
// the curve-type group.
TEST_F(MainWindowTest, ToolAndCurveTypeControlsDriveTheImageView) {
  Attach();
  CImageViewUI& u = *m_pUI;
  struct CToolCase {
    Fl_Button* button;
    int tool, help;
    bool curveTypes;
  };
  // The start state has the normal tool chosen, so with this order each pass is a real change,
  // including the last one back to normal.
  for (const CToolCase& c : {CToolCase{u.m_pbtnCurveCstr, TOOL_CURVE, HELP_CURVE, true},
                             CToolCase{u.m_pbtnPositionCstr, TOOL_POSITION, HELP_POSITION, false},
                             CToolCase{u.m_pbtnNormalCstr, TOOL_NORMAL, HELP_NORMAL, false}}) {
    // setonly() switches the other radio buttons of the group off but runs no callback, so the
    // click is completed by calling it on the next line.
    c.button->setonly();
    c.button->do_callback();
    EXPECT_EQ(u.m_pImageView->m_iTool, c.tool);
    EXPECT_EQ(u.m_pStatusBar->m_iMessage, c.help);
    // The curve types can be chosen only while the curve tool is in use, so the group is greyed
    // again by the two other tools.
    EXPECT_EQ(u.m_pCurveTypeGroup->active() != 0, c.curveTypes);
  }
  // Selecting by key reports whether the radio button changed.
  u.SelectCurveTypeF();
  // [f] is already chosen at the start, so selecting it changes nothing and the flag is 0. [p]
  // after it is a change and gives 1.
  EXPECT_EQ(u.m_bCurveTypeByKey, 0);
  u.SelectCurveTypeP();
  EXPECT_EQ(u.m_bCurveTypeByKey, 1);
  EXPECT_EQ(u.m_pImageView->m_iCurveType, 1);
  EXPECT_TRUE(u.m_pbtnCurveP->value());
  EXPECT_FALSE(u.m_pbtnCurveF->value());
  u.SelectCurveTypeN();
  EXPECT_EQ(u.m_pImageView->m_iCurveType, 2);
}

TEST_F(MainWindowTest, DebuggingInterfaceShowsAndHidesItsWidgetsAndClearsItsModes) {
  Attach();
  CImageViewUI& u = *m_pUI;
  // The item is a toggle that starts unchecked, so this pick shows the widgets and the same pick
  // at the end of the test hides them.
  u.PickMenuItem(MENU_SHOW_DEBUG);
  EXPECT_EQ(g_bShowDebugInterface, 1);
  EXPECT_TRUE(u.MenuItem(MENU_SHOW_DEBUG).value());
  EXPECT_TRUE(u.m_pbtnHorizCoefs->visible());
  EXPECT_TRUE(u.m_pNbActivePoints->visible());
  // HORIZ COEFS on: H-Numerotation takes the active-points counter's place.
  u.m_pbtnHorizCoefs->value(1);
  // Setting value() on a button does not run its callback, so the test does both, in the order of
  // a real click: the state first, then the handler that acts on it.
  u.m_pbtnHorizCoefs->do_callback();
  // The whole word is compared and not one bit, so no other interface mode may be on.
  EXPECT_EQ(u.m_pImageView->m_uInterfaceFlags, unsigned{IF_HORIZ_COEFS});
  // The two widgets have the same rectangle at 203, 600, so exactly one of them may be visible.
  EXPECT_TRUE(u.m_pHNumerotation->visible());
  EXPECT_FALSE(u.m_pNbActivePoints->visible());
  // The H-level button cycles off -> H level -> point area -> off.
  const unsigned both = IF_SHOW_HLEVEL | IF_SHOW_AREA;
  // Three states are driven by a button that has only two, so its value cannot tell which state is
  // in force. The flag bits and the label have to.
  const std::vector<std::pair<unsigned, const char*>> cycle = {
      {IF_SHOW_HLEVEL, "SHOW\nH LEVEL"}, {IF_SHOW_AREA, "SHOW\nPOINT\nAREA"}, {0u, ""}};
  for (const auto& [bits, label] : cycle) {
    u.m_pbtnHLevel->value(!u.m_pbtnHLevel->value());  // as the toolkit toggles it
    u.m_pbtnHLevel->do_callback();
    // Masked with the two bits of the cycle, because other modes such as the coefficient display
    // have their bits in the same word.
    EXPECT_EQ(u.m_pImageView->m_uInterfaceFlags & both, bits);
    EXPECT_STREQ(u.m_pbtnHLevel->label(), label);
  }
  // TEST INTERP releases the coefficient displays.
  u.m_pbtnTestInterp->value(1);
  u.m_pbtnTestInterp->do_callback();
  // Equality with the single bit shows that the modes set earlier were dropped from the word, and
  // the next line that the button was released along with its flag.
  EXPECT_EQ(u.m_pImageView->m_uInterfaceFlags, unsigned{IF_TEST_INTERP});
  EXPECT_FALSE(u.m_pbtnHorizCoefs->value());
  EXPECT_TRUE(u.m_pInterpGroup->visible());
  // Hiding leaves no diagnostic mode behind.
  u.m_pbtnHorizCoefs->value(1);
  // A mode is switched on again just before hiding, so that there is something to clear.
  u.m_pbtnHorizCoefs->do_callback();
  // Two marker bits are set by hand on one point, so the test can tell that hiding also cleans the
  // grid's point mask and not just the view's flags.
  m_pGrid->m_piPointMask[5] |= 16 | 32;
  u.PickMenuItem(MENU_SHOW_DEBUG);
  EXPECT_EQ(g_bShowDebugInterface, 0);
  EXPECT_EQ(u.m_pImageView->m_uInterfaceFlags, 0u);
  EXPECT_EQ(m_pGrid->m_piPointMask[5] & (16 | 32), 0);
  EXPECT_FALSE(u.m_pbtnHorizCoefs->visible());
  // The counter had given its place to H-Numerotation. Releasing HORIZ COEFS while hiding must not
  // bring it back on screen.
  EXPECT_FALSE(u.m_pNbActivePoints->visible());
  EXPECT_FALSE(u.m_pInterpGroup->visible());
}

TEST_F(MainWindowTest, RunControlButtonsAndWaveletMenu) {
  Attach();
  CImageViewUI& u = *m_pUI;
  // "+" three times, then "-" once.
  for (int k = 0; k < 3; ++k) u.m_pbtnFaster->do_callback();
  // Each "+" multiplies the interval by 2/3, so three of them give 0.02 * 8/27, about 0.00593 s.
  // This relies on the interval starting at 0.02. The tolerance allows for rounding in the
  // repeated products.
  EXPECT_NEAR(g_dTimerInterval, 0.02 * 8.0 / 27.0, 1e-15);
  u.m_pbtnSlower->do_callback();
  // "-" multiplies by 1.5 and so takes back exactly one "+": 0.02 * 4/9, about 0.00889 s.
  EXPECT_NEAR(g_dTimerInterval, 0.02 * 8.0 / 27.0 * 1.5, 1e-15);
  // Switch to HR: Yes posts 8, No posts 32; in high resolution 64 without a question.
  struct CSwitchCase {
    int highRes, answer, code;
    const char* label;
  };
  // The label expected after the click names the way back, although the change of resolution has
  // only been posted by then. An answer of -1 means that no question may be asked.
  for (const CSwitchCase& c : {CSwitchCase{0, 1, OP_TO_HR_TRANSMIT, "Switch to LR"},
                               CSwitchCase{0, 0, OP_TO_HR, "Switch to LR"},
                               CSwitchCase{1, -1, OP_TO_LR, "Switch to HR"}}) {
    g_bHighRes = c.highRes;
    // The solver is stopped before each click so that the last check of the loop can show the
    // switch sets it running.
    g_iSolverState = SOLVER_STOPPED;
    // An answer is queued only where a question is expected; otherwise it would remain for the
    // next case.
    if (c.answer >= 0) m_Host.m_qAnswers.push_back(c.answer);
    // The host's list is not cleared in this loop, so the questions of one click are counted as a
    // difference.
    const int asked = m_Host.CountCalls("Ask");
    u.m_pbtnSwitchHR_LR->do_callback();
    EXPECT_EQ(m_pGrid->Next_Operation, c.code);
    EXPECT_STREQ(u.m_pbtnSwitchHR_LR->label(), c.label);
    EXPECT_EQ(m_Host.CountCalls("Ask") - asked, c.answer >= 0 ? 1 : 0);
    EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  }
  // Freeze excludes resuming; unfreezing leaves the solver stopped.
  u.FreezeSolver();
  EXPECT_FALSE(u.m_pSolverGroup->active());
  u.ResumeSolver();
  // The call to resume was ignored: the frozen state can be left only by unfreezing.
  EXPECT_EQ(g_iSolverState, SOLVER_FROZEN);
  u.UnfreezeSolver();
  EXPECT_EQ(g_iSolverState, SOLVER_STOPPED);
  EXPECT_TRUE(u.m_pSolverGroup->active());
  // The host has to hear of the stop as the latest event, so that what it displays agrees with the
  // solver's state.
  EXPECT_EQ(m_Host.m_vCalls.back(), "ShowSolverRunning 0");
  // The window shows the run flag in the radio pair.
  u.ShowSolverRunning(0);
  EXPECT_TRUE(u.m_pbtnStopSolver->value());
  EXPECT_FALSE(u.m_pbtnResumeSolver->value());
  m_pGrid->m_bRunSolver = 1;
  // The run flag was written directly on the grid, so the radio pair must be derived from it here
  // and not from an earlier click.
  u.UpdateSolverButtons();
  EXPECT_TRUE(u.m_pbtnResumeSolver->value());
  EXPECT_FALSE(u.m_pbtnStopSolver->value());
  // The wavelet menu follows the mode, the first bit found winning.
  for (const auto& [mode, index] :
       std::vector<std::pair<int, int>>{{WAVE_SIMPLE, MENU_WAVE_SIMPLE},
                                        {WAVE_NONE | WAVE_NEW, MENU_WAVE_NONE},
                                        {WAVE_DIRECT, MENU_WAVE_DIRECT},
                                        {WAVE_NEW, MENU_WAVE_NEW}}) {
    // The mode is a set of bits and may hold more than one. With WAVE_NONE and WAVE_NEW together
    // the mark goes to the WAVE_NONE item, so that bit is looked at before the default one.
    u.SetWaveletModeMenu(mode);
    // All four items are checked each time, so exactly one may carry the mark.
    for (int radio : {MENU_WAVE_NEW, MENU_WAVE_SIMPLE, MENU_WAVE_NONE, MENU_WAVE_DIRECT})
      EXPECT_EQ(u.MenuItem(radio).value() != 0, radio == index) << "mode " << mode;
  }
  // "&Direct solve" puts the grid and the 3D view's option bits in the
  // direct mode and moves the mark; the default item brings them back.
  for (const auto& [index, mode] : std::vector<std::pair<int, int>>{{MENU_WAVE_DIRECT, WAVE_DIRECT},
                                                                    {MENU_WAVE_NEW, WAVE_NEW}}) {
    u.PickMenuItem(index);
    EXPECT_EQ(m_pGrid->m_iWaveMode, mode);
    // The mask covers bits 9 to 12, and the comparison is with the whole mode value, so a bit left
    // from the mode before would fail here.
    EXPECT_EQ(u.m_pGridView->m_uShowFlags & 0x1e00u, static_cast<unsigned>(mode));
    EXPECT_TRUE(u.MenuItem(index).value());
  }
  // The capture has gathered output since the start of the test, so it is emptied to compare the
  // next call's text exactly.
  m_Console.Clear();
  u.SetNumberIter(12);
  EXPECT_EQ(u.m_pNbIterations->value(), 12);
  EXPECT_EQ(m_Console.Text(), "CImageViewUI::SetNumberIter(12)\n");
}

TEST_F(MainWindowTest, PopupShowsItsTextAtTheGivenPlaceForAWhile) {
  Attach();
  m_pUI->m_pbtnPopup->do_callback();
  Fl_Window* popup = m_pUI->m_pPopupWindow;
  // Fatal checks come before the popup and its only child are read through their pointers.
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->shown());
  EXPECT_EQ(popup->x(), 40);
  EXPECT_EQ(popup->y(), 150);
  ASSERT_EQ(popup->children(), 1);
  EXPECT_STREQ(popup->child(0)->label(), "Bonjour a tous !!!");
  // Draws the popup once, so its drawing code runs too. It is then hidden by hand and the test
  // does not wait for it to go away.
  Fl::flush();
  popup->hide();
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindowAndShortcutsStillWorkAfterIt) {
  Attach();
  // The window has to be on screen for shown() to mean anything after the Escape.
  m_pUI->show();
  char escape[2] = {27, 0};
  // FLTK keeps only the pointer to the event text, so the array must live as long as events that
  // use it are being handled.
  Fl::e_text = escape;
  Fl::e_length = 1;
  Fl::e_keysym = FL_Escape;
  Fl::e_state = 0;
  // The window returns 0 for the key, leaving Escape to the toolkit's own handling.
  EXPECT_EQ(m_pUI->m_pMainWindow->handle(FL_KEYDOWN), 0);
  // The same key goes through FLTK's full dispatch this time, as a real key press would.
  Fl::handle(FL_KEYBOARD, m_pUI->m_pMainWindow);
  // The toolkit then runs the window's callback for Escape, which only takes
  // the focus.
  Fl::e_number = FL_SHORTCUT;
  // Run directly with the current event set to FL_SHORTCUT, which is how the callback can tell an
  // Escape from a click on the close button.
  m_pUI->m_pMainWindow->do_callback();
  EXPECT_TRUE(m_pUI->m_pMainWindow->shown());
  // Whatever widget the window gave the focus to, Ctrl+C still reaches
  // "Show Curve Constraints" of the 2D view (a focused text field would take
  // it as Copy).
  const unsigned before = m_pUI->m_pImageView->m_uShowFlags;
  // The control character for a letter is its place in the alphabet, and c is the third.
  char text[2] = {3, 0};  // what X gives for Ctrl+C
  Fl::e_text = text;
  Fl::e_length = 1;
  Fl::e_keysym = 'c';
  // Only Ctrl is held. With Alt as well, the key would belong to the 3D view's item of the same
  // name.
  Fl::e_state = FL_CTRL;
  Fl::handle(FL_KEYBOARD, m_pUI->m_pMainWindow);
  // The exclusive or leaves just the bits that changed, so this proves that the curves bit flipped
  // and that no other did. Curves are shown at the start, so the flip turns them off and the item
  // loses its mark.
  EXPECT_EQ(m_pUI->m_pImageView->m_uShowFlags ^ before, unsigned{DRAW_CURVES});
  EXPECT_FALSE(m_pUI->MenuItem(MENU_2D_SHOW_CURVES).value());
  // The event state is global to the toolkit, and a Ctrl left set would seem to be held down in
  // the tests that follow.
  Fl::e_state = 0;
  m_pUI->m_pMainWindow->hide();
}

}  // namespace
