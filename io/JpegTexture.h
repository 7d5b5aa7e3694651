// The texture of the VRML export: the photograph as the JPEG "picture.jpg"
// beside the .wrl file, the name the VRML file refers to.
#pragma once

#include <string>

namespace Global {
struct CPhoto;
}

// "dir/picture.jpg" for "dir/scene.wrl" ("picture.jpg" for "scene.wrl").
std::string VrmlTextureFile(const std::string& wrlFile);

// Writes the photograph as a JPEG (quality 92) through a safe save (a
// write-protected target only with force). False, with the reason in
// `error`, when the picture is empty or the file cannot be written.
bool WriteJpegTexture(const Global::CPhoto& photo, const std::string& file, bool force,
                      std::string& error);
