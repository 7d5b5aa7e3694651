#include "app/AppHost.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include "app/ImageViewUI.h"
#include "app/Pump.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"

void CAppHost::CheckEvents() { Fl::check(); }

void CAppHost::RedrawImageView() { m_pUI->m_pMainWindow->redraw(); }

void CAppHost::RedrawGridView() { m_pUI->m_pMainWindow->redraw(); }

void CAppHost::SetNumberIter(int n) { m_pUI->SetNumberIter(n); }

void CAppHost::SetNbActiveCells(int cells, int points) { m_pUI->SetNbActiveCells(cells, points); }

void CAppHost::ArmSolverTimer(CGrid& grid) {
  Fl::add_timeout(g_dTimerInterval, UpdateGridTimeout, &grid);
}

int CAppHost::Ask(const char* question) { return fl_choice("%s", "No", "Yes", nullptr, question); }

std::string CAppHost::ChooseFile(const char* title, const char* pattern) {
  const char* name = fl_file_chooser(title, pattern, nullptr);
  return name ? std::string(name) : std::string();
}

void CAppHost::Message(const char* text) { fl_message("%s", text); }
