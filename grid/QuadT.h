// The cell tree over the (N x N) grid points. Cells are made where a
// subdivision first asks for them: a cell gets its four children, its inner
// edges and its sides' halves the first time it is split, and keeps them
// when it is merged again, so a later split costs no allocation. The
// current subdivision is a frontier of leaves (m_bStop). Point location,
// interpolation, numbering and drawing all walk this tree.
#pragma once

#include "grid/ChildBlock.h"

class CGrid;
class CEdge;
class CSaveQuadT;

class CQuadT {
 public:
  // The root, a leaf, with the four boundary edges.
  explicit CQuadT(CGrid* grid);
  ~CQuadT();
  CQuadT(const CQuadT&) = delete;
  CQuadT& operator=(const CQuadT&) = delete;

  // --- frontier -----------------------------------------------------------
  // Uniform subdivision: cells at depth L below this one become the leaves.
  void SetLevel(int L);
  // Splits this leaf; with interpolate 1 the five new points get heights.
  void subdiv(int interpolate);
  // From the root: makes the cell with this grid rectangle a current leaf,
  // splitting or merging as needed, and ors mask (bits 1..32) into it.
  CQuadT* subdiv(int i0, int j0, int i1, int j1, int mask);
  // The splitting half of subdiv(rect, mask), from the cell FindCell gave.
  CQuadT* subdiv_t(int i0, int j0, int i1, int j1, int mask);
  // Merges everything below this cell into one leaf.
  CQuadT* subdiv_t2(CQuadT* root);

  int IsLeaf() const { return m_bStop != 0; }
  void SetStop();
  void ClearStop();
  void MarkCorners();
  // Whether the cell is wider than one grid step, so that it can be split.
  int CanSplit() const { return m_iLevel > 0; }
  // Whether the cell's four children exist (made by a split, kept after a
  // merge). A cell that can be split may have none yet.
  int HasChildren() const { return m_pChild[0] != nullptr; }
  // Makes the four children, the four inner edges and the sides' missing
  // halves, all below the frontier (nothing current), without changing
  // the subdivision; nothing for a cell that has children or cannot be split.
  void MakeChildren();

  // --- lookups ------------------------------------------------------------
  // The cell with exactly this rectangle, or the leaf containing it; null
  // when outside.
  CQuadT* FindCell(int i0, int j0, int i1, int j1);
  int IsCell(int i0, int j0, int i1, int j1) const;
  int CountLeaves() const;
  // The leaf containing the point in continuous grid coordinates, or null.
  CQuadT* PointInCell_g(double u, double v);
  // The same for a world point; null outside the grid's rectangle.
  CQuadT* FindLeafAt(double x, double y);
  // Descends the cell tree and the record together until the record node is
  // a leaf; returns the cell and hands back the record node.
  CQuadT* getManualSetCell(double u, double v, CSaveQuadT** node);
  // The current edge with exactly these grid end points, or null.
  CEdge* FindEdge(int x0, int y0, int x1, int y1);
  // 1 when the grid rectangle lies inside one leaf (borders included).
  int IsInsideLeaf(int i0, int j0, int i1, int j1);
  // Gives every cell its world rectangle by halving.
  void SetWorldRect(double x0, double y0, double x1, double y1);

  // --- selection ----------------------------------------------------------
  void SelectInRect(double x0, double y0, double x1, double y1, CSaveQuadT* node);
  void CopySelection(CSaveQuadT* node);
  void ClearSelection();
  void ClearHighlight();

  // --- rebuild and vectors ------------------------------------------------
  // Makes the frontier that of the grid's subdivision record.
  void BuildFromSaveQuadT();
  // Grid heights and coefficients at every leaf corner from the numbered vectors.
  void ScatterHeights();
  // Both grids get the coefficients.
  void ScatterCoefficients();
  // Numbers the points of one level and pass; returns the next free number.
  int NumberLevel(int level, int next, int pass);

