// The main window: widgets at their design geometry, the menu table and the
// actions of menus and buttons. The solver buttons and the debugging widgets
// are in app/RunControlUI.cpp and app/DebugInterface.cpp, the layout in
// app/Layout.cpp.
#include "app/ImageViewUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <cstdlib>

#include "app/DrawingOptionsDlg.h"
#include "app/MainWindow.h"
#include "app/PointValuesDlg.h"
#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "illumination/LightUI.h"
#include "scissors/ScissorsUI.h"
#include "scissors/ScissorsView.h"
#include "solver/Contour.h"
#include "views/AnimRecorderUI.h"
#include "io/DepthMapCommands.h"
#include "io/ExportCommands.h"
#include "io/HeightFieldDialog.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"
#include "views/VideoExport.h"

// Starts at 1 because the debugging widgets are built as part of the window. InitMenus then runs
// MENU_SHOW_DEBUG once, which flips this to 0 and hides them.
int g_bShowDebugInterface = 1;
// Must agree with the bar's visibility and with the menu mark; the MENU_SHOW_STATUS_BAR action
// changes all three together.
int g_bShowStatusBar = 1;
// Flips with each SwapGridLevelColors call, so it tells which of the two colour tables is active.
// The menu mark is its opposite: InitMenus leaves this at 1 with "Specific colors for subdivision"
// unticked.
int g_bGreyGridActive = 0;

namespace {

// Each item carries its own table position as user data, packed into the pointer, so the single
// callback cb_Menu can serve the whole table. cb_Menu casts the pointer back to the integer.
#define ITEM(label, shortcut, index, flags)                                                       \
  {                                                                                               \
    label, shortcut, CImageViewUI::cb_Menu, reinterpret_cast<void*>(std::intptr_t{index}), flags, \
        FL_NORMAL_LABEL, 0, 14, 0                                                                 \
  }
// A submenu title has no callback, but it takes up a position in the table like an item does.
#define SUBMENU(label, index)                                                                      \
  {                                                                                                \
    label, 0, nullptr, reinterpret_cast<void*>(std::intptr_t{index}), FL_SUBMENU, FL_NORMAL_LABEL, \
        0, 14, 0                                                                                   \
  }
// The entry with a null label closes the submenu opened last, or the whole table when no submenu
// is open. It takes up a position too.
#define END_OF_MENU \
  { nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0 }

}  // namespace

// MenuItem uses a MENU_ constant directly as a subscript here, so each constant must equal its
// entry's position, with titles and end entries counted. The File title is at 0, its six items at
// 1 to 6 and its end entry at 7, so the 2D View title is at 8 and its "Show Grid" at 9. An entry
// put in the middle shifts the ones after it, and the constants must move with them. No toggle is
// ticked here; InitMenus sets the starting marks.
const Fl_Menu_Item g_aMenuTable[MENU_COUNT] = {
    SUBMENU("&File", MENU_FILE), ITEM("&New Grid", FL_ALT + 'n', MENU_NEW_GRID, 0),
    ITEM("Load &Grid", FL_ALT + 'o', MENU_LOAD_GRID, 0),
    ITEM("Load &Image", FL_SHIFT + FL_ALT + 'o', MENU_LOAD_IMAGE, 0),
    ITEM("&Save Grid", FL_ALT + 's', MENU_SAVE_GRID, 0), ITEM("Save &VRML", 0, MENU_SAVE_VRML, 0),
    ITEM("Export &Height field", FL_ALT + 'e', MENU_EXPORT_HEIGHT_FIELD, 0), END_OF_MENU,
    SUBMENU("&2D View", MENU_2D_VIEW),
    ITEM("Show &Grid", FL_CTRL + 'g', MENU_2D_SHOW_GRID, FL_MENU_TOGGLE),
    ITEM("Show &Image", FL_CTRL + 'i', MENU_2D_SHOW_IMAGE, FL_MENU_TOGGLE),
    ITEM("Show &Point Constraints", FL_CTRL + 'p', MENU_2D_SHOW_POINT_CSTR, FL_MENU_TOGGLE),
    ITEM("Show &Curve Constraints", FL_CTRL + 'c', MENU_2D_SHOW_CURVES, FL_MENU_TOGGLE),
    ITEM("Show &Freeze-map", 0, MENU_2D_SHOW_FREEZE_MAP, FL_MENU_TOGGLE),
    ITEM("Show Texels in disc.", 0, MENU_2D_SHOW_TEXELS_DISC, FL_MENU_TOGGLE), END_OF_MENU,
    SUBMENU("&3D View", MENU_3D_VIEW),
    ITEM("Show &Grid", FL_CTRL + FL_ALT + 'g', MENU_3D_SHOW_GRID, FL_MENU_TOGGLE),
    ITEM("Show &Textured Model", FL_CTRL + FL_ALT + 'i', MENU_3D_SHOW_TEXTURED, FL_MENU_TOGGLE),
    ITEM("Show &Point Constraints", FL_CTRL + FL_ALT + 'p', MENU_3D_SHOW_POINT_CSTR,
         FL_MENU_TOGGLE),
    ITEM("Show &Curve Constraints", FL_CTRL + FL_ALT + 'c', MENU_3D_SHOW_CURVES, FL_MENU_TOGGLE),
    ITEM("Show Cell &Normals", FL_CTRL + FL_ALT + 'n', MENU_3D_SHOW_CELL_NORMALS, FL_MENU_TOGGLE),
    ITEM("Show Point Normals", FL_SHIFT + FL_CTRL + FL_ALT + 'n', MENU_3D_SHOW_POINT_NORMALS,
         FL_MENU_TOGGLE),
    ITEM("Show Texels Normals", FL_SHIFT + FL_ALT + 'n', MENU_3D_SHOW_TEXEL_NORMALS,
         FL_MENU_TOGGLE),
    END_OF_MENU, SUBMENU("&Shoot a frame", MENU_SHOOT), ITEM("&2D view", 0, MENU_SHOOT_2D, 0),
    ITEM("&3D view", 0, MENU_SHOOT_3D, 0), END_OF_MENU, SUBMENU("A&dvanced", MENU_ADVANCED),
    ITEM("Show debugging &interface", 0, MENU_SHOW_DEBUG, FL_MENU_TOGGLE),
    ITEM("Show &status bar", 0, MENU_SHOW_STATUS_BAR, FL_MENU_TOGGLE),
    ITEM("Specific &colors for subdivision", 0, MENU_SUBDIVISION_COLORS, FL_MENU_TOGGLE),
    ITEM("Show the position &discontinuity gap", 0, MENU_SHOW_DISC_GAP, FL_MENU_TOGGLE),
    ITEM("Show the &edges inside a position discontinuity", 0, MENU_SHOW_DISC_EDGES,
         FL_MENU_TOGGLE),
    ITEM("Adjust advanced drawing &parameters", 0, MENU_DRAWING_PARAMETERS, 0), END_OF_MENU,
    SUBMENU("&Way of convergence", MENU_CONVERGENCE),
    ITEM("New &Wavelet Transformation - default mode", 0, MENU_WAVE_NEW, FL_MENU_RADIO),
    ITEM("Simple Wavelet &Transformation", 0, MENU_WAVE_SIMPLE, FL_MENU_RADIO),
    ITEM("&No Wavelet Transformation", 0, MENU_WAVE_NONE, FL_MENU_RADIO),
    ITEM("&Direct solve", 0, MENU_WAVE_DIRECT, FL_MENU_RADIO), END_OF_MENU,
    // The exports beyond VRML and the height field come last, so that the
    // items before them keep their indices.
    SUBMENU("E&xport", MENU_EXPORT), ITEM("Export ST&L (3D print)", 0, MENU_EXPORT_STL, 0),
    ITEM("Export &OBJ", 0, MENU_EXPORT_OBJ, 0), ITEM("Export gl&TF (.glb)", 0, MENU_EXPORT_GLTF, 0),
    ITEM("Export height map &PNG (16-bit)", 0, MENU_EXPORT_HEIGHT_PNG, 0),
    ITEM("Export &3MF (3D print)", 0, MENU_EXPORT_3MF, 0),
    ITEM("Export &normal map PNG", 0, MENU_EXPORT_NORMAL_MAP, 0),
    ITEM("Export animation as &MP4", 0, MENU_EXPORT_MP4, 0), END_OF_MENU,
    SUBMENU("&Edit", MENU_EDIT), ITEM("&Undo", FL_CTRL + 'z', MENU_UNDO, FL_MENU_INACTIVE),
    ITEM("&Redo", FL_CTRL + FL_SHIFT + 'z', MENU_REDO, FL_MENU_INACTIVE),
    ITEM("Constraint &values...", FL_CTRL + 'e', MENU_CONSTRAINT_VALUES, FL_MENU_DIVIDER),
    ITEM("Show the &light panel", FL_CTRL + 'l', MENU_SHOW_LIGHT_PANEL, FL_MENU_TOGGLE),
    END_OF_MENU, SUBMENU("De&pth map", MENU_DEPTH),
    ITEM("&Load depth map\u2026", 0, MENU_DEPTH_LOAD, 0),
    ITEM("Depth map from the &photograph\u2026", 0, MENU_DEPTH_FROM_PHOTO, 0),
    ITEM("&Remove depth map", 0, MENU_DEPTH_REMOVE, 0),
    ITEM("&Show the depth map over the photograph", 0, MENU_DEPTH_SHOW, FL_MENU_TOGGLE),
    END_OF_MENU, END_OF_MENU};

