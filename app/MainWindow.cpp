/*
 * Lays out at draw time and overrides the result reported for Escape.
 */
#include "app/MainWindow.h"

#include <FL/Fl.H>

#include "app/ImageViewUI.h"

CMainWindow::CMainWindow(int w, int h, const char* label)
    : Fl_Double_Window(w, h, label), m_pGrid(nullptr) {}

void CMainWindow::draw() {
  if (m_pGrid) {
    // Passing 0 skips the layout while the size is unchanged.
    if (CImageViewUI* ui = static_cast<CImageViewUI*>(user_data())) ui->Layout(0);
  }
  Fl_Double_Window::draw();
}

int CMainWindow::handle(int event) {
  // Children still receive Escape; only the result changes.
  const int handled = Fl_Double_Window::handle(event);
  if (event == FL_KEYDOWN && Fl::event_key() == FL_Escape) return 0;
  return handled;
}
