// Live-wire search: link costs, minimum path tree, path read-back.
#include "scissors/iScissor.h"

#include "scissors/NodeHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// Three consecutive rows of the image as float planes, one per channel, so
// that the sums of one row can be computed four pixels at a time. Pixel
// values, their differences, squares and the sums of three squares are
// integers below 2^24, so float arithmetic on them is exact.
class CRowPlanes {
 public:
  CRowPlanes(const unsigned char* image, int width)
      : m_pImage(image), m_iWidth(width), m_Data(static_cast<size_t>(9) * width) {}

  // Makes rows j - 1, j and j + 1 available; they must lie in the image.
  void Center(int j) {
    for (int dy = -1; dy <= 1; ++dy) {
      const int row = j + dy;
      const int slot = row % 3;
      if (m_aiSlotRow[slot] == row) continue;
      const unsigned char* in = m_pImage + static_cast<size_t>(row) * 3 * m_iWidth;
      float* r = SlotPlane(slot, 0);
      float* g = SlotPlane(slot, 1);
      float* b = SlotPlane(slot, 2);
      for (int x = 0; x < m_iWidth; ++x) {
        r[x] = in[3 * x];
        g[x] = in[3 * x + 1];
        b[x] = in[3 * x + 2];
      }
      m_aiSlotRow[slot] = row;
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int c = 0; c < 3; ++c) m_apPlanes[dy + 1][c] = SlotPlane((j + dy) % 3, c);
  }

  // Channel c of row centre + dy, dy in -1 … 1.
  const float* Plane(int dy, int c) const { return m_apPlanes[dy + 1][c]; }

 private:
  float* SlotPlane(int slot, int c) {
    return m_Data.data() + (3 * slot + c) * static_cast<size_t>(m_iWidth);
  }

  const unsigned char* m_pImage;
  int m_iWidth;
  std::vector<float> m_Data;
  int m_aiSlotRow[3] = {-1, -1, -1};
  const float* m_apPlanes[3][3] = {};
};

// Sums over the three channels of the squared numerator of every link's
// derivative, for pixels of the centre row of rows. Even links measure the
// difference of the two pixel pairs on either side of the link, odd links the
// difference of the two pixels that flank it. The sums are integers below
// 2^24 held as floats.
__attribute__((always_inline)) inline void PixelSums(const CRowPlanes& rows, int i,
                                                     float s[SCISSOR_NB_LINKS]) {
  for (int k = 0; k < SCISSOR_NB_LINKS; ++k) s[k] = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float* up = rows.Plane(-1, c) + i;
    const float* at = rows.Plane(0, c) + i;
    const float* down = rows.Plane(1, c) + i;
    const float n[SCISSOR_NB_LINKS] = {
        (up[0] + up[1]) - (down[0] + down[1]),   up[0] - at[1],
        (up[-1] + at[-1]) - (at[1] + up[1]),     up[0] - at[-1],
        (up[0] + up[-1]) - (down[0] + down[-1]), down[0] - at[-1],
        (down[-1] + at[-1]) - (at[1] + down[1]), down[0] - at[1],
    };
    for (int k = 0; k < SCISSOR_NB_LINKS; ++k) s[k] += n[k] * n[k];
  }
}