#undef ITEM
#undef SUBMENU
#undef END_OF_MENU

// Works on the text of the path only: "/data/maps/../a.png" becomes "/data/a.png" without
// following links, and the file need not exist. If the working folder cannot be found, the path
// comes back as it was given.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// Finds the UI object from a widget in the main window, or from the main window itself, through
// the user data set in the constructor. The cast is unchecked, so a widget of another top-level
// window must not be passed. The result is null for a null widget or one that is in no window, and
// callers test for that.
CImageViewUI* UIOf(Fl_Widget* w) {
  Fl_Window* top =
      w ? (w->as_window() && !w->window() ? w->as_window() : w->top_window()) : nullptr;
  return top ? static_cast<CImageViewUI*>(top->user_data()) : nullptr;
}

namespace {

// A titled group with an engraved frame, its label above on the left.
Fl_Group* FramedGroup(int x, int y, int w, int h, const char* label) {
  // The group is still open on return: widgets created next become its children until the caller
  // calls end().
  Fl_Group* g = new Fl_Group(x, y, w, h, label);
  g->box(FL_ENGRAVED_FRAME);
  g->align(FL_ALIGN_TOP_LEFT);
  return g;
}

Fl_Button* ToggleButton(int x, int y, int w, int h, const char* label, Fl_Callback* cb) {
  Fl_Button* b = new Fl_Button(x, y, w, h, label);
  b->type(FL_TOGGLE_BUTTON);
  b->callback(cb);
  return b;
}

Fl_Value_Output* Counter(int x, int y, int w, int h, const char* label, int textSize) {
  Fl_Value_Output* o = new Fl_Value_Output(x, y, w, h, label);
  // A size of 0 keeps the toolkit's own text size.
  if (textSize) o->textsize(textSize);
  return o;
}

}  // namespace

// The window becomes the current group as soon as it is created, so what is built before its end()
// belongs to it and is deleted with it. m_pGrid stays null until SetGrid, which is why the actions
// that need a scene test it first.
CImageViewUI::CImageViewUI()
    : m_pPopupWindow(nullptr), m_bCurveTypeByKey(0), m_pDrawingOptions(nullptr), m_iLayoutW(870),
      m_iLayoutH(635), m_pGrid(nullptr) {
  m_pMainWindow = new CMainWindow(870, 660, "Image View");
  m_pMainWindow->box(FL_UP_BOX);
  // UIOf and cb_MainWindow find this object through the window's user data, so it has to be set
  // before a callback can run.
  m_pMainWindow->user_data(this);
  m_pMainWindow->callback(cb_MainWindow);

  // The status bar comes first: every help button points to it.
  m_pStatusBar = new CStatusBar(0, 639, 870, 20);
  BuildViews();

  m_pLeftPanel = new Fl_Group(0, 456, 435, 180);
  m_pLeftPanel->box(FL_UP_FRAME);
  BuildConstraintTools();
  BuildDebugZone();
  m_pLeftPanel->end();

  m_pRightPanel = new Fl_Group(435, 456, 435, 180);
  m_pRightPanel->box(FL_UP_FRAME);
  BuildResetsAndInterfaces();
  BuildSolverControls();
  m_pRightPanel->end();

  m_pMenuBar = new Fl_Menu_Bar(0, 0, 870, 20);
  // copy() is called without a user data argument on purpose: one given here would replace the
  // index stored in the items, and cb_Menu could no longer tell them apart.
  m_pMenuBar->copy(g_aMenuTable);

  m_pMainWindow->end();
  // Only a minimum size is given, so the window may grow without a limit.
  m_pMainWindow->size_range(800, 190);
  m_pMainWindow->resizable(m_pMainWindow);
}

// The widgets are made at their design geometry (an 870 x 660 window);
// Layout moves them to the window's size. Each step adds its widgets to the
// group that is open when it runs.

// The 2D image view and the 3D model view side by side.
void CImageViewUI::BuildViews() {
  m_pBackgroundBox = new Fl_Box(0, 20, 870, 435);
  m_pViewsGroup = new Fl_Group(0, 20, 870, 435);
  m_pViewsGroup->box(FL_UP_FRAME);
  m_pImageView = new CImageView(2, 23, 430, 430);
  m_pImageView->box(FL_NO_BOX);
  m_pGridView = new CGridView(438, 23, 430, 430);
  m_pGridView->box(FL_NO_BOX);
  // The 3D view gets a direct pointer to the 2D view, so the 2D view has to be created first.
  m_pGridView->m_pImageViewWidget = m_pImageView;
  m_pViewsGroup->end();
  // This step writes into both views and therefore comes after both exist.
  ConnectViews();
}

