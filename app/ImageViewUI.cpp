#include "app/ImageViewUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <cstdlib>
#include <iostream>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "views/GridView.h"

namespace {

// Closing the window ends the program; Escape does not close it.
void cb_MainWindow(Fl_Widget*, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  std::exit(0);
}

}  // namespace

CImageViewUI::CImageViewUI() : m_pGrid(nullptr), m_iNbIter(0), m_iNbCells(0), m_iNbPoints(0) {
  m_pMainWindow = new Fl_Double_Window(870, 660, "Image View");
  m_pMainWindow->user_data(this);
  m_pMainWindow->callback(cb_MainWindow, this);
  m_pGridView = new CGridView(438, 23, 430, 430);
  m_pGridView->m_pUI = this;
  m_pMainWindow->end();
}

CImageViewUI::~CImageViewUI() { delete m_pMainWindow; }

void CImageViewUI::show() { m_pMainWindow->show(); }

void CImageViewUI::SetGrid(CGrid* grid) {
  m_pGrid = grid;
  m_pGridView->SetGrid(grid);
  grid->ShowCounts();
}

void CImageViewUI::InitMenus() {
  m_pGridView->m_bActive = 1;
  g_bUINotReady = 0;
}

void CImageViewUI::SetNumberIter(int n) {
  m_iNbIter = n;
  std::cout << "CImageViewUI::SetNumberIter(" << n << ")" << std::endl;
}

void CImageViewUI::SetNbActiveCells(int cells, int points) {
  m_iNbCells = cells;
  m_iNbPoints = points;
}

void CImageViewUI::ShowStatusHelp(int) {}

void CImageViewUI::RestoreStatusMessage() {}