#ifdef __SSE2__
// The same for the four pixels i … i + 3. The links are taken in two halves
// so that the accumulators and the loaded pixels fit in the registers.
__attribute__((always_inline)) inline void QuadSums(const CRowPlanes& rows, int i,
                                                    __m128 s[SCISSOR_NB_LINKS]) {
  for (int k = 0; k < SCISSOR_NB_LINKS; ++k) s[k] = _mm_setzero_ps();
  for (int c = 0; c < 3; ++c) {
    const float* up = rows.Plane(-1, c) + i;
    const float* at = rows.Plane(0, c) + i;
    const float* down = rows.Plane(1, c) + i;
    const __m128 pU = _mm_loadu_ps(up), pD = _mm_loadu_ps(down);
    const __m128 pL = _mm_loadu_ps(at - 1), pR = _mm_loadu_ps(at + 1);
    {
      const __m128 pUR = _mm_loadu_ps(up + 1), pDR = _mm_loadu_ps(down + 1),
                   pUL = _mm_loadu_ps(up - 1);
      const __m128 n0 = _mm_sub_ps(_mm_add_ps(pU, pUR), _mm_add_ps(pD, pDR));
      const __m128 n1 = _mm_sub_ps(pU, pR);
      const __m128 n2 = _mm_sub_ps(_mm_add_ps(pUL, pL), _mm_add_ps(pR, pUR));
      const __m128 n3 = _mm_sub_ps(pU, pL);
      s[0] = _mm_add_ps(s[0], _mm_mul_ps(n0, n0));
      s[1] = _mm_add_ps(s[1], _mm_mul_ps(n1, n1));
      s[2] = _mm_add_ps(s[2], _mm_mul_ps(n2, n2));
      s[3] = _mm_add_ps(s[3], _mm_mul_ps(n3, n3));
    }
    {
      const __m128 pUL = _mm_loadu_ps(up - 1), pDL = _mm_loadu_ps(down - 1),
                   pDR = _mm_loadu_ps(down + 1);
      const __m128 n4 = _mm_sub_ps(_mm_add_ps(pU, pUL), _mm_add_ps(pD, pDL));
      const __m128 n5 = _mm_sub_ps(pD, pL);
      const __m128 n6 = _mm_sub_ps(_mm_add_ps(pDL, pL), _mm_add_ps(pR, pDR));
      const __m128 n7 = _mm_sub_ps(pD, pR);
      s[4] = _mm_add_ps(s[4], _mm_mul_ps(n4, n4));
      s[5] = _mm_add_ps(s[5], _mm_mul_ps(n5, n5));
      s[6] = _mm_add_ps(s[6], _mm_mul_ps(n6, n6));
      s[7] = _mm_add_ps(s[7], _mm_mul_ps(n7, n7));
    }
  }
}
#endif

// Largest sums of the straight and of the diagonal links over the pixels
// i0 <= i < i1 of the centre row, merged into maxStraight and maxDiagonal.
void RowMaxima(const CRowPlanes& rows, int i0, int i1, float* maxStraight, float* maxDiagonal) {
  int i = i0;
#ifdef __SSE2__
  __m128 straight = _mm_set1_ps(*maxStraight), diagonal = _mm_set1_ps(*maxDiagonal);
  for (; i + 4 <= i1; i += 4) {
    __m128 s[SCISSOR_NB_LINKS];
    QuadSums(rows, i, s);
    straight = _mm_max_ps(straight, _mm_max_ps(_mm_max_ps(s[0], s[2]), _mm_max_ps(s[4], s[6])));
    diagonal = _mm_max_ps(diagonal, _mm_max_ps(_mm_max_ps(s[1], s[3]), _mm_max_ps(s[5], s[7])));
  }
  float lanes[4];
  _mm_storeu_ps(lanes, straight);
  *maxStraight = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  _mm_storeu_ps(lanes, diagonal);
  *maxDiagonal = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
  for (; i < i1; ++i) {
    float s[SCISSOR_NB_LINKS];
    PixelSums(rows, i, s);
    for (int k = 0; k < SCISSOR_NB_LINKS; k += 2) {
      *maxStraight = std::max(*maxStraight, s[k]);
      *maxDiagonal = std::max(*maxDiagonal, s[k + 1]);
    }
  }
}

// The sums of the pixels i0 <= i < i1 of the centre row as integers:
// sums[8 * (i - i0) + k] is the sum of link k of pixel i.
void RowSums(const CRowPlanes& rows, int i0, int i1, int* sums) {
  int i = i0;
#ifdef __SSE2__
  for (; i + 4 <= i1; i += 4) {
    __m128 s[SCISSOR_NB_LINKS];
    QuadSums(rows, i, s);
    // Transposed so that each pixel's eight sums are contiguous.
    _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
    _MM_TRANSPOSE4_PS(s[4], s[5], s[6], s[7]);
    int* out = sums + SCISSOR_NB_LINKS * (i - i0);
    for (int p = 0; p < 4; ++p) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * p), _mm_cvttps_epi32(s[p]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * p + 4), _mm_cvttps_epi32(s[4 + p]));
    }
  }
#endif
  for (; i < i1; ++i) {
    float s[SCISSOR_NB_LINKS];
    PixelSums(rows, i, s);
    for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
      sums[SCISSOR_NB_LINKS * (i - i0) + k] = static_cast<int>(s[k]);
  }
}