// What the views report lands on this window's status bar, tools, panels and
// debugging read-outs.
void CImageViewUI::ConnectViews() {
  // The lambdas capture this object and read its members when they are called, not now. They can
  // therefore be set up here although the grid, the light panel and most of the widgets are
  // created later. Both views receive the same set of reports.
  CViewReports r;
  r.statusMessage = [this](int id) { SetStatusMessage(id); };
  r.statusHelp = [this](int id) { ShowStatusHelp(id); };
  r.restoreStatus = [this] { RestoreStatusMessage(); };
  r.frameRecorded = [this](int n) { ShowFrameRecorded(n); };
  r.videoProgress = [this](int done, int total) { m_pStatusBar->ShowVideoProgress(done, total); };
  // The choice goes through the type's button and its callback, so the lit button and the view's
  // m_iCurveType change together. A type that is none of the three is ignored.
  r.curveTypeChosen = [this](int type) {
    if (type == CURVE_POSITION) SelectCurveTypeP();
    if (type == CURVE_NORMAL) SelectCurveTypeN();
    if (type == CURVE_FAIRNESS) SelectCurveTypeF();
  };
  // The light panel is created by AttachLightPanel at the end of InitMenus, so a photograph stored
  // before that finds none.
  r.photographStored = [this] {
    if (m_pLightUI) m_pLightUI->ActivateTextureOptions(true);
  };
  // The order counts: the grid is fitted first, then OnImageLoaded records the path and switches
  // the photograph on, and CreateScissors last reads the image and its size from the grid.
  r.imageLoaded = [this] {
    // A photograph opened on its own gives the grid its proportions
    // (asking first when the scene has constraints or curves).
    if (m_pGrid) m_pGrid->FitToPhotograph();
    OnImageLoaded();
    CreateScissors();
  };
  r.activeCounts = [this](int cells, int points) {
    SetNbActiveCells(cells);
    SetNbActivePoints(points);
  };
  r.influence = [this](double area) { SetInfluence(area); };
  r.hLevel = [this](int code) { SetHLevel(code); };
  r.hNumerotation = [this](int number) { SetHNumerotation(number); };
  r.normalTestResult = [this](bool inside) { SetNormalTestResult(inside); };
  // Captures nothing and reads the global on each call, so the views follow the menu toggle
  // without being told.
  r.debugInterfaceShown = [] { return g_bShowDebugInterface != 0; };
  r.pointerMoved = [this](double x, double y, bool inside) { ShowPointerInfo(x, y, inside); };
  r.editPointValues = [this] { EditConstraintValues(); };
  m_pImageView->m_reports = r;
  m_pGridView->m_reports = r;
}

// The left panel's tools: the constraint kinds, the curve types, Select,
// Freeze and the 2D view's reset.
void CImageViewUI::BuildConstraintTools() {
  CStatusBar* bar = m_pStatusBar;
  m_pConstraintGroup = FramedGroup(5, 476, 140, 66, "Constraints:");
  m_pbtnPositionCstr =
      new CHelpRoundButton(5, 478, 140, 20, "Position constraint", bar, HELP_POSITION);
  m_pbtnNormalCstr = new CHelpRoundButton(5, 498, 140, 20, "Normal constraint", bar, HELP_NORMAL);
  m_pbtnCurveCstr = new CHelpRoundButton(5, 518, 140, 20, "Curve constraint", bar, HELP_CURVE);
  m_pbtnPositionCstr->selection_color(95);
  m_pbtnNormalCstr->selection_color(135);
  m_pbtnCurveCstr->selection_color(95);
  m_pbtnPositionCstr->callback(cb_m_pbtnPositionCstr);
  m_pbtnNormalCstr->callback(cb_m_pbtnNormalCstr);
  m_pbtnCurveCstr->callback(cb_m_pbtnCurveCstr);
  // Radio buttons switch off the other radio buttons in the same group. The three constraint kinds
  // therefore sit in a group of their own, apart from the curve types, and one of each set can be
  // on at the same time.
  for (Fl_Button* b :
       {static_cast<Fl_Button*>(m_pbtnPositionCstr), static_cast<Fl_Button*>(m_pbtnNormalCstr),
        static_cast<Fl_Button*>(m_pbtnCurveCstr)})
    b->type(FL_RADIO_BUTTON);
  m_pConstraintGroup->end();

  m_pCurveTypeGroup = FramedGroup(260, 476, 168, 80, "Curve Constraint Type :");
  // The letters in brackets are the keys for these types; a type that a view reports arrives
  // through curveTypeChosen and ends at the same button.
  m_pbtnCurveP =
      new CHelpLightButton(265, 481, 158, 18, "[p] Position discontinuity", bar, HELP_CURVE_P);
  m_pbtnCurveN =
      new CHelpLightButton(265, 505, 158, 18, "[n] Normal discontinuity", bar, HELP_CURVE_N);
  m_pbtnCurveF =
      new CHelpLightButton(265, 529, 158, 18, "[f] Fairness constraint", bar, HELP_CURVE_F);
  m_pbtnCurveP->callback(cb_m_pbtnCurveP);
  m_pbtnCurveN->callback(cb_m_pbtnCurveN);
  m_pbtnCurveF->callback(cb_m_pbtnCurveF);
  for (Fl_Button* b : {static_cast<Fl_Button*>(m_pbtnCurveP), static_cast<Fl_Button*>(m_pbtnCurveN),
                       static_cast<Fl_Button*>(m_pbtnCurveF)}) {
    b->type(FL_RADIO_BUTTON);
    b->selection_color(4);
    b->labelsize(12);
  }
  m_pCurveTypeGroup->end();

  m_pbtnSelect = new CHelpButton(150, 493, 38, 30, "Select", bar, HELP_SELECT);
  m_pbtnSelect->type(FL_TOGGLE_BUTTON);
  m_pbtnSelect->labelsize(10);
  m_pbtnSelect->callback(cb_m_pbtnSelect);
  m_pbtnFreeze = new CHelpButton(195, 493, 38, 30, "Freeze", bar, HELP_FREEZE);
  m_pbtnFreeze->type(FL_TOGGLE_BUTTON);
  m_pbtnFreeze->labelsize(10);
  m_pbtnFreeze->callback(cb_m_pbtnFreeze);
  m_pbtnFreeze->hide();
  m_pbtnReset2D = new CHelpButton(150, 526, 83, 30, "Reset\nthe\n2D view", bar, HELP_RESET_2D);
  m_pbtnReset2D->callback(cb_m_pbtnReset2D);
}

