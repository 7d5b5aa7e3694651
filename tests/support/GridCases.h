// The small grids the interpolation and assembly properties are checked on:
// M = 3 (N = 9, world 0..100), uniform at a level, then some cells made
// leaves, then renumbered and rebuilt.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "grid/Grid.h"

struct CGridCase {
  const char* name;
  int level;
  std::vector<std::array<int, 4>> leaves;  // grid rectangles made leaves
};

extern const std::vector<CGridCase> kGridCases;

// Builds the case's grid (sets g_iMaxLevel and g_iBaseLevel: use under a
// CGlobalsGuard).
std::unique_ptr<CGrid> MakeGrid(const CGridCase& c);
