// Helpers for in-process interface tests: whether there is a display to
// open windows on, a table of widget rectangles and labels checked in one
// go, the main window's process-wide settings kept across a test, and the
// start-up's steps that tie a main window to a grid.
#pragma once

#include <vector>

class CGrid;
class CImageViewUI;
class Fl_Widget;

// True when DISPLAY names a display.
bool HaveDisplay();

// One row of a geometry table: the widget, its rectangle and its label.
struct CWidgetGeometry {
  const char* name;
  Fl_Widget* widget;
  int x, y, w, h;
  const char* label;  // null: not checked
};
void ExpectGeometry(const std::vector<CWidgetGeometry>& rows);

// The settings a main window changes (debug interface, status bar, grey
// grid colours): Save() takes them, Restore() puts them back, swapping the
// grid level colours back when the grey ones were turned on or off.
class CMainWindowSettings {
 public:
  void Save();
  void Restore() const;

 private:
  int m_iDebug = 1, m_iStatus = 1, m_iGrey = 0;
};

// What start-up does to tie the main window to the grid: the views get the
// grid, so does the main window, and the menus are set up.
void AttachToGrid(CImageViewUI& ui, CGrid& grid);
