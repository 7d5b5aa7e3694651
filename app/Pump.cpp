#include "app/Pump.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>

#include "grid/Grid.h"
#include "grid/RunControl.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the pump measured of its last tick: when it ended, and how long it
// spent outside the iterations (in the tick and since the tick before).
Clock::time_point g_tLastTickEnd;
double g_dLastTickOther = 0.0;

}  // namespace

void UpdateGridTimeout(void* data) {
  CGrid* grid = static_cast<CGrid*>(data);
  if (!grid) return;
  if (grid->m_bRunSolver && grid->WaitingForSolverJob() && grid->Next_Operation == OP_NONE) {
    // Nothing to compute or show until the worker answers; the event loop
    // goes on meanwhile (the views keep the last surface).
    Fl::repeat_timeout(0.002, UpdateGridTimeout, grid);
    return;
  }
  if (grid->m_bRunSolver) {
    const Clock::time_point start = Clock::now();
    grid->UpdateGrid();
    const Clock::time_point end = Clock::now();
    // Time between two ticks counts only while they follow each other.
    const double between = std::chrono::duration<double>(start - g_tLastTickEnd).count();
    g_dLastTickOther = std::chrono::duration<double>(end - start).count() -
                       grid->m_dTickIterationSeconds + (between < 0.5 ? between : 0.0);
    g_tLastTickEnd = end;
    Fl::repeat_timeout(0.0, UpdateGridTimeout, grid);
  } else {
    Fl::remove_timeout(UpdateGridTimeout, grid);
    --g_bSolverTimerArmed;
  }
}

double PumpTickBudget() { return std::min(0.5, std::max(0.010, 3.0 * g_dLastTickOther)); }
