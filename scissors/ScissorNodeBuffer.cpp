// Node buffer of the live-wire search; see ScissorNodeBuffer.h.
#include "scissors/ScissorNodeBuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kCacheLine = 64;

}  // namespace

CScissorNodeBuffer::CScissorNodeBuffer(int width, int height) {
  if (!Fits(width, height)) return;
  const size_t count = static_cast<size_t>(width) * height;
  if (count > static_cast<size_t>(-1) / sizeof(CScissorNode) - kHugePage) return;
  // Buffers of a huge page or more start on a huge-page boundary and are
  // rounded up to whole huge pages; smaller ones on a cache line.
  size_t bytes = count * sizeof(CScissorNode);
  size_t alignment = kCacheLine;
  if (bytes >= kHugePage) {
    alignment = kHugePage;
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  } else {
    bytes = (bytes + alignment - 1) / alignment * alignment;
  }
  void* memory = std::aligned_alloc(alignment, bytes);
  if (!memory) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (alignment == kHugePage)
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: failure only costs speed
#endif
  m_pNodes = static_cast<CScissorNode*>(memory);
  m_uCount = count;
  for (size_t p = 0; p < count; ++p) new (m_pNodes + p) CScissorNode();
}

CScissorNodeBuffer::~CScissorNodeBuffer() { Release(); }

CScissorNodeBuffer::CScissorNodeBuffer(CScissorNodeBuffer&& other) noexcept
    : m_pNodes(std::exchange(other.m_pNodes, nullptr)), m_uCount(std::exchange(other.m_uCount, 0)) {
}

CScissorNodeBuffer& CScissorNodeBuffer::operator=(CScissorNodeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    m_pNodes = std::exchange(other.m_pNodes, nullptr);
    m_uCount = std::exchange(other.m_uCount, 0);
  }
  return *this;
}

void CScissorNodeBuffer::Release() {
  // The nodes are trivially destructible: the memory goes back as it is.
  std::free(m_pNodes);
  m_pNodes = nullptr;
  m_uCount = 0;
}
