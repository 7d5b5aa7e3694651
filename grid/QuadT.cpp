/*
 * Keeps the tree of square cells over the grid and the frontier of leaves that makes up the
 * current subdivision. Cells and the edges between them are made on demand and stay until the tree
 * goes, so merging only moves the stop flags, and cells can exist below a leaf. Neighbours share
 * their edges, which carry stop flags of their own that must move together with the cells'. A
 * rebuild resets the tree to the uniform base level, then replays the record tree (CSaveQuadT) on
 * it. Numbering and scattering then link the leaves' corners to the solver's arrays.
 */
#include "grid/QuadT.h"

#include <algorithm>
#include <iostream>
#include <new>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/SaveQuadT.h"

namespace {

// Children run counter-clockwise from the lower left, so this order visits them row by row: lower
// left, lower right, upper left, upper right.
const int kChildOrderMerge[4] = {0, 1, 3, 2};

// The four edges of a block (the root's boundary, a cell's inner edges),
// made in one allocation: a deep tree has millions of them.
CEdge* NewEdgeBlock(const int (&ends)[4][4], CGrid* grid) {
  CEdge* block = static_cast<CEdge*>(::operator new(4 * sizeof(CEdge)));
  for (int k = 0; k < 4; ++k)
    new (block + k) CEdge(ends[k][0], ends[k][1], ends[k][2], ends[k][3], grid);
  return block;
}

// Takes the block's first edge, since the storage is released through that pointer.
void DeleteEdgeBlock(CEdge* block) {
  if (!block) return;
  for (int k = 3; k >= 0; --k) block[k].~CEdge();
  ::operator delete(block);
}

using CCellShading = CQuadT::CShading;

// The values every cell reads until its own are computed; never written.
CCellShading g_InitialShading = {
    {0.0, 0.0, 0.0, 0.0},
    {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}},
    {0.0, 0.0, 1.0}};

// --- creation -------------------------------------------------------------------

// The world coordinate of grid line i between the ends lo (line 0) and hi
// (line last), as the halving of SetWorldRect gives it: every cell boundary
// is the midpoint of its parent's two, so a cell made late gets the very
// numbers it would have had from the start.
double HalvedCoordinate(double lo, double hi, int i, int last) {
  // With lo = 0, hi = 1, last = 8 and i = 3, the interval goes 0-4, 2-4, 3-4 and lo ends at 0.375.
  // i must lie within 0..last, otherwise it never meets an end and the loop does not finish.
  int a = 0, b = last;
  while (i != a && i != b) {
    const int m = (a + b) / 2;
    const double mid = (lo + hi) / 2;
    if (i < m) {
      b = m;
      hi = mid;
    } else {
      a = m;
      lo = mid;
    }
  }
  return i == a ? lo : hi;
}

}  // namespace

// The root covers the whole grid, so m_iGridSize - 1 has to equal 1 << m_iMaxLevel: 9 points per
// side go with level 3. The four outer sides belong to no parent, so the root makes them itself
// and flags that it must free them.
CQuadT::CQuadT(CGrid* grid)
    : CQuadT(grid, 0, 0, grid->m_iMaxLevel, grid->m_dXMin, grid->m_dYMin, grid->m_dXMax,
             grid->m_dYMax, nullptr, nullptr, nullptr, nullptr) {
  const int S = grid->m_iGridSize - 1;
  const int ends[4][4] = {{0, 0, S, 0}, {S, 0, S, S}, {0, S, S, S}, {0, 0, 0, S}};
  CEdge* boundary = NewEdgeBlock(ends, grid);
  m_bOwnsBoundary = 1;
  for (int k = 0; k < 4; ++k) m_pEdge[k] = boundary + k;
  // Must come after the sides are in place, because it writes their stop flags too.
  SetStop();
}

CQuadT::CQuadT(CGrid* grid, int i0, int j0, int level, double x0, double y0, double x1, double y1,
               CEdge* e0, CEdge* e1, CEdge* e2, CEdge* e3)
    : m_pGrid(grid), m_pChild(), m_pEdge{e0, e1, e2, e3}, m_dX0(x0), m_dY0(y0), m_dWidth(x1 - x0),
      m_dHeight(y1 - y0), m_pShading(nullptr), m_bStop(0), m_iLevel(level), m_iI0(i0), m_iJ0(j0),
      m_iI1(i0 + (1 << level)), m_iJ1(j0 + (1 << level)), m_iMask(0) {
  InitTriangles();
}

