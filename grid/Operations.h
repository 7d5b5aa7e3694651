// Operation codes the interface posts in CGrid::Next_Operation for the next
// solver tick to carry out (one slot: a later post replaces a pending one).
#pragma once

enum {
  OP_NONE = 0,
  OP_UPDATE_CONSTRAINTS = 1,
  OP_REBUILD_SYSTEM = 2,
  OP_REBUILD_DISCMAP = 4,
  OP_TO_HR_TRANSMIT = 8,
  OP_TO_LR_TRANSMIT = 16,
  OP_TO_HR = 32,
  OP_TO_LR = 64,
  OP_SUBDIVIDE_SELECTED = 128,
  OP_MERGE_SELECTED = 256,
  OP_CONTOUR_ATTRIBUTES = 512,
  OP_CONTOUR_ADDED = 1024,
  OP_LOAD_GRID = 2048,
  OP_NEW_GRID = 4096,
  OP_SAVE_GRID = 8192,
  OP_LOAD_IMAGE = 16384
};
