// Owner of the node buffer of one image for the live-wire search: width x
// height nodes, row-major, two to a cache line, without predecessors. Large
// buffers are placed so that the system can back them with huge pages: the
// search jumps between rows far apart, and with 4 KiB pages most of its time
// would go to page-table walks and page faults.
#pragma once

#include "scissors/iScissor.h"

#include <cstddef>

class CScissorNodeBuffer {
 public:
  // Largest image the search takes, in pixels (8192 x 8192): its nodes
  // need 32 bytes a pixel, 2 GiB at the bound.
  static constexpr size_t kMaxPixels = size_t(1) << 26;
  // Whether the search of a width x height image fits in the bound.
  static bool Fits(int width, int height) {
    return width > 0 && height > 0 && static_cast<size_t>(width) * height <= kMaxPixels;
  }

  CScissorNodeBuffer() = default;
  // Allocates and initialises width * height nodes; on failure, a zero
  // size or an image beyond kMaxPixels the buffer stays empty.
  CScissorNodeBuffer(int width, int height);
  ~CScissorNodeBuffer();
  CScissorNodeBuffer(const CScissorNodeBuffer&) = delete;
  CScissorNodeBuffer& operator=(const CScissorNodeBuffer&) = delete;
  CScissorNodeBuffer(CScissorNodeBuffer&& other) noexcept;
  CScissorNodeBuffer& operator=(CScissorNodeBuffer&& other) noexcept;

  CScissorNode* Data() const { return m_pNodes; }
  size_t Size() const { return m_uCount; }
  bool IsEmpty() const { return m_uCount == 0; }

 private:
  void Release();

  CScissorNode* m_pNodes = nullptr;
  size_t m_uCount = 0;
};