// The colour derivative of a link from its sum S of squared numerators:
// D = sqrt((Dr^2 + Dg^2 + Db^2) / 3) with Dc = |n| / 4 on straight links and
// |n| / 2 on diagonal ones, that is sqrt(S / 48) and sqrt(S / 12). Both
// divisions round once, exactly as dividing the exact S / 16 or S / 4 by 3
// would, and the result is rounded to float as it is stored.
float StraightDerivative(int sum) { return static_cast<float>(std::sqrt(sum / 48.0)); }

float DiagonalDerivative(int sum) { return static_cast<float>(std::sqrt(sum / 12.0)); }

// Link costs from derivatives: (maxD - D), times 1/sqrt(2) on straight links,
// so that a diagonal step costs sqrt(2) times a straight one of the same
// derivative.
float StraightCost(float maxD, int sum) {
  static const double straightFactor = 1.0 / std::sqrt(2.0);
  return static_cast<float>((double(maxD) - StraightDerivative(sum)) * straightFactor);
}

float DiagonalCost(float maxD, int sum) {
  return static_cast<float>(double(maxD) - DiagonalDerivative(sum));
}

// Cost of a link as a function of its sum: either a table over every sum up
// to the largest one, when the image has more links than the table entries,
// or the formula itself.
class CCostOfSum {
 public:
  CCostOfSum(float maxD, int maxStraight, int maxDiagonal, size_t links) : m_fMaxD(maxD) {
    if (static_cast<size_t>(maxStraight) + maxDiagonal + 2 > links) return;
    m_afStraight.resize(static_cast<size_t>(maxStraight) + 1);
    m_afDiagonal.resize(static_cast<size_t>(maxDiagonal) + 1);
    for (int s = 0; s <= maxStraight; ++s) m_afStraight[s] = StraightCost(maxD, s);
    for (int s = 0; s <= maxDiagonal; ++s) m_afDiagonal[s] = DiagonalCost(maxD, s);
  }

  // Writes the eight costs of one pixel from its eight sums.
  void Fill(float costs[SCISSOR_NB_LINKS], const int sums[SCISSOR_NB_LINKS]) const {
    if (!m_afStraight.empty()) {
      const float* straight = m_afStraight.data();
      const float* diagonal = m_afDiagonal.data();
      for (int k = 0; k < SCISSOR_NB_LINKS; k += 2) {
        costs[k] = straight[sums[k]];
        costs[k + 1] = diagonal[sums[k + 1]];
      }
      return;
    }
    for (int k = 0; k < SCISSOR_NB_LINKS; k += 2) {
      costs[k] = StraightCost(m_fMaxD, sums[k]);
      costs[k + 1] = DiagonalCost(m_fMaxD, sums[k + 1]);
    }
  }

 private:
  float m_fMaxD;
  std::vector<float> m_afStraight, m_afDiagonal;
};

}  // namespace

