/*
 * Builds a case's grid by setting the global levels, constructing the grid, splitting its quadtree
 * and calling SetSparseH last, when the leaves are final.
 */
#include "tests/support/GridCases.h"

#include "grid/QuadT.h"
#include "tests/support/TestSupport.h"

// In the last case, leaves 2 and 1 grid steps wide join the base cells 4 wide.
const std::vector<CGridCase> kGridCases = {
    {"uniform level 1", 1, {}},
    {"uniform level 2", 2, {}},
    {"uniform level 3", 3, {}},
    {"level 2, one cell split", 2, {{2, 2, 3, 3}}},
    {"level 1, three sizes", 1, {{0, 0, 2, 2}, {2, 2, 3, 3}}},
};

std::unique_ptr<CGrid> MakeGrid(const CGridCase& c) {
  CConsoleCapture quiet;
  g_iMaxLevel = 3;
  g_iBaseLevel = c.level;
  auto g = std::make_unique<CGrid>();
  for (const auto& r : c.leaves) g->m_pQuadTree->subdiv(r[0], r[1], r[2], r[3], 0);
  g->m_iNbIter = -1;
  g->SetSparseH();
  return g;
}