// The left panel's debugging widgets: counters, the coefficient toggles and
// the interpolation test.
void CImageViewUI::BuildDebugZone() {
  m_pbtnPopup = new Fl_Button(150, 458, 38, 30, "Popup");
  m_pbtnPopup->labelsize(10);
  m_pbtnPopup->callback(cb_m_pbtnPopup);
  m_pbtnNormalTest = ToggleButton(195, 458, 38, 30, "Normal\ntest", cb_m_pbtnNormalTest);
  m_pbtnNormalTest->labelsize(10);
  m_pNbActiveConstraints = Counter(90, 545, 40, 15, "Number of\nactive constraints", 11);
  m_pNbActiveConstraints->labelsize(10);
  m_pDebugTitle = new Fl_Box(15, 565, 80, 18, "DEBUG ZONE:");
  m_pDebugTitle->labelfont(FL_BOLD);
  // Deactivated because it only displays the result of the normal test; the user cannot tick it.
  m_pNormalTestResult = new Fl_Check_Button(120, 565, 14, 14, "");
  m_pNormalTestResult->deactivate();
  m_pNbActiveCells = Counter(203, 565, 50, 18, "Number of\nactive cells", 11);
  m_pNbActivePoints = Counter(203, 600, 50, 18, "Number of\nactive points", 11);
  // Occupies exactly the place of the active point counter, so only one of the two should be
  // visible at a time. This one starts hidden, with -1 instead of the toolkit's 0.
  m_pHNumerotation = Counter(203, 600, 50, 18, "H-Numerotation of\nselected point", 11);
  m_pHNumerotation->value(-1);
  m_pHNumerotation->hide();
  m_pbtnHorizCoefs = ToggleButton(273, 558, 50, 32, "HORIZ\nCOEFS", cb_m_pbtnHorizCoefs);
  m_pbtnVertCoefs = ToggleButton(325, 558, 50, 32, "VERT\n COEFS", cb_m_pbtnVertCoefs);
  m_pbtnTorsionCells = ToggleButton(377, 558, 50, 32, "TORSION\nCELLS", cb_m_pbtnTorsionCells);
  m_pbtnHLevel = ToggleButton(377, 592, 50, 42, "", cb_m_pbtnHLevel);
  // The influence and H level read-outs share one place as well. Both start hidden, and showing
  // one means hiding the other.
  m_pInfluence = Counter(315, 600, 50, 18, "Influence of\ncurrent point", 0);
  m_pInfluence->labelsize(9);
  m_pInfluence->hide();
  m_pHLevel = Counter(315, 600, 50, 18, "H level", 11);
  m_pHLevel->hide();
  m_pbtnTestInterp = ToggleButton(15, 600, 50, 30, "TEST\nINTERP", cb_m_pbtnTestInterp);
  m_pbtnTestInterp->labelsize(11);
  m_pInterpGroup = new Fl_Group(68, 594, 205, 40);
  m_pInterpGroup->box(FL_ENGRAVED_FRAME);
  // The first point is named by the word "Center", so it needs a text field, while P2 and P3 have
  // number fields.
  m_pP1 = new Fl_Output(160, 595, 50, 12, "P1 : Number & coef");
  m_pP1->labelsize(9);
  m_pP1->textsize(9);
  m_pP1->value("Center");
  m_pP2Number = Counter(160, 608, 50, 12, "P2 : Number & coef", 9);
  m_pP3Number = Counter(160, 621, 50, 12, "P3 : Number & coef", 9);
  m_pP1Coef = Counter(212, 595, 60, 12, nullptr, 9);
  m_pP2Coef = Counter(212, 608, 60, 12, nullptr, 9);
  m_pP3Coef = Counter(212, 621, 60, 12, nullptr, 9);
  for (Fl_Widget* w : {static_cast<Fl_Widget*>(m_pP2Number), static_cast<Fl_Widget*>(m_pP3Number),
                       static_cast<Fl_Widget*>(m_pP1Coef), static_cast<Fl_Widget*>(m_pP2Coef),
                       static_cast<Fl_Widget*>(m_pP3Coef)})
    w->labelsize(9);
  m_pInterpGroup->end();
  // The group is hidden as a whole, which takes its read-outs with it without changing the visible
  // state of each one.
  m_pInterpGroup->hide();
}

// The right panel's resets and the buttons that open the tool panels.
void CImageViewUI::BuildResetsAndInterfaces() {
  CStatusBar* bar = m_pStatusBar;
  m_pbtnReset3D = new CHelpButton(767, 513, 100, 49, "Reset\nthe 3D view", bar, HELP_RESET_3D);
  m_pbtnReset3D->callback(cb_m_pbtnReset3D);
  m_pbtnResetSolver =
      new CHelpButton(767, 460, 100, 49, "Reset\nthe solver", bar, HELP_RESET_SOLVER);
  m_pbtnResetSolver->callback(cb_m_pbtnResetSolver);
  m_pInterfacesGroup = FramedGroup(440, 476, 155, 66, "Interfaces");
  m_pbtnLightSources = new CHelpLightButton(444, 480, 146, 18, "Light sources", bar, HELP_LIGHTS);
  m_pbtnRecordAnim =
      new CHelpLightButton(444, 504, 146, 18, "Record an animation", bar, HELP_RECORD);
  m_pbtnScissors =
      new CHelpLightButton(444, 504, 146, 18, "Intelligent scissors", bar, HELP_SCISSORS);
  for (CHelpLightButton* b : {m_pbtnLightSources, m_pbtnRecordAnim, m_pbtnScissors}) {
    b->labelsize(12);
    b->selection_color(1);
  }
  m_pbtnLightSources->callback(cb_m_pbtnLightSources);
  m_pbtnRecordAnim->callback(cb_m_pbtnRecordAnim);
  m_pbtnScissors->callback(cb_m_pbtnScissors);
  // Even while the button is hidden, ToggleLightPanel keeps its value up to date; the menu's "Show
  // the light panel" reaches the same panel.
  m_pbtnLightSources->hide();
  // The scissors need a photograph, so the button stays off until CreateScissors runs for the
  // first one.
  m_pbtnScissors->deactivate();
  m_pInterfacesGroup->end();
}

// The right panel's solver controls: resolution switch, Stop / Resume, the
// iteration count and its speed buttons.
void CImageViewUI::BuildSolverControls() {
  CStatusBar* bar = m_pStatusBar;
  m_pbtnSwitchHR_LR = new CHelpButton(685, 460, 80, 49, "Switch to HR", bar, HELP_SWITCH_HR);
  m_pbtnSwitchHR_LR->labelsize(11);
  m_pbtnSwitchHR_LR->callback(cb_m_pbtnSwitchHR_LR);
  // A group without a frame, there so that Stop and Resume exclude each other as radio buttons.
  m_pSolverGroup = new Fl_Group(600, 513, 165, 49);
  m_pSolverGroup->box(FL_NO_BOX);
  m_pbtnStopSolver =
      new CHelpLightButton(600, 513, 165, 24, "Stop the solver", bar, HELP_STOP_SOLVER);
  m_pbtnResumeSolver =
      new CHelpLightButton(600, 538, 165, 24, "Resume the solver", bar, HELP_RESUME_SOLVER);
  m_pbtnStopSolver->type(FL_RADIO_BUTTON);
  m_pbtnResumeSolver->type(FL_RADIO_BUTTON);
  m_pbtnStopSolver->callback(cb_m_pbtnStopSolver);
  m_pbtnResumeSolver->callback(cb_m_pbtnResumeSolver);
  // Setting the value lights the button without running its callback, so nothing is resumed here.
  m_pbtnResumeSolver->value(1);
  m_pSolverGroup->end();
  m_pNbIterations = Counter(650, 565, 50, 16, "Number of Iterations", 0);
  m_pNbIterations->labelsize(10);
  m_pbtnSlower = new Fl_Button(705, 565, 16, 16, "-");
  m_pbtnSlower->callback(cb_m_pbtnSlower);
  m_pbtnFaster = new Fl_Button(722, 565, 16, 16, "+");
  m_pbtnFaster->callback(cb_m_pbtnFaster);
  m_pbtnTestWInvW = new Fl_Button(685, 584, 80, 49, "Test\nW*invW");
  m_pbtnTestWInvW->callback(cb_m_pbtnTestWInvW);
}

// The grid is not deleted here, so its pointers to the recorder and the scissors are cleared
// before those panels go. The main window is deleted last: the panels were given pointers to its
// buttons, and it takes the views, the status bar and the other child widgets with it.
CImageViewUI::~CImageViewUI() {
  if (m_pGrid) {
    m_pGrid->m_pRecorder = nullptr;
    m_pGrid->m_pScissorsUI = nullptr;
  }
  delete m_pScissors;
  delete m_pRecorder;
  // ToggleLightPanel may have left a timer pending that calls show() on the panel. The timer must
  // be removed, with the same argument it was added with, before the panel is deleted.
  Fl::remove_timeout(RaiseLightPanel, m_pLightUI);
  delete m_pLightUI;
  delete m_pDrawingOptions;
  delete m_pPopupWindow;
  delete m_pMainWindow;
}