// The children are one block of four cells and the inner edges one block of
// four edges (the first of them child 0's right side).
CQuadT::~CQuadT() {
  if (m_pChild[0]) {
    // Inner reads the address out of child 0, so it has to be fetched before the children are
    // destroyed.
    CEdge* inner = Inner(0);
    for (int k = 3; k >= 0; --k) m_pChild[k]->~CQuadT();
    ::operator delete(m_pChild[0]);
    DeleteEdgeBlock(inner);
  }
  if (m_bOwnsBoundary) DeleteEdgeBlock(m_pEdge[0]);
  // The initial shading is a static object shared between cells and must not be deleted.
  if (OwnsShading()) delete m_pShading;
}

// Finds the block through child 0's right side, which MakeChildren sets to its first edge. In
// order these are the lower and upper halves of the vertical centre line, then the left and right
// halves of the horizontal one.
CEdge* CQuadT::Inner(int k) const { return m_pChild[0] ? m_pChild[0]->m_pEdge[1] + k : nullptr; }

// Adds cells without moving the frontier: no stop flag changes here, so a caller that wants new
// leaves sets the flags afterwards. Calling it again, or on a cell that cannot split, does
// nothing.
void CQuadT::MakeChildren() {
  if (HasChildren() || !CanSplit()) return;
  const int ic = CenterI(), jc = CenterJ();
  const int ends[4][4] = {
      {ic, m_iJ0, ic, jc}, {ic, jc, ic, m_iJ1}, {m_iI0, jc, ic, jc}, {ic, jc, m_iI1, jc}};
  CEdge* in = NewEdgeBlock(ends, m_pGrid);
  // The children take these halves as their outer sides, so they must exist before the cells are
  // constructed.
  for (CEdge* e : m_pEdge) e->MakeHalves();
  const CGrid& g = *m_pGrid;
  const int last = g.m_iGridSize - 1;
  const double x0 = m_dX0, y0 = m_dY0;
  // m_dX0 + m_dWidth can differ from the true right end in the last bits, because the width is a
  // rounded difference. Neighbouring cells would then disagree on their common line.
  const double x1 = HalvedCoordinate(g.m_dXMin, g.m_dXMax, m_iI1, last);
  const double y1 = HalvedCoordinate(g.m_dYMin, g.m_dYMax, m_iJ1, last);
  const double xc = (x0 + x1) / 2, yc = (y0 + y1) / 2;
  const int l = m_iLevel - 1;
  CEdge* const* e = m_pEdge;
  CQuadT* c = static_cast<CQuadT*>(::operator new(4 * sizeof(CQuadT)));
  new (c) CQuadT(m_pGrid, m_iI0, m_iJ0, l, x0, y0, xc, yc, e[0]->m_pChild[0], &in[0], &in[2],
                 e[3]->m_pChild[0]);
  new (c + 1) CQuadT(m_pGrid, ic, m_iJ0, l, xc, y0, x1, yc, e[0]->m_pChild[1], e[1]->m_pChild[0],
                     &in[3], &in[0]);
  new (c + 2) CQuadT(m_pGrid, ic, jc, l, xc, yc, x1, y1, &in[3], e[1]->m_pChild[1],
                     e[2]->m_pChild[1], &in[1]);
  new (c + 3) CQuadT(m_pGrid, m_iI0, jc, l, x0, yc, xc, y1, &in[2], &in[1], e[2]->m_pChild[0],
                     e[3]->m_pChild[1]);
  m_pChild.SetBlock(c);
}

void CQuadT::MakeToDepth(int depth) {
  if (depth <= 0) return;
  MakeChildren();
  if (!HasChildren()) return;
  for (CQuadT* c : m_pChild) c->MakeToDepth(depth - 1);
}

void CQuadT::InitTriangles() { m_pShading = &g_InitialShading; }

int CQuadT::OwnsShading() const { return m_pShading != &g_InitialShading; }

void CQuadT::OwnShading() {
  if (OwnsShading()) return;
  m_pShading = new CCellShading(g_InitialShading);
}

