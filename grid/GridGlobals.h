// Process-wide settings of the grid model: which resolution is in use and the
// levels a new grid is made with (changed only by loading a grid file).
#pragma once

extern int g_bHighRes;    // 0 low resolution in use, 1 high resolution
extern int g_iBaseLevel;  // base level of the grid made at start-up (5)
extern int g_iMaxLevel;   // max level M of every CGrid::Initialize (7)
