// The one door from the model to the interface. CGrid holds a pointer to a
// host; the application installs one that forwards to its windows, tests a
// recording fake, and without one the model runs headless (CHeadlessHost:
// no-ops, "no" answers, no file chosen). The interface itself is abstract,
// so that a host that forgets a call does not compile.
#pragma once

#include <string>

class CGrid;
class CCntrCtrl;
struct CContourAttributes;

class CGridHost {
 public:
  virtual ~CGridHost() = default;

  // Let the toolkit handle pending events in the middle of long model work.
  virtual void CheckEvents() = 0;
  virtual void RedrawImageView() = 0;
  virtual void RedrawGridView() = 0;
  // Show the iteration count (the main window also writes its console line).
  virtual void SetNumberIter(int n) = 0;
  // Show the numbers of leaf cells and active points.
  virtual void SetNbActiveCells(int cells, int points) = 0;
  // Show the number of active constraint rows.
  virtual void SetNbConstraints(int n) = 0;
  // Move the radio mark of the basis menu to this WAVE_* mode.
  virtual void SetWaveletModeMenu(int mode) = 0;
  // The debugging panel's interpolation outputs: the centre weight and the
  // numbers and weights of the two end points of the sub-edge.
  virtual void SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) = 0;
  // Show the run flag in the Stop/Resume pair (1 running).
  virtual void ShowSolverRunning(int running) = 0;
  // Arm the solver timer (Fl::add_timeout with g_dTimerInterval).
  virtual void ArmSolverTimer(CGrid& grid) = 0;
  // A yes/no question; 1 for yes.
  virtual int Ask(const char* question) = 0;
  // A file name, or an empty string when the user cancels.
  virtual std::string ChooseFile(const char* title, const char* pattern) = 0;
  // A message the user must see (errors of file commands).
  virtual void Message(const char* text) = 0;
  // The colour chooser, opened with r, g, b; 1 when confirmed (r, g, b then
  // hold the choice), 0 when cancelled (r, g, b unchanged).
  virtual int ChooseColor(const char* title, unsigned char& r, unsigned char& g,
                          unsigned char& b) = 0;
  // The "Grid Initial Parameters" dialog: start level and the extents whose
  // proportions the new rectangle takes, filled with the current values;
  // 1 on OK, 0 on Cancel.
  virtual int AskGridParameters(int& level, double& dx, double& dy) = 0;
  // The STL export's sizes in millimetres (width, relief depth, base),
  // filled with the values last used; 1 on OK, 0 on Cancel.
  virtual int AskStlSizes(double& widthMM, double& depthMM, double& baseMM) = 0;
  // The "Contour Attributes" dialog for `curve`, filled from `values`, modal
  // until OK, Cancel or Export (CONTOUR_ATTR_*, solver/ContourAttributes.h).
  // While it is open, ticking or clearing an "Enable" box sets or clears that
  // bit of curve.m_iAutoBump at once; on OK or Export `values` holds what the
  // user set. CloseContourAttributes takes it off the screen afterwards.
  virtual int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) = 0;
  virtual void CloseContourAttributes() = 0;
  // The 2D view forgets the curve points clicked so far.
  virtual void DropClickedCurvePoints() = 0;
  // After a grid file is loaded: re-lay out the window, reset the 3D camera,
  // reload the light panel.
  virtual void RelayoutWindow() = 0;
  virtual void ResetCamera() = 0;
  virtual void ReloadLightPanel() = 0;
  // The grid's diffuse and re-lit texture buffers changed: load them into the
  // views' textures.
  virtual void UploadIlluminationTextures() = 0;
  // The 2D view's file commands (load image); the model cannot do these alone.
  virtual void LoadImageCommand(CGrid& grid) = 0;
  // The scene's history or its file changed (a step, an undo, a save): the
  // undo items and the status bar follow.
  virtual void SceneChanged() = 0;
};

// The model without an interface: every call does nothing, every question
// is answered "no", every chooser and dialog is cancelled. The batch tool and
// the recording test host build on it.
class CHeadlessHost : public CGridHost {
 public:
  void CheckEvents() override {}
  void RedrawImageView() override {}
  void RedrawGridView() override {}
  void SetNumberIter(int) override {}
  void SetNbActiveCells(int, int) override {}
  void SetNbConstraints(int) override {}
  void SetWaveletModeMenu(int) override {}
  void SetInterpolationCoefs(double, int, double, int, double) override {}
  void ShowSolverRunning(int) override {}
  void ArmSolverTimer(CGrid&) override {}
  int Ask(const char*) override { return 0; }
  std::string ChooseFile(const char*, const char*) override { return std::string(); }
  void Message(const char*) override {}
  int ChooseColor(const char*, unsigned char&, unsigned char&, unsigned char&) override {
    return 0;
  }
  int AskGridParameters(int&, double&, double&) override { return 0; }
  int AskStlSizes(double&, double&, double&) override { return 0; }
  int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) override;
  void CloseContourAttributes() override {}
  void DropClickedCurvePoints() override {}
  void RelayoutWindow() override {}
  void ResetCamera() override {}
  void ReloadLightPanel() override {}
  void UploadIlluminationTextures() override {}
  void LoadImageCommand(CGrid&) override {}
  void SceneChanged() override {}
};

// The host used when none is installed.
CGridHost& HeadlessHost();
