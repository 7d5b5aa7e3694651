// When a view may leave its next frame to the solver. A constraint edit
// (a drag that moves a constraint or changes its height or slopes) posts
// OP_UPDATE_CONSTRAINTS and asks both views to redraw; the tick that
// carries it out ends by redrawing them with the new surface. Drawing the
// edit's frame as well would show the old surface once more and delay the
// new one by a frame, so while that tick is coming the views wait for it.
// Other operations (rebuilds, loads, resolution switches) draw as they go.
#pragma once

#include "grid/Grid.h"
#include "grid/Operations.h"
#include "grid/RunControl.h"

// True when the solver's timer is armed and running with a constraint
// update posted, and the view has drawn the surface of the last tick
// (drawnRevision is the grid's surface revision at the view's last frame):
// the coming tick changes the surface and redraws the view.
inline bool LeaveFrameToTick(const CGrid& grid, unsigned drawnRevision) {
  return g_bSolverTimerArmed > 0 && grid.m_bRunSolver &&
         grid.Next_Operation == OP_UPDATE_CONSTRAINTS && grid.m_uSurfaceRevision == drawnRevision;
}
