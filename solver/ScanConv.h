// Rasterisation of discontinuity curves onto the grid, one segment at a time.
// Position gaps are walked over the lattice of finest cells and mark the
// triangles of those cells (cell mask bits 1, 2, 4, 8); creases are walked
// over the grid points and set a bit in the point mask. Both refine the quad
// tree to its finest level along the segment. CGrid::SetDiscMap drives them.
#pragma once

class CQuadT;

// Triangle bits of a cell mask: the triangle next to the cell's y0, x1, y1
// and x0 side.
enum { TRI_Y0 = 1, TRI_X1 = 2, TRI_Y1 = 4, TRI_X0 = 8, TRI_ALL = 15 };

// trunc(v) (toward zero) limited to [lo, hi]; NaN gives lo. Curve nodes come
// from files and drags, so no coordinate is cast to int unchecked.
int TruncClamp(double v, int lo, int hi);

// The triangle (TRI_*) of finest cell (i, j) that holds grid point (x, y),
// by the offsets (a, b) of the point from the cell centre.
int TriangleOfPoint(double x, double y, int i, int j);

// Marks finest cell (i, j) with triangle bits m: only when 0 <= i < W,
// 0 <= j < H and the cell lies inside the root, refines the tree so that the
// cell [i, i+1] x [j, j+1] is a leaf, ors m into its mask and completes a
// mask holding three of the four triangle bits to all four. m = 0 only
// refines. Returns the cell, or null when skipped.
CQuadT* MarkGridCell(CQuadT* root, int i, int j, int m, int W, int H);

// Position discontinuity. g0, g1: the segment's end points in continuous
// grid coordinates ({x, y}); W, H: the marking window in cells
// (m_iGridSize - 1 each); root: the quad tree's root. Dispatches to the x
// walk when |x1 - x0| > |y1 - y0|, else to the y walk.
void scan_conv_line0(const double g0[2], const double g1[2], int W, int H, CQuadT* root);
void scan_conv_line0_x(const double g0[2], const double g1[2], int W, int H, CQuadT* root);
void scan_conv_line0_y(const double g0[2], const double g1[2], int W, int H, CQuadT* root);

// Normal discontinuity. pointMask: the grid's point mask, indexed W * j + i;
// bit: the bit to or into it (1); W, H: the window in points (m_iGridSize
// each). Refines the finest cells holding both end points, then dispatches
// like scan_conv_line0.
void scan_conv_line(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                    CQuadT* root);
void scan_conv_line_x(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                      CQuadT* root);
void scan_conv_line_y(const double g0[2], const double g1[2], int* pointMask, int bit, int W, int H,
                      CQuadT* root);
