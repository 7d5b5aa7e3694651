// The current surface as one triangle mesh, the one the VRML export writes:
// a vertex per leaf-cell centre, then one per active point; every leaf cell a
// fan of triangles around its centre, following split sides. The STL, OBJ
// and glTF exports all start from it.
#pragma once

#include <string>
#include <vector>

class CAtomicFile;
class CGrid;
namespace Global {
struct CPhoto;
}

struct CSurfaceMesh {
  std::vector<double> vPositions;  // x, y (world) and height per vertex
  std::vector<double> vTexCoords;  // s, t per vertex: the grid position scaled to 0 ... 1
  std::vector<int> vTriangles;     // three vertex indices per face, counter-clockwise seen from +z
  int iNbCells = 0;                // the first iNbCells vertices are the cell centres

  int VertexCount() const { return static_cast<int>(vPositions.size() / 3); }
  int TriangleCount() const { return static_cast<int>(vTriangles.size() / 3); }
};

// Builds the mesh of the grid's current surface. With withGaps the
// triangles of depth gaps (marked, left out of the VRML mesh) are kept too,
// so that the surface covers the whole rectangle without holes.
CSurfaceMesh BuildSurfaceMesh(CGrid& grid, bool withGaps);

// Whether every coordinate is a finite number; false with the reason in
// `why` (an export never writes a non-finite number).
bool IsFiniteMesh(const CSurfaceMesh& mesh, std::string& why);

// The file name beside `file` (same folder) with the extension replaced by
// `suffix` ("out.obj", ".mtl" -> "out.mtl"; "dir/out", "_texture.png" ->
// "dir/out_texture.png").
std::string SiblingFile(const std::string& file, const std::string& suffix);
// The last component of a path.
std::string BaseName(const std::string& file);

// The photograph the grid keeps (its texture without the padding), rows
// bottom-up; false when the grid holds none.
bool PhotoOfGrid(const CGrid& grid, Global::CPhoto& photo);

// Commits an export's file and reports a failure as every export does: an
// "Error <who>" console line and a host message naming the file (the reason
// in `error` too when given).
bool CommitExport(CGrid& grid, CAtomicFile& out, const char* who, const std::string& what,
                  const std::string& file, std::string* error);

// Reports an export refused before its file was opened, the same way.
bool RefuseExport(CGrid& grid, const char* who, const std::string& what, const std::string& file,
                  const std::string& why, std::string* error);
