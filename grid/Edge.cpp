#include "grid/Edge.h"

#include <cmath>
#include <iostream>
#include <new>

#include "grid/Grid.h"

CEdge::CEdge(int x0, int y0, int x1, int y1, CGrid* grid)
    : m_pGrid(grid), m_iX0(x0), m_iY0(y0), m_iX1(x1), m_iY1(y1), m_pChild(), m_bStop(0),
      m_iFlags(0) {}

// The two halves are one allocation: the complete tree has millions of them.
CEdge::~CEdge() {
  if (!m_pChild[0]) return;
  m_pChild[1]->~CEdge();
  m_pChild[0]->~CEdge();
  ::operator delete(m_pChild[0]);
}

void CEdge::ReportSplitError() const {
  std::cout << "Error : CEdge::subdiv Attempt to subdivise a 1*1 cell" << m_iX0 << ", " << m_iY0
            << ", " << m_iX1 << ", " << m_iY1 << std::endl;
}

// The gap bit that the outside of the grid gives an edge on the grid's
// boundary (bit 4 below and to the right, bit 2 above and to the left); 0
// inside. Nothing ever clears it, so halves made later inherit it.
int CEdge::OutsideBits() const {
  if (!m_pGrid) return 0;
  const int last = m_pGrid->m_iGridSize - 1;
  if (m_iY0 == m_iY1) return m_iY0 == 0 ? 4 : m_iY0 == last ? 2 : 0;
  return m_iX0 == 0 ? 2 : m_iX0 == last ? 4 : 0;
}

void CEdge::MakeHalves() {
  if (m_pChild[0] || !CanSplit()) return;
  const int mx = MidX(), my = MidY();
  CEdge* halves = static_cast<CEdge*>(::operator new(2 * sizeof(CEdge)));
  new (halves) CEdge(m_iX0, m_iY0, mx, my, m_pGrid);
  new (halves + 1) CEdge(mx, my, m_iX1, m_iY1, m_pGrid);
  m_pChild.SetBlock(halves);
  // Inside the grid a new half has no gap bits: the cells that would set
  // them (the children on either side) do not exist yet, or were just made
  // with no marks.
  const int outside = m_iFlags & OutsideBits();
  m_pChild[0]->m_iFlags = outside;
  m_pChild[1]->m_iFlags = outside;
}

void CEdge::Split() {
  m_pGrid->SubdivisionChanged();
  if (!CanSplit()) {
    ReportSplitError();
    return;
  }
  if (m_pChild[0]) return;
  m_bStop = 0;
  MakeHalves();
}

void CEdge::subdiv() {
  m_pGrid->SubdivisionChanged();
  if (!CanSplit()) {
    ReportSplitError();
    return;
  }
  MakeHalves();
  if (m_bStop == 1) {
    m_bStop = 0;
    m_pChild[0]->m_bStop = 1;
    m_pChild[1]->m_bStop = 1;
  }
}

void CEdge::Merge() {
  m_pGrid->SubdivisionChanged();
  m_bStop = 1;
  if (m_pChild[0]) {
    m_pChild[0]->m_bStop = 0;
    m_pChild[1]->m_bStop = 0;
    m_pGrid->SetGridPointMask(MidX(), MidY(), 8, 0);
  }
}

void CEdge::SetLevel(int counter) {
  m_pGrid->SubdivisionChanged();
  m_bStop = counter == 0 ? 1 : 0;
  if (m_pChild[0]) {
    m_pChild[0]->SetLevel(counter - 1);
    m_pChild[1]->SetLevel(counter - 1);
  }
}

int CEdge::IsUsable() const {
  if (m_pGrid->m_iWaveMode != WAVE_NEW) return 1;
  if (m_bStop) return !IsGapEdge();
  if (!m_pChild[0]) return !IsGapEdge();
  return m_pChild[0]->IsUsable() && m_pChild[1]->IsUsable();
}

void CEdge::SetFlags(int bits) {
  m_pGrid->SubdivisionChanged();
  m_iFlags |= bits;
  if (m_pChild[0]) {
    m_pChild[0]->SetFlags(bits);
    m_pChild[1]->SetFlags(bits);
  }
}

int CEdge::IsMidpointDone() const { return m_pGrid->GetGridPointMask(MidX(), MidY(), 64) != 0; }

void CEdge::SetMidpointDone() { m_pGrid->SetGridPointMask(MidX(), MidY(), 64, 1); }

