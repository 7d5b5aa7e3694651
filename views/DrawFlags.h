// The flag words the two views hand to the model drawing (CGrid::Draw): the
// draw flags of each view's m_uShowFlags, the 2D view's interface flags
// (m_uInterfaceFlags) and the indices of the three texture objects made from
// the photograph and shared by both views.
#pragma once

enum : unsigned {
  DRAW_3D = 0x1,
  DRAW_GRID = 0x2,
  DRAW_POINT_CSTR = 0x4,
  DRAW_CURVES = 0x8,
  DRAW_TEXTURE = 0x40,
  DRAW_DISC_GAP = 0x80,
  DRAW_DISC_EDGES = 0x100,
  DRAW_FREEZE_MAP = 0x8000,
  DRAW_CELL_NORMALS = 0x10000,
  DRAW_POINT_NORMALS = 0x20000,
  DRAW_TEXEL_NORMALS = 0x40000,
  DRAW_TEXELS_DISC = 0x80000,
  DRAW_CURVE_SIDES = 0x100000,
  // The parts of the surface nothing holds (2D view only; on from the start).
  DRAW_FREE_REGIONS = 0x200000
};

// Interaction modes of the 2D view, set by the main window's toggles.
enum : unsigned {
  IF_SELECT = 0x1,
  IF_HORIZ_COEFS = 0x2,
  IF_VERT_COEFS = 0x4,
  IF_TORSION_CELLS = 0x8,
  IF_TEST_INTERP = 0x10,
  IF_SHOW_AREA = 0x20,
  IF_SHOW_HLEVEL = 0x40,
  IF_FREEZE = 0x80,
  IF_NORMAL_TEST = 0x100
};

// The three texture objects made from the photograph (the 2D view's
// m_auTexture), shared with the 3D view.
enum { TEX_ORIGINAL = 0, TEX_ILLUM = 1, TEX_KD = 2, TEX_COUNT = 3 };
