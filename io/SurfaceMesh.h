// The current surface as one triangle mesh, the one the VRML export writes:
// a vertex per leaf-cell centre, then one per active point; every leaf cell a
// fan of triangles around its centre, following split sides. The STL, OBJ
// and glTF exports all start from it.
#pragma once

#include <cfloat>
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
  std::vector<unsigned char> vSides;  // per face: the side of its cell it rests on (0 ... 3)
  int iNbCells = 0;                   // the first iNbCells vertices are the cell centres

  int VertexCount() const { return static_cast<int>(vPositions.size() / 3); }
  int TriangleCount() const { return static_cast<int>(vTriangles.size() / 3); }
};

// Builds the mesh of the grid's current surface. With withGaps the
// triangles of depth gaps (marked, left out of the VRML mesh) are kept too,
// so that the surface covers the whole rectangle without holes.
CSurfaceMesh BuildSurfaceMesh(CGrid& grid, bool withGaps);

// How the OBJ and glTF exports shape the surface.
struct CRenderOptions {
  // Keep the triangles of depth gaps: each gap becomes a wall from one side
  // of the cut to the other instead of a slit the background shows through.
  bool bCloseGaps = false;
  // Every coordinate is multiplied by it (world units to the file's unit).
  double dScale = 1.0;
  // The unit the scaled coordinates are in, for the files that can say so
  // in a comment (OBJ has no unit of its own).
  const char* szUnit = "world units";
};

// The surface as a renderer wants it: only the vertices some face uses, and
// a normal at every face corner, smooth across the surface but split where
// the surface breaks, so that a crease stays a crease:
// - along normal-discontinuity curves (the grid sides between two points
//   of such a curve, and the diagonals of finest cells that lie on one);
// - at depth gaps: an open gap is a hole, so the normals on its two sides
//   never meet; a closed gap's walls meet the surface at a crease.
// Each normal is shared by the corners of one vertex that are shaded as
// one, so a format with one index per vertex (glTF) has one vertex per
// normal, and a format that indexes normals on their own (OBJ) keeps the
// positions whole.
struct CRenderMesh {
  std::vector<double> vPositions;   // x, y (world) and height per vertex, times the scale
  std::vector<double> vTexCoords;   // s, t per vertex, as in CSurfaceMesh
  std::vector<int> vTriangles;      // three vertex indices per face, counter-clockwise
                                    // seen from above the surface
  std::vector<double> vNormals;     // unit vectors (x, y, height), three per normal
  std::vector<int> vNormalVertex;   // the vertex each normal belongs to
  std::vector<int> vCornerNormals;  // the normal of each face corner, three per face

  int VertexCount() const { return static_cast<int>(vPositions.size() / 3); }
  int NormalCount() const { return static_cast<int>(vNormalVertex.size()); }
  int TriangleCount() const { return static_cast<int>(vTriangles.size() / 3); }
};

// Builds the renderer's mesh of the grid's current surface. A rectangle
// given from its far corner (mirrored) gets its faces turned, so that they
// and their normals face up all the same.
CRenderMesh BuildRenderMesh(CGrid& grid, const CRenderOptions& options);

// Whether any triangle of the current surface lies in a depth gap.
bool SurfaceHasGaps(CGrid& grid);

// Whether every coordinate is a finite number within `bound` (what the
// export's format holds: FLT_MAX for a float) and the heights' range is a
// finite number; false with the reason in `why` (an export never writes a
// number its format cannot hold).
bool IsFiniteMesh(const CSurfaceMesh& mesh, std::string& why, double bound = DBL_MAX);
bool IsFiniteMesh(const CRenderMesh& mesh, std::string& why, double bound = DBL_MAX);
// Whether the mesh has a face to write; false with the reason in `why`
// (every triangle lies in a depth gap that is left open).
bool HasFaces(const CRenderMesh& mesh, std::string& why);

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