void CImageViewUI::show() { m_pMainWindow->show(); }

// Keeps a pointer to the grid without owning it, so the grid must live as long as it is in use
// here. Its quadtree must already exist, because the leaves are counted without a null test.
void CImageViewUI::SetGrid(CGrid& grid) {
  m_pGrid = &grid;
  m_pImageView->SetGrid(&grid);
  m_pGridView->SetGrid(&grid);
  SetNbActiveCells(grid.m_pQuadTree->CountLeaves());
  SetNbActivePoints(grid.CountActivePoints());
  // The drawing dialog holds its grid as a reference, which cannot be pointed at another grid. A
  // new grid therefore needs a new dialog, and an open one disappears with the old object.
  delete m_pDrawingOptions;
  m_pDrawingOptions = new CDrawingOptionsDlg(grid);
  AttachRecorderPanel();
}

// --- menus ---------------------------------------------------------------------------------

Fl_Menu_Item& CImageViewUI::MenuItem(int index) {
  // The menu bar holds its own copy of the table, so its items may change.
  return const_cast<Fl_Menu_Item*>(m_pMenuBar->menu())[index];
}

// Does by hand what the toolkit does when the user picks an item: it changes the mark first and
// then runs the action. The order matters for MENU_DEPTH_SHOW, whose action reads the mark: an
// unticked item is ticked here, and the action then sees 1 and shows the depth map.
void CImageViewUI::PickMenuItem(int index) {
  Fl_Menu_Item& item = MenuItem(index);
  if (item.flags & FL_MENU_TOGGLE) {
    if (item.value())
      item.clear();
    else
      item.set();
  } else if (item.flags & FL_MENU_RADIO) {
    // Ticks this item and clears the other radio items next to it in the menu.
    item.setonly();
  }
  RunMenuAction(index);
}

