/*
 * Ties the window's drawing and keyboard to the CImageViewUI kept in its user_data, which is
 * null-checked before each use.
 */
#include "app/MainWindow.h"

#include <FL/Fl.H>

#include "app/ImageViewUI.h"

CMainWindow::CMainWindow(int w, int h, const char* label)
    : Fl_Double_Window(w, h, label), m_pGrid(nullptr) {}

void CMainWindow::draw() {
  if (m_pGrid) {
    // Layout(0) returns at once while the window's size matches the last layout, so ordinary
    // repaints move no widget.
    if (CImageViewUI* ui = static_cast<CImageViewUI*>(user_data())) ui->Layout(0);
  }
  Fl_Double_Window::draw();
}

int CMainWindow::handle(int event) {
  // Ctrl+Y redoes too (Ctrl+Shift+Z is the menu's shortcut).
  if (event == FL_SHORTCUT && Fl::event_state(FL_CTRL) && !Fl::event_state(FL_ALT) &&
      (Fl::event_key() == 'y' || Fl::event_key() == 'Y')) {
    if (CImageViewUI* ui = static_cast<CImageViewUI*>(user_data())) ui->Redo();
    return 1;
  }
  const int handled = Fl_Double_Window::handle(event);
  if (event == FL_KEYDOWN && Fl::event_key() == FL_Escape) return 0;
  return handled;
}
