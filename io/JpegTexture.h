// The photograph as the texture of the exports. The VRML export refers to
// the JPEG "picture.jpg" beside the .wrl file; the OBJ and glTF exports
// carry a JPEG photograph as the file it was read from (no second lossy
// encoding, and no time spent compressing) and any other photograph as a
// PNG of its pixels.
#pragma once

#include <string>

namespace Global {
struct CPhoto;
}

// "dir/picture.jpg" for "dir/scene.wrl" ("picture.jpg" for "scene.wrl").
std::string VrmlTextureFile(const std::string& wrlFile);

// Whether the photograph's texture is a JPEG: it was read from one.
bool HasJpegTexture(const Global::CPhoto& photo);

// The bytes of the photograph's texture file: a JPEG photograph's file as
// it was read when it shows the picture as decoded (no EXIF turn), a JPEG
// of the turned pixels (quality 92) when it does not, and a PNG of the
// pixels for a photograph of another kind. False, with the reason in
// `error`, when the picture is empty or cannot be encoded.
bool PhotoTextureBytes(const Global::CPhoto& photo, std::string& bytes, std::string& error);

// Writes the photograph as a JPEG through a safe save (a write-protected
// target only with force): the file it was read from when that is an
// upright JPEG, otherwise its pixels encoded at quality 92. False, with the
// reason in `error`, when the picture is empty or the file cannot be
// written.
bool WriteJpegTexture(const Global::CPhoto& photo, const std::string& file, bool force,
                      std::string& error);
