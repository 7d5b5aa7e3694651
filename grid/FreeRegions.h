// The parts of the surface that nothing holds. The energy joins neighbouring
// points; a position gap cuts it, so the surface falls into pieces that the
// energy does not join (the inside of a closed [p] curve, say). On its own a
// piece keeps its shape but not its place: moving it up or down, or tilting
// it as a plane, costs no energy. Only the constraints (and a depth map)
// fix that place. A piece they leave room for is free: the solver keeps
// whatever place it had before, which is rarely the one meant.
//
// For every piece the planes h = a + b x + c y over it are tested against
// what holds them: the constraint rows that touch the piece (a pin fixes
// one combination of a, b, c; a normal constraint two slopes) and the
// energy's own terms that do not vanish on planes (a depth map's). The
// piece is held when they fix all three; otherwise it floats (its height is
// free: no pin) or can tilt (pinned at fewer than three points not on one
// line, and no normal constraint to fix the rest).
//
// A scene with no constraint at all is at rest and is not reported: nothing
// shapes it yet. Nothing here knows the toolkit or GL.
#pragma once

#include <vector>

#include "grid/ModelArrays.h"

class CGrid;

enum { REGION_HELD = 0, REGION_TILTS = 1, REGION_FLOATS = 2 };

struct CFreeRegion {
  int iKind;      // REGION_TILTS or REGION_FLOATS
  int iPoints;    // active points in the piece
  int iFreeDim;   // 1..3: how many of height, x tilt, y tilt are left free
  double dX, dY;  // world position of the piece's point nearest its middle
};

struct CFreeRegions {
  // The piece of every active point (by point number), and each piece's
  // REGION_* kind.
  std::vector<int> viPiece;
  std::vector<int> viKind;
  // The free pieces, largest first.
  std::vector<CFreeRegion> vRegions;
  // New whenever the free pieces or their kinds change.
  unsigned uRevision = 0;

  int Count(int kind) const;
  bool Any() const { return !vRegions.empty(); }
  // Kind of the piece holding point number k (REGION_HELD when unknown).
  int KindOfPoint(int k) const;

  // Kept between calls: the pieces and the energy's held directions, valid
  // for one system version.
  int iSystemVersion = -1;
  int iPoints = -1;
  std::vector<double> vEnergyGram;  // 9 per piece: what the energy holds
};

// Finds the pieces of the current system (m_SparseH, m_SparseC) and which
// are free. Called after every rebuild of the constraint rows.
void FindFreeRegions(const CGrid& grid, CFreeRegions* out);

// What the status bar says about them ("Free region: it can tilt (fewer
// than 3 pins inside)"); empty when every piece is held.
const char* FreeRegionsSummary(const CFreeRegions& regions, char* buffer, int size);

// The 2D view's mark of the free pieces: every leaf whose four corners lie
// in free pieces is hatched with diagonal lines (orange where the piece
// floats, yellow where it can tilt), and the sides between marked and
// unmarked leaves are outlined.
void BuildFreeRegionArrays(CGrid& grid, const CFreeRegions& regions, CColoredArrays* out);
