// The one door from the model to whoever shows it. The model tells its host
// what changed, asks it what only a user can answer, and has it do the few
// things the model cannot do alone; it never reaches a window any other way.
// CGrid holds a pointer to a host: the application installs one that
// forwards to its windows, tests a recording fake, and without one the
// model runs headless (CHeadlessHost: nothing shown, "no" answers, no file
// chosen). The interface is abstract, so that a host that forgets a call
// does not compile.
#pragma once

#include <string>

class CGrid;
class CCntrCtrl;
struct CDepthMapping;
struct CContourAttributes;

class CGridHost {
 public:
  virtual ~CGridHost() = default;

  // --- notifications: the model changed; show it -------------------------------
  // The surface, the constraints or the subdivision changed: draw the image
  // plane, or the 3D model, anew.
  virtual void RedrawImageView() = 0;
  virtual void RedrawGridView() = 0;
  // The solver's iteration count (the main window also writes its console line).
  virtual void SetNumberIter(int n) = 0;
  // The numbers of leaf cells and active points.
  virtual void SetNbActiveCells(int cells, int points) = 0;
  // The number of active constraint rows.
  virtual void SetNbConstraints(int n) = 0;
  // The basis the heights are held in now, a WAVE_* mode.
  virtual void SetWaveletModeMenu(int mode) = 0;
  // The interpolation at the inspected point: the centre weight and the
  // numbers and weights of the two end points of the sub-edge.
  virtual void SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) = 0;
  // Whether the solver runs (1) or stands still (0).
  virtual void ShowSolverRunning(int running) = 0;
  // A message the user must see (why a file command failed).
  virtual void Message(const char* text) = 0;
  // A grid file was loaded: its rectangle's proportions, a camera on the new
  // surface and the loaded lights.
  virtual void RelayoutWindow() = 0;
  virtual void ResetCamera() = 0;
  virtual void ReloadLightPanel() = 0;
  // The diffuse map and the re-lit photograph were computed anew.
  virtual void UploadIlluminationTextures() = 0;
  // The scene's history or its file changed (a step, an undo, a save).
  virtual void SceneChanged() = 0;
  // Long work has begun (`what` says which, e.g. "Loading the grid file"),
  // or the last one begun has ended (CLongTask, grid/LongTask.h, pairs
  // them). Blocking work holds the event loop until it ends; other work
  // runs beside it.
  virtual void BeginLongTask(const char* what, bool blocking) = 0;
  virtual void EndLongTask() = 0;

  // --- questions: what only the user can answer --------------------------------
  // A yes/no question; 1 for yes.
  virtual int Ask(const char* question) = 0;
  // A question with three answers: the index (0, 1, 2) of the button
  // chosen; closing the box or Escape answers 0.
  virtual int Choose(const char* question, const char* b0, const char* b1, const char* b2) = 0;
  // The values of a point constraint typed by the user: its height (when
  // `flags` has CSTR_POSITION) and slopes (CSTR_NORMAL), filled with the
  // current ones; 1 on OK (the values then hold what was typed), 0 on Cancel.
  virtual int AskPointValues(int flags, double& height, double& gradX, double& gradY) = 0;
  // A file name, or an empty string when the user cancels.
  virtual std::string ChooseFile(const char* title, const char* pattern) = 0;
  // A colour, starting from r, g, b; 1 when confirmed (r, g, b then hold the
  // choice), 0 when cancelled (r, g, b unchanged).
  virtual int ChooseColor(const char* title, unsigned char& r, unsigned char& g,
                          unsigned char& b) = 0;
  // "Grid Initial Parameters": the start level and the extents whose
  // proportions the new rectangle takes, filled with the current values;
  // 1 on OK, 0 on Cancel.
  virtual int AskGridParameters(int& level, double& dx, double& dy) = 0;
  // The printed exports' sizes in millimetres (width, relief depth, base)
  // and whether the depth keeps the model's proportions instead (trueScale
  // 1), filled with the values last used; 1 on OK, 0 on Cancel.
  virtual int AskStlSizes(double& widthMM, double& depthMM, double& baseMM, int& trueScale) = 0;
  // "Contour Attributes" for `curve`, filled from `values`, answered by OK,
  // Cancel or Export (CONTOUR_ATTR_*, solver/ContourAttributes.h). While the
  // question is open, ticking or clearing an "Enable" box sets or clears
  // that bit of curve.m_iAutoBump at once; on OK or Export `values` holds
  // what the user set. CloseContourAttributes ends the question afterwards.
  virtual int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) = 0;
  virtual void CloseContourAttributes() = 0;
  // "Depth map": how a depth map's greys become heights, filled from
  // `mapping`; `autoBlack` and `autoWhite` are the heights the map gives
  // without a range of its own. 1 on OK (`mapping` then holds what the user
  // set), 0 on Cancel.
  virtual int AskDepthMapping(CDepthMapping& mapping, double autoBlack, double autoWhite) = 0;

  // --- commands: what the model cannot do alone --------------------------------
  // Let the user's pending input be handled (a press on Stop, a closed
  // window) in the middle of long model work.
  virtual void CheckEvents() = 0;
  // Start the solver's ticks: the first after g_dTimerInterval seconds, then
  // one after another with the user's pending input handled between them,
  // for as long as the grid's run flag stays set.
  virtual void ArmSolverTimer(CGrid& grid) = 0;
  // Seconds a tick may spend iterating before it draws: slices follow one
  // another until then (or until the solver stops or an operation is
  // posted). 0: one slice per tick.
  virtual double TickBudget() = 0;
  // Whether the exact solves (the convergence test's reference, the direct
  // mode) run on a worker thread while the interface goes on; without one
  // the model waits for them, and its results do not depend on timing.
  virtual bool SolveInBackground() = 0;
  // Forget the curve points clicked so far in the image plane.
  virtual void DropClickedCurvePoints() = 0;
  // Choose and read a photograph for the grid ("Load Image").
  virtual void LoadImageCommand(CGrid& grid) = 0;
  // Opens the photograph a loaded scene names (an absolute path of a file
  // that exists) as the 2D view's image, without fitting the grid to it;
  // false when it cannot be read (the reader has said why). Nothing happens
  // when it is the photograph already open.
  virtual bool OpenPhotograph(const std::string& path) = 0;
};

