// When a view may leave its next frame to the solver. An edit posts an
// operation and asks both views to redraw; the tick that carries the
// operation out ends by redrawing them with the new surface. Drawing the
// edit's frame as well would show the old surface once more and delay the
// new one by a frame, so while a tick is coming the views wait for it.
#pragma once

#include "grid/Grid.h"
#include "grid/Operations.h"
#include "grid/RunControl.h"

// True when the solver's timer is armed and running with an operation
// posted, and the view has drawn the surface of the last tick
// (drawnRevision is the grid's surface revision at the view's last frame):
// the coming tick changes the surface and redraws the view.
inline bool LeaveFrameToTick(const CGrid& grid, unsigned drawnRevision) {
  return g_bSolverTimerArmed > 0 && grid.m_bRunSolver && grid.Next_Operation != OP_NONE &&
         grid.m_uSurfaceRevision == drawnRevision;
}
