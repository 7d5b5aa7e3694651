// Binary min-heap of scissor nodes; see NodeHeap.h.
#include "scissors/NodeHeap.h"

#include "scissors/iScissor.h"

#include <algorithm>

CNodeHeap::CNodeHeap()
{
    Resize(1);
}

void CNodeHeap::Resize(int capacity)
{
    std::unique_ptr<CScissorNode*[]> nodes(new CScissorNode*[capacity]);
    std::copy(m_apNodes.get(), m_apNodes.get() + m_iCount, nodes.get());
    m_apNodes = std::move(nodes);
    m_iCapacity = capacity;
}

inline void CNodeHeap::Place(CScissorNode* node, int k)
{
    m_apNodes[k] = node;
    node->m_iHeapIndex = k;
}

void CNodeHeap::Push(CScissorNode* node)
{
    if (m_iCount == m_iCapacity)
        Resize(2 * m_iCapacity);
    Place(node, m_iCount);
    ++m_iCount;
    RaiseFrom(m_iCount - 1);
}

CScissorNode* CNodeHeap::RemoveMin()
{
    CScissorNode* root = m_apNodes[0];
    --m_iCount;
    if (m_iCount > 0)
    {
        Place(m_apNodes[m_iCount], 0);
        SinkFrom(0);
    }
    if (m_iCapacity > 1 && 4 * m_iCount <= m_iCapacity)
        Resize(m_iCapacity / 2);
    root->m_iHeapIndex = -1;
    return root;
}

void CNodeHeap::Update(CScissorNode* node)
{
    const int k = node->m_iHeapIndex;
    if (SinkFrom(k) == k)
        RaiseFrom(k);
}

// The moving node is held aside and written once at its final place; the
// nodes it passes shift by one level.
int CNodeHeap::RaiseFrom(int k)
{
    CScissorNode* node = m_apNodes[k];
    const float cost = node->m_fTotalCost;
    while (k > 0)
    {
        const int parent = (k + 1) / 2 - 1;
        CScissorNode* above = m_apNodes[parent];
        if (!(cost < above->m_fTotalCost))
            break;
        Place(above, k);
        k = parent;
    }
    Place(node, k);
    return k;
}

int CNodeHeap::SinkFrom(int k)
{
    CScissorNode* node = m_apNodes[k];
    const float cost = node->m_fTotalCost;
    for (;;)
    {
        const int left = 2 * k + 1;
        if (left >= m_iCount)
            break;
        int child = left;
        float childCost = m_apNodes[left]->m_fTotalCost;
        const int right = left + 1;
        if (right < m_iCount)
        {
            // The left child wins a tie.
            const float rightCost = m_apNodes[right]->m_fTotalCost;
            if (rightCost < childCost)
            {
                child = right;
                childCost = rightCost;
            }
        }
        if (!(childCost < cost))
            break;
        Place(m_apNodes[child], k);
        k = child;
    }
    Place(node, k);
    return k;
}
