// Wavefront OBJ export of the current surface: the VRML mesh without its
// unused vertices (holes at the triangles of depth gaps unless they are
// closed, texture coordinates as in the VRML export), with vertex normals
// (see CRenderMesh), its material file and the photograph's texture beside
// it: a JPEG photograph's own file, any other photograph as a PNG. Y is up, as OBJ readers take it:
// a world point (x, y) of height h is written (x, h, -y), times the scale of the options.
#pragma once

#include <string>

#include "io/SurfaceMesh.h"

class CGrid;
namespace Global {
struct CPhoto;
}

// The material and texture files beside an OBJ file "dir/name.obj":
// "dir/name.mtl" and "dir/name_texture.jpg" (jpeg) or "dir/name_texture.png".
std::string ObjMaterialFile(const std::string& objFile);
std::string ObjTextureFile(const std::string& objFile, bool jpeg = false);

// Writes the texture (when `photo` holds a picture), the material file and
// the OBJ file, each through a safe save (write-protected targets only with
// force). False, with an "Error ExportOBJ" line, a host message and the
// reason in `error`, when a file cannot be written, a name would clash (the
// material or texture name is the OBJ file's own, or the texture would
// replace the photograph itself), or the surface is not finite.
bool ExportOBJ(CGrid& grid, const char* file, const Global::CPhoto* photo, bool force = false,
               std::string* error = nullptr, const char* photoFile = nullptr,
               const CRenderOptions& shape = CRenderOptions());
