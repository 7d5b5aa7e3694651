#include "app/Pump.h"

#include <FL/Fl.H>

#include "grid/Grid.h"
#include "grid/RunControl.h"

void UpdateGridTimeout(void* data) {
  CGrid* grid = static_cast<CGrid*>(data);
  if (!grid) return;
  if (grid->m_bRunSolver) {
    grid->UpdateGrid();
    Fl::repeat_timeout(0.0, UpdateGridTimeout, grid);
  } else {
    Fl::remove_timeout(UpdateGridTimeout, grid);
    --g_bSolverTimerArmed;
  }
}
