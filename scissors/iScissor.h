// Live-wire search behind the intelligent scissors: one graph node per pixel
// with eight weighted links, a Dijkstra search from a seed pixel that leaves a
// tree of minimum-cost paths, and the read-back of a path to the seed.
// The scissors window owns the node buffer; this unit only computes on it.
#pragma once

#include <cstdint>
#include <vector>

// Search state of a node.
enum { NODE_UNVISITED = 0, NODE_QUEUED = 1, NODE_EXPANDED = 2 };

// Number of links of a node and the pixel offset of each link (rows counted
// downward). Even links are horizontal or vertical, odd links diagonal.
constexpr int SCISSOR_NB_LINKS = 8;
constexpr int g_aiLinkDX[SCISSOR_NB_LINKS] = {+1, +1, 0, -1, -1, -1, 0, +1};
constexpr int g_aiLinkDY[SCISSOR_NB_LINKS] = {0, -1, -1, -1, 0, +1, +1, +1};

// m_cPrevLink of a node without a predecessor.
constexpr uint8_t SCISSOR_NO_PREV = 0xFF;

// One pixel of the image as a graph node, in 32 bytes (two to a cache
// line). A link costs the same in both directions, so a node keeps only the
// costs of its links 0 … 3; link k >= 4 of a node is link k - 4 of the
// neighbour it leads to (GetLinkCost). The predecessor is kept as the link
// that leads to it (GetPrevNode).
struct alignas(32) CScissorNode {
  int16_t m_sColumn = 0;                          // column i of the pixel
  int16_t m_sRow = 0;                             // row j of the pixel
  float m_afLinkCost[SCISSOR_NB_LINKS / 2] = {};  // links 0 … 3 (see above)
  uint8_t m_cState = NODE_UNVISITED;              // NODE_UNVISITED, NODE_QUEUED or NODE_EXPANDED
  uint8_t m_cPrevLink =
      SCISSOR_NO_PREV;  // link towards the seed; none at the seed and when not reached
  // 1 in the two-pixel border band, where every link of the node costs
  // the maximum. Its m_afLinkCost then holds, for each link k, the cost
  // that the neighbour across it pays for its link k + 4 back here.
  uint8_t m_bBand = 0;
  float m_fTotalCost = 0.0f;  // best path cost from the seed found so far
  int m_iHeapIndex = -1;      // position in the priority queue while queued
};

// The cost of link k (0 … 7) of `node`, one of the width x height `nodes`;
// the neighbour across the link must lie in the image.
float GetLinkCost(const CScissorNode* nodes, int width, const CScissorNode& node, int k);

// The next node towards the seed of the last search, or null (the seed, or a
// node the search did not reach).
CScissorNode* GetPrevNode(CScissorNode* nodes, int width, const CScissorNode& node);
const CScissorNode* GetPrevNode(const CScissorNode* nodes, int width, const CScissorNode& node);

// A path as read back from the tree: the first element is the pixel asked
// for, the last one the seed.
typedef std::vector<CScissorNode*> CScissorPath;

// Fills the column, row and eight link costs of every node.
//   nodes   width*height records, row-major (pixel (i, j) at j*width + i),
//           allocated by the caller
//   image   width*height RGB triples, rows of 3*width bytes, row 0 first
// A link across a strong colour edge costs little, a link in a flat area up
// to the largest derivative of the image; the links of the two-pixel border
// band all cost that maximum. A zero width or height does nothing.
void ComputeLinkCosts(CScissorNode* nodes, const unsigned char* image, int width, int height);

// Computes the tree of minimum-cost paths from the seed pixel by a Dijkstra
// search, expanding at most maxExpanded nodes (width*height covers the whole
// image). Afterwards every reached node's predecessor leads back to the seed;
// nodes left queued keep their provisional costs and predecessors. Writes
// "N nodes expanded." (no line end) to the console.
void ComputePathTree(int seedColumn, int seedRow, CScissorNode* nodes, int width, int height,
                     int maxExpanded);

// Appends to path the node of (column, row), then every node reached by
// following the predecessors, so the list runs from the pixel to the seed of the
// last search. A pixel the search did not reach gives one element; a pixel
// outside the image gives none. Neither searches nor changes nodes.
void GetMinimumPath(CScissorPath& path, int column, int row, CScissorNode* nodes, int width,
                    int height);

// Hook for moving a new seed onto the nearest strong edge. Not implemented:
// it says so on the console and leaves the coordinates unchanged.
void SeedSnap(int* column, int* row, const unsigned char* image, int width, int height);
