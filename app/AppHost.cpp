#include "app/AppHost.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/fl_ask.H>

#include "app/ImageViewUI.h"
#include "app/Pump.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "solver/ContourAttributes.h"
#include "views/GridView.h"

void CAppHost::CheckEvents() { Fl::check(); }

void CAppHost::RedrawImageView() { m_pUI->m_pMainWindow->redraw(); }

void CAppHost::RedrawGridView() { m_pUI->m_pGridView->redraw(); }

void CAppHost::SetNumberIter(int n) { m_pUI->SetNumberIter(n); }

void CAppHost::SetNbActiveCells(int cells, int points) { m_pUI->SetNbActiveCells(cells, points); }

// The window has no constraint counter, basis menu, debugging panel or
// Stop/Resume pair yet: there is nothing to update.
void CAppHost::SetNbConstraints(int) {}
void CAppHost::SetWaveletModeMenu(int) {}
void CAppHost::SetInterpolationCoefs(double, int, double, int, double) {}
void CAppHost::ShowSolverRunning(int) {}

void CAppHost::ArmSolverTimer(CGrid& grid) {
  Fl::add_timeout(g_dTimerInterval, UpdateGridTimeout, &grid);
}

int CAppHost::Ask(const char* question) { return fl_choice("%s", "No", "Yes", nullptr, question); }

std::string CAppHost::ChooseFile(const char* title, const char* pattern) {
  const char* name = fl_file_chooser(title, pattern, nullptr);
  return name ? std::string(name) : std::string();
}

void CAppHost::Message(const char* text) { fl_message("%s", text); }
int CAppHost::ChooseColor(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) {
  return fl_color_chooser(title, r, g, b);
}

// No parameter dialog yet: the new grid is not made.
int CAppHost::AskGridParameters(int&, double&, double&) { return 0; }

int CAppHost::EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) {
  return m_pContourDialog ? m_pContourDialog->Run(curve, values) : CONTOUR_ATTR_CANCEL;
}

void CAppHost::CloseContourAttributes() {
  if (m_pContourDialog) m_pContourDialog->Close();
}

void CAppHost::ResetCamera() { m_pUI->m_pGridView->ResetView(); }

// No 2D view, layout or light panel yet.
void CAppHost::DropClickedCurvePoints() {}
void CAppHost::RelayoutWindow() {}
void CAppHost::ReloadLightPanel() {}
// No photograph reaches the window's textures yet, so there is nothing to load.
void CAppHost::UploadIlluminationTextures() {}
void CAppHost::LoadImageCommand(CGrid&) {}
