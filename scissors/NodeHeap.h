// Priority queue of the live-wire search: a binary min-heap of node pointers
// ordered on m_fTotalCost. Every move of a node writes its new position into
// the node's m_iHeapIndex, so a cost decrease is repaired in O(log N) at the
// node's own position instead of searching the heap for it. Each slot keeps a
// copy of its node's cost beside the pointer, so that comparisons read the
// heap array only and never the scattered nodes.
#pragma once

#include <memory>

struct CScissorNode;

class CNodeHeap {
 public:
  CNodeHeap();

  bool IsEmpty() const { return m_iCount == 0; }
  int Count() const { return m_iCount; }
  int Capacity() const { return m_iCapacity; }
  // The node at heap position k (0 is the root); k < Count().
  CScissorNode* At(int k) const { return m_aEntries[k].m_pNode; }

  // Adds a node and lets it rise while it is strictly cheaper than its
  // parent. Doubles the capacity when the array is full.
  void Push(CScissorNode* node);

  // Removes and returns the cheapest node (the root); the last element
  // takes its place and sinks. Halves the capacity when the count falls to
  // a quarter of it or less (never below 1). The heap must not be empty.
  CScissorNode* RemoveMin();

  // Restores the order at the node's position after its cost changed:
  // sinks it, and if it did not move, raises it.
  void Update(CScissorNode* node);

 private:
  struct Entry {
    float m_fCost;  // the node's m_fTotalCost when it was last placed
    CScissorNode* m_pNode;
  };

  void Resize(int capacity);
  // Both move the entry at k to its place and return that position.
  int RaiseFrom(int k);
  int SinkFrom(int k);
  void SinkRootFromBottom();
  void Place(const Entry& entry, int k);

  std::unique_ptr<Entry[]> m_aEntries;
  int m_iCount = 0;
  int m_iCapacity = 0;
};
