// The main window "Image View": menu bar, the 2D image view and the 3D model
// view side by side, the control panel (constraint tools, view resets, tool
// panels, solver run control, debugging widgets) and the help status bar.
// It owns every command the user gives outside the two views; commands that
// start long model work post an operation code while the solver pump runs.
#pragma once

#include <FL/Fl_Menu_Item.H>

#include <memory>
#include <string>

#include "app/StatusBar.h"

class CGrid;
class CGridView;
class CImageView;
class CMainWindow;
class CDrawingOptionsDlg;
class CLightUI;
class CAnimRecorderUI;
class CScissorsUI;
class CPointValuesDlg;
class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Group;
class Fl_Menu_Bar;
class Fl_Output;
class Fl_Value_Output;
class Fl_Widget;
class Fl_Window;

// Named indices into the menu table, in the table's order (submenu ends
// included), so that code reaches an item's check mark and inactive flag
// directly. An item added to the table gets its name here at the same place;
// new items go after the existing ones ("Show &Image" stays at 10), so that
// the indices callers and notes rely on do not move.
enum EMenuIndex {
  MENU_FILE,
  MENU_NEW_GRID,
  MENU_LOAD_GRID,
  MENU_LOAD_IMAGE,
  MENU_SAVE_GRID,
  MENU_SAVE_VRML,
  MENU_EXPORT_HEIGHT_FIELD,
  MENU_FILE_END,
  MENU_2D_VIEW,
  MENU_2D_SHOW_GRID,
  MENU_2D_SHOW_IMAGE,
  MENU_2D_SHOW_POINT_CSTR,
  MENU_2D_SHOW_CURVES,
  MENU_2D_SHOW_FREEZE_MAP,
  MENU_2D_SHOW_TEXELS_DISC,
  MENU_2D_VIEW_END,
  MENU_3D_VIEW,
  MENU_3D_SHOW_GRID,
  MENU_3D_SHOW_TEXTURED,
  MENU_3D_SHOW_POINT_CSTR,
  MENU_3D_SHOW_CURVES,
  MENU_3D_SHOW_CELL_NORMALS,
  MENU_3D_SHOW_POINT_NORMALS,
  MENU_3D_SHOW_TEXEL_NORMALS,
  MENU_3D_VIEW_END,
  MENU_SHOOT,
  MENU_SHOOT_2D,
  MENU_SHOOT_3D,
  MENU_SHOOT_END,
  MENU_ADVANCED,
  MENU_SHOW_DEBUG,
  MENU_SHOW_STATUS_BAR,
  MENU_SUBDIVISION_COLORS,
  MENU_SHOW_DISC_GAP,
  MENU_SHOW_DISC_EDGES,
  MENU_DRAWING_PARAMETERS,
  MENU_ADVANCED_END,
  MENU_CONVERGENCE,
  MENU_WAVE_NEW,
  MENU_WAVE_SIMPLE,
  MENU_WAVE_NONE,
  MENU_WAVE_DIRECT,
  MENU_CONVERGENCE_END,
  MENU_EXPORT,
  MENU_EXPORT_STL,
  MENU_EXPORT_OBJ,
  MENU_EXPORT_GLTF,
  MENU_EXPORT_HEIGHT_PNG,
  MENU_EXPORT_3MF,
  MENU_EXPORT_NORMAL_MAP,
  MENU_EXPORT_MP4,
  MENU_EXPORT_END,
  MENU_EDIT,
  MENU_UNDO,
  MENU_REDO,
  MENU_CONSTRAINT_VALUES,
  MENU_SHOW_LIGHT_PANEL,
  MENU_EDIT_END,
  MENU_DEPTH,
  MENU_DEPTH_LOAD,
  MENU_DEPTH_FROM_PHOTO,
  MENU_DEPTH_REMOVE,
  MENU_DEPTH_SHOW,
  MENU_DEPTH_END,
  MENU_END,
  MENU_COUNT
};

// The menu table the menu bar copies (MENU_COUNT items, the last one ending
// the menu).
extern const Fl_Menu_Item g_aMenuTable[MENU_COUNT];

