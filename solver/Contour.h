// A curve constraint: an ordered list of nodes of one type (position gap,
// normal break or fairness line) with the settings of the point constraints
// it generates along either side (auto bump). The grid keeps its curves in
// m_lstCurves; the rasteriser, the assembly and the views read them. This
// header also gives the text form of a curve used by the grid file.
#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>

#include "solver/PointCstr.h"

class CGrid;

enum { CURVE_POSITION = 1, CURVE_NORMAL = 2, CURVE_FAIRNESS = 4 };
enum { CURVE_ALL_TYPES = CURVE_POSITION | CURVE_NORMAL | CURVE_FAIRNESS };
// Bits of m_iAutoBump.
enum { AUTOBUMP_LEFT = 1, AUTOBUMP_RIGHT = 2 };

struct CVector2 {
  double x = 0.0;
  double y = 0.0;
};

// One node: a point constraint record followed by its weights and the
// derived offsets of both sides. For a segment with direction d = (dx, dy)
// the normal is n = (dy, -dx); the right side is that of +n, the left side
// that of -n. The offsets are relative to the node and recomputed by
// CCntrCtrl::UpdateNormals; they are never stored.
class CCntrNode : public CPointCstr {
 public:
  double m_dCurvLeft = 0.0;
  double m_dCurvRight = 0.0;
  double m_dTorsLeft = 0.0;
  double m_dTorsRight = 0.0;
  CVector2 m_vLeftCorner, m_vLeftIn, m_vLeftOut;
  CVector2 m_vRightCorner, m_vRightIn, m_vRightOut;
};

using CntrNodeList = std::list<std::unique_ptr<CCntrNode>>;

class CCntrCtrl {
 public:
  // Writes "CCntrCtrl creation".
  explicit CCntrCtrl(int type = 0);
  // A deep copy of the curve and its nodes (no console line: a copy is not
  // a new curve of the user's). The scene history keeps curves so.
  CCntrCtrl(const CCntrCtrl& other);
  CCntrCtrl& operator=(const CCntrCtrl&) = delete;

  int m_bClosed = 0;         // nonzero: the last node joins the first
  CntrNodeList m_lstNodes;   // in curve order
  int m_iType = 0;           // CURVE_* bits
  int m_iSelect = 0;         // SELECT_* bits of the curve itself
  int m_iAutoBump = 0;       // AUTOBUMP_* bits
  double m_dDistLeft = 5.0;  // spacing of the generated constraints, world units
  double m_dDistRight = 5.0;
  double m_dOrientLeft = 0.0;  // tilt of the generated constraints, degrees in [-80, 80]
  double m_dOrientRight = 0.0;

  // Recomputes the six offset vectors of every node with offset length L
  // (world units). On the outer side of a turn the offset line passes
  // through in, corner and out at distance L; on the inner side through one
  // miter point. A two-node curve is made open.
  void UpdateNormals(double L);

  // Appends to the front of `list` the normal constraints of the enabled
  // sides (bit 1 left, bit 2 right of m_iAutoBump). When `exportGrid` is
  // given, its stored subdivision (m_pSaveQuadT) is split down to the
  // finest level at every new constraint, so that exported constraints keep
  // their refinement across rebuilds.
  void GenerateConstraints(PointCstrList& list, CGrid* exportGrid = nullptr);
  // How many constraints GenerateConstraints would make (both sides), as a
  // double: a damaged curve may ask for more than any integer holds.
  double GeneratedCount() const;
  void AddAutoBumpConstraintsLeft(PointCstrList& list, CGrid* exportGrid = nullptr);
  void AddAutoBumpConstraintsRight(PointCstrList& list, CGrid* exportGrid = nullptr);

  // First node whose Manhattan distance to (x, y) is at most tol; null if none.
  CCntrNode* FindNodeNear(double x, double y, double tol) const;
  void SetAllNodeWeights(double curvLeft, double torsLeft, double curvRight, double torsRight);

  // Thins a traced contour: runs of nodes lying within 0.5 grid steps of
  // the line through their ends are reduced to those ends. Grid coordinates
  // come from `grid`'s world rectangle and size.
  void Simplify(const CGrid& grid);

  // Deletes the nodes strictly between a and b, walking forward from a (and
  // around a closed curve). Stops with a message at the end of an open curve
  // or when it comes back to a; what it deleted stays deleted.
  void RemoveBetween(const CCntrNode* a, const CCntrNode* b);

  // Number of nodes.
  int NodeCount() const { return static_cast<int>(m_lstNodes.size()); }
};

// --- text form -------------------------------------------------------------------
// The closed flag, a tab, the node count, a line end; one line per node (the
// six fields of its point record, then curvature left, torsion left,
// curvature right, torsion right, tab-separated); an empty line; then type,
// auto-bump bits, left and right orientation, left and right spacing, one
// per line. Uses the stream's formatting as it is (the caller sets the
// precision).
void WriteContour(std::ostream& os, const CCntrCtrl& curve);
// Reads a curve written so: nodes are appended in file order, the closed
// flag, type and auto-bump words are replaced by the values read, the
// settings likewise. On failure returns false, leaves `curve` untouched and
// says in `error` what was wrong. The node count is checked against what is
// left of the input before any node is made.
bool ReadContour(std::istream& is, CCntrCtrl& curve, std::string& error);
