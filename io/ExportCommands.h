// The main window's "Export" menu, beside the VRML and height-field
// exports of "File": each pauses the solver, asks for the file through the
// host (for the STL sizes, and for the OBJ and glTF whether to close the
// surface's depth gaps when it has some), writes the export with the
// photograph the grid holds as its texture, and resumes the solver.
#pragma once

class CGrid;

void ExportSTLCommand(CGrid& grid);
// The same solid as a 3MF package, with the STL's sizes dialog.
void Export3MFCommand(CGrid& grid);
// The normal map's raster is the height map's.
void ExportNormalMapCommand(CGrid& grid);
void ExportOBJCommand(CGrid& grid, const char* photoFile);
void ExportGLBCommand(CGrid& grid);
// The height map's raster is the photograph's size, or the grid's points
// (N x N) without a photograph.
void ExportHeightPNGCommand(CGrid& grid);

// After "Save VRML" has written `wrlFile`: offers to write the photograph
// as the picture.jpg it refers to, asking again before an existing one is
// replaced. Does nothing without a photograph. True when it was written.
bool OfferVrmlTexture(CGrid& grid, const char* wrlFile);

// When the surface has depth gaps, asks whether the export should close
// them with walls; false without gaps or on "no".
bool AskCloseGaps(CGrid& grid);
