// A side of a quad-tree cell, shared by the two cells on either side of it,
// and itself a binary tree of halves (the sides of the children). An edge
// knows whether it is currently whole or split, whether it lies on a depth
// gap, and carries the per-edge steps of the hierarchical transform. Halves
// are made when a cell on either side first gets children, and shared with
// the cell across.
#pragma once

#include "grid/ChildBlock.h"

class CGrid;

class CEdge {
 public:
  CEdge(int x0, int y0, int x1, int y1, CGrid* grid);
  ~CEdge();
  CEdge(const CEdge&) = delete;
  CEdge& operator=(const CEdge&) = delete;

  // Whether the edge is longer than one grid step, so that it has a
  // midpoint and can have halves.
  int CanSplit() const { return m_iX1 - m_iX0 > 1 || m_iY1 - m_iY0 > 1; }
  // Makes the two halves if they do not exist yet, neither of them current;
  // the edge's own state is left as it is. Halves of a side of the grid
  // carry the gap bit the outside gives it (SetFlags on the grid's sides).
  void MakeHalves();
  // Makes the halves (an error for an edge one grid step long) and, when it
  // made them, leaves the edge not current.
  void Split();
  // A cell is split: a current edge hands the frontier to its halves (made
  // if they do not exist yet).
  void subdiv();
  // A cell is merged: the edge becomes current, its midpoint inactive.
  void Merge();
  // Uniform frontier: current at counter 0, the halves continue with counter - 1.
  void SetLevel(int counter);

  int IsCurrent() const { return m_bStop; }
  int IsGapEdge() const { return (m_iFlags & 6) == 6; }
  // Whether the transform may predict the midpoint across this edge.
  int IsUsable() const;
  // Sets bits on this edge and every descendant.
  void SetFlags(int bits);

  int MidX() const { return (m_iX0 + m_iX1) / 2; }
  int MidY() const { return (m_iY0 + m_iY1) / 2; }
  int IsMidpointDone() const;
  void SetMidpointDone();

  // Synthesis step at the midpoint (coefficients to heights), in place on a
  // vector indexed by point number.
  void ComputeEdgeIfNeeded(double* v);
  // Analysis step at the midpoint (heights h to coefficients c).
  void ComputeEdgeIfNeeded_W(const double* h, double* c);
  // v at the midpoint's point number; 0 when the midpoint has none.
  double GetMidValue(const double* v) const;

  double Length() const;
  // Distance from (u, v) to the edge's line.
  double DistanceTo(double u, double v) const;
  // Adds Length * DistanceTo(u, v) / 4 of every current sub-edge to the area
  // weights of its two end points.
  void AddArea(double u, double v);
  // For a point on the edge: the current sub-edge containing it (a point on
  // a midpoint goes to the second half), its end points p0, p1 (grid
  // coordinates, two doubles each) and their point numbers; 0 when the point
  // is beyond the edge or no sub-edge of it is current.
  int FindCurrentAt(double u, double v, double* p0, double* p1, int* n0, int* n1) const;

  CGrid* m_pGrid;
  int m_iX0, m_iY0, m_iX1, m_iY1;
  // The two halves, made as one block of two edges.
  CChildBlock<CEdge, 2> m_pChild;
  int m_bStop;
  int m_iFlags;

 private:
  void ReportSplitError() const;
  int OutsideBits() const;
  int PointNumber(int i, int j) const;
  int TransformNumbers(int* mid, int* n0, int* n1) const;
};

// Calls f(sub-edge) for every current sub-edge of `e` (the pieces a leaf
// side is drawn and exported as), halves in order; nothing for null.
template <class F>
void ForEachCurrentSubEdge(const CEdge* e, F&& f) {
  if (!e) return;
  if (e->IsCurrent()) {
    f(e);
    return;
  }
  ForEachCurrentSubEdge(e->m_pChild[0], f);
  ForEachCurrentSubEdge(e->m_pChild[1], f);
}
