// The grid's operations on its point constraints: adding, picking, selecting,
// moving, deleting and walking the manual list, the validity test against
// the gaps, the surface-following heights of normal constraints and the
// freeze brush.
#include <cmath>
#include <cstdlib>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "solver/PointCstr.h"

namespace {

// Point mask bits read and written here.
constexpr int kActivePoint = 8;
constexpr int kFrozenPoint = 128;

// Curve type bits: DeselectAll deselects curves of every type.
constexpr int kAllCurveTypes = 1 | 2 | 4;

bool IsNear(const CPointCstr& r, double x, double y) {
  return std::fabs(r.m_dY - y) + std::fabs(r.m_dX - x) <= 1.0 * g_dZoom2D;
}

// The operation slot holds one code. A constraint edit must not replace a
// pending code that rebuilds more than the edit needs (a new curve, a new
// constraint), or that rebuild would be lost.
int Rank(int code) {
  switch (code) {
    case OP_UPDATE_CONSTRAINTS:
      return 1;
    case OP_REBUILD_SYSTEM:
      return 2;
    case OP_REBUILD_DISCMAP:
    case OP_CONTOUR_ADDED:
      return 3;
    default:
      return 0;
  }
}

void PostEdit(CGrid& grid, int code) {
  if (Rank(grid.Next_Operation) > Rank(code)) return;
  grid.Post(code);
}

template <class List>
CPointCstr* FirstSelected(const List& list, int type) {
  for (const auto& r : list)
    if (r->IsSelected() && (type == 0 || r->Has(type))) return r.get();
  return nullptr;
}

// Tab walk over the records of one type, in the order of [begin, end).
template <class It>
void SelectNextOfType(It begin, It end, int type) {
  bool found = false, any = false;
  for (It it = begin; it != end; ++it) {
    CPointCstr& r = **it;
    if (!r.Has(type)) continue;
    if (r.IsSelected()) {
      r.Deselect();
      found = any = true;
    } else if (found) {
      r.Select();
      found = false;
    }
  }
  if (found || !any) {
    for (It it = begin; it != end; ++it) {
      if ((*it)->Has(type)) {
        (*it)->Select();
        break;
      }
    }
  }
}

}  // namespace

void CGrid::AddPointCstr(const CPointCstr& record) {
  auto copy = std::make_unique<CPointCstr>(record);
  copy->m_iSelect = 0;
  m_lstPointCstr.push_front(std::move(copy));
  PostEdit(*this, OP_REBUILD_SYSTEM);
  ResumeSolverIfConverged(*this);
  Host().RedrawGridView();
  Host().RedrawImageView();
}

bool CGrid::HighlightPointCstr(double x, double y, int type) {
  bool any = false;
  for (auto& r : m_lstPointCstr) {
    if (r->Has(type) && IsNear(*r, x, y)) {
      r->m_iSelect |= SELECT_HIGHLIGHT;
      any = true;
    } else {
      r->m_iSelect &= ~SELECT_HIGHLIGHT;
    }
  }
  return any;
}

void CGrid::SelectPointCstr(double x, double y, int type) {
  CPointCstr* chosen = nullptr;
  for (auto& p : m_lstPointCstr) {
    CPointCstr& r = *p;
    if (!r.Has(type) || !IsNear(r, x, y)) {
      r.Deselect();
    } else if (r.IsSelected()) {
      if (chosen)
        r.Deselect();
      else
        chosen = &r;
    } else {
      r.Select();
      if (chosen) chosen->Deselect();
      chosen = &r;
    }
  }
}

void CGrid::DeselectAll() {
  for (auto& r : m_lstPointCstr) r->Deselect();
  DeselectCurves(kAllCurveTypes);
}

void CGrid::MoveSelectedPointCstr(double dx, double dy) {
  CPointCstr* r = FirstSelected(m_lstPointCstr, 0);
  if (!r) return;
  r->m_dX += dx;
  r->m_dY += dy;
  if (r->FollowsSurface()) r->m_dHeight = SurfaceHeightAt(r->m_dX, r->m_dY);
  ValidatePointCstr(*r);
  PostEdit(*this, OP_UPDATE_CONSTRAINTS);
  ResumeSolverIfConverged(*this);
}

void CGrid::SetSelectedHeight(double h) {
  CPointCstr* r = FirstSelected(m_lstPointCstr, CSTR_POSITION);
  if (!r) return;
  r->m_dHeight = h;
  PostEdit(*this, OP_UPDATE_CONSTRAINTS);
  ResumeSolverIfConverged(*this);
}

