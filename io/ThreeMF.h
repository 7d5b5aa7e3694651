// 3MF export for 3D printing: the closed solid of the STL export (surface,
// walls, base) as one mesh object in millimetres (unit="millimeter" on the
// model), in the package slicers read: [Content_Types].xml, _rels/.rels and
// 3D/3dmodel.model in a zip archive written with libzip.
#pragma once

#include <string>
#include <vector>

#include "io/PrintSolid.h"

class CGrid;

// The model part (3D/3dmodel.model) of a solid: its used vertices and its
// triangles, in that order.
std::string ThreeMFModel(const CPrintSolid& solid);

// The whole package in memory; false, with the reason, when libzip fails.
bool ThreeMFPackage(const std::string& model, std::vector<unsigned char>& out, std::string& why);

// Writes the solid of BuildPrintSolid as a 3MF package through a safe save
// (a write-protected target only with force). False, with an "Error
// Export3MF" line, a host message and the reason in `error`, when the
// sizes are refused, the surface is not finite or the file cannot be
// written.
bool Export3MF(CGrid& grid, const char* file, const CStlSize& size, bool force = false,
               std::string* error = nullptr);
