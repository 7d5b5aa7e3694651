// Live-wire search: link costs, minimum path tree, path read-back.
#include "scissors/iScissor.h"

#include "scissors/NodeHeap.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{

// Sum over the three channels of the squared numerator of each link's
// derivative at an interior pixel. row0, row1, row2 point at the pixel's
// column in the rows above, at and below it.
void LinkNumeratorSquares(const unsigned char* row0, const unsigned char* row1,
                          const unsigned char* row2, int sums[SCISSOR_NB_LINKS])
{
    for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
        sums[k] = 0;
    for (int c = 0; c < 3; ++c)
    {
        // P(dx, dy) of this channel.
        const int pUL = row0[c - 3], pU = row0[c], pUR = row0[c + 3];
        const int pL = row1[c - 3], pR = row1[c + 3];
        const int pDL = row2[c - 3], pD = row2[c], pDR = row2[c + 3];
        const int n[SCISSOR_NB_LINKS] = {
            pU + pUR - pD - pDR,  // straight links: pairs on either side
            pU - pR,              // diagonal links: the two flanking pixels
            pUL + pL - pR - pUR,
            pU - pL,
            pU + pUL - pD - pDL,
            pD - pL,
            pDL + pL - pR - pDR,
            pD - pR,
        };
        for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
            sums[k] += n[k] * n[k];
    }
}

}  // namespace

void ComputeLinkCosts(CScissorNode* nodes, const unsigned char* image, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;

    // First pass: the colour derivative of every link, D = sqrt((Dr^2 + Dg^2
    // + Db^2) / 3) with D = |n| / 4 on straight links and |n| / 2 on diagonal
    // ones. With S the integer sum of n^2 over the channels that is
    // sqrt(S / 48) and sqrt(S / 12); both divisions round once, exactly as
    // dividing the exact S / 16 or S / 4 by 3 would.
    float maxD = 0.0f;
    const int rowBytes = 3 * width;
    for (int j = 0; j < height; ++j)
    {
        const bool bandRow = j < 2 || j >= height - 2;
        CScissorNode* node = nodes + static_cast<size_t>(j) * width;
        const unsigned char* row1 = image + static_cast<size_t>(j) * rowBytes;
        for (int i = 0; i < width; ++i, ++node)
        {
            node->m_sColumn = static_cast<int16_t>(i);
            node->m_sRow = static_cast<int16_t>(j);
            if (bandRow || i < 2 || i >= width - 2)
            {
                for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
                    node->m_afLinkCost[k] = 0.0f;
                continue;
            }
            const unsigned char* at = row1 + 3 * i;
            int sums[SCISSOR_NB_LINKS];
            LinkNumeratorSquares(at - rowBytes, at, at + rowBytes, sums);
            for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
            {
                const double divisor = (k % 2 == 0) ? 48.0 : 12.0;
                const float d = static_cast<float>(std::sqrt(sums[k] / divisor));
                node->m_afLinkCost[k] = d;
                if (d > maxD)
                    maxD = d;
            }
        }
    }

    // Second pass: cost = (maxD - D), times 1/sqrt(2) on straight links, so
    // that a diagonal step costs sqrt(2) times a straight one of the same
    // derivative. maxD is the largest stored derivative, so the strongest
    // link costs exactly 0 and no cost is negative.
    const double straightFactor = 1.0 / std::sqrt(2.0);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t p = 0; p < count; ++p)
    {
        float* costs = nodes[p].m_afLinkCost;
        for (int k = 0; k < SCISSOR_NB_LINKS; k += 2)
        {
            costs[k] = static_cast<float>((double(maxD) - costs[k]) * straightFactor);
            costs[k + 1] = static_cast<float>(double(maxD) - costs[k + 1]);
        }
    }
}

void ComputePathTree(int seedColumn, int seedRow, CScissorNode* nodes, int width, int height,
                     int maxExpanded)
{
    const size_t count = (width > 0 && height > 0) ? static_cast<size_t>(width) * height : 0;
    for (size_t p = 0; p < count; ++p)
    {
        nodes[p].m_cState = NODE_UNVISITED;
        nodes[p].m_pPrevNode = nullptr;
    }

    int expanded = 0;
    if (seedColumn >= 0 && seedColumn < width && seedRow >= 0 && seedRow < height)
    {
        CScissorNode* seed = nodes + static_cast<size_t>(seedRow) * width + seedColumn;
        seed->m_fTotalCost = 0.0f;
        CNodeHeap heap;
        heap.Push(seed);

        ptrdiff_t linkStep[SCISSOR_NB_LINKS];
        for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
            linkStep[k] = static_cast<ptrdiff_t>(g_aiLinkDY[k]) * width + g_aiLinkDX[k];

        while (!heap.IsEmpty())
        {
            CScissorNode* q = heap.RemoveMin();
            q->m_cState = NODE_EXPANDED;
            ++expanded;

            const int i = q->m_sColumn, j = q->m_sRow;
            const bool inner = i > 0 && i < width - 1 && j > 0 && j < height - 1;
            for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
            {
                if (!inner)
                {
                    const int ri = i + g_aiLinkDX[k], rj = j + g_aiLinkDY[k];
                    if (ri < 0 || ri >= width || rj < 0 || rj >= height)
                        continue;
                }
                CScissorNode* r = q + linkStep[k];
                if (r->m_cState == NODE_EXPANDED)
                    continue;
                // The sum of two floats rounded once to float equals the
                // double sum rounded to float: double has more than twice
                // float's precision, so the double rounding is innocuous.
                const float c = q->m_afLinkCost[k] + q->m_fTotalCost;
                if (r->m_cState == NODE_UNVISITED)
                {
                    r->m_fTotalCost = c;
                    r->m_cState = NODE_QUEUED;
                    r->m_pPrevNode = q;
                    heap.Push(r);
                }
                else if (r->m_cState == NODE_QUEUED)
                {
                    if (c < r->m_fTotalCost)
                    {
                        r->m_fTotalCost = c;
                        r->m_pPrevNode = q;
                        heap.Update(r);
                    }
                }
                else
                {
                    std::cout << "wrong node state 2!" << std::endl;
                }
            }
            if (expanded >= maxExpanded)
                break;
        }
    }
    std::cout << expanded << " nodes expanded." << std::flush;
}

void GetMinimumPath(CScissorPath& path, int column, int row, CScissorNode* nodes, int width,
                    int height)
{
    if (column < 0 || column >= width || row < 0 || row >= height)
        return;
    // A tree has no cycle; the bound only keeps a damaged buffer from
    // looping for ever.
    size_t remaining = static_cast<size_t>(width) * height;
    for (CScissorNode* node = nodes + static_cast<size_t>(row) * width + column;
         node != nullptr && remaining > 0; node = node->m_pPrevNode, --remaining)
        path.push_back(node);
}

void SeedSnap(int* column, int* row, const unsigned char* image, int width, int height)
{
    (void)column;
    (void)row;
    (void)image;
    (void)width;
    (void)height;
    std::cout << "SeedSnap in iScissor: to be implemented for extra credits!" << std::endl;
}
