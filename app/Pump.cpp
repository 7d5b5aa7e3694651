#include "app/Pump.h"

#include <FL/Fl.H>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "views/GridView.h"

namespace {

// Shows the next recorded camera frame in the 3D view; false when there is
// none (no 3D view, not playing, or past the newest frame).
bool ShowNextRecordedFrame(CGrid& grid) {
  return grid.m_pGridView && grid.m_pGridView->PlayNextFrame();
}

}  // namespace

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

void RecPlayTimeout(void* data) {
  CGrid* grid = static_cast<CGrid*>(data);
  if (!grid) return;
  if (grid->m_bRecPlay == 0) {
    Fl::repeat_timeout(g_dTimerInterval, RecPlayTimeout, grid);
    return;
  }
  if (ShowNextRecordedFrame(*grid)) {
    Fl::repeat_timeout(g_dTimerInterval, RecPlayTimeout, grid);
    return;
  }
  Fl::remove_timeout(RecPlayTimeout, grid);
  --g_iNbPlayTimeouts;
  // The panel's buttons back to stopped, the view idle with its angles
  // taken from the last camera shown.
  if (grid->m_pGridView) grid->m_pGridView->EndPlayback();
}
