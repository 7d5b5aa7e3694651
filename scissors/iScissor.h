// Live-wire search behind the intelligent scissors: one graph node per pixel
// with eight weighted links, a Dijkstra search from a seed pixel that leaves a
// tree of minimum-cost paths, and the read-back of a path to the seed.
// The scissors window owns the node buffer; this unit only computes on it.
#pragma once

#include <cstdint>
#include <vector>

// Search state of a node.
enum
{
    NODE_UNVISITED = 0,
    NODE_QUEUED = 1,
    NODE_EXPANDED = 2
};

// Number of links of a node and the pixel offset of each link (rows counted
// downward). Even links are horizontal or vertical, odd links diagonal.
constexpr int SCISSOR_NB_LINKS = 8;
constexpr int g_aiLinkDX[SCISSOR_NB_LINKS] = {+1, +1, 0, -1, -1, -1, 0, +1};
constexpr int g_aiLinkDY[SCISSOR_NB_LINKS] = {0, -1, -1, -1, 0, +1, +1, +1};

// One pixel of the image as a graph node. The fields fill one 64-byte cache
// line and the type is aligned on it, so the search touches one line per
// node.
struct alignas(64) CScissorNode
{
    int16_t m_sColumn = 0;                      // column i of the pixel
    int16_t m_sRow = 0;                         // row j of the pixel
    float m_afLinkCost[SCISSOR_NB_LINKS] = {};  // cost of the link to each neighbour
    uint8_t m_cState = NODE_UNVISITED;          // NODE_UNVISITED, NODE_QUEUED or NODE_EXPANDED
    float m_fTotalCost = 0.0f;                  // best path cost from the seed found so far
    CScissorNode* m_pPrevNode = nullptr;        // next node towards the seed; null at the seed and when not reached
    int m_iHeapIndex = -1;                      // position in the priority queue while queued
};

// A path as read back from the tree: the first element is the pixel asked
// for, the last one the seed.
typedef std::vector<CScissorNode*> CScissorPath;

// Fills the column, row and eight link costs of every node.
//   nodes   width*height records, row-major (pixel (i, j) at j*width + i),
//           allocated by the caller with null predecessors
//   image   width*height RGB triples, rows of 3*width bytes, row 0 first
// A link across a strong colour edge costs little, a link in a flat area up
// to the largest derivative of the image; the links of the two-pixel border
// band all cost that maximum. A zero width or height does nothing.
void ComputeLinkCosts(CScissorNode* nodes, const unsigned char* image, int width, int height);

// Computes the tree of minimum-cost paths from the seed pixel by a Dijkstra
// search, expanding at most maxExpanded nodes (width*height covers the whole
// image). Afterwards every reached node's m_pPrevNode leads back to the seed;
// nodes left queued keep their provisional costs and predecessors. Writes
// "N nodes expanded." (no line end) to the console.
void ComputePathTree(int seedColumn, int seedRow, CScissorNode* nodes, int width, int height,
                     int maxExpanded);

// Appends to path the node of (column, row), then every node reached by
// following m_pPrevNode, so the list runs from the pixel to the seed of the
// last search. A pixel the search did not reach gives one element; a pixel
// outside the image gives none. Neither searches nor changes nodes.
void GetMinimumPath(CScissorPath& path, int column, int row, CScissorNode* nodes, int width,
                    int height);

// Hook for moving a new seed onto the nearest strong edge. Not implemented:
// it says so on the console and leaves the coordinates unchanged.
void SeedSnap(int* column, int* row, const unsigned char* image, int width, int height);
