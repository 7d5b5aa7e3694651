// The exports' photograph textures; see JpegTexture.h.
#include "io/JpegTexture.h"

#include <vector>

#include "io/AtomicFile.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"
#include "io/Png.h"

namespace {

// The photograph's own JPEG file, when it shows the decoded picture.
bool IsUprightJpeg(const Global::CPhoto& photo) {
  // The empty test is needed: JpegOrientation also answers 1 for bytes that are not a JPEG.
  return !photo.jpeg.empty() &&
         Global::JpegOrientation(reinterpret_cast<const unsigned char*>(photo.jpeg.data()),
                                 photo.jpeg.size()) == 1;
}

// The picture's pixels encoded as a JPEG (jpeg) or a PNG.
bool EncodePixels(const Global::CPhoto& photo, bool jpeg, std::string& bytes, std::string& error) {
  std::vector<unsigned char> out;
  const bool ok =
      jpeg ? Global::EncodeJPEG(photo.rgb.data(), photo.width, photo.height, 92, out, error)
           : Global::EncodePNG_RGB8(photo.rgb.data(), photo.width, photo.height, out, error);
  // On failure the caller's bytes stay as they were.
  if (ok) bytes.assign(out.begin(), out.end());
  return ok;
}

}  // namespace

std::string VrmlTextureFile(const std::string& wrlFile) {
  // Only the directory is taken from the .wrl name, so all scenes in one directory refer to the
  // same picture.
  const size_t slash = wrlFile.find_last_of('/');
  return (slash == std::string::npos ? std::string() : wrlFile.substr(0, slash + 1)) +
         "picture.jpg";
}

bool HasJpegTexture(const Global::CPhoto& photo) { return !photo.jpeg.empty(); }

bool PhotoTextureBytes(const Global::CPhoto& photo, std::string& bytes, std::string& error) {
  if (photo.Empty()) {
    error = "no photograph is loaded";
    return false;
  }
  if (IsUprightJpeg(photo)) {
    bytes = photo.jpeg;
    return true;
  }
  // A JPEG with orientation 6, say, comes here: its decoded pixels are already upright, so they
  // are encoded anew, still as a JPEG to agree with HasJpegTexture.
  return EncodePixels(photo, HasJpegTexture(photo), bytes, error);
}

bool WriteJpegTexture(const Global::CPhoto& photo, const std::string& file, bool force,
                      std::string& error) {
  if (photo.Empty()) {
    error = "no photograph is loaded";
    return false;
  }
  std::string jpeg;
  // Unlike PhotoTextureBytes, this gives a JPEG for a BMP or PNG photograph too.
  if (IsUprightJpeg(photo))
    jpeg = photo.jpeg;
  else if (!EncodePixels(photo, true, jpeg, error))
    return false;
  // Opened only once the bytes exist, so a failed encoding returns before the output object is
  // made.
  CAtomicFile out(file, force);
  out.Write(jpeg.data(), jpeg.size());
  return out.Commit(error);
}