// Gives the centroid of triangle k; x and y follow the present rectangle, z is what ComputeNormals
// last stored. For a cell from y = 0 to 6 the bottom triangle has corners at 0, 0 and 3, so its
// centroid lies at (2 * 0 + 3) / 3 = 1.
void CQuadT::Triangle(int k, double p[3]) const {
  const double cx = m_dX0 + m_dWidth / 2, cy = m_dY0 + m_dHeight / 2;
  const double x1 = m_dX0 + m_dWidth, y1 = m_dY0 + m_dHeight;
  const double pos[4][2] = {{cx, (2 * m_dY0 + cy) / 3},
                            {(2 * x1 + cx) / 3, cy},
                            {cx, (2 * y1 + cy) / 3},
                            {(2 * m_dX0 + cx) / 3, cy}};
  p[0] = pos[k][0];
  p[1] = pos[k][1];
  p[2] = m_pShading->triZ[k];
}

CQuadT* CQuadT::Root() { return m_pGrid->m_pQuadTree ? m_pGrid->m_pQuadTree : this; }

// --- frontier -------------------------------------------------------------------

void CQuadT::SetStop() {
  m_pGrid->SubdivisionChanged();
  m_bStop = 1;
  for (CEdge* e : m_pEdge) e->m_bStop = 1;
}

void CQuadT::ClearStop() {
  m_pGrid->SubdivisionChanged();
  m_bStop = 0;
  for (CEdge* e : m_pEdge) e->m_bStop = 0;
}

// Bit 8 of the point mask marks the corners of leaves. BuildFromSaveQuadT zeroes the wave
// coefficient of each point without it.
void CQuadT::MarkCorners() {
  m_pGrid->SetGridPointMask(m_iI0, m_iJ0, 8, 1);
  m_pGrid->SetGridPointMask(m_iI1, m_iJ0, 8, 1);
  m_pGrid->SetGridPointMask(m_iI0, m_iJ1, 8, 1);
  m_pGrid->SetGridPointMask(m_iI1, m_iJ1, 8, 1);
}

// The cells down to depth L are made first: the sides' stop flags are set
// by walks over the edges' halves, which must exist by then.
void CQuadT::SetLevel(int L) {
  m_pGrid->SubdivisionChanged();
  MakeToDepth(L);
  SetLevelWalk(L, this == Root());
}

// L counts down to the frontier and goes negative below it. With L = 2 the root gets 0, its
// children 0, its grandchildren 1, and deeper cells 0 again, which wipes out an older, finer
// frontier.
void CQuadT::SetLevelWalk(int L, int root) {
  // Sides of lower cells are inner edges of a cell above or halves of such edges or of the root's
  // sides, so the outer boundary needs setting just once.
  if (root)
    for (CEdge* e : m_pEdge) e->SetLevel(L);
  m_bStop = L == 0 ? 1 : 0;
  if (L == 0) MarkCorners();
  if (!HasChildren()) return;
  // Inner edges are one depth further down than the cell, hence L - 1.
  for (int k = 0; k < 4; ++k) Inner(k)->SetLevel(L - 1);
  for (CQuadT* c : m_pChild) c->SetLevelWalk(L - 1, 0);
}

void CQuadT::SetInnerStop(int on) {
  if (!HasChildren()) return;
  for (int k = 0; k < 4; ++k) Inner(k)->m_bStop = on;
}

