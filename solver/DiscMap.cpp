// The discontinuity map: every mark the curves leave on the grid (gap
// triangles, crease points and diagonals, gap edges), rebuilt from scratch
// together with the refinement along the curves and the curve-generated
// constraints, followed by a full rebuild of the system.
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "solver/ScanConv.h"

namespace {

// Clears this cell's share of the gap bits on its sides, then sets them from
// its triangle marks; the same for every cell below.
void SetCellEdgeFlags(CQuadT* c) {
  c->m_pEdge[0]->m_iFlags &= ~2;
  c->m_pEdge[1]->m_iFlags &= ~2;
  c->m_pEdge[2]->m_iFlags &= ~4;
  c->m_pEdge[3]->m_iFlags &= ~4;
  if (c->m_iMask & TRI_Y0) c->m_pEdge[0]->m_iFlags |= 2;
  if (c->m_iMask & TRI_X1) c->m_pEdge[1]->m_iFlags |= 2;
  if (c->m_iMask & TRI_Y1) c->m_pEdge[2]->m_iFlags |= 4;
  if (c->m_iMask & TRI_X0) c->m_pEdge[3]->m_iFlags |= 4;
  if (!c->HasChildren()) return;
  for (CQuadT* child : c->m_pChild) SetCellEdgeFlags(child);
}

}  // namespace

void CGrid::SetDiscMap() {
  CBusy busy(*this);
  std::cout << std::endl << "CGrid::SetDiscMap()" << std::endl;
  m_pQuadTree->BuildFromSaveQuadT();
  RemoveOnePointCurves();
  RasteriseCurves();
  SetDiagonalMarks();
  UpdateConstraintsFormCurves();
  RefineAtGeneratedConstraints();
  m_iNbCells = m_pQuadTree->CountLeaves();
  m_iNbAPoints = CountActivePoints();
  Host().SetNbActiveCells(m_iNbCells, m_iNbAPoints);
  SetEdgeGapFlags();
  SubdivisionChanged();
  UpdateAllNormals();
  ValidateAllPointCstrs();
  m_iNbIter = -1;
  SetSparseH();
  // The texels' gap flags follow the new gaps.
  TestTexelsInDiscontinuity();
}

void CGrid::RemoveOnePointCurves() {
  m_lstCurves.remove_if(
      [](const std::unique_ptr<CCntrCtrl>& c) { return c->m_lstNodes.size() == 1; });
}

void CGrid::RasteriseCurves() {
  const int cells = m_iGridSize - 1;
  for (const auto& curve : m_lstCurves) {
    const bool position = (curve->m_iType & CURVE_POSITION) != 0;
    const bool normal = !position && (curve->m_iType & CURVE_NORMAL) != 0;
    if (curve->m_lstNodes.empty()) continue;
    if ((position || normal) && curve->m_lstNodes.size() == 1) {
      if (position)
        std::cout << "Error : there shouldn't be a one point curve\t\t'BIG' PROBLEM" << std::endl;
      else
        std::cout << "Error : There shouldn't be a one point curve (Normal discontinuity)"
                  << std::endl;
    } else if (position || normal) {
      auto segment = [&](const CCntrNode& a, const CCntrNode& b) {
        const double g0[2] = {WorldToU(a.m_dX), WorldToV(a.m_dY)};
        const double g1[2] = {WorldToU(b.m_dX), WorldToV(b.m_dY)};
        if (position)
          scan_conv_line0(g0, g1, cells, cells, m_pQuadTree);
        else
          scan_conv_line(g0, g1, m_piPointMask.data(), 1, m_iGridSize, m_iGridSize, m_pQuadTree);
      };
      const CCntrNode* prev = nullptr;
      for (const auto& node : curve->m_lstNodes) {
        if (prev) segment(*prev, *node);
        prev = node.get();
      }
      if (curve->m_bClosed) segment(*curve->m_lstNodes.back(), *curve->m_lstNodes.front());
    }
    // Every curve reached is shown, fairness curves included.
    Host().RedrawImageView();
    Host().RedrawGridView();
  }
}

void CGrid::SetDiagonalMarks() {
  const int cells = m_iGridSize - 1;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      if (GetGridPointMask(i, j, 1) && GetGridPointMask(i + 1, j + 1, 1))
        SetGridCellMask2(i, j, 16, 1, m_pQuadTree);
      if (GetGridPointMask(i + 1, j, 1) && GetGridPointMask(i, j + 1, 1))
        SetGridCellMask2(i, j, 32, 1, m_pQuadTree);
    }
}

void CGrid::RefineAtGeneratedConstraints() {
  const int cells = m_iGridSize - 1;
  for (const auto& c : m_lstAutoCstr)
    MarkGridCell(m_pQuadTree, TruncClamp(WorldToU(c->m_dX), -1, cells),
                 TruncClamp(WorldToV(c->m_dY), -1, cells), 0, cells, cells);
}

void CGrid::SetEdgeGapFlags() {
  ++m_iSystemVersion;
  SetCellEdgeFlags(m_pQuadTree);
  // Outside the grid counts as gap.
  m_pQuadTree->m_pEdge[0]->SetFlags(4);
  m_pQuadTree->m_pEdge[1]->SetFlags(4);
  m_pQuadTree->m_pEdge[2]->SetFlags(2);
  m_pQuadTree->m_pEdge[3]->SetFlags(2);
}