// Process-wide flags of the main window.
extern int g_bShowDebugInterface;  // 1 at start; InitMenus turns it to 0
extern int g_bShowStatusBar;       // 1
extern int g_bGreyGridActive;      // 1 while the grey level-colour table is active

class CImageViewUI {
 public:
  CImageViewUI();
  ~CImageViewUI();
  CImageViewUI(const CImageViewUI&) = delete;
  CImageViewUI& operator=(const CImageViewUI&) = delete;

  void show();
  // Hands the grid to both views, shows the counts and makes the
  // drawing-options dialog for it.
  void SetGrid(CGrid& grid);
  // The initial state of menus and buttons; ends by clearing g_bUINotReady.
  void InitMenus();

  // --- layout (app/Layout.cpp) -------------------------------------------------
  // Re-computes the panels, groups, buttons and views from the window size
  // (only when it changed, unless iForce is 1).
  void Layout(int iForce);
  // Every group records its children's current geometry as reference sizes.
  void InitGroupSizes();
  // Splits t into a + b + c = t in proportions f1, f2, 1 - f1 - f2.
  static void Repartition(int t, double f1, double f2, int& a, int& b, int& c);

  // --- menu helpers -------------------------------------------------------------------
  // The menu bar's own copy of an item of the table.
  Fl_Menu_Item& MenuItem(int index);
  // Runs an item's action as if the user had picked it (a toggle flips first).
  void PickMenuItem(int index);

  // --- tools and status bar ----------------------------------------------------------
  void SelectCurveTypeP();
  void SelectCurveTypeN();
  void SelectCurveTypeF();
  void SetStatusMessage(int id);
  void ShowStatusHelp(int id);
  void RestoreStatusMessage();
  void ShowFrameRecorded(int n);
  // After a photograph is loaded: the image items become active and checked.
  void OnImageLoaded();
  // After a photograph is loaded: the scissors button becomes usable.
  void CreateScissors();

  // --- the scene's history, its file and the status bar's read-outs
  // (app/SceneCommands.cpp) ---------------------------------------------------------------
  // Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y: one step back or forward (at the next
  // tick while the solver pump runs).
  void Undo();
  void Redo();
  // The undo items name their steps, "Switch to HR/LR" names the other
  // resolution, the status bar shows the file and the read-outs.
  void UpdateSceneUI();
  // The status bar's right part: pointer position and height, the selected
  // constraint's values, the scene's file and whether it has unsaved edits.
  void RefreshStatusInfo();
  // The 2D view's pointer in world coordinates (inside: over the view).
  void ShowPointerInfo(double x, double y, bool inside);
  // The typed values of the selected point constraint.
  void EditConstraintValues();
  // Closing the window: asks about unsaved edits, then ends the program.
  void CloseWindow();
  // The dialog of EditConstraintValues (made on first use).
  std::unique_ptr<CPointValuesDlg> m_pPointValuesDlg;
  std::string m_sUndoLabel, m_sRedoLabel;
  double m_dPointerX = 0.0, m_dPointerY = 0.0, m_dPointerZ = 0.0;
  bool m_bPointerInside = false;

  // --- animation panel --------------------------------------------------------------------
  void SetAnimRecording();
  void SetAnimPlaying();
  void SetAnimIdle();
  void SetAnimPauseOn();
  void SetAnimPauseOff();
  void SetAnimStopped();
  void SetAnimFrameNumber(int n);
  void SetAnimTick(double t);

  // --- solver run control (forwards to grid/RunControl) --------------------------
  void HaltSolver();
  void PauseSolver();
  void ResumeSolverIfPaused();
  void SolverConverged();
  void ResumeSolverIfConverged();
  void StopSolver();
  void ResumeSolver();
  void RestartSolver();
  void FreezeSolver();
  void UnfreezeSolver();
  void HoldSolverForRecording();
  void ReleaseSolverAfterRecording();
  // Shows the grid's run flag in the Stop / Resume pair, redraws both views.
  void UpdateSolverButtons();
  // Turns Resume (1) or Stop (0) on.
  void ShowSolverRunning(int running);
  void SetNumberIter(int n);
  void SetWaveletModeMenu(int iMode);
  // The "Way of convergence" items: the grid's basis and the 3D view's bits.
  void SetBasisMode(int mode);

