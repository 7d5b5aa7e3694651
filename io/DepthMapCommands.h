// The commands of the window's "Depth map" menu: load a map from a file or
// take the photograph's brightness, each with the dialog of its mapping, and
// remove the map. Each is one step of the scene's history; a map that
// cannot be read, or a cancelled dialog, changes nothing.
#pragma once

class CGrid;

// Asks for the file (PNG, JPEG or BMP), reads it, asks for the mapping and
// gives the grid the map.
void LoadDepthMapCommand(CGrid& grid);
// The same with the photograph's brightness as the map.
void DepthMapFromPhotographCommand(CGrid& grid);
// Drops the map (nothing when there is none).
void RemoveDepthMapCommand(CGrid& grid);
