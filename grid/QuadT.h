// The cell tree over the (N x N) grid points. The tree is complete: every
// cell down to one grid step wide exists from creation, and the current
// subdivision is only a frontier of leaves (m_bStop). Point location,
// interpolation, numbering and drawing all walk this tree.
#pragma once

class CGrid;
class CEdge;
class CSaveQuadT;

class CQuadT {
public:
  // The root: creates the four boundary edges and the whole tree below.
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
  int HasChildren() const { return m_pChild[0] != nullptr; }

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
  template <class F> void ForEachLeaf(F&& f);

  int m_bStop;
  CGrid* m_pGrid;
  CQuadT* m_pChild[4];
  CEdge* m_pEdge[4];
  int m_iLevel;
  double m_dX0, m_dY0, m_dWidth, m_dHeight;
  int m_iI0, m_iJ0, m_iI1, m_iJ1;
  int m_iMask;
  double m_Tri[4][3];
  double m_TriNormal[4][3];
  double m_Normal[3];

private:
  CQuadT(CGrid* grid, int i0, int j0, int level, double x0, double y0, double w, double h,
         CEdge* e0, CEdge* e1, CEdge* e2, CEdge* e3, int depthToGo);
  void Create(int i0, int j0, int level, double x0, double y0, double w, double h,
              CEdge* e0, CEdge* e1, CEdge* e2, CEdge* e3, int depthToGo);
  void InitTriangles();
  CQuadT* Root();
  int ChildIndexFor(int i0, int j0) const;
  int ContainsRect(int i0, int j0, int i1, int j1) const;
  void ResetToBaseLevel(int depth);
  void RebuildFrom(CSaveQuadT* node, CQuadT* root);
  void SetInnerStop(int on);

  CEdge* m_pInner[4];    // the four inner edges this cell created (owned)
  CEdge* m_pBoundary[4]; // the root's boundary edges (owned by the root only)
};

template <class F> void CQuadT::ForEachLeaf(F&& f) {
  if (IsLeaf() || !HasChildren()) {
    f(this);
    return;
  }
  for (CQuadT* c : m_pChild) c->ForEachLeaf(f);
}