// Replaces a leaf by its four children on the frontier. With interpolate equal to 1 it also fills
// in heights for the five points the split adds; otherwise the height grid is left as it is.
void CQuadT::subdiv(int interpolate) {
  if (!IsLeaf()) {
    std::cout << "Error CQuadT::subdiv() Attempt to subdivise a non-leaf cell" << std::endl;
    return;
  }
  if (!CanSplit()) {
    std::cout << "Error CQuadT::subdiv()  Attempt to subdivide a highest level cell" << std::endl;
    return;
  }
  m_pGrid->SubdivisionChanged();
  if (interpolate == 1) m_pGrid->SurfaceChanged();
  MakeChildren();
  m_bStop = 0;
  for (CQuadT* c : m_pChild) {
    c->m_bStop = 1;
    c->MarkCorners();
  }
  if (interpolate == 1) {
    CGrid& g = *m_pGrid;
    const int ic = CenterI(), jc = CenterJ();
    // Corner heights 0, 4 below and 4, 8 above give bottom 2, top 6, left 2, right 6 and centre 16
    // / 4 = 4. The side midpoints also lie on the cells across, so their surface changes with
    // them.
    const double bottom = (g.GetHeight(m_iI0, m_iJ0) + g.GetHeight(m_iI1, m_iJ0)) / 2;
    const double top = (g.GetHeight(m_iI0, m_iJ1) + g.GetHeight(m_iI1, m_iJ1)) / 2;
    const double left = (g.GetHeight(m_iI0, m_iJ0) + g.GetHeight(m_iI0, m_iJ1)) / 2;
    const double right = (g.GetHeight(m_iI1, m_iJ0) + g.GetHeight(m_iI1, m_iJ1)) / 2;
    g.m_pfHeightGrid[g.Index(ic, m_iJ0)] = bottom;
    g.m_pfHeightGrid[g.Index(ic, m_iJ1)] = top;
    g.m_pfHeightGrid[g.Index(m_iI0, jc)] = left;
    g.m_pfHeightGrid[g.Index(m_iI1, jc)] = right;
    g.m_pfHeightGrid[g.Index(ic, jc)] = (bottom + top + left + right) / 4;
  }
  for (CEdge* e : m_pEdge) e->subdiv();
  SetInnerStop(1);
}

int CQuadT::IsCell(int i0, int j0, int i1, int j1) const {
  return m_iI0 == i0 && m_iJ0 == j0 && m_iI1 == i1 && m_iJ1 == j1;
}

int CQuadT::ContainsRect(int i0, int j0, int i1, int j1) const {
  return i0 >= m_iI0 && i1 <= m_iI1 && j0 >= m_iJ0 && j1 <= m_iJ1;
}

// The child FindCell descends into for a rectangle starting at (i0, j0).
int CQuadT::ChildIndexFor(int i0, int j0) const {
  // A start on a centre line belongs to the right or upper child: in a cell from 0 to 8, (4, 0)
  // gives 1, (4, 4) gives 2 and (0, 4) gives 3.
  const int ic = CenterI(), jc = CenterJ();
  if (i0 >= ic) return j0 < jc ? 1 : 2;
  return j0 < jc ? 0 : 3;
}

// Returns the exact cell if the frontier reaches it, else the larger cell where the descent
// stopped, or null. Callers therefore check the result with IsCell.
CQuadT* CQuadT::FindCell(int i0, int j0, int i1, int j1) {
  CQuadT* c = this;
  for (;;) {
    const bool overlaps = i0 < c->m_iI1 && i1 > c->m_iI0 && j0 < c->m_iJ1 && j1 > c->m_iJ0;
    // Called on the root for a rectangle off the grid, this returns without an error line.
    // subdiv_t2 relies on that when it looks for neighbours beyond the boundary.
    if (!overlaps && c->m_iI0 == 0 && c->m_iJ0 == 0) return nullptr;
    if (!c->ContainsRect(i0, j0, i1, j1)) {
      std::cout << "Error : CQuadT::subdiv the cell you want is not in the current one"
                << std::endl;
      return nullptr;
    }
    if (c->IsCell(i0, j0, i1, j1)) return c;
    if (!c->HasChildren() || c->IsLeaf()) return c;
    const int k = c->ChildIndexFor(i0, j0);
    // Index 0 is also chosen for a rectangle that starts in the lower left but crosses the centre:
    // 2 to 6 in a cell from 0 to 8 does not fit into 0 to 4.
    if (k == 0 && !c->m_pChild[0]->ContainsRect(i0, j0, i1, j1)) return nullptr;
    c = c->m_pChild[k];
  }
}

// Does one of three things for the rectangle: splits down to it if the frontier lies above, adds
// marks if mask has some of the low six bits, or else merges the cell back into a leaf. Call it on
// the root, as the merge looks up neighbours from this cell.
CQuadT* CQuadT::subdiv(int i0, int j0, int i1, int j1, int mask) {
  m_pGrid->SubdivisionChanged();
  if (!ContainsRect(i0, j0, i1, j1)) return nullptr;
  CQuadT* c = FindCell(i0, j0, i1, j1);
  if (!c) return nullptr;
  if (!c->IsCell(i0, j0, i1, j1)) return c->subdiv_t(i0, j0, i1, j1, mask);
  if (mask & 63) {
    c->m_iMask |= mask & 63;
    const int tri = c->m_iMask & 15;
    // Three marked triangles out of four complete the set: bits 7 become 15.
    const int n = ((tri >> 0) & 1) + ((tri >> 1) & 1) + ((tri >> 2) & 1) + ((tri >> 3) & 1);
    if (n == 3) c->m_iMask |= 15;
    return c;
  }
  if (c->IsLeaf()) return c;
  if (c->CanSplit()) return c->subdiv_t2(this);
  std::cout << "Error CQuadT::subdiv   stop = 0, but the cell is a leaf" << std::endl;
  return this;
}