  // --- debugging outputs and interface (app/DebugInterface.cpp) --------------------
  void SetNbActiveCells(int n);
  void SetNbActivePoints(int n);
  void SetNbActiveConstraints(int n);
  void SetHNumerotation(int n);
  void SetHLevel(int n);
  void SetInfluence(double v);
  void SetInterpolationCoefs(double c1, int n2, double c2, int n3, double c3);
  void SetNormalTestResult(bool on);
  void ShowDebugInterface();
  void HideDebugInterface();
  // The active-points counter shares its place with H-Numerotation.
  void UpdateActivePointsVisibility();
  // TEST INTERP off (its callback run) when it is on.
  void ReleaseTestInterp();
  // The Popup button's transient text window (null until first shown).
  Fl_Window* m_pPopupWindow;

  // --- hooks for the dialogs and panels of other units ----------------------------
  void ShowDrawingOptions();
  void ShowHeightFieldDialog();
  void ShootFrame2D();
  void ShootFrame3D();
  void AttachLightPanel();
  // The "Light sources" button's action: shows or hides the light panel.
  void ToggleLightPanel();
  // Shows the light panel again, on top (a timeout's callback).
  static void RaiseLightPanel(void* panel);
  // Makes the animation panel for the attached grid.
  void AttachRecorderPanel();

  // --- widgets -------------------------------------------------------------------------------
  int m_bCurveTypeByKey;
  CMainWindow* m_pMainWindow;
  Fl_Box* m_pBackgroundBox;
  CImageView* m_pImageView;
  CDrawingOptionsDlg* m_pDrawingOptions;
  CLightUI* m_pLightUI = nullptr;  // the light panel (owned), made when the grid is attached
  Fl_Group* m_pViewsGroup;
  CGridView* m_pGridView;
  int m_iLayoutW, m_iLayoutH;
  Fl_Group* m_pLeftPanel;
  Fl_Group* m_pConstraintGroup;
  CHelpRoundButton* m_pbtnPositionCstr;
  CHelpRoundButton* m_pbtnNormalCstr;
  CHelpRoundButton* m_pbtnCurveCstr;
  Fl_Group* m_pCurveTypeGroup;
  CHelpLightButton* m_pbtnCurveP;
  CHelpLightButton* m_pbtnCurveN;
  CHelpLightButton* m_pbtnCurveF;
  CHelpButton* m_pbtnSelect;
  CHelpButton* m_pbtnFreeze;
  CHelpButton* m_pbtnReset2D;
  // debugging widgets of the left panel
  Fl_Button* m_pbtnPopup;
  Fl_Button* m_pbtnNormalTest;
  Fl_Value_Output* m_pNbActiveConstraints;
  Fl_Box* m_pDebugTitle;
  Fl_Check_Button* m_pNormalTestResult;
  Fl_Value_Output* m_pNbActiveCells;
  Fl_Value_Output* m_pNbActivePoints;
  Fl_Value_Output* m_pHNumerotation;
  Fl_Button* m_pbtnHorizCoefs;
  Fl_Button* m_pbtnVertCoefs;
  Fl_Button* m_pbtnTorsionCells;
  Fl_Button* m_pbtnHLevel;
  Fl_Value_Output* m_pInfluence;
  Fl_Value_Output* m_pHLevel;
  Fl_Button* m_pbtnTestInterp;
  Fl_Group* m_pInterpGroup;
  Fl_Output* m_pP1;
  Fl_Value_Output* m_pP2Number;
  Fl_Value_Output* m_pP3Number;
  Fl_Value_Output* m_pP1Coef;
  Fl_Value_Output* m_pP2Coef;
  Fl_Value_Output* m_pP3Coef;
  // right panel
  Fl_Group* m_pRightPanel;
  CHelpButton* m_pbtnReset3D;
  CHelpButton* m_pbtnResetSolver;
  Fl_Group* m_pInterfacesGroup;
  CHelpLightButton* m_pbtnLightSources;
  CHelpLightButton* m_pbtnRecordAnim;
  CHelpLightButton* m_pbtnScissors;
  CHelpButton* m_pbtnSwitchHR_LR;
  Fl_Group* m_pSolverGroup;
  CHelpLightButton* m_pbtnStopSolver;
  CHelpLightButton* m_pbtnResumeSolver;
  Fl_Value_Output* m_pNbIterations;
  Fl_Button* m_pbtnSlower;
  Fl_Button* m_pbtnFaster;
  Fl_Button* m_pbtnTestWInvW;
  CStatusBar* m_pStatusBar;
  Fl_Menu_Bar* m_pMenuBar;
  // The animation panel (owned, made when the grid is attached; the
  // animation setters forward to it) and the scissors window of the current
  // photograph (owned, made anew for every loaded image). The grid points
  // at both.
  CAnimRecorderUI* m_pRecorder = nullptr;
  CScissorsUI* m_pScissors = nullptr;

