// The top-level window of the main window: a double-buffered window that
// re-lays itself out before drawing once a grid is attached, and that keeps
// Escape from closing it.
#pragma once

#include <FL/Fl_Double_Window.H>

class CGrid;
class CImageViewUI;

class CMainWindow : public Fl_Double_Window {
 public:
  CMainWindow(int w, int h, const char* label);

  void draw() override;
  int handle(int event) override;

  // The attached grid (null until start-up sets it after SetGrid).
  CGrid* m_pGrid;
};