double CGrid::GetSelectedHeight() const {
  const CPointCstr* r = FirstSelected(m_lstPointCstr, CSTR_POSITION);
  return r ? r->m_dHeight : 0.0;
}

void CGrid::ChangeSelectedGradient(double dgx, double dgy) {
  CPointCstr* r = FirstSelected(m_lstPointCstr, CSTR_NORMAL);
  if (r) {
    r->m_dGradX += dgx;
    r->m_dGradY += dgy;
    if (r->FollowsSurface()) r->m_dHeight = SurfaceHeightAt(r->m_dX, r->m_dY);
  }
  PostEdit(*this, OP_UPDATE_CONSTRAINTS);
  if (r) ResumeSolverIfConverged(*this);
}

void CGrid::DeleteSelectedPointCstr() {
  auto sel = m_lstPointCstr.begin();
  while (sel != m_lstPointCstr.end() && !(*sel)->IsSelected()) ++sel;
  if (sel == m_lstPointCstr.end()) return;

  // The successor of the same kind, wrapping to the front; the record itself
  // when it is the only one of its kind.
  const int kind = (*sel)->m_iFlags & CSTR_POSITION;
  auto next = sel;
  do {
    if (++next == m_lstPointCstr.end()) next = m_lstPointCstr.begin();
  } while (next != sel && ((*next)->m_iFlags & CSTR_POSITION) != kind);
  CPointCstr* successor = next == sel ? nullptr : next->get();

  m_lstPointCstr.erase(sel);
  PostEdit(*this, OP_REBUILD_SYSTEM);
  ResumeSolverIfConverged(*this);
  if (successor) successor->Select();
  Host().RedrawGridView();
  Host().RedrawImageView();
}

void CGrid::SelectNextPointCstr(int type) {
  SelectNextOfType(m_lstPointCstr.begin(), m_lstPointCstr.end(), type);
}

void CGrid::SelectPreviousPointCstr(int type) {
  SelectNextOfType(m_lstPointCstr.rbegin(), m_lstPointCstr.rend(), type);
}

void CGrid::ValidatePointCstr(CPointCstr& record) {
  const double x = record.m_dX, y = record.m_dY;
  bool invalid = false;
  if (record.Has(CSTR_POSITION)) invalid = IsPointInMarkedTriangle(x, y) != 0;
  if (record.Has(CSTR_NORMAL)) {
    // The slopes are measured over half a leaf cell on each side.
    CQuadT* cell = m_pQuadTree ? m_pQuadTree->FindLeafAt(x, y) : nullptr;
    bool bad = cell == nullptr;
    if (cell) {
      const double hw = cell->m_dWidth / 2, hh = cell->m_dHeight / 2;
      bad = IsPointInMarkedTriangle(x, y + hh) || IsPointInMarkedTriangle(x, y - hh) ||
            IsPointInMarkedTriangle(x - hw, y) || IsPointInMarkedTriangle(x + hw, y);
    }
    // A record with both bits also yields a position row: either test fails it.
    invalid = record.Has(CSTR_POSITION) ? (invalid || bad) : bad;
  }
  if (invalid)
    record.m_iFlags |= CSTR_INVALID;
  else
    record.m_iFlags &= ~CSTR_INVALID;
}

void CGrid::ValidateAllPointCstrs() {
  for (auto& r : m_lstPointCstr) ValidatePointCstr(*r);
  for (auto& r : m_lstAutoCstr) ValidatePointCstr(*r);
}

void CGrid::UpdatePointCstrHeights() {
  for (auto* list : {&m_lstPointCstr, &m_lstAutoCstr})
    for (auto& r : *list)
      if (r->FollowsSurface()) r->m_dHeight = SurfaceHeightAt(r->m_dX, r->m_dY);
}

double CGrid::SurfaceHeightAt(double x, double y) {
  if (!IsInside(x, y)) return 0.0;
  return GetHeightAt(WorldToU(x), WorldToV(y));
}

void CGrid::FreezeAround(int on, double x, double y) {
  const double r = g_dZoom2D * g_dPickRadius;
  for (int i = 0; i < m_iGridSize; ++i) {
    const double xi = UToWorld(i);
    for (int j = 0; j < m_iGridSize; ++j) {
      const double yj = VToWorld(j);
      int& mask = m_piPointMask[Index(i, j)];
      if (std::sqrt((x - xi) * (x - xi) + (y - yj) * (y - yj)) <= r && (mask & kActivePoint))
        mask = on ? (mask | kFrozenPoint) : (mask & ~kFrozenPoint);
    }
  }
}
