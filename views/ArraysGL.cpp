#include "views/ArraysGL.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "grid/ModelArrays.h"

namespace {

// A slot's buffers and the build they hold.
struct CSlotBuffers {
  GLuint uVertices = 0, uIndices = 0;
  unsigned uSerial = 0;
};

CSlotBuffers g_aSlots[SLOT_COUNT];
// A buffer made with the slots' buffers. The views' contexts share their
// objects; when every context has gone and a new one starts a new share
// group, this name is no buffer there and every slot is made again.
GLuint g_uProbe = 0;

const GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES, GL_QUADS};

int g_iHaveBuffers = -1;

bool ParseVersionAtLeast15(const char* version) {
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

// The slot's buffers, made (or made again in a new share group) on demand.
CSlotBuffers* Slot(int slot) {
  if (slot < 0 || slot >= SLOT_COUNT || !HaveBufferObjects()) return nullptr;
  if (!g_uProbe || !glIsBuffer(g_uProbe)) {
    for (CSlotBuffers& s : g_aSlots) s = CSlotBuffers();
    glGenBuffers(1, &g_uProbe);
    glBindBuffer(GL_ARRAY_BUFFER, g_uProbe);  // a name becomes a buffer when first bound
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  CSlotBuffers& s = g_aSlots[slot];
  if (!s.uVertices) glGenBuffers(1, &s.uVertices);
  if (!s.uIndices) glGenBuffers(1, &s.uIndices);
  return &s;
}

template <class T>
GLsizeiptr Bytes(const std::vector<T>& v) {
  return static_cast<GLsizeiptr>(v.size() * sizeof(T));
}

// Uploads two float arrays one after the other into the bound array buffer.
void UploadPair(const std::vector<float>& a, const std::vector<float>& b) {
  glBufferData(GL_ARRAY_BUFFER, Bytes(a) + Bytes(b), nullptr, GL_STATIC_DRAW);
  if (!a.empty()) glBufferSubData(GL_ARRAY_BUFFER, 0, Bytes(a), a.data());
  if (!b.empty()) glBufferSubData(GL_ARRAY_BUFFER, Bytes(a), Bytes(b), b.data());
}

// Where the pointers of the second array start: an offset into the bound
// buffer, or client memory.
const void* At(const CSlotBuffers* s, const std::vector<float>& client, GLsizeiptr offset) {
  if (s) return reinterpret_cast<const void*>(static_cast<size_t>(offset));
  return client.data();
}

}  // namespace

bool HaveBufferObjects() {
  if (g_iHaveBuffers < 0) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!version) return false;  // no current context: ask again later
    g_iHaveBuffers = ParseVersionAtLeast15(version) ||
                     (extensions && std::strstr(extensions, "GL_ARB_vertex_buffer_object"));
  }
  return g_iHaveBuffers == 1;
}

void DrawSurfaceArrays(const CSurfaceArrays& s, int slot) {
  if (s.vIndices.empty()) return;
  CSlotBuffers* b = Slot(slot);
  if (b) {
    glBindBuffer(GL_ARRAY_BUFFER, b->uVertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->uIndices);
    if (b->uSerial != s.uSerial) {
      UploadPair(s.vPositions, s.vNormals);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(s.vIndices), s.vIndices.data(), GL_STATIC_DRAW);
      b->uSerial = s.uSerial;
    }
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, At(b, s.vPositions, 0));
  glTexCoordPointer(2, GL_FLOAT, 3 * sizeof(float), At(b, s.vPositions, 0));
  glNormalPointer(GL_FLOAT, 0, At(b, s.vNormals, Bytes(s.vPositions)));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.vIndices.size()), GL_UNSIGNED_INT,
                 b ? nullptr : s.vIndices.data());
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (b) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
}

void DrawColoredArrays(const CColoredArrays& a, int slot) {
  if (a.vRuns.empty()) return;
  const bool indexed = !a.vIndices.empty();
  CSlotBuffers* b = Slot(slot);
  if (b) {
    glBindBuffer(GL_ARRAY_BUFFER, b->uVertices);
    if (indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->uIndices);
    if (b->uSerial != a.uSerial) {
      UploadPair(a.vPositions, a.vColors);
      if (indexed)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(a.vIndices), a.vIndices.data(), GL_STATIC_DRAW);
      b->uSerial = a.uSerial;
    }
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, At(b, a.vPositions, 0));
  glColorPointer(3, GL_FLOAT, 0, At(b, a.vColors, Bytes(a.vPositions)));
  for (const CDrawRun& r : a.vRuns) {
    if (r.iCount <= 0) continue;
    if (r.fSize > 0) {
      if (r.iPrimitive == PRIM_POINTS)
        glPointSize(r.fSize);
      else
        glLineWidth(r.fSize);
    }
    if (!indexed) {
      glDrawArrays(kModes[r.iPrimitive], r.iFirst, r.iCount);
      continue;
    }
    const size_t first = static_cast<size_t>(r.iFirst);
    const void* at = b ? reinterpret_cast<const void*>(first * sizeof(unsigned))
                       : static_cast<const void*>(a.vIndices.data() + first);
    glDrawElements(kModes[r.iPrimitive], r.iCount, GL_UNSIGNED_INT, at);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (b) {
    if (indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // The last vertex drawn gives the current colour, as glColor calls would.
  const size_t last = indexed ? a.vIndices.back() : a.vColors.size() / 3 - 1;
  if (!a.vColors.empty()) glColor3fv(&a.vColors[3 * last]);
}
