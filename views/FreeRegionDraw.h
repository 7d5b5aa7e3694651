// The 2D view's mark of the parts of the surface that nothing holds
// (grid/FreeRegions.h): a hatch over them and an outline, from arrays the
// model builds again only when the free parts or the subdivision change.
#pragma once

class CGrid;

void DrawFreeRegions(CGrid& grid);