void CImageViewUI::cb_Menu(Fl_Widget* w, void* data) {
  if (CImageViewUI* ui = UIOf(w))
    ui->RunMenuAction(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

// Runs the action of one item and, apart from the status bar case, leaves that item's mark to the
// caller. The draw toggles flip a flag without looking at the mark, so mark and flag stay in step
// only if each run goes with one change of the mark.
void CImageViewUI::RunMenuAction(int index) {
  CImageView* v2 = m_pImageView;
  CGridView* v3 = m_pGridView;
  // The second argument tells whether the other view is redrawn too, as for the freeze-map and the
  // texels, although the flag itself changes only in the 2D view.
  auto toggle2D = [&](unsigned bit, bool both) {
    v2->ToggleShowFlag(bit);
    v2->redraw();
    if (both) v3->redraw();
  };
  auto toggle3D = [&](unsigned bit, bool both) {
    v3->ToggleShowFlag(bit);
    v3->redraw();
    if (both) v2->redraw();
  };
  // The four long commands wait for the pump's next tick while it runs.
  auto postOrRun = [&](int code, void (CImageView::*run)()) {
    // Post only hands over the code, so a posted command has not yet run when this returns and
    // nothing after it may count on its result. Without an armed timer, or without a grid, the
    // command runs at once inside this call.
    if (g_bSolverTimerArmed && m_pGrid)
      m_pGrid->Post(code);
    else
      (v2->*run)();
  };
  switch (index) {
    case MENU_NEW_GRID:
      postOrRun(OP_NEW_GRID, &CImageView::NewGrid);
      break;
    case MENU_LOAD_GRID:
      postOrRun(OP_LOAD_GRID, &CImageView::LoadGrid);
      break;
    case MENU_LOAD_IMAGE:
      postOrRun(OP_LOAD_IMAGE, &CImageView::LoadImageCommand);
      break;
    case MENU_SAVE_GRID:
      postOrRun(OP_SAVE_GRID, &CImageView::SaveGrid);
      break;
    case MENU_SAVE_VRML:
      v2->SaveVRML();
      break;
    case MENU_EXPORT_HEIGHT_FIELD:
      HaltSolver();
      ShowHeightFieldDialog();
      break;
    case MENU_EXPORT_STL:
      if (m_pGrid) ExportSTLCommand(*m_pGrid);
      break;
    case MENU_EXPORT_OBJ:
      if (m_pGrid) ExportOBJCommand(*m_pGrid, v2->ImageFile().c_str());
      break;
    case MENU_EXPORT_GLTF:
      if (m_pGrid) ExportGLBCommand(*m_pGrid);
      break;
    case MENU_EXPORT_HEIGHT_PNG:
      if (m_pGrid) ExportHeightPNGCommand(*m_pGrid);
      break;
    case MENU_EXPORT_3MF:
      if (m_pGrid) Export3MFCommand(*m_pGrid);
      break;
    case MENU_EXPORT_NORMAL_MAP:
      if (m_pGrid) ExportNormalMapCommand(*m_pGrid);
      break;
    case MENU_EXPORT_MP4:
      if (m_pGrid && m_pGridView) ExportAnimationMP4Command(*m_pGrid, *m_pGridView);
      break;
    case MENU_DEPTH_LOAD:
      if (m_pGrid) LoadDepthMapCommand(*m_pGrid);
      break;
    case MENU_DEPTH_FROM_PHOTO:
      if (m_pGrid) DepthMapFromPhotographCommand(*m_pGrid);
      break;
    case MENU_DEPTH_REMOVE:
      if (m_pGrid) RemoveDepthMapCommand(*m_pGrid);
      break;
    // Copies the mark instead of flipping a flag, so mark and flag cannot drift apart. The mark
    // has to be changed before the action runs, as the toolkit and PickMenuItem both do.
    case MENU_DEPTH_SHOW:
      v2->m_bShowDepthMap = MenuItem(MENU_DEPTH_SHOW).value() != 0;
      v2->redraw();
      break;
    case MENU_2D_SHOW_GRID:
      toggle2D(DRAW_GRID, false);
      break;
    case MENU_2D_SHOW_IMAGE:
      toggle2D(DRAW_TEXTURE, false);
      break;
    case MENU_2D_SHOW_POINT_CSTR:
      toggle2D(DRAW_POINT_CSTR, false);
      break;
    case MENU_2D_SHOW_CURVES:
      toggle2D(DRAW_CURVES, false);
      break;
    case MENU_2D_SHOW_FREEZE_MAP:
      toggle2D(DRAW_FREEZE_MAP, true);
      break;
    case MENU_2D_SHOW_TEXELS_DISC:
      toggle2D(DRAW_TEXELS_DISC, true);
      break;
    case MENU_3D_SHOW_GRID:
      toggle3D(DRAW_GRID, false);
      break;
    case MENU_3D_SHOW_TEXTURED:
      toggle3D(DRAW_TEXTURE, false);
      break;
    case MENU_3D_SHOW_POINT_CSTR:
      toggle3D(DRAW_POINT_CSTR, false);
      break;
    case MENU_3D_SHOW_CURVES:
      toggle3D(DRAW_CURVES, false);
      break;
    case MENU_3D_SHOW_CELL_NORMALS:
      toggle3D(DRAW_CELL_NORMALS, true);
      break;
    case MENU_3D_SHOW_POINT_NORMALS:
      toggle3D(DRAW_POINT_NORMALS, true);
      break;
    case MENU_3D_SHOW_TEXEL_NORMALS:
      toggle3D(DRAW_TEXEL_NORMALS, true);
      break;
    case MENU_SHOOT_2D:
      ShootFrame2D();
      break;
    case MENU_SHOOT_3D:
      ShootFrame3D();
      break;
    // The global decides the direction here, not the mark. Layout has to run afterwards because
    // the set of visible widgets has changed.
    case MENU_SHOW_DEBUG:
      if (g_bShowDebugInterface == 1) {
        g_bShowDebugInterface = 0;
        HideDebugInterface();
      } else {
        g_bShowDebugInterface = 1;
        ShowDebugInterface();
      }
      Layout(1);
      break;
    // Sets the mark itself from the global, so the mark comes out right whether the toolkit has
    // already flipped it or the action was run directly. With the bar shown, a pick unticks the
    // item, and clear() leaves it unticked.
    case MENU_SHOW_STATUS_BAR:
      if (g_bShowStatusBar == 1) {
        m_pStatusBar->hide();
        g_bShowStatusBar = 0;
        MenuItem(MENU_SHOW_STATUS_BAR).clear();
      } else {
        m_pStatusBar->show();
        g_bShowStatusBar = 1;
        MenuItem(MENU_SHOW_STATUS_BAR).set();
      }
      Layout(1);
      break;
    case MENU_SUBDIVISION_COLORS:
      // The swap and the flag belong together: the flag says whether the uniform grey table is the
      // active or the alternate one, and the grey colour functions rely on it. Changing one
      // without the other would make them use the wrong table.
      SwapGridLevelColors();
      g_bGreyGridActive = !g_bGreyGridActive;
      v2->redraw();
      v3->redraw();
      break;
    case MENU_SHOW_DISC_GAP:
      toggle2D(DRAW_DISC_GAP, false);
      break;
    case MENU_SHOW_DISC_EDGES:
      toggle2D(DRAW_DISC_EDGES, false);
      break;
    case MENU_DRAWING_PARAMETERS:
      ShowDrawingOptions();
      break;
    case MENU_WAVE_NEW:
      SetBasisMode(WAVE_NEW);
      break;
    case MENU_WAVE_SIMPLE:
      SetBasisMode(WAVE_SIMPLE);
      break;
    case MENU_WAVE_NONE:
      SetBasisMode(WAVE_NONE);
      break;
    case MENU_WAVE_DIRECT:
      SetBasisMode(WAVE_DIRECT);
      break;
    case MENU_UNDO:
      Undo();
      break;
    case MENU_REDO:
      Redo();
      break;
    case MENU_CONSTRAINT_VALUES:
      EditConstraintValues();
      break;
    case MENU_SHOW_LIGHT_PANEL:
      ToggleLightPanel();
      break;
    default:
      break;
  }
}

void CImageViewUI::SetBasisMode(int mode) {
  // The 3D view carries the mode as its option bits; the grid changes basis.
  const unsigned bits = WAVE_NONE | WAVE_SIMPLE | WAVE_NEW | WAVE_DIRECT;
  // Clears the four mode bits and puts in the new one, so exactly one is set and the other bits of
  // the word keep their values. The mode must be a single one of the WAVE_ constants.
  m_pGridView->m_uShowFlags = (m_pGridView->m_uShowFlags & ~bits) | static_cast<unsigned>(mode);
  if (m_pGrid) m_pGrid->SetBasisMode(mode);
  m_pGridView->redraw();
}

// Moves only the radio mark and does not change the mode of the grid or the view. The bits are
// tested one by one, so a whole flags word may be passed; the first match in the order none,
// simple, new, direct wins, and with no match the mark stays where it is.
void CImageViewUI::SetWaveletModeMenu(int iMode) {
  if (iMode & WAVE_NONE)
    MenuItem(MENU_WAVE_NONE).setonly();
  else if (iMode & WAVE_SIMPLE)
    MenuItem(MENU_WAVE_SIMPLE).setonly();
  else if (iMode & WAVE_NEW)
    MenuItem(MENU_WAVE_NEW).setonly();
  else if (iMode & WAVE_DIRECT)
    MenuItem(MENU_WAVE_DIRECT).setonly();
}

// --- InitMenus ------------------------------------------------------------------------------

void CImageViewUI::InitMenus() {
  // Setting a button from code does not run its callback, so each starting choice is set and then
  // called by hand. The normal tool also leaves the curve type group deactivated.
  m_pbtnNormalCstr->setonly();
  m_pbtnNormalCstr->do_callback();
  m_pGridView->m_bActive = 1;
  // The fairness type is stored in the view although its group is inactive, so the curve tool
  // finds a type as soon as it is chosen.
  m_pbtnCurveF->setonly();
  m_pbtnCurveF->do_callback();
  // The action flips the flag and set() ticks the item; RunMenuAction does not tick it, so both
  // calls are needed.
  RunMenuAction(MENU_2D_SHOW_GRID);
  MenuItem(MENU_2D_SHOW_GRID).set();
  // Only the mark is set for the 3D grid, without the flip. It is correct as long as the 3D view
  // starts with DRAW_GRID on.
  MenuItem(MENU_3D_SHOW_GRID).set();
  // Stays inactive until OnImageLoaded, because there is no photograph to show yet; the 3D
  // textured model is treated the same way below.
  MenuItem(MENU_2D_SHOW_IMAGE).deactivate();
  for (int index : {MENU_2D_SHOW_POINT_CSTR, MENU_2D_SHOW_CURVES}) {
    RunMenuAction(index);
    MenuItem(index).set();
  }
  MenuItem(MENU_3D_SHOW_TEXTURED).deactivate();
  for (int index : {MENU_3D_SHOW_POINT_CSTR, MENU_3D_SHOW_CURVES}) {
    RunMenuAction(index);
    MenuItem(index).set();
  }
  // One run swaps the colour tables and takes g_bGreyGridActive from 0 to 1, so the program starts
  // with the uniform grey grid. The mark is cleared to match, since it stands for the colours by
  // level.
  RunMenuAction(MENU_SUBDIVISION_COLORS);
  MenuItem(MENU_SUBDIVISION_COLORS).clear();
  RunMenuAction(MENU_WAVE_NEW);
  MenuItem(MENU_WAVE_NEW).setonly();
  // Takes g_bShowDebugInterface from 1 to 0, hides the debugging widgets and lays the window out
  // again. A second run would bring them back.
  RunMenuAction(MENU_SHOW_DEBUG);
  MenuItem(MENU_SHOW_DEBUG).clear();
  // The bar is visible already and its global is 1, so only the mark is missing; running the
  // action would hide the bar.
  MenuItem(MENU_SHOW_STATUS_BAR).set();
  g_bUINotReady = 0;
  AttachLightPanel();
  UpdateSceneUI();
}

// --- constraint and curve-type controls ------------------------------------------------

namespace {

// Shared by the three tool buttons. A change of tool drops the grid's selection, and the curve
// types can be chosen only while the curve tool is on.
void ChooseTool(CImageViewUI* ui, int tool, int help, bool curves) {
  if (!ui) return;
  ui->m_pImageView->m_iTool = tool;
  ui->SetStatusMessage(help);
  ui->m_pMainWindow->redraw();
  if (ui->m_pGrid) ui->m_pGrid->DeselectAll();
  if (curves)
    ui->m_pCurveTypeGroup->activate();
  else
    ui->m_pCurveTypeGroup->deactivate();
}

// Stores the type that the 2D view will use. The selection is dropped only when m_bCurveTypeByKey
// is set, which SelectCurveTypeButton decides just before it runs the callback.
void ChooseCurveType(CImageViewUI* ui, int type) {
  if (!ui) return;
  ui->m_pImageView->m_iCurveType = type;
  if (ui->m_bCurveTypeByKey && ui->m_pGrid) ui->m_pGrid->DeselectAll();
}

void SelectCurveTypeButton(CImageViewUI* ui, Fl_Button* button) {
  // Must be read before setonly() lights the button. If fairness is on and the position type is
  // chosen, the flag becomes 1 and the selection is dropped; choosing fairness again gives 0 and
  // the selection stays.
  ui->m_bCurveTypeByKey = button->value() ? 0 : 1;
  button->setonly();
  button->do_callback();
}

}  // namespace

void CImageViewUI::cb_m_pbtnPositionCstr(Fl_Widget* w, void*) {
  ChooseTool(UIOf(w), TOOL_POSITION, HELP_POSITION, false);
}
void CImageViewUI::cb_m_pbtnNormalCstr(Fl_Widget* w, void*) {
  ChooseTool(UIOf(w), TOOL_NORMAL, HELP_NORMAL, false);
}
void CImageViewUI::cb_m_pbtnCurveCstr(Fl_Widget* w, void*) {
  ChooseTool(UIOf(w), TOOL_CURVE, HELP_CURVE, true);
}
void CImageViewUI::cb_m_pbtnCurveP(Fl_Widget* w, void*) { ChooseCurveType(UIOf(w), 1); }
void CImageViewUI::cb_m_pbtnCurveN(Fl_Widget* w, void*) { ChooseCurveType(UIOf(w), 2); }
void CImageViewUI::cb_m_pbtnCurveF(Fl_Widget* w, void*) { ChooseCurveType(UIOf(w), 4); }

void CImageViewUI::SelectCurveTypeP() { SelectCurveTypeButton(this, m_pbtnCurveP); }
void CImageViewUI::SelectCurveTypeN() { SelectCurveTypeButton(this, m_pbtnCurveN); }
void CImageViewUI::SelectCurveTypeF() { SelectCurveTypeButton(this, m_pbtnCurveF); }

// --- tool buttons ------------------------------------------------------------------------------

void CImageViewUI::cb_m_pbtnReset2D(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->m_pImageView->ResetView();
}

void CImageViewUI::cb_m_pbtnReset3D(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) {
    ui->m_pGridView->ResetView();
    ui->m_pGridView->redraw();
  }
}

void CImageViewUI::cb_m_pbtnSelect(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  CImageView* v = ui->m_pImageView;
  // The toolkit has already flipped the toggle when the callback runs, so value() is the new
  // state. Switching on only sets the flag.
  if (static_cast<Fl_Button*>(w)->value()) {
    v->m_uInterfaceFlags |= IF_SELECT;
    return;
  }
  v->m_uInterfaceFlags &= ~IF_SELECT;
  // Selections can be held in the quadtree and in the saved tree. Both are cleared, and each is
  // tested because it may be absent.
  if (ui->m_pGrid) {
    if (ui->m_pGrid->m_pQuadTree) ui->m_pGrid->m_pQuadTree->ClearSelection();
    if (ui->m_pGrid->m_pSaveQuadT) ui->m_pGrid->m_pSaveQuadT->ClearSelection();
  }
  v->redraw();
  ui->m_pGridView->redraw();
}

void CImageViewUI::cb_m_pbtnFreeze(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  CImageView* v = ui->m_pImageView;
  // While freezing is on, the freeze-map has to be visible and recording is locked out;
  // cb_m_pbtnRecordAnim locks Freeze in turn, so the two modes cannot be entered together.
  if (static_cast<Fl_Button*>(w)->value()) {
    // The action flips the flag, so it runs only when the map is not shown yet; otherwise it would
    // hide it.
    if (!ui->MenuItem(MENU_2D_SHOW_FREEZE_MAP).value()) {
      ui->RunMenuAction(MENU_2D_SHOW_FREEZE_MAP);
      ui->MenuItem(MENU_2D_SHOW_FREEZE_MAP).set();
    }
    // Locked so that the user cannot hide the map while freezing. Switching Freeze off unlocks the
    // item again but leaves the map shown.
    ui->MenuItem(MENU_2D_SHOW_FREEZE_MAP).deactivate();
    ui->m_pbtnRecordAnim->deactivate();
    v->m_uInterfaceFlags |= IF_FREEZE;
    ui->FreezeSolver();
    v->HideFreezeBrush();
  } else {
    ui->m_pbtnRecordAnim->activate();
    v->m_uInterfaceFlags &= ~IF_FREEZE;
    ui->UnfreezeSolver();
    ui->MenuItem(MENU_2D_SHOW_FREEZE_MAP).activate();
  }
}

void CImageViewUI::cb_m_pbtnLightSources(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (ui) ui->ToggleLightPanel();
}

// The toolkit's timers pass an untyped pointer; it must be the same panel pointer that the
// destructor uses to remove them.
void CImageViewUI::RaiseLightPanel(void* panel) { static_cast<CLightUI*>(panel)->show(); }

// The button, the menu item and the panel's own close action all come here. The panel's real state
// decides what happens, and the button and the mark are then written from it, so all three agree
// whichever one was used. It does nothing before AttachLightPanel has made the panel.
void CImageViewUI::ToggleLightPanel() {
  if (!m_pLightUI) return;
  if (m_pLightUI->shown()) {
    m_pLightUI->hide();
    m_pbtnLightSources->value(0);
  } else {
    m_pLightUI->show();
    m_pbtnLightSources->value(1);
    // Picked from the menu, the panel would come up under the main window
    // once the menu closes: it is raised again when the events of the pick
    // are over.
    Fl::add_timeout(0.0, RaiseLightPanel, m_pLightUI);
    Fl::add_timeout(0.3, RaiseLightPanel, m_pLightUI);
  }
  // The menu's check mark shows whether the panel is up.
  if (m_pLightUI->shown())
    MenuItem(MENU_SHOW_LIGHT_PANEL).set();
  else
    MenuItem(MENU_SHOW_LIGHT_PANEL).clear();
}

void CImageViewUI::cb_m_pbtnRecordAnim(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  CAnimRecorderUI* panel = ui->m_pRecorder;
  // Whether the panel is up decides the direction, not the button's value, which the click has
  // already changed. The two branches mirror each other: Freeze is locked and the solver held when
  // the panel opens, and both are let go when it closes.
  if (panel && panel->IsShown()) {
    panel->Hide();
    ui->m_pbtnRecordAnim->value(0);
    ui->m_pbtnFreeze->activate();
    ui->ReleaseSolverAfterRecording();
  } else {
    if (panel) panel->Show();
    ui->m_pbtnRecordAnim->value(1);
    ui->m_pbtnFreeze->deactivate();
    ui->HoldSolverForRecording();
  }
}

void CImageViewUI::cb_m_pbtnScissors(Fl_Widget* w, void*) {
  CImageViewUI* ui = UIOf(w);
  if (!ui) return;
  CScissorsUI* scissors = ui->m_pScissors;
  // The click has already lit the button, so it is put out again when there are no scissors to
  // show.
  if (!scissors) {
    ui->m_pbtnScissors->value(0);
  } else if (scissors->IsShown()) {
    scissors->Hide();
    ui->m_pbtnScissors->value(0);
  } else {
    scissors->Show();
    ui->m_pbtnScissors->value(1);
    // Opening the scissors stops the solver; the branch that hides them makes no call to resume
    // it.
    ui->StopSolver();
  }
}

void CImageViewUI::cb_m_pbtnResetSolver(Fl_Widget* w, void*) {
  if (CImageViewUI* ui = UIOf(w)) ui->m_pImageView->ResetSolver();
}

// --- status bar ---------------------------------------------------------------------------------

void CImageViewUI::SetStatusMessage(int id) { m_pStatusBar->SetMessage(id); }
void CImageViewUI::ShowStatusHelp(int id) { m_pStatusBar->ShowHelp(id); }
void CImageViewUI::RestoreStatusMessage() { m_pStatusBar->RestoreMessage(); }
void CImageViewUI::ShowFrameRecorded(int n) { m_pStatusBar->ShowFrameRecorded(n); }

// --- image loaded -------------------------------------------------------------------------------

void CImageViewUI::OnImageLoaded() {
  // The scene names its photograph in its grid file.
  if (m_pGrid) m_pGrid->m_sPhotographPath = AbsolutePath(m_pImageView->ImageFile());
  MenuItem(MENU_2D_SHOW_IMAGE).activate();
  MenuItem(MENU_3D_SHOW_TEXTURED).activate();
  // ToggleShowFlag flips, so the mark is tested first. Without the test a second photograph would
  // switch off the display that the first one switched on. The same holds for the 3D view below.
  if (!MenuItem(MENU_2D_SHOW_IMAGE).value()) {
    m_pImageView->ToggleShowFlag(DRAW_TEXTURE);
    MenuItem(MENU_2D_SHOW_IMAGE).set();
  }
  if (!MenuItem(MENU_3D_SHOW_TEXTURED).value()) {
    m_pGridView->ToggleShowFlag(DRAW_TEXTURE);
    MenuItem(MENU_3D_SHOW_TEXTURED).set();
  }
}

void CImageViewUI::CreateScissors() {
  // The button is enabled even without a grid, but a scissors window is made only with one; until
  // then a click just puts the button out again.
  m_pbtnScissors->activate();
  if (!m_pGrid) return;
  // The previous photograph's window and its open contour go.
  if (m_pScissors && m_pScissors->IsShown()) m_pbtnScissors->value(0);
  // The window is rebuilt for each photograph rather than updated. After the delete, both
  // m_pScissors and the grid's m_pScissorsUI must get the new object, because the grid still holds
  // the old address until then.
  delete m_pScissors;
  m_pScissors = new CScissorsUI(m_pGrid);
  m_pScissors->SetMainWindowButtons(m_pbtnScissors, m_pbtnCurveCstr);
  m_pGrid->m_pScissorsUI = m_pScissors;
  m_pScissors->m_pView->SetImage(m_pGrid->m_pucTexOriginal.data(), m_pGrid->m_iImageWidth,
                                 m_pGrid->m_iImageHeight, m_pGrid->m_iTexWidth);
}

// --- animation panel ------------------------------------------------------------------------

void CImageViewUI::AttachRecorderPanel() {
  // Unlike the drawing dialog, the recorder panel is created once and only pointed at the new grid
  // on later calls. The grid gets a pointer back, which the destructor clears.
  if (!m_pRecorder) m_pRecorder = new CAnimRecorderUI(m_pGrid);
  m_pRecorder->m_pGrid = m_pGrid;
  m_pRecorder->SetMainWindowButton(m_pbtnRecordAnim);
  if (m_pGrid) m_pGrid->m_pRecorder = m_pRecorder;
}

// This call and the ones below pass the animation's state to the recorder panel. The panel exists
// only after the first SetGrid, and until then they do nothing.
void CImageViewUI::SetAnimRecording() {
  if (m_pRecorder) m_pRecorder->SetAnimRecording();
}
void CImageViewUI::SetAnimPlaying() {
  if (m_pRecorder) m_pRecorder->SetAnimPlaying();
}
void CImageViewUI::SetAnimIdle() {
  if (m_pRecorder) m_pRecorder->SetAnimIdle();
}
void CImageViewUI::SetAnimPauseOn() {
  if (m_pRecorder) m_pRecorder->SetAnimPauseOn();
}
void CImageViewUI::SetAnimPauseOff() {
  if (m_pRecorder) m_pRecorder->SetAnimPauseOff();
}
void CImageViewUI::SetAnimStopped() {
  // The panel is also told whether the 3D view holds recorded frames, since a stop can come with
  // or without any.
  if (m_pRecorder) m_pRecorder->SetAnimStopped(m_pGridView->HasRecordedFrames());
}
void CImageViewUI::SetAnimFrameNumber(int n) {
  if (m_pRecorder) m_pRecorder->SetAnimFrameNumber(n);
}
void CImageViewUI::SetAnimTick(double t) {
  if (m_pRecorder) m_pRecorder->SetAnimTick(t);
}

// --- closing
// --------------------------------------------------------------------------------------

void CImageViewUI::cb_MainWindow(Fl_Widget* w, void*) {
  // Escape reaches the window's callback too: it only takes the focus.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    w->take_focus();
    return;
  }
  // The constructor stores the UI in the window's user data, so closing normally goes through
  // CloseWindow. The plain exit serves only a window that has no UI attached.
  if (CImageViewUI* ui = static_cast<CImageViewUI*>(w->user_data())) {
    ui->CloseWindow();
    return;
  }
  std::exit(0);
}

