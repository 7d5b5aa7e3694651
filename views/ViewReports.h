// What the 2D and 3D views tell the window around them: status-bar texts,
// the debugging read-outs, a curve type picked by key, a photograph taken
// in, a frame written. The window sets the calls it answers; a view calls
// only those that are set, so that it runs with no window around it (tests,
// benchmarks) and never needs to know the window's type.
#pragma once

#include <functional>

struct CViewReports {
  // --- status bar (help text ids of the main window's table) ---
  std::function<void(int id)> statusMessage;  // the lasting text, e.g. a tool's help
  std::function<void(int id)> statusHelp;     // shown while the pointer is over a view
  std::function<void()> restoreStatus;        // the lasting text back after statusHelp
  std::function<void(int n)> frameRecorded;   // animation frame n written to its file
  // A video being encoded: `done` of `total` frames (done == total: finished).
  std::function<void(int done, int total)> videoProgress;

  // --- the 2D view's tools ---
  std::function<void(int type)> curveTypeChosen;  // CURVE_POSITION, CURVE_NORMAL or CURVE_FAIRNESS
  // A photograph stored in the grid (its texture options apply) and, after
  // the "Load Image" command, loaded for the window (menus and scissors).
  std::function<void()> photographStored;
  std::function<void()> imageLoaded;
  // The pointer at world (x, y), over the view or just left it (inside
  // false); and Enter with a point tool: the selected constraint's values
  // are to be typed.
  std::function<void(double x, double y, bool inside)> pointerMoved;
  std::function<void()> editPointValues;

  // --- debugging read-outs ---
  std::function<void(int cells, int points)> activeCounts;
  std::function<void(double area)> influence;
  std::function<void(int code)> hLevel;
  std::function<void(int number)> hNumerotation;  // -1: no point
  // Whether the pointer lies in a marked triangle; asked only while the
  // window shows its debugging interface (debugInterfaceShown).
  std::function<void(bool inside)> normalTestResult;
  std::function<bool()> debugInterfaceShown;
};

// Makes a report when the window has set it.
template <class Report, class... Args>
void Tell(const Report& report, Args... args) {
  if (report) report(args...);
}
