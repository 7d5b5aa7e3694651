// The program's start-up sequence, apart from the endless event loop so that
// it can run in a test: console lines, visual, seed, grid, window, pump.
#pragma once

#include <memory>

#include "app/AppHost.h"
#include "app/ImageViewUI.h"
#include "grid/Grid.h"

struct CApplication {
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  std::unique_ptr<CAppHost> m_pHost;
};

// Writes the seven arithmetic lines of the start-up trace.
void WriteStartupLines();
// Runs every start-up step but the loop, seeding rand() with seed.
std::unique_ptr<CApplication> StartApplication(unsigned seed);