void ComputeLinkCosts(CScissorNode* nodes, const unsigned char* image, int width, int height) {
  if (width <= 0 || height <= 0) return;

  // Pixels within two of the border have all derivatives 0; the others
  // are i0 <= i < i1, j0 <= j < j1.
  const int i0 = 2, i1 = std::max(i0, width - 2), j0 = 2, j1 = std::max(j0, height - 2);
  const int interiorWidth = i1 - i0;
  const bool hasInterior = interiorWidth > 0 && j1 > j0;
  CRowPlanes rows(image, width);

  // maxD, the largest stored derivative: derivatives grow with their sums,
  // so it comes from the largest sum of each kind of link. Since maxD is
  // itself a stored derivative, the strongest link costs exactly 0 and no
  // cost is negative.
  float maxStraight = 0.0f, maxDiagonal = 0.0f;
  for (int j = j0; hasInterior && j < j1; ++j) {
    rows.Center(j);
    RowMaxima(rows, i0, i1, &maxStraight, &maxDiagonal);
  }
  const float maxD = std::max(StraightDerivative(static_cast<int>(maxStraight)),
                              DiagonalDerivative(static_cast<int>(maxDiagonal)));
  const size_t links =
      hasInterior ? static_cast<size_t>(SCISSOR_NB_LINKS) * interiorWidth * (j1 - j0) : 0;
  const CCostOfSum costOfSum(maxD, static_cast<int>(maxStraight), static_cast<int>(maxDiagonal),
                             links);

  // Links of the two-pixel border band all cost the maximum. A band node
  // holds, for each of its links 0 … 3, the cost the neighbour across it
  // pays to come back (the maximum when that neighbour is in the band too,
  // or outside the image); an interior node its own costs of links 0 … 3,
  // which its neighbours across them read for their links 4 … 7.
  float bandCosts[SCISSOR_NB_LINKS];
  for (int k = 0; k < SCISSOR_NB_LINKS; k += 2) {
    bandCosts[k] = StraightCost(maxD, 0);
    bandCosts[k + 1] = DiagonalCost(maxD, 0);
  }
  for (int j = 0; j < height; ++j) {
    CScissorNode* row = nodes + static_cast<size_t>(j) * width;
    const bool interiorRow = hasInterior && j >= j0 && j < j1;
    for (int i = 0; i < width; ++i) {
      CScissorNode& node = row[i];
      node.m_sColumn = static_cast<int16_t>(i);
      node.m_sRow = static_cast<int16_t>(j);
      node.m_bBand = !(interiorRow && i >= i0 && i < i1);
      if (node.m_bBand) std::copy(bandCosts, bandCosts + SCISSOR_NB_LINKS / 2, node.m_afLinkCost);
    }
  }
  std::vector<int> sums(static_cast<size_t>(SCISSOR_NB_LINKS) * interiorWidth);
  for (int j = j0; hasInterior && j < j1; ++j) {
    rows.Center(j);
    RowSums(rows, i0, i1, sums.data());
    CScissorNode* row = nodes + static_cast<size_t>(j) * width;
    for (int i = i0; i < i1; ++i) {
      float costs[SCISSOR_NB_LINKS];
      costOfSum.Fill(costs, &sums[SCISSOR_NB_LINKS * (i - i0)]);
      CScissorNode& node = row[i];
      std::copy(costs, costs + SCISSOR_NB_LINKS / 2, node.m_afLinkCost);
      for (int k = SCISSOR_NB_LINKS / 2; k < SCISSOR_NB_LINKS; ++k) {
        CScissorNode& r = nodes[static_cast<size_t>(j + g_aiLinkDY[k]) * width + i + g_aiLinkDX[k]];
        if (r.m_bBand) r.m_afLinkCost[k - SCISSOR_NB_LINKS / 2] = costs[k];
      }
    }
  }
}

namespace {

// The relaxation of one link of the expanded node q towards r. An unvisited
// r is queued with the new cost; a queued r takes the new cost only when it
// is strictly lower; an expanded r is left alone. The decision is computed
// without branches and taken as one, which the processor predicts well: most
// links change nothing.
inline void Relax(CNodeHeap& heap, CScissorNode* q, CScissorNode* r, float linkCost,
                  uint8_t backLink) {
  const uint8_t state = r->m_cState;
  // The sum of two floats rounded once to float equals their double sum
  // rounded to float: double has more than twice float's precision.
  const float c = linkCost + q->m_fTotalCost;
  const bool better = (state == NODE_UNVISITED) | ((state == NODE_QUEUED) & (c < r->m_fTotalCost));
  if (better) {
    r->m_fTotalCost = c;
    r->m_cPrevLink = backLink;
    if (state == NODE_UNVISITED) {
      r->m_cState = NODE_QUEUED;
      heap.Push(r);
    } else {
      heap.Update(r);
    }
  } else if (state > NODE_EXPANDED) {
    std::cout << "wrong node state 2!" << std::endl;
  }
}

}  // namespace

