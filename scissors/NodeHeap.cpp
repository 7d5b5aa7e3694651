// Binary min-heap of scissor nodes; see NodeHeap.h.
#include "scissors/NodeHeap.h"

#include "scissors/iScissor.h"

#include <algorithm>
#include <limits>

CNodeHeap::CNodeHeap() { Resize(1); }

// One slot more than the capacity is allocated, all of them initialised, so
// that SinkFrom may read the slot after the last entry without a branch.
void CNodeHeap::Resize(int capacity) {
  std::unique_ptr<Entry[]> entries(new Entry[capacity + 1]());
  std::copy(m_aEntries.get(), m_aEntries.get() + m_iCount, entries.get());
  m_aEntries = std::move(entries);
  m_iCapacity = capacity;
}

inline void CNodeHeap::Place(const Entry& entry, int k) {
  m_aEntries[k] = entry;
  entry.m_pNode->m_iHeapIndex = k;
}

void CNodeHeap::Push(CScissorNode* node) {
  if (m_iCount == m_iCapacity) Resize(2 * m_iCapacity);
  m_aEntries[m_iCount] = Entry{node->m_fTotalCost, node};
  ++m_iCount;
  RaiseFrom(m_iCount - 1);
}

CScissorNode* CNodeHeap::RemoveMin() {
  CScissorNode* root = m_aEntries[0].m_pNode;
  --m_iCount;
  if (m_iCount > 0) {
    m_aEntries[0] = m_aEntries[m_iCount];
    SinkRootFromBottom();
  }
  if (m_iCapacity > 1 && 4 * m_iCount <= m_iCapacity) Resize(m_iCapacity / 2);
  root->m_iHeapIndex = -1;
  return root;
}

void CNodeHeap::Update(CScissorNode* node) {
  const int k = node->m_iHeapIndex;
  m_aEntries[k].m_fCost = node->m_fTotalCost;
  if (SinkFrom(k) == k) RaiseFrom(k);
}

// The moving entry is held aside and written once at its final place; the
// entries it passes shift by one level. A node rises only while it is
// strictly cheaper than its parent.
int CNodeHeap::RaiseFrom(int k) {
  const Entry moving = m_aEntries[k];
  while (k > 0) {
    const int parent = (k + 1) / 2 - 1;
    if (!(moving.m_fCost < m_aEntries[parent].m_fCost)) break;
    Place(m_aEntries[parent], k);
    k = parent;
  }
  Place(moving, k);
  return k;
}

// A sinking node swaps with its cheaper child only if that child is strictly
// cheaper; the left child wins a tie between the two. The choice of child is
// computed without a branch: it is a coin toss the processor cannot predict.
int CNodeHeap::SinkFrom(int k) {
  const Entry moving = m_aEntries[k];
  const Entry* entries = m_aEntries.get();
  for (;;) {
    int child = 2 * k + 1;
    if (child >= m_iCount) break;
    const int right = child + 1;
    child += (right < m_iCount) & (entries[right].m_fCost < entries[child].m_fCost);
    if (!(m_aEntries[child].m_fCost < moving.m_fCost)) break;
    Place(m_aEntries[child], k);
    k = child;
  }
  Place(moving, k);
  return k;
}

// The same placement as SinkFrom(0), found the other way round: the hole
// walks down along the cheaper children to the bottom, then the moving entry
// rises back above every entry on that path that is not strictly cheaper.
// The path's costs never decrease downwards, so it stops where SinkFrom
// would have. The entry that replaces the root is the heap's last, which
// usually belongs near the bottom: this takes one comparison per level
// instead of two. The slot after the last entry holds an infinite cost, so a
// missing right child is never chosen and needs no test.
void CNodeHeap::SinkRootFromBottom() {
  Entry* entries = m_aEntries.get();
  const size_t count = static_cast<size_t>(m_iCount);
  entries[count] = Entry{std::numeric_limits<float>::infinity(), nullptr};
  const Entry moving = entries[0];
  size_t hole = 0;
  for (size_t child = 1; child < count; child = 2 * hole + 1) {
    child += entries[child + 1].m_fCost < entries[child].m_fCost;
    entries[hole] = entries[child];
    entries[hole].m_pNode->m_iHeapIndex = static_cast<int>(hole);
    hole = child;
  }
  while (hole > 0) {
    const size_t parent = (hole - 1) / 2;
    if (entries[parent].m_fCost < moving.m_fCost) break;
    entries[hole] = entries[parent];
    entries[hole].m_pNode->m_iHeapIndex = static_cast<int>(hole);
    hole = parent;
  }
  entries[hole] = moving;
  moving.m_pNode->m_iHeapIndex = static_cast<int>(hole);
}
