// The VRML export's JPEG texture; see JpegTexture.h.
#include "io/JpegTexture.h"

#include <vector>

#include "io/AtomicFile.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"

std::string VrmlTextureFile(const std::string& wrlFile) {
  const size_t slash = wrlFile.find_last_of('/');
  return (slash == std::string::npos ? std::string() : wrlFile.substr(0, slash + 1)) +
         "picture.jpg";
}

bool WriteJpegTexture(const Global::CPhoto& photo, const std::string& file, bool force,
                      std::string& error) {
  if (photo.Empty()) {
    error = "no photograph is loaded";
    return false;
  }
  std::vector<unsigned char> jpeg;
  if (!Global::EncodeJPEG(photo.rgb.data(), photo.width, photo.height, 92, jpeg, error))
    return false;
  CAtomicFile out(file, force);
  out.Write(jpeg.data(), jpeg.size());
  return out.Commit(error);
}
