// The solver pump: a GUI timer that runs one CGrid::UpdateGrid per tick while
// the grid's run flag is set. It receives the grid as its user data and does
// nothing when it is null. (The camera-animation playback timer is the 3D
// view's, in views/AnimRecorder.h.)
#pragma once

void UpdateGridTimeout(void* grid);