  // --- interpolation and normals (grid/Interpolation.cpp, grid/Normals.cpp) ---
  // A leaf is cut into four triangles by its diagonals; the centre takes a
  // fixed average of the boundary points (the centre stencil) and each
  // triangle is a fan, linear between the centre and every current sub-edge
  // of its side. A stencil is 8 (point number, weight) pairs; unused pairs
  // are (-1, 0).
  //
  // Weights giving the surface value at world point (x, y) as
  // sum weight * value(number); pairs 0..5 the scaled centre stencil, 6 and 7
  // the sub-edge end points. 1 on success; 0 outside the tree or when a
  // weight comes out negative. debug 1 shows the weights in the debugging
  // outputs and highlights the two end points (point bit 16).
  int GetInterpolationCoefs(double x, double y, int numbers[8], double weights[8], int debug);
  // The recursive search behind it (children tried in order 0..3).
  int GetBilinearInterpolation(double x, double y, int numbers[8], double weights[8], int debug);
  // The leaf containing grid point (u, v), found by direct descent, with the
  // end points A, B of the sub-edge and the weights of A, B and the centre
  // (the centre stencil not expanded); null outside or on failure. At the
  // exact centre A and B are -1 with weight 0 and wC = 1.
  CQuadT* GetBilinearInterpolation2(double u, double v, int* numberA, int* numberB, double* wA,
                                    double* wB, double* wC);
  // The centre stencil of this leaf: up to 6 nonzero (number, weight) pairs
  // in the order corner (i0, j0), bottom midpoint, corner (i1, j0), right
  // midpoint, corner (i1, j1), top midpoint, corner (i0, j1), left midpoint;
  // the rest (-1, 0). Returns the number of pairs filled.
  int GetCenterStencil(int numbers[6], double weights[6]) const;
  // The interpolated unit normal at grid point (u, v); (0, 0, 1) outside.
  void GetNormal(double u, double v, double* nx, double* ny, double* nz);
  // Whether the leaf containing grid point (u, v) has a marked triangle.
  int IsPointInsideDiscontinuity(double u, double v);
  // Triangle, cell and point normals for the current heights. A cell with
  // all four triangles marked, and a point with no unmarked triangle around
  // it, get (0, 0, 1).
  void ComputeNormals();
  // --- drawing (views/QuadTDraw.cpp, built into the interface library only) ---
  // Called on the root. World coordinates; the views set up the projection.
  // flags are DRAW_* bits. The grid lines and the textured model are drawn
  // from the grid's arrays (CGrid::m_DrawArrays), built again only when the
  // grid's revisions or the drawing options they were made with change.
  // 2D grid lines of the leaves and selected cells, the marked triangles
  // (DRAW_DISC_GAP), highlighted cells and crease diagonals.
  void DrawGrid2D(int flags);
  // The current sides of every leaf over the surface, in depth colours.
  void DrawGrid3D();
  // The four triangle normals of every leaf, from their centroids.
  void DrawTriangleNormals();
  // The leaf cells as triangle fans following split sides; on the surface
  // with DRAW_3D, flat at -2.0 otherwise. Marked triangles leave holes.
  void DrawTexturedModel(int flags);

  // 1 when grid point (u, v) lies in this cell's rectangle (borders included).
  int Contains(double u, double v) const;
  // Triangle k (0 bottom, 1 right, 2 top, 3 left, cut by the diagonals):
  // the world position of its centroid and its height.
  void Triangle(int k, double p[3]) const;

  // The child containing grid point (u, v) of a cell centred on (ic, jc): a
  // point on a centre line goes to the right or upper child.
  static int Quadrant(double u, double v, double ic, double jc) {
    if (u >= ic) return v >= jc ? 2 : 1;
    return v < jc ? 0 : 3;
  }
  // Grid coordinates of the centre.
  int CenterI() const { return (m_iI0 + m_iI1) / 2; }
  int CenterJ() const { return (m_iJ0 + m_iJ1) / 2; }
  // Calls f(cell) for every leaf below this cell.
  template <class F>
  void ForEachLeaf(F&& f);

  // (The fields are ordered so that the cell has no padding: a deep tree
  // holds hundreds of thousands of them.)
  CGrid* m_pGrid;
  // The four children, made as one block of four cells.
  CChildBlock<CQuadT, 4> m_pChild;
  CEdge* m_pEdge[4];
  double m_dX0, m_dY0, m_dWidth, m_dHeight;
  // The shading values: the height of each triangle's centroid (its x and
  // y follow from the world rectangle, Triangle), the four triangle normals
  // and the cell normal. A cell gets a block of its own when its normals are
  // first computed (OwnShading, before any write); until then it reads one
  // shared block of the initial values (heights 0, normals (0, 0, 1)), so
  // the millions of cells of a deep tree whose normals nobody computed do
  // not each carry them.
  struct CShading {
    double triZ[4];
    double triNormal[4][3];
    double normal[3];
  };
  CShading* m_pShading;
  int m_bStop;
  int m_iLevel;
  int m_iI0, m_iJ0, m_iI1, m_iJ1;
  int m_iMask;
  // Gives the cell its own copy of the shading values, to be written.
  void OwnShading();

 private:
  CQuadT(CGrid* grid, int i0, int j0, int level, double x0, double y0, double x1, double y1,
         CEdge* e0, CEdge* e1, CEdge* e2, CEdge* e3);
  void InitTriangles();
  // Makes the cells down to `depth` levels below this one.
  void MakeToDepth(int depth);
  void SetLevelWalk(int L, int root);
  CQuadT* Root();
  int ChildIndexFor(int i0, int j0) const;
  int ContainsRect(int i0, int j0, int i1, int j1) const;
  void ResetToBaseLevel(int depth);
  void RebuildFrom(const CSaveQuadT* node, CQuadT* root);
  void SetInnerStop(int on);

  // Inner edge k (the order of creation) of a cell with children; null
  // without. A cell owns its children and its inner edges, the root also
  // its four sides; an edge owns its halves.
  CEdge* Inner(int k) const;
  int OwnsShading() const;
  int m_bOwnsBoundary = 0;
};

template <class F>
void CQuadT::ForEachLeaf(F&& f) {
  if (IsLeaf() || !HasChildren()) {
    f(this);
    return;
  }
  for (CQuadT* c : m_pChild) c->ForEachLeaf(f);
}