  CGrid* m_pGrid;

  // --- callbacks: each climbs to the CImageViewUI and runs its action ----------
  static void cb_MainWindow(Fl_Widget* w, void*);
  static void cb_Menu(Fl_Widget* w, void* item);
  static void cb_m_pbtnPositionCstr(Fl_Widget* w, void*);
  static void cb_m_pbtnNormalCstr(Fl_Widget* w, void*);
  static void cb_m_pbtnCurveCstr(Fl_Widget* w, void*);
  static void cb_m_pbtnCurveP(Fl_Widget* w, void*);
  static void cb_m_pbtnCurveN(Fl_Widget* w, void*);
  static void cb_m_pbtnCurveF(Fl_Widget* w, void*);
  static void cb_m_pbtnSelect(Fl_Widget* w, void*);
  static void cb_m_pbtnFreeze(Fl_Widget* w, void*);
  static void cb_m_pbtnReset2D(Fl_Widget* w, void*);
  static void cb_m_pbtnReset3D(Fl_Widget* w, void*);
  static void cb_m_pbtnResetSolver(Fl_Widget* w, void*);
  static void cb_m_pbtnLightSources(Fl_Widget* w, void*);
  static void cb_m_pbtnRecordAnim(Fl_Widget* w, void*);
  static void cb_m_pbtnScissors(Fl_Widget* w, void*);
  static void cb_m_pbtnSwitchHR_LR(Fl_Widget* w, void*);
  static void cb_m_pbtnStopSolver(Fl_Widget* w, void*);
  static void cb_m_pbtnResumeSolver(Fl_Widget* w, void*);
  static void cb_m_pbtnSlower(Fl_Widget* w, void*);
  static void cb_m_pbtnFaster(Fl_Widget* w, void*);
  static void cb_m_pbtnPopup(Fl_Widget* w, void*);
  static void cb_m_pbtnNormalTest(Fl_Widget* w, void*);
  static void cb_m_pbtnHorizCoefs(Fl_Widget* w, void*);
  static void cb_m_pbtnVertCoefs(Fl_Widget* w, void*);
  static void cb_m_pbtnTorsionCells(Fl_Widget* w, void*);
  static void cb_m_pbtnHLevel(Fl_Widget* w, void*);
  static void cb_m_pbtnTestInterp(Fl_Widget* w, void*);
  static void cb_m_pbtnTestWInvW(Fl_Widget* w, void*);

  // The constructor's steps, in the order the widgets are made.
  void BuildViews();
  void ConnectViews();
  void BuildConstraintTools();
  void BuildDebugZone();
  void BuildResetsAndInterfaces();
  void BuildSolverControls();

  // The actions behind the menu items, by named index.
  void RunMenuAction(int index);
  // The action of a coefficient toggle (HORIZ, VERT, TORSION) with its bit.
  void OnCoefToggle(Fl_Button* button, unsigned bit);
  void OnHLevelButton();
  void OnTestInterp();
};

// `path` made absolute (unchanged when it is empty or cannot be).
std::string AbsolutePath(const std::string& path);

// The CImageViewUI of the window a widget lives in.
CImageViewUI* UIOf(Fl_Widget* w);