void ComputePathTree(int seedColumn, int seedRow, CScissorNode* nodes, int width, int height,
                     int maxExpanded) {
  const size_t count = (width > 0 && height > 0) ? static_cast<size_t>(width) * height : 0;
  for (size_t p = 0; p < count; ++p) {
    nodes[p].m_cState = NODE_UNVISITED;
    nodes[p].m_cPrevLink = SCISSOR_NO_PREV;
  }

  int expanded = 0;
  if (seedColumn >= 0 && seedColumn < width && seedRow >= 0 && seedRow < height) {
    CScissorNode* seed = nodes + static_cast<size_t>(seedRow) * width + seedColumn;
    seed->m_fTotalCost = 0.0f;
    CNodeHeap heap;
    heap.Push(seed);

    ptrdiff_t linkStep[SCISSOR_NB_LINKS];
    for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
      linkStep[k] = static_cast<ptrdiff_t>(g_aiLinkDY[k]) * width + g_aiLinkDX[k];
    // The band's costs: node (0, 0) is in the band, and so are, or lie
    // outside, its neighbours across links 0 and 1, so it holds them.
    const float bandCost[2] = {nodes[0].m_afLinkCost[0], nodes[0].m_afLinkCost[1]};

    while (!heap.IsEmpty()) {
      CScissorNode* q = heap.RemoveMin();
      q->m_cState = NODE_EXPANDED;
      ++expanded;

      // Links in order 0 … 7, each relaxed with its back link (k + 4)
      // mod 8. An interior node's links 4 … 7 cost what the neighbour's
      // links 0 … 3 do; a band node's links all cost the maximum, and
      // only band nodes have neighbours outside the image.
      if (!q->m_bBand) {
#pragma GCC unroll 4
        for (int k = 0; k < SCISSOR_NB_LINKS / 2; ++k)
          Relax(heap, q, q + linkStep[k], q->m_afLinkCost[k], uint8_t(k + 4));
#pragma GCC unroll 4
        for (int k = SCISSOR_NB_LINKS / 2; k < SCISSOR_NB_LINKS; ++k) {
          CScissorNode* r = q + linkStep[k];
          Relax(heap, q, r, r->m_afLinkCost[k - 4], uint8_t(k - 4));
        }
      } else {
        const int i = q->m_sColumn, j = q->m_sRow;
        for (int k = 0; k < SCISSOR_NB_LINKS; ++k) {
          const int ri = i + g_aiLinkDX[k], rj = j + g_aiLinkDY[k];
          if (ri >= 0 && ri < width && rj >= 0 && rj < height)
            Relax(heap, q, q + linkStep[k], bandCost[k & 1], uint8_t((k + 4) & 7));
        }
      }
      if (expanded >= maxExpanded) break;
    }
  }
  std::cout << expanded << " nodes expanded." << std::flush;
}

namespace {

ptrdiff_t LinkStep(int width, int k) {
  return static_cast<ptrdiff_t>(g_aiLinkDY[k]) * width + g_aiLinkDX[k];
}

}  // namespace

float GetLinkCost(const CScissorNode* nodes, int width, const CScissorNode& node, int k) {
  if (node.m_bBand) return nodes[0].m_afLinkCost[k & 1];
  if (k < SCISSOR_NB_LINKS / 2) return node.m_afLinkCost[k];
  return (&node + LinkStep(width, k))->m_afLinkCost[k - SCISSOR_NB_LINKS / 2];
}

CScissorNode* GetPrevNode(CScissorNode* nodes, int width, const CScissorNode& node) {
  if (node.m_cPrevLink >= SCISSOR_NB_LINKS) return nullptr;
  return nodes + ((&node - nodes) + LinkStep(width, node.m_cPrevLink));
}

const CScissorNode* GetPrevNode(const CScissorNode* nodes, int width, const CScissorNode& node) {
  return GetPrevNode(const_cast<CScissorNode*>(nodes), width, node);
}

void GetMinimumPath(CScissorPath& path, int column, int row, CScissorNode* nodes, int width,
                    int height) {
  if (column < 0 || column >= width || row < 0 || row >= height) return;
  // A tree has no cycle; the bound only keeps a damaged buffer from
  // looping for ever.
  size_t remaining = static_cast<size_t>(width) * height;
  for (CScissorNode* node = nodes + static_cast<size_t>(row) * width + column;
       node != nullptr && remaining > 0; node = GetPrevNode(nodes, width, *node), --remaining)
    path.push_back(node);
}

void SeedSnap(int* column, int* row, const unsigned char* image, int width, int height) {
  (void)column;
  (void)row;
  (void)image;
  (void)width;
  (void)height;
  std::cout << "SeedSnap in iScissor: to be implemented for extra credits!" << std::endl;
}
