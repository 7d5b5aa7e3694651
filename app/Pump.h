// The two GUI timers: the solver pump, one CGrid::UpdateGrid per tick while
// the grid's run flag is set, and the camera-animation playback timer. Both
// receive the grid as their user data and do nothing when it is null.
#pragma once

void UpdateGridTimeout(void* grid);
void RecPlayTimeout(void* grid);