// Walks down to the rectangle, splitting leaves on the way without touching heights. Splits
// already made stay in place when it returns null because the rectangle matches no cell.
CQuadT* CQuadT::subdiv_t(int i0, int j0, int i1, int j1, int mask) {
  m_pGrid->SubdivisionChanged();
  CQuadT* c = this;
  while (!c->IsCell(i0, j0, i1, j1)) {
    if (!c->CanSplit()) {
      std::cout << "Error CQuadT::subdiv_t\t\tThis message should NEVER happen" << std::endl;
      return nullptr;
    }
    if (c->IsLeaf())
      c->subdiv(0);
    else
      c->MakeChildren();
    const int k = c->ChildIndexFor(i0, j0);
    if (k == 0 && !c->m_pChild[0]->ContainsRect(i0, j0, i1, j1)) return nullptr;
    c = c->m_pChild[k];
  }
  c->m_iMask |= mask & 63;
  return c;
}

CQuadT* CQuadT::subdiv_t2(CQuadT* root) {
  if (IsLeaf()) return this;
  m_pGrid->SubdivisionChanged();
  if (!CanSplit()) {
    std::cout
        << "Error CQuadT::subdiv_t2() The highest level has been reached without the stop barrier"
        << std::endl;
    return this;
  }
  // A cell above the frontier has its children; this only matters for one
  // that lost its leaves some other way.
  MakeChildren();
  // Children merge first, so that each subtree has folded up to its own top before the flags one
  // level below this cell are lifted.
  for (int k : kChildOrderMerge) m_pChild[k]->subdiv_t2(root);
  for (CQuadT* c : m_pChild) c->m_bStop = 0;
  SetInnerStop(0);
  // The centre lies strictly inside this cell, so no other leaf can have it as a corner. Side
  // midpoints may still be corners of a finer neighbour.
  if (m_iLevel > 0 && (m_iI1 - m_iI0) > 1) m_pGrid->SetGridPointMask(CenterI(), CenterJ(), 8, 0);

  const int size = m_iI1 - m_iI0;
  // Neighbours of the same size across bottom, right, top and left.
  const int shift[4][2] = {{0, -size}, {size, 0}, {0, size}, {-size, 0}};
  for (int s = 0; s < 4; ++s) {
    const int ni = m_iI0 + shift[s][0], nj = m_iJ0 + shift[s][1];
    // The side stays split only where the equal-sized neighbour is itself subdivided, as its
    // leaves still use the halves. A larger neighbour, a leaf, or the grid boundary lets the side
    // become whole again. For the cell at (4, 0) with size 4, the bottom neighbour would start at
    // j = -4 and is null.
    CQuadT* n = root->FindCell(ni, nj, ni + size, nj + size);
    CEdge* side = m_pEdge[s];
    if (n && n->IsCell(ni, nj, ni + size, nj + size) && !n->IsLeaf())
      side->m_bStop = 0;
    else
      side->Merge();
  }
  m_bStop = 1;
  return this;
}

// --- lookups --------------------------------------------------------------------

int CQuadT::CountLeaves() const {
  // A childless cell counts as one even if it is not marked as a leaf, and cells kept below a leaf
  // are not counted.
  if (IsLeaf() || !HasChildren()) return 1;
  int n = 0;
  for (const CQuadT* c : m_pChild) n += c->CountLeaves();
  return n;
}

// Takes grid coordinates, not world ones. Both borders are included, so points on the grid's last
// line are found too.
CQuadT* CQuadT::PointInCell_g(double u, double v) {
  CQuadT* c = this;
  while (u >= c->m_iI0 && u <= c->m_iI1 && v >= c->m_iJ0 && v <= c->m_iJ1) {
    if (c->IsLeaf()) return c;
    if (!c->HasChildren()) {
      std::cout << "Error CQuadT::PointInCell_g() stop == 0 but the highest level has been reached"
                << std::endl;
      return nullptr;
    }
    c = c->m_pChild[Quadrant(u, v, c->CenterI(), c->CenterJ())];
  }
  return nullptr;
}