// --- hooks filled by the dialogs and panels -----------------------------------------------------

void CImageViewUI::ShowDrawingOptions() {
  if (m_pDrawingOptions) m_pDrawingOptions->Show();
}

void CImageViewUI::ShowHeightFieldDialog() {
  HaltSolver();
  // The dialog hangs on the grid, not on this window, so both pointers are tested before it is
  // shown.
  if (m_pGrid && m_pGrid->m_pHeightFieldDialog) m_pGrid->m_pHeightFieldDialog->Show();
}
void CImageViewUI::ShootFrame2D() { m_pImageView->ShootFrame(); }
void CImageViewUI::ShootFrame3D() { m_pGridView->ShootFrame(); }
void CImageViewUI::AttachLightPanel() {
  // The panel is made on the first call and reused later, when only its grid is set again.
  if (!m_pLightUI) m_pLightUI = new CLightUI();
  m_pLightUI->SetGrid(m_pGrid);
  // Closing the panel's window does what the "Light sources" button does.
  m_pLightUI->SetCloseAction([](void* ui) { static_cast<CImageViewUI*>(ui)->ToggleLightPanel(); },
                             this);
  // The model shows the photograph until another texture option is chosen.
  m_pLightUI->m_pShowOriginal->value(1);
  // value(1) marks the option without running its callback, so the option's action is called by
  // hand to bring it into effect.
  m_pLightUI->OnTextureOption(m_pLightUI->m_pShowOriginal);
}
