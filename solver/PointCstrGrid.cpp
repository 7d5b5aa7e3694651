#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "solver/PointCstr.h"

void CGrid::AddPointCstr(const CPointCstr& record) {
  auto copy = std::make_unique<CPointCstr>(record);
  copy->m_iSelect = 0;
  m_lstPointCstr.push_front(std::move(copy));
  Post(OP_REBUILD_SYSTEM);
  ResumeSolverIfConverged(*this);
  Host().RedrawGridView();
  Host().RedrawImageView();
}

void CGrid::UpdatePointCstrHeights() {}

void CGrid::DeselectAll() {}

void CGrid::ValidatePointCstr(CPointCstr& /*record*/) {}

void CGrid::ValidateAllPointCstrs() {}
