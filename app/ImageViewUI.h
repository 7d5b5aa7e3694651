// The main window. For now a window titled "Image View" with the 3D view at
// its place, which keeps the event loop alive and shows the solver's progress
// on the console; the 2D view, menus and buttons are built on it later.
#pragma once

#include <memory>

class CGrid;
class CGridView;
class Fl_Double_Window;

class CImageViewUI {
public:
  CImageViewUI();
  ~CImageViewUI();

  void show();
  // Attaches the grid to the window (and later to both views).
  void SetGrid(CGrid* grid);
  // Finishes the set-up; ends by letting long computations check events.
  void InitMenus();
  // Shows the iteration count and writes its console line.
  void SetNumberIter(int n);
  void SetNbActiveCells(int cells, int points);
  // The status bar's help texts (no status bar yet).
  void ShowStatusHelp(int id);
  void RestoreStatusMessage();

  Fl_Double_Window* m_pMainWindow;
  CGridView* m_pGridView;
  CGrid* m_pGrid;
  int m_iNbIter;
  int m_iNbCells;
  int m_iNbPoints;
};
