// The thin GL back-end of the model's drawing: it sends the plain arrays the
// model builds (grid/ModelArrays.h) as vertex arrays, from buffer objects
// where the context has them (uploaded once per build, drawn from video
// memory every frame after) and from client memory otherwise. It does no
// model arithmetic: what it draws is what the arrays hold.
#pragma once

struct CSurfaceArrays;
struct CColoredArrays;

// One set of buffer objects per kind of arrays, refilled by every new build
// of that kind. SLOT_CLIENT draws from client memory (arrays made for one
// frame).
enum EArraysSlot {
  SLOT_CLIENT = -1,
  SLOT_SURFACE_3D = 0,
  SLOT_SURFACE_2D,
  SLOT_GRID_3D,
  SLOT_GRID_2D,
  SLOT_COUNT
};

// The triangles with their normals, and the positions' x, y as texture
// coordinates. The current colour, texture and matrices are the caller's.
void DrawSurfaceArrays(const CSurfaceArrays& s, int slot);
// Every run with its vertex colours, setting the line width or point size
// of the runs that have one. Afterwards the current colour is the last
// vertex's, as if each vertex had been given with glColor.
void DrawColoredArrays(const CColoredArrays& a, int slot);
// Whether the current context has buffer objects (GL 1.5 or
// GL_ARB_vertex_buffer_object); without them every slot draws from client
// memory.
bool HaveBufferObjects();