// The model without an interface: every call does nothing, every question
// is answered "no", every chooser and dialog is cancelled. The batch tool and
// the recording test host build on it.
class CHeadlessHost : public CGridHost {
 public:
  // notifications
  void RedrawImageView() override {}
  void RedrawGridView() override {}
  void SetNumberIter(int) override {}
  void SetNbActiveCells(int, int) override {}
  void SetNbConstraints(int) override {}
  void SetWaveletModeMenu(int) override {}
  void SetInterpolationCoefs(double, int, double, int, double) override {}
  void ShowSolverRunning(int) override {}
  void Message(const char*) override {}
  void RelayoutWindow() override {}
  void ResetCamera() override {}
  void ReloadLightPanel() override {}
  void UploadIlluminationTextures() override {}
  void SceneChanged() override {}
  void BeginLongTask(const char*, bool) override {}
  void EndLongTask() override {}
  // questions
  int Ask(const char*) override { return 0; }
  int Choose(const char*, const char*, const char*, const char*) override { return 0; }
  int AskPointValues(int, double&, double&, double&) override { return 0; }
  std::string ChooseFile(const char*, const char*) override { return std::string(); }
  int ChooseColor(const char*, unsigned char&, unsigned char&, unsigned char&) override {
    return 0;
  }
  int AskGridParameters(int&, double&, double&) override { return 0; }
  int AskStlSizes(double&, double&, double&, int&) override { return 0; }
  int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) override;
  void CloseContourAttributes() override {}
  int AskDepthMapping(CDepthMapping&, double, double) override { return 0; }
  // commands
  void CheckEvents() override {}
  void ArmSolverTimer(CGrid&) override {}
  double TickBudget() override { return 0.0; }
  bool SolveInBackground() override { return false; }
  void DropClickedCurvePoints() override {}
  void LoadImageCommand(CGrid&) override {}
  bool OpenPhotograph(const std::string&) override { return false; }
};

// The host used when none is installed.
CGridHost& HeadlessHost();