CQuadT* CQuadT::FindLeafAt(double x, double y) {
  if (!m_pGrid->IsInside(x, y)) return nullptr;
  return PointInCell_g(m_pGrid->WorldToU(x), m_pGrid->WorldToV(y));
}

// Follows the record tree rather than the cell frontier, so the cell returned may lie below a
// current leaf. A non-null *node must describe this same cell; null starts at the record's root,
// which fits only the root cell. On success *node is the record reached.
CQuadT* CQuadT::getManualSetCell(double u, double v, CSaveQuadT** node) {
  if (!PointInCell_g(u, v)) {
    std::cout << "Error CQuadT::getManualSetCell : The specified point " << u << ", " << v
              << "is not in the tree" << std::endl;
    return nullptr;
  }
  CQuadT* c = this;
  CSaveQuadT* s = *node ? *node : m_pGrid->m_pSaveQuadT;
  // Below the cell tree's frontier (a record split further since the last
  // rebuild) the cells on the way are made.
  while (!s->m_bLeaf && s->CanSplit() && c->CanSplit()) {
    s->MakeChildren();
    c->MakeChildren();
    // One index drives both trees, which keeps c and s on the same square.
    const int k = Quadrant(u, v, c->CenterI(), c->CenterJ());
    c = c->m_pChild[k];
    s = s->m_pChild[k];
  }
  *node = s;
  return c;
}

CEdge* CQuadT::FindEdge(int x0, int y0, int x1, int y1) {
  const int lx = std::min(x0, x1), hx = std::max(x0, x1);
  const int ly = std::min(y0, y1), hy = std::max(y0, y1);
  if (!ContainsRect(lx, ly, hx, hy)) return nullptr;
  // The ends must be given in the edge's own direction, lower one first for the edges made here.
  // The sorted values above serve only the range tests, so a reversed pair finds nothing.
  for (CEdge* e : m_pEdge)
    if (e->m_iX0 == x0 && e->m_iY0 == y0 && e->m_iX1 == x1 && e->m_iY1 == y1) return e;
  if (IsLeaf() || !HasChildren()) return nullptr;
  for (int k : {0, 3, 1, 2}) {
    const CQuadT* c = m_pChild[k];
    // Boxes that merely touch are kept, since an edge lies on the border of its cells.
    if (hx < c->m_iI0 || lx > c->m_iI1 || hy < c->m_iJ0 || ly > c->m_iJ1) continue;
    if (CEdge* e = m_pChild[k]->FindEdge(x0, y0, x1, y1)) return e;
  }
  return nullptr;
}

int CQuadT::IsInsideLeaf(int i0, int j0, int i1, int j1) {
  CQuadT* c = this;
  while (!c->IsLeaf() && c->HasChildren()) {
    CQuadT* next = nullptr;
    for (CQuadT* ch : c->m_pChild)
      if (ch->ContainsRect(i0, j0, i1, j1)) {
        next = ch;
        break;
      }
    if (!next) return 0;
    c = next;
  }
  return c->ContainsRect(i0, j0, i1, j1);
}

void CQuadT::SetWorldRect(double x0, double y0, double x1, double y1) {
  m_pGrid->SubdivisionChanged();
  m_pGrid->SurfaceChanged();
  m_dX0 = x0;
  m_dY0 = y0;
  m_dWidth = x1 - x0;
  m_dHeight = y1 - y0;
  // The triangles' centroids move with the rectangle (Triangle); their
  // heights and the normals stay.
  if (!HasChildren()) return;
  // The same halving as in HalvedCoordinate, carried on below the leaves. The root's rectangle
  // must match the grid's bounds, because MakeChildren computes later cells from those.
  const double xc = (x0 + x1) / 2, yc = (y0 + y1) / 2;
  m_pChild[0]->SetWorldRect(x0, y0, xc, yc);
  m_pChild[1]->SetWorldRect(xc, y0, x1, yc);
  m_pChild[2]->SetWorldRect(xc, yc, x1, y1);
  m_pChild[3]->SetWorldRect(x0, yc, xc, y1);
}

