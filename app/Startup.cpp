#include "app/Startup.h"

#include <FL/Fl.H>

#include <cstdlib>
#include <iostream>

#include "grid/RunControl.h"

void WriteStartupLines() {
  std::cout << " 1.5 + 2 = " << 1.5 + 2 << std::endl;
  std::cout << " 2 + 1.5 = " << 2 + 1.5 << std::endl;
  std::cout << " 3 * 1.5 = " << 3 * 1.5 << std::endl;
  std::cout << " 1.5 * 3 = " << 1.5 * 3 << std::endl;
  std::cout << " 3 / 1.4 = " << 3 / 1.4 << std::endl;
  std::cout << " 1.5 / 3 = " << 1.5 / 3 << std::endl;
  std::cout << "3 / 2 = " << 3 / 2 << std::endl;
}

std::unique_ptr<CApplication> StartApplication(unsigned seed) {
  WriteStartupLines();
  Fl::visual(FL_RGB8 | FL_DEPTH | FL_DOUBLE);
  srand(seed);
  auto app = std::make_unique<CApplication>();
  app->m_pGrid = std::make_unique<CGrid>();
  app->m_pUI = std::make_unique<CImageViewUI>();
  app->m_pHost = std::make_unique<CAppHost>(app->m_pUI.get());
  app->m_pGrid->SetHost(app->m_pHost.get());
  app->m_pUI->show();
  app->m_pUI->SetGrid(app->m_pGrid.get());
  app->m_pUI->InitMenus();
  app->m_pGrid->Reset();
  g_bSolverTimerArmed = 1;
  app->m_pHost->ArmSolverTimer(*app->m_pGrid);
  return app;
}
