// The grid's operations on its curves: adding drawn and traced contours,
// picking, selecting, moving and deleting nodes and curves, retyping, and
// keeping the offsets and the generated constraints up to date.
#include <cmath>
#include <iostream>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

// Offset length used whenever the grid recomputes the offsets.
constexpr double kOffsetLength = 1.1;

double PickTolerance() { return 1.0 * g_dZoom2D; }

bool IsNear(const CPointCstr& r, double x, double y) {
  return std::fabs(r.m_dY - y) + std::fabs(r.m_dX - x) <= PickTolerance();
}

// The selection rule of point constraints applied to one candidate: an
// already-selected candidate stays chosen while nothing is chosen, an
// unselected one is selected and replaces the chosen one.
template <class T>
void ApplySelectionRule(T& candidate, T*& chosen) {
  if (candidate.m_iSelect & SELECT_SELECTED) {
    if (chosen)
      candidate.m_iSelect &= ~SELECT_SELECTED;
    else
      chosen = &candidate;
  } else {
    candidate.m_iSelect |= SELECT_SELECTED;
    if (chosen) chosen->m_iSelect &= ~SELECT_SELECTED;
    chosen = &candidate;
  }
}

void AddContourTo(CGrid& grid, const std::list<std::unique_ptr<CPointCstr>>& points, int type,
                  int closed, bool traced) {
  if (points.empty()) return;
  auto curve = std::make_unique<CCntrCtrl>(type);
  curve->m_bClosed = points.size() < 3 ? 0 : closed;
  for (const auto& p : points) {
    auto node = std::make_unique<CCntrNode>();
    static_cast<CPointCstr&>(*node) = *p;
    node->m_iSelect = 0;
    curve->m_lstNodes.push_front(std::move(node));
  }
  const double sx = (grid.m_dXMax - grid.m_dXMin) / (grid.m_iGridSize - 1);
  const double sy = (grid.m_dYMax - grid.m_dYMin) / (grid.m_iGridSize - 1);
  const double L = 5.0 / 7.0 * std::sqrt(sx * sx + sy * sy);
  curve->UpdateNormals(L);
  std::cout << "contour with " << curve->m_lstNodes.size() << " nodes added " << std::endl;
  if (traced && curve->m_lstNodes.size() > 1) {
    curve->Simplify(grid);
    // The offsets of the nodes that remain follow their new neighbours.
    curve->UpdateNormals(L);
  }
  grid.m_lstCurves.push_front(std::move(curve));
  grid.Post(OP_CONTOUR_ADDED);
  ResumeSolverIfConverged(grid);
  grid.Host().RedrawImageView();
  grid.Host().RedrawGridView();
}

}  // namespace

void CGrid::AddContour(const std::list<std::unique_ptr<CPointCstr>>& points, int type, int closed) {
  AddContourTo(*this, points, type, closed, false);
}

void CGrid::AddTracedContour(const std::list<std::unique_ptr<CPointCstr>>& points, int type,
                             int closed) {
  AddContourTo(*this, points, type, closed, true);
}

bool CGrid::HighlightCurveNodes(double x, double y) {
  bool any = false;
  for (auto& curve : m_lstCurves) {
    if (!(curve->m_iType & CURVE_ALL_TYPES)) continue;
    bool hit = false;
    for (auto& n : curve->m_lstNodes) {
      if (IsNear(*n, x, y)) {
        n->m_iSelect |= SELECT_HIGHLIGHT;
        hit = true;
      } else {
        n->m_iSelect &= ~SELECT_HIGHLIGHT;
      }
    }
    if (hit)
      curve->m_iSelect |= SELECT_HIGHLIGHT;
    else
      curve->m_iSelect &= ~SELECT_HIGHLIGHT;
    any = any || hit;
  }
  return any;
}

int CGrid::SelectCurveNode(double x, double y, int typeMask) {
  CCntrCtrl* chosenCurve = nullptr;
  for (auto& curve : m_lstCurves) {
    if (!(curve->m_iType & typeMask)) continue;
    CCntrNode* chosenNode = nullptr;
    for (auto& n : curve->m_lstNodes) {
      if (IsNear(*n, x, y))
        ApplySelectionRule(*n, chosenNode);
      else
        n->Deselect();
    }
    if (chosenNode)
      ApplySelectionRule(*curve, chosenCurve);
    else
      curve->m_iSelect &= ~SELECT_SELECTED;
  }
  return chosenCurve ? chosenCurve->m_iType & CURVE_ALL_TYPES : 0;
}

void CGrid::MoveSelectedCurveNode(double dx, double dy, int typeMask) {
  for (auto& curve : m_lstCurves) {
    if (!(curve->m_iType & typeMask)) continue;
    for (auto& n : curve->m_lstNodes) {
      if (n->IsSelected()) {
        n->m_dX += dx;
        n->m_dY += dy;
        break;
      }
    }
  }
}

void CGrid::DeleteSelectedCurveNodes() {
  bool any = false;
  for (auto& curve : m_lstCurves) {
    auto& nodes = curve->m_lstNodes;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
      if ((*it)->IsSelected()) {
        nodes.erase(it);
        any = true;
        break;
      }
    }
  }
  if (!any) return;
  Post(OP_REBUILD_DISCMAP);
  Host().RedrawImageView();
}

void CGrid::DeleteSelectedCurve() {
  for (auto it = m_lstCurves.begin(); it != m_lstCurves.end(); ++it) {
    if ((*it)->m_iSelect & SELECT_SELECTED) {
      m_lstCurves.erase(it);
      Post(OP_REBUILD_DISCMAP);
      return;
    }
  }
}

void CGrid::SetCurveTypeAt(double x, double y, int type) {
  for (auto& curve : m_lstCurves) {
    if (curve->FindNodeNear(x, y, PickTolerance())) {
      curve->m_iType = type;
      Post(OP_REBUILD_DISCMAP);
      ResumeSolverIfConverged(*this);
      Host().RedrawImageView();
      return;
    }
  }
}

void CGrid::DeselectCurves(int typeMask) {
  for (auto& curve : m_lstCurves) {
    if (curve->m_iType & typeMask)
      for (auto& n : curve->m_lstNodes) n->Deselect();
    curve->m_iSelect &= ~SELECT_SELECTED;
  }
}

void CGrid::UpdateAllNormals() {
  for (auto& curve : m_lstCurves) curve->UpdateNormals(kOffsetLength);
}

void CGrid::UpdateConstraintsFormCurves() {
  std::cout << "CGrid::UpdateConstraintsFormCurves" << std::endl;
  m_lstAutoCstr.clear();
  // All curves together make at most one constraint per grid position (more
  // could not all be met, and a few small curves of tiny spacing would
  // otherwise ask for tens of millions); a curve that would pass the budget
  // generates none.
  const double budget = static_cast<double>(m_iGridSize) * m_iGridSize;
  double used = 0.0;
  int k = 0;
  for (auto& curve : m_lstCurves) {
    ++k;
    const double count = curve->GeneratedCount();
    if (used + count > budget) {
      std::cout << "CGrid::UpdateConstraintsFormCurves Error : curve " << k << " would add "
                << count << " constraints to " << used << ", more than the " << budget
                << " the grid allows; it adds none" << std::endl;
      continue;
    }
    used += count;
    curve->GenerateConstraints(m_lstAutoCstr);
  }
}
