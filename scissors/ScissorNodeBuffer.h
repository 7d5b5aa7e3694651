// Owner of the node buffer of one image for the live-wire search: width x
// height nodes, row-major, each on its own cache line, with null
// predecessors. Large buffers are placed so that the system can back them
// with huge pages: the search jumps between rows far apart, and with 4 KiB
// pages most of its time would go to page-table walks and page faults.
#pragma once

#include "scissors/iScissor.h"

#include <cstddef>

class CScissorNodeBuffer
{
public:
    CScissorNodeBuffer() = default;
    // Allocates and initialises width * height nodes; on failure (or a zero
    // size) the buffer stays empty.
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
