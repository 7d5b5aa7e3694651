// The children of a tree node that are made together, as one block of N
// nodes: one pointer to the block holds them all. c[k] is child k (null for
// a node without children) and a range-for visits the N in order.
#pragma once

template <class T, int N>
class CChildBlock {
 public:
  class CIterator {
   public:
    explicit CIterator(T* at) : m_pAt(at) {}
    T* operator*() const { return m_pAt; }
    CIterator& operator++() {
      ++m_pAt;
      return *this;
    }
    bool operator!=(const CIterator& o) const { return m_pAt != o.m_pAt; }

   private:
    T* m_pAt;
  };
  T* operator[](int k) const { return m_pBlock ? m_pBlock + k : nullptr; }
  CIterator begin() const { return CIterator(m_pBlock); }
  CIterator end() const { return CIterator(m_pBlock ? m_pBlock + N : nullptr); }
  // The block of N children (null: none).
  T* Block() const { return m_pBlock; }
  void SetBlock(T* block) { m_pBlock = block; }

 private:
  T* m_pBlock = nullptr;
};
