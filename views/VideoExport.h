// "Export animation as MP4": the recorded camera path of the 3D view as an
// H.264 video, one picture per recorded frame.
#pragma once

class CGrid;
class CGridView;

// Pauses the solver, asks for the file through the host, encodes the
// frames (the main window shows the progress) and tells the user when it
// is done or why it failed; with no recorded frame it says so and asks
// nothing.
void ExportAnimationMP4Command(CGrid& grid, CGridView& view);
