// The solver pump: a GUI timer that runs one CGrid::UpdateGrid per tick while
// the grid's run flag is set. It receives the grid as its user data and does
// nothing when it is null. (The camera-animation playback timer is the 3D
// view's, in views/AnimRecorder.h.)
#pragma once

void UpdateGridTimeout(void* grid);
// Seconds the next tick may iterate before it draws: about 10 ms, or three
// times what the last tick spent outside its iterations (drawing both views,
// handling events) when that is longer, so that the drawing takes at most a
// quarter of the time however slow it is; at most half a second.
double PumpTickBudget();
