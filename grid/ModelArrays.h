// The model's drawing as plain arrays: the leaf cells' surface (positions,
// normals, triangle indices) and the grid lines (positions, colours, runs of
// one primitive and width), built from the quad tree only when the surface,
// the subdivision or a drawing option changes. A thin GL back-end in views/
// sends them as vertex arrays; nothing here knows GL, so the arrays can be
// built and checked without a window.
#pragma once

#include <vector>

class CGrid;

// The leaf cells as triangle fans between each cell's centre and the
// current sub-edges of its four sides, triangles in marked (gap) parts left
// out. Grid points are shared vertices; every leaf has its own centre. A
// vertex's world x, y are also its texture coordinates.
struct CSurfaceArrays {
  std::vector<float> vPositions;   // x, y, z per vertex
  std::vector<float> vNormals;     // x, y, z per vertex
  std::vector<unsigned> vIndices;  // three per triangle, in drawing order
  unsigned uSerial = 0;            // new at every build (tells a back-end to upload)
  int VertexCount() const { return static_cast<int>(vPositions.size() / 3); }
};

// The primitives a run of coloured vertices is drawn as.
enum EPrimitive {
  PRIM_POINTS,
  PRIM_LINES,
  PRIM_LINE_STRIP,
  PRIM_LINE_LOOP,
  PRIM_TRIANGLES,
  PRIM_QUADS
};

// Consecutive vertices drawn as one primitive with one line width (or point
// size); a size of 0 keeps the width the caller set.
struct CDrawRun {
  int iPrimitive;
  float fSize;
  int iFirst, iCount;
};

// Coloured vertices in runs, in drawing order: grid lines, marks, overlays.
// Without indices a run is a range of vertices; with indices (vertices
// shared by several primitives) it is a range of indices.
struct CColoredArrays {
  std::vector<float> vPositions;  // x, y, z per vertex
  std::vector<float> vColors;     // r, g, b per vertex (alpha 1)
  std::vector<unsigned> vIndices;
  std::vector<CDrawRun> vRuns;
  unsigned uSerial = 0;  // new at every build

  void Clear();
  // Appends one vertex to the last run when it has this primitive and size,
  // otherwise to a new run.
  void Add(int primitive, float size, const double color[3], double x, double y, double z);
  // The same for an indexed set: a new vertex, to be referred to by AddIndex.
  int AddVertex(const double color[3], double x, double y, double z);
  void AddIndex(int primitive, float size, int vertex);
  // Starts a new run even when the last one has this primitive and size:
  // each line strip or loop is a run of its own.
  void StartRun(int primitive, float size);
  int VertexCount() const { return static_cast<int>(vPositions.size() / 3); }
};

// What the grid-line builders read from the drawing options: the colours by
// depth below the root (the last one for every deeper cell) and the 2D line
// width.
struct CGridLineStyle {
  const double (*pColors)[3];
  int iNbColors;
  float fWidth2D;
};

// The textured model's triangles: on the surface when onSurface is true,
// laid flat at -2.0 otherwise (the 2D view). A cell without children that
// is not a leaf (a broken frontier) stops the build with its error line and
// keeps the triangles made before it. Returns false then.
bool BuildSurfaceArrays(CGrid& grid, bool onSurface, CSurfaceArrays* out);
// The current sides of every leaf over the surface, gap edges left out, in
// the colour of the leaf's depth; one run of lines in the caller's width.
void BuildGridLines3D(CGrid& grid, const CGridLineStyle& style, CColoredArrays* out);
// The 2D grid: the current sides of the leaves and of selected cells (a
// selected cell is drawn whole and thick, its inside not), gap edges thick
// and white with DRAW_DISC_EDGES, marked triangles with DRAW_DISC_GAP,
// highlighted cells filled, crease diagonals green. gapEdges and
// gapTriangles are the view's choices to show the gap edges and the marked
// triangles.
void BuildGridLines2D(CGrid& grid, bool gapEdges, bool gapTriangles, const CGridLineStyle& style,
                      CColoredArrays* out);

// Which arrays a set was built from: the model's revisions, the flags and
// drawing options that shape it. A set is rebuilt when its key changes.
using CArraysKey = std::vector<double>;

template <class Arrays>
struct CCachedArrays {
  Arrays arrays;
  CArraysKey key;
  bool bBuilt = false;
  // True when the arrays must be built again for this key (and takes it).
  bool NeedsBuild(const CArraysKey& k) {
    if (bBuilt && k == key) return false;
    key = k;
    bBuilt = true;
    return true;
  }
};

// The arrays a grid keeps for its views between frames.
struct CModelArrays {
  CCachedArrays<CSurfaceArrays> surface3D, surface2D;
  CCachedArrays<CColoredArrays> grid3D, grid2D;
};

// A number no earlier build has used (the arrays' uSerial).
unsigned NextArraysSerial();
