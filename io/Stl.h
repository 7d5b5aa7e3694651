// Binary STL export of the current surface as a closed, printable solid:
// the surface on top, vertical walls around the border and a flat base.
#pragma once

#include <string>

#include "io/PrintSolid.h"

class CGrid;

// Writes the solid of BuildPrintSolid, facet by facet; every facet's normal
// points out.
// Written through a safe save (a write-protected target only with force);
// false, with an "Error ExportSTL" line, a host message and the reason in
// `error`, when the sizes are refused, the surface is not finite or the file
// cannot be written.
bool ExportSTL(CGrid& grid, const char* file, const CStlSize& size, bool force = false,
               std::string* error = nullptr);