// --- selection ------------------------------------------------------------------

void CQuadT::SelectInRect(double x0, double y0, double x1, double y1, CSaveQuadT* node) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const bool overlaps =
      x0 <= m_dX0 + m_dWidth && x1 >= m_dX0 && y0 <= m_dY0 + m_dHeight && y1 >= m_dY0;
  if (!overlaps || !node) return;
  // Just record leaves take the mark. Nodes outside the rectangle were left alone above, so
  // repeated calls add to the selection.
  node->m_bSelected = node->m_bLeaf ? 1 : 0;
  if (IsLeaf() || node->m_bLeaf || !HasChildren() || !node->CanSplit()) return;
  node->MakeChildren();
  for (int k : kChildOrderMerge) m_pChild[k]->SelectInRect(x0, y0, x1, y1, node->m_pChild[k]);
}

namespace {

void ClearBitBelow(CQuadT* c, int bit) {
  c->m_pGrid->SubdivisionChanged();
  c->m_iMask &= ~bit;
  if (!c->HasChildren()) return;
  for (CQuadT* ch : c->m_pChild) ClearBitBelow(ch, bit);
}

// Stops at the first marked cell on each path, which is enough as long as marks are not nested.
// ClearBitBelow is the thorough one and goes on below leaves.
void ClearBitToFirst(CQuadT* c, int bit) {
  c->m_pGrid->SubdivisionChanged();
  const bool had = (c->m_iMask & bit) != 0;
  c->m_iMask &= ~bit;
  if (had || c->IsLeaf() || !c->HasChildren()) return;
  for (CQuadT* ch : c->m_pChild) ClearBitToFirst(ch, bit);
}

}  // namespace

void CQuadT::CopySelection(CSaveQuadT* node) {
  if (!node) return;
  m_pGrid->SubdivisionChanged();
  if (node->m_bSelected) {
    // Clearing the cells underneath keeps selection marks from nesting, which ClearSelection
    // depends on.
    if (HasChildren())
      for (CQuadT* c : m_pChild) ClearBitBelow(c, 0x400);
    m_iMask |= 0x400;
    return;
  }
  m_iMask &= ~0x400;
  if (!HasChildren()) return;
  if (!node->HasChildren()) {
    // A record node not expanded yet stands for the finest subdivision,
    // with nothing selected: every cell below loses the mark.
    if (node->CanSplit())
      for (CQuadT* c : m_pChild) ClearBitBelow(c, 0x400);
    return;
  }
  for (int k = 0; k < 4; ++k) m_pChild[k]->CopySelection(node->m_pChild[k]);
}

void CQuadT::ClearSelection() { ClearBitToFirst(this, 0x400); }

void CQuadT::ClearHighlight() { ClearBitToFirst(this, 0x200); }

// --- rebuild and vectors --------------------------------------------------------

// The cells down to the base level exist: the grid was given that uniform
// subdivision (SetLevel) when its base level was set, and cells are never
// freed while the tree lives.
void CQuadT::ResetToBaseLevel(int depth) {
  // Drops the triangle, diagonal and highlight bits and keeps the selection.
  m_iMask &= 0x400;
  // Both branches also write the cell's sides. Cells sharing a whole side are at the same depth
  // and write the same value, so the order of the walk does not matter.
  if (depth == m_pGrid->m_iLevel) {
    SetStop();
    MarkCorners();
  } else {
    ClearStop();
  }
  if (!HasChildren()) return;
  for (CQuadT* c : m_pChild) c->ResetToBaseLevel(depth + 1);
}

// A null node stands for a node below a record node that has not been
// expanded: the finest subdivision, with leaves one grid step wide.
void CQuadT::RebuildFrom(const CSaveQuadT* node, CQuadT* root) {
  const int leaf = node ? node->m_bLeaf : !CanSplit();
  if (leaf) {
    // A zero mask asks subdiv to merge this cell. It goes through the root so that neighbours in
    // other branches are found.
    if (!IsLeaf()) root->subdiv(m_iI0, m_iJ0, m_iI1, m_iJ1, 0);
    return;
  }
  if (IsLeaf()) {
    if (!CanSplit()) return;
    // The split interpolates heights, because the new points may hold none that fit the present
    // surface.
    subdiv(1);
  }
  if (!HasChildren() || (node && !node->CanSplit())) return;
  for (int k = 0; k < 4; ++k)
    m_pChild[k]->RebuildFrom(node && node->HasChildren() ? node->m_pChild[k] : nullptr, root);
}

