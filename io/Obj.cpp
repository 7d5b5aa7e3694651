// OBJ export; see Obj.h. Vertices and texture coordinates share their
// indices (the VRML mesh's order without the unused vertices, counted from
// 1); normals have indices of their own.
#include "io/Obj.h"

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <vector>

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/ImageFile.h"
#include "io/JpegTexture.h"
#include "io/SurfaceMesh.h"

namespace {

// The name with its control characters shown as escapes, for a message
// that stays on one line.
std::string Printable(const std::string& name) {
  std::string out;
  for (const unsigned char c : name) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Whether a file name can stand in an OBJ's mtllib line or an MTL's map_Kd
// line, which end at the line's end, separate names by blanks and take '#'
// as the start of a comment, with no way of quoting. A blank, a tab, a line
// end or another control character, a '#' or a backslash (a folder
// separator to some readers, a line continuation at a line's end) would
// make another name or another line of the file; quotes and non-ASCII
// letters (UTF-8 bytes are never blanks) are read as written.
bool FitsObjLine(const std::string& base, std::string& why) {
  for (const unsigned char c : base) {
    const char* what = c == ' '                ? "a blank"
                       : c < 0x20 || c == 0x7f ? "a tab, a line end or another control character"
                       : c == '#'              ? "a '#'"
                       : c == '\\'             ? "a backslash"
                                               : nullptr;
    if (!what) continue;
    why = "the name " + Printable(base) + " holds " + what +
          ", which an OBJ or MTL file cannot hold in a file name (give a name without blanks, "
          "tabs, line ends, '#' or backslashes)";
    return false;
  }
  return true;
}

// Equal text settles the matter without the disk, so it also works for files that do not exist
// yet. Otherwise the file system compares the files themselves, which catches links and other
// spellings such as "a.mtl" and "./a.mtl". A failed lookup counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string ObjMaterialFile(const std::string& objFile) { return SiblingFile(objFile, ".mtl"); }
std::string ObjTextureFile(const std::string& objFile, bool jpeg) {
  return SiblingFile(objFile, jpeg ? "_texture.jpg" : "_texture.png");
}

bool ExportOBJ(CGrid& grid, const char* file, const Global::CPhoto* photo, bool force,
               std::string* error, const char* photoFile, const CRenderOptions& shape) {
  const char* who = "ExportOBJ";
  const std::string name = file ? file : "";
  // Through a symlink the OBJ lands on the file the link names, and its
  // material and texture belong beside that file, where its mtllib finds them.
  std::filesystem::path real = name;
  std::error_code ec;
  for (int hops = 0; hops < 40 && !name.empty() && std::filesystem::is_symlink(real, ec); ++hops) {
    const std::filesystem::path to = std::filesystem::read_symlink(real, ec);
    if (ec) break;
    real = to.is_absolute() ? to : real.parent_path() / to;
  }
  const bool textured = photo && !photo->Empty();
  const std::string mtl = ObjMaterialFile(real.string());
  const std::string texture = ObjTextureFile(real.string(), textured && HasJpegTexture(*photo));
  std::string why;
  if (name.empty() || SameFile(mtl, name) || SameFile(texture, name))
    return RefuseExport(grid, who, "OBJ file", name,
                        "the material or texture file would have the OBJ file's name", error);
  // Only the two sibling names are written into the files (the folder is
  // not): they must read back as the names they are.
  if (!FitsObjLine(BaseName(mtl), why) || (textured && !FitsObjLine(BaseName(texture), why)))
    return RefuseExport(grid, who, "OBJ file", Printable(name), why, error);
  if (textured && photoFile && *photoFile && SameFile(texture, photoFile))
    return RefuseExport(grid, who, "OBJ file", name,
                        "the texture " + texture + " would replace the photograph", error);
  const CRenderMesh mesh = BuildRenderMesh(grid, shape);
  if (!IsFiniteMesh(mesh, why, FLT_MAX) || !HasFaces(mesh, why))
    return RefuseExport(grid, who, "OBJ file", name, why, error);

  // All three files are written and flushed before any replaces its
  // target, so that a refused or failed one leaves none of them behind.
  std::string picture;
  if (textured && !PhotoTextureBytes(*photo, picture, why))
    return RefuseExport(grid, who, "texture", texture, why, error);
  CAtomicFile out(name, force), outMtl(mtl, force);
  std::unique_ptr<CAtomicFile> outTexture;
  if (textured) outTexture = std::make_unique<CAtomicFile>(texture, force);
  if (!out.IsOpen()) return CommitExport(grid, out, who, "OBJ file", name, error);
  if (!outMtl.IsOpen()) return CommitExport(grid, outMtl, who, "material file", mtl, error);
  if (outTexture && !outTexture->IsOpen())
    return CommitExport(grid, *outTexture, who, "texture", texture, error);
  if (outTexture) outTexture->Write(picture.data(), picture.size());
  {
    std::ostream& os = outMtl.Stream();
    os << "# photorelief material\n"
       << "newmtl photograph\n"
       << "Ka 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n";
    if (textured) os << "map_Kd " << BaseName(texture) << "\n";
  }
  std::ostream& os = out.Stream();
  os << std::setprecision(9);
  // Y up, as OBJ readers take it: a world point (x, y) of height h is
  // written (x, h, -y), and so are the normals.
  os << "# photorelief surface: " << mesh.VertexCount() << " vertices, " << mesh.TriangleCount()
     << " triangles, height along +y, in " << shape.szUnit << "\n";
  os << "mtllib " << BaseName(mtl) << "\n";
  for (int v = 0; v < mesh.VertexCount(); ++v)
    os << "v " << mesh.vPositions[3 * v] << ' ' << mesh.vPositions[3 * v + 2] << ' '
       << -mesh.vPositions[3 * v + 1] << '\n';
  for (int v = 0; v < mesh.VertexCount(); ++v)
    os << "vt " << mesh.vTexCoords[2 * v] << ' ' << mesh.vTexCoords[2 * v + 1] << '\n';
  for (int n = 0; n < mesh.NormalCount(); ++n)
    os << "vn " << mesh.vNormals[3 * n] << ' ' << mesh.vNormals[3 * n + 2] << ' '
       << -mesh.vNormals[3 * n + 1] << '\n';
  // One smoothing group: readers that go by it (rather than by the
  // normals) shade the faces smooth, and the normals say where to crease.
  os << "usemtl photograph\ns 1\n";
  for (int t = 0; t < mesh.TriangleCount(); ++t) {
    os << 'f';
    for (int k = 0; k < 3; ++k) {
      const int i = mesh.vTriangles[3 * t + k] + 1;
      os << ' ' << i << '/' << i << '/' << mesh.vCornerNormals[3 * t + k] + 1;
    }
    os << '\n';
  }
  if (outTexture && !outTexture->Flush(why))
    return RefuseExport(grid, who, "texture", texture, why, error);
  if (!outMtl.Flush(why)) return RefuseExport(grid, who, "material file", mtl, why, error);
  if (!out.Flush(why)) return RefuseExport(grid, who, "OBJ file", name, why, error);
  if (outTexture && !CommitExport(grid, *outTexture, who, "texture", texture, error)) return false;
  if (!CommitExport(grid, outMtl, who, "material file", mtl, error)) return false;
  if (!CommitExport(grid, out, who, "OBJ file", name, error)) return false;
  std::cout << "ExportOBJ\t\t" << mesh.VertexCount() << " vertices, " << mesh.TriangleCount()
            << " triangles" << std::endl;
  return true;
}
