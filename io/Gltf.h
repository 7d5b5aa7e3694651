// glTF 2.0 binary (.glb) export of the current surface through tinygltf:
// the VRML mesh without its unused vertices (holes at the triangles of
// depth gaps unless they are closed), with vertex normals (see CRenderMesh)
// and the photograph embedded as its texture (a JPEG photograph as the
// file it was read from, image/jpeg; any other as a PNG). glTF's up axis is +y: a
// world point (x, y) of height h becomes (x, h, -y), times the scale of the
// options (glTF's unit is the metre); texture coordinates as in the VRML
// export with t counted from the top of the picture, as glTF wants.
#pragma once

#include <string>

#include "io/SurfaceMesh.h"

class CGrid;
namespace Global {
struct CPhoto;
}

// Writes the .glb through a safe save (a write-protected target only with
// force). Without a photograph the material is plain white. False, with an
// "Error ExportGLB" line, a host message and the reason in `error`, when the
// surface is not finite or the file cannot be written.
bool ExportGLB(CGrid& grid, const char* file, const Global::CPhoto* photo, bool force = false,
               std::string* error = nullptr, const CRenderOptions& shape = CRenderOptions());
