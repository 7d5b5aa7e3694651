/*
 * Rebuilds the grid's cached hatch arrays only when the key of two revision counters calls for it,
 * then draws them from client memory and puts back the line width and current colour that the
 * drawing changes.
 */
#include "views/FreeRegionDraw.h"

#include <GL/gl.h>

#include "grid/FreeRegions.h"
#include "grid/Grid.h"
#include "views/ArraysGL.h"

void DrawFreeRegions(CGrid& grid) {
  if (!grid.m_FreeRegions.Any()) return;
  const CArraysKey key = {double(grid.m_FreeRegions.uRevision),
                          double(grid.m_uSubdivisionRevision)};
  auto& cache = grid.m_FreeRegionArrays;
  if (cache.NeedsBuild(key)) BuildFreeRegionArrays(grid, grid.m_FreeRegions, &cache.arrays);
  // The items after this one find the line width and colour they had.
  GLfloat width = 1.0f, color[4] = {1, 1, 1, 1};
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetFloatv(GL_CURRENT_COLOR, color);
  DrawColoredArrays(cache.arrays, SLOT_CLIENT);
  glLineWidth(width);
  glColor4fv(color);
}