// The order matters: old point marks go first, the base level sets its own, and the replay adds or
// removes them. Only then does bit 8 tell which points are in use, so that the rest lose their
// wave coefficients.
void CQuadT::BuildFromSaveQuadT() {
  CGrid& g = *m_pGrid;
  g.SubdivisionChanged();
  g.ClearPointMarks();
  ResetToBaseLevel(0);
  RebuildFrom(g.m_pSaveQuadT, this);
  const int n = g.m_iGridSize * g.m_iGridSize;
  for (int p = 0; p < n; ++p)
    if (!(g.m_piPointMask[p] & 8)) g.m_pfWaveCoefGrid[p] = 0.0;
}

namespace {

// A grid point can be a corner of up to four leaves and is then passed several times, so get must
// give the same result when repeated.
template <class Get>
void ScatterCorners(CQuadT* root, CGrid& g, Get get) {
  root->ForEachLeaf([&](CQuadT* c) {
    const int corners[4][2] = {
        {c->m_iI0, c->m_iJ0}, {c->m_iI1, c->m_iJ0}, {c->m_iI0, c->m_iJ1}, {c->m_iI1, c->m_iJ1}};
    for (const auto& ij : corners) {
      const int p = g.Index(ij[0], ij[1]);
      const int num = g.m_piHNumber[p];
      // A negative entry means the point has no number, and get would use it as an index.
      if (num < 0) continue;
      get(p, num);
    }
  });
}

}  // namespace

void CQuadT::ScatterHeights() {
  CGrid& g = *m_pGrid;
  g.SurfaceChanged();
  ScatterCorners(this, g, [&](int p, int num) {
    g.m_pfHeightGrid[p] = g.m_pfHeights[num];
    g.m_pfWaveCoefGrid[p] = g.m_pfWaveCoef[num];
  });
}

// Puts the coefficients in place of the heights as well, so the surface shows them until heights
// are written again.
void CQuadT::ScatterCoefficients() {
  CGrid& g = *m_pGrid;
  g.SurfaceChanged();
  ScatterCorners(this, g, [&](int p, int num) {
    g.m_pfHeightGrid[p] = g.m_pfWaveCoef[num];
    g.m_pfWaveCoefGrid[p] = g.m_pfWaveCoef[num];
  });
}

// Numbers the points that splitting the cells of one level adds, and returns the next free number
// to pass on. An odd pass takes the centres, an even one the side midpoints. A split cell from 0
// to 8 yields (4, 4) in an odd pass and up to four midpoints, starting with (4, 0), in an even
// one.
int CQuadT::NumberLevel(int level, int next, int pass) {
  if (IsLeaf() || m_iLevel < level || !HasChildren()) return next;
  if (m_iLevel > level) {
    for (CQuadT* c : m_pChild) next = c->NumberLevel(level, next, pass);
    return next;
  }
  CGrid& g = *m_pGrid;
  // Stores the link both ways, from grid point to number and from number to coordinates;
  // CQuadT::GetNormal reads the latter back.
  auto number = [&](int i, int j, int code) {
    const int p = g.Index(i, j);
    g.m_piHLevelCode[p] = code;
    g.m_piHNumber[p] = next;
    g.m_pfHPoints[2 * next] = i;
    g.m_pfHPoints[2 * next + 1] = j;
    ++next;
  };
  const int ic = CenterI(), jc = CenterJ();
  if (pass % 2 == 1) {
    number(ic, jc, pass);
    return next;
  }
  // The sign of the code separates midpoints of horizontal sides (positive) from those of vertical
  // sides (negative).
  const int mids[4][3] = {
      {ic, m_iJ0, pass}, {m_iI1, jc, -pass}, {ic, m_iJ1, pass}, {m_iI0, jc, -pass}};
  // A code other than 0 means the cell across has numbered this midpoint already. The codes must
  // be 0 before numbering starts, and an even pass must not be 0, or shared midpoints would get
  // two numbers.
  for (const auto& m : mids)
    if (g.m_piHLevelCode[g.Index(m[0], m[1])] == 0) number(m[0], m[1], m[2]);
  return next;
}
