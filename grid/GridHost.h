// The one door from the model to the interface. CGrid holds a pointer to a
// host; the application installs one that forwards to its windows, tests a
// recording fake, and without one the model runs headless (the base class:
// no-ops, "no" answers, no file chosen).
#pragma once

#include <string>

class CGrid;

class CGridHost {
public:
  virtual ~CGridHost() = default;

  // Let the toolkit handle pending events in the middle of long model work.
  virtual void CheckEvents() {}
  virtual void RedrawImageView() {}
  virtual void RedrawGridView() {}
  // Show the iteration count (the main window also writes its console line).
  virtual void SetNumberIter(int /*n*/) {}
  // Show the numbers of leaf cells and active points.
  virtual void SetNbActiveCells(int /*cells*/, int /*points*/) {}
  // Move the radio mark of the basis menu to this WAVE_* mode.
  virtual void SetWaveletModeMenu(int /*mode*/) {}
  // The debugging panel's interpolation outputs: the centre weight and the
  // numbers and weights of the two end points of the sub-edge.
  virtual void SetInterpolationCoefs(double /*wC*/, int /*nA*/, double /*wA*/, int /*nB*/,
                                     double /*wB*/) {}
  // Show the run flag in the Stop/Resume pair (1 running).
  virtual void ShowSolverRunning(int /*running*/) {}
  // Arm the solver timer (Fl::add_timeout with g_dTimerInterval).
  virtual void ArmSolverTimer(CGrid& /*grid*/) {}
  // A yes/no question; 1 for yes.
  virtual int Ask(const char* /*question*/) { return 0; }
  // A file name, or an empty string when the user cancels.
  virtual std::string ChooseFile(const char* /*title*/, const char* /*pattern*/) { return std::string(); }
  // A message the user must see (errors of file commands).
  virtual void Message(const char* /*text*/) {}
  // The "Grid Initial Parameters" dialog: start level and the extents whose
  // proportions the new rectangle takes, filled with the current values;
  // 1 on OK, 0 on Cancel.
  virtual int AskGridParameters(int& /*level*/, double& /*dx*/, double& /*dy*/) { return 0; }
  // The 2D view forgets the curve points clicked so far.
  virtual void DropClickedCurvePoints() {}
  // After a grid file is loaded: re-lay out the window, reset the 3D camera,
  // reload the light panel.
  virtual void RelayoutWindow() {}
  virtual void ResetCamera() {}
  virtual void ReloadLightPanel() {}
  // The 2D view's file commands (load image); the model cannot do these alone.
  virtual void LoadImageCommand(CGrid& /*grid*/) {}
};

// The host used when none is installed.
CGridHost& HeadlessHost();