int CEdge::PointNumber(int i, int j) const { return m_pGrid->m_piHNumber[m_pGrid->Index(i, j)]; }

// The numbers of the midpoint and the two end points for a transform step.
// An edge without halves, or one lying inside a leaf (its midpoint is not a
// numbered point), has no step to carry out: 0.
int CEdge::TransformNumbers(int* mid, int* n0, int* n1) const {
  if (!m_pChild[0]) return 0;
  *mid = PointNumber(MidX(), MidY());
  *n0 = PointNumber(m_iX0, m_iY0);
  *n1 = PointNumber(m_iX1, m_iY1);
  return *mid >= 0 && *n0 >= 0 && *n1 >= 0;
}

double CEdge::GetMidValue(const double* v) const {
  // A midpoint that is not a numbered point has no entry in v.
  const int n = PointNumber(MidX(), MidY());
  return n >= 0 ? v[n] : 0.0;
}

void CEdge::ComputeEdgeIfNeeded(double* v) {
  if (m_bStop) {
    std::cout << "Error CEdge::ComputeEdgeIfNeeded ; current CEdge is a leaf and shouldn't be"
              << std::endl;
    return;
  }
  int mid, n0, n1;
  if (!TransformNumbers(&mid, &n0, &n1)) return;
  if (IsMidpointDone()) return;
  double s = 0.0;
  int k = 0;
  if (m_pChild[0]->IsUsable()) {
    s += v[n0];
    k = 1;
  }
  if (m_pChild[1]->IsUsable()) {
    s += v[n1];
    k += 1;
  }
  if (k != 0) v[mid] = v[mid] + s / k;
  SetMidpointDone();
}

void CEdge::ComputeEdgeIfNeeded_W(const double* h, double* c) {
  if (m_bStop) {
    std::cout << "Error CEdge::ComputeEdgeIfNeeded_W ; current CEdge is a leaf and shouldn't be"
              << std::endl;
    return;
  }
  int mid, n0, n1;
  if (!TransformNumbers(&mid, &n0, &n1)) return;
  if (IsMidpointDone()) return;
  double s = 0.0;
  int k = 0;
  if (m_pChild[0]->IsUsable()) {
    s += h[n0];
    k = 1;
  }
  if (m_pChild[1]->IsUsable()) {
    s += h[n1];
    k += 1;
  }
  c[mid] = k == 0 ? h[mid] : h[mid] - s / k;
  SetMidpointDone();
}

double CEdge::Length() const { return m_iX0 != m_iX1 ? m_iX1 - m_iX0 : m_iY1 - m_iY0; }

double CEdge::DistanceTo(double u, double v) const {
  return m_iY0 == m_iY1 ? std::fabs(v - m_iY0) : std::fabs(u - m_iX0);
}

void CEdge::AddArea(double u, double v) {
  if (!m_bStop) {
    if (m_pChild[0]) {
      m_pChild[0]->AddArea(u, v);
      m_pChild[1]->AddArea(u, v);
    }
    return;
  }
  const double a = Length() * DistanceTo(u, v) * 0.25;
  m_pGrid->m_pfPointArea[m_pGrid->Index(m_iX0, m_iY0)] += a;
  m_pGrid->m_pfPointArea[m_pGrid->Index(m_iX1, m_iY1)] += a;
}

int CEdge::FindCurrentAt(double u, double v, double* p0, double* p1, int* n0, int* n1) const {
  const bool horizontal = m_iY0 == m_iY1;
  const double t = horizontal ? u : v;
  const double lo = horizontal ? m_iX0 : m_iY0;
  const double hi = horizontal ? m_iX1 : m_iY1;
  if (t < lo || t > hi) return 0;
  const CEdge* e = this;
  while (!e->m_bStop) {
    // Not current and no halves: the edge lies inside a leaf, no sub-edge
    // of it is current.
    if (!e->m_pChild[0]) return 0;
    const double mid = horizontal ? e->MidX() : e->MidY();
    e = t < mid ? e->m_pChild[0] : e->m_pChild[1];
  }
  p0[0] = e->m_iX0;
  p0[1] = e->m_iY0;
  p1[0] = e->m_iX1;
  p1[1] = e->m_iY1;
  *n0 = e->PointNumber(e->m_iX0, e->m_iY0);
  *n1 = e->PointNumber(e->m_iX1, e->m_iY1);
  return 1;
}
