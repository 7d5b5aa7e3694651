// The curve record: offsets of both sides at the nodes, the normal
// constraints a curve generates along its sides (auto bump), picking,
// thinning of traced contours and the text form of a curve.
#include "solver/Contour.h"

#include "base/TextInput.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <iterator>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"

namespace {

// Lengths below this count as zero, which keeps the scaling code from dividing by them.
constexpr double kTiny = 1e-30;
// Generation stops short of making more constraints than this on one side:
// only a damaged curve (a huge extent for its spacing) comes near it.
constexpr double kMaxGeneratedPerSide = 1e6;

const char* const kSinglePointError =
    "CCntrCtrl::UpdateNormals() Error : dealing with a single-point curve";

// Builds a vector from two components, so the operators below can return a result in one
// expression.
CVector2 Vec(double x, double y) {
  CVector2 v;
  v.x = x;
  v.y = y;
  return v;
}
CVector2 operator+(CVector2 a, CVector2 b) { return Vec(a.x + b.x, a.y + b.y); }
CVector2 operator-(CVector2 a, CVector2 b) { return Vec(a.x - b.x, a.y - b.y); }
CVector2 operator-(CVector2 a) { return Vec(-a.x, -a.y); }
CVector2 operator*(CVector2 a, double s) { return Vec(a.x * s, a.y * s); }
double Length(CVector2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
bool IsZero(CVector2 a) { return a.x == 0.0 && a.y == 0.0; }
CVector2 Position(const CPointCstr& p) { return Vec(p.m_dX, p.m_dY); }

// v scaled to length L; a vector shorter than kTiny is left as it is.
CVector2 ScaledTo(CVector2 v, double L) {
  // Leaving a tiny vector unscaled lets a zero one stay exactly zero, which NodeOffsets later
  // tests with IsZero.
  const double n = Length(v);
  return n < kTiny ? v : v * (L / n);
}

// Normal (dy, -dx) of the segment from p to q, scaled to length L.
CVector2 SegmentNormal(const CCntrNode& p, const CCntrNode& q, double L) {
  // With y up this points to the right of the direction of travel: going from (0,0) to (2,0) with
  // L = 1 gives (0,-1). Two coincident nodes give a zero normal, which NodeOffsets treats like the
  // free end of an open curve.
  return ScaledTo(Vec(q.m_dY - p.m_dY, -(q.m_dX - p.m_dX)), L);
}

// Takes corner, in and out for the right side, then the same for the left. All six are written on
// each call, so nothing from an earlier shape of the curve stays behind. A zero in or out vector
// means the path has no extra point there.
void SetOffsets(CCntrNode& n, CVector2 rc, CVector2 ri, CVector2 ro, CVector2 lc, CVector2 li,
                CVector2 lo) {
  n.m_vRightCorner = rc;
  n.m_vRightIn = ri;
  n.m_vRightOut = ro;
  n.m_vLeftCorner = lc;
  n.m_vLeftIn = li;
  n.m_vLeftOut = lo;
}

// Offsets of a node with incoming and outgoing normals `in` and `out`.
void NodeOffsets(CCntrNode& node, CVector2 in, CVector2 out, double L) {
  const CVector2 zero;
  // The bisector of the two normals at length L. At the free end of an open curve one of them is
  // zero, so b is simply the other normal.
  const CVector2 b = ScaledTo(in + out, L);
  if (IsZero(in) || IsZero(out)) {
    SetOffsets(node, b, zero, zero, -b, zero, zero);
    return;
  }
  // The cross product of `in` and b. Its sign gives the turn: positive for a left turn, where the
  // right side is the outer one.
  const double c = in.x * b.y - in.y * b.x;
  const double denom = Length(in) * Length(b);
  // A curve that turns straight back (b vanishes) has no miter: both sides
  // meet at the node rather than at infinity.
  const double r = denom < kTiny ? 2.0 : c / denom;
  // r is the sine of the angle between `in` and b, so s is its cosine, and L / s is the miter
  // length on the inner side. The 2.0 chosen above for a vanishing b forces s to 0 and so the
  // plain case below.
  const double s = r * r < 1.0 ? std::sqrt(1.0 - r * r) : 0.0;
  // Negated so that a NaN also takes this branch, and neither NaN nor a near-zero s reaches the
  // division by s.
  if (!(s > 1e-12)) {
    SetOffsets(node, b, zero, zero, -b, zero, zero);
    return;
  }
  // The outer side gets three points (in, b, out) that round the corner, the inner side one miter
  // point. For L = 1, going east then north: in = (0,-1), out = (1,0), b = (0.71,-0.71), c = 0.71
  // and s = 0.71. The right side takes b, in and out, and the left corner becomes -b / s = (-1,1),
  // where the two left offset lines cross.
  if (c > 0)
    SetOffsets(node, b, in, out, -b * (1.0 / s), zero, zero);
  else
    SetOffsets(node, b * (1.0 / s), zero, zero, -b, -in, -out);
}

// The vectors of one side of a node.
struct SideOffsets {
  CVector2 corner, in, out;
};

SideOffsets Side(const CCntrNode& n, bool left) {
  if (left) return {n.m_vLeftCorner, n.m_vLeftIn, n.m_vLeftOut};
  return {n.m_vRightCorner, n.m_vRightIn, n.m_vRightOut};
}

// The corner points of the offset path of one side from node a to node b.
std::vector<CVector2> OffsetPath(const CCntrNode& a, const CCntrNode& b, bool left) {
  const SideOffsets sa = Side(a, left), sb = Side(b, left);
  const CVector2 pa = Position(a), pb = Position(b);
  std::vector<CVector2> path;
  path.push_back(pa + sa.corner);
  if (!IsZero(sa.out)) path.push_back(pa + sa.out);
  if (!IsZero(sb.in)) path.push_back(pb + sb.in);
  path.push_back(pb + sb.corner);
  return path;
}

double PathLength(const std::vector<CVector2>& path) {
  double T = 0.0;
  for (size_t k = 1; k < path.size(); ++k) T += Length(path[k] - path[k - 1]);
  return T;
}

// Pairs (a, b) of consecutive nodes, with the closing pair of a closed curve.
template <class F>
void ForEachSegment(const CCntrCtrl& curve, F f) {
  const CntrNodeList& nodes = curve.m_lstNodes;
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    auto next = std::next(it);
    if (next == nodes.end()) {
      // A lone node has no segment even when the curve is marked closed, as it would be paired
      // with itself.
      if (!curve.m_bClosed || nodes.size() < 2) break;
      next = nodes.begin();
    }
    f(**it, **next);
  }
}

}  // namespace

CCntrCtrl::CCntrCtrl(int type) : m_iType(type) { std::cout << "CCntrCtrl creation" << std::endl; }

// The list owns its nodes, so each node is cloned. Node pointers taken from the source do not
// refer to nodes of the copy. Members are listed by hand, so a new one has to be added here to be
// copied.
CCntrCtrl::CCntrCtrl(const CCntrCtrl& o)
    : m_bClosed(o.m_bClosed), m_iType(o.m_iType), m_iSelect(o.m_iSelect),
      m_iAutoBump(o.m_iAutoBump), m_dDistLeft(o.m_dDistLeft), m_dDistRight(o.m_dDistRight),
      m_dOrientLeft(o.m_dOrientLeft), m_dOrientRight(o.m_dOrientRight) {
  for (const auto& n : o.m_lstNodes) m_lstNodes.push_back(std::make_unique<CCntrNode>(*n));
}

// Recomputes the offsets of every node at distance L from the curve. Path building and constraint
// generation work from these stored vectors, not from L.
void CCntrCtrl::UpdateNormals(double L) {
  const size_t m = m_lstNodes.size();
  if (m == 0) return;
  if (m == 1) {
    std::cout << kSinglePointError << std::endl;
    m_lstNodes.front()->m_dGradX = 0.0;
    m_lstNodes.front()->m_dGradY = 0.0;
    return;
  }
  const CVector2 zero;
  if (m == 2) {
    // Two nodes cannot enclose anything, so the curve is forced open; this changes the curve
    // itself, not just the offsets. Both nodes then share the one segment's normal.
    m_bClosed = 0;
    const CVector2 n = SegmentNormal(*m_lstNodes.front(), *m_lstNodes.back(), L);
    for (auto& node : m_lstNodes) SetOffsets(*node, n, zero, zero, -n, zero, zero);
    return;
  }
  for (auto it = m_lstNodes.begin(); it != m_lstNodes.end(); ++it) {
    const bool first = it == m_lstNodes.begin();
    const bool last = std::next(it) == m_lstNodes.end();
    // These stay zero at the free ends of an open curve, which is how NodeOffsets recognises an
    // end node.
    CVector2 in, out;
    if (!first || m_bClosed) {
      const CCntrNode& p = first ? *m_lstNodes.back() : **std::prev(it);
      in = SegmentNormal(p, **it, L);
    }
    if (!last || m_bClosed) {
      const CCntrNode& q = last ? *m_lstNodes.front() : **std::next(it);
      out = SegmentNormal(**it, q, L);
    }
    NodeOffsets(**it, in, out, L);
  }
}

// The two bits are independent, so one, both or neither side may be generated. Constraints are put
// at the front of the list, so those of the right side end up ahead of those of the left.
void CCntrCtrl::GenerateConstraints(PointCstrList& list, CGrid* exportGrid) {
  if (m_iAutoBump & AUTOBUMP_LEFT) AddAutoBumpConstraintsLeft(list, exportGrid);
  if (m_iAutoBump & AUTOBUMP_RIGHT) AddAutoBumpConstraintsRight(list, exportGrid);
}

namespace {

// Places normal constraints every `dist` along the offset line of one side,
// the spacing running on across pieces and nodes.
void AddAutoBump(const CCntrCtrl& curve, bool left, double dist, double orient, PointCstrList& list,
                 CGrid* exportGrid) {
  // The whole side is measured before anything is placed, so a rejected spacing leaves the list
  // untouched by this side.
  double total = 0.0;
  ForEachSegment(curve, [&](const CCntrNode& a, const CCntrNode& b) {
    total += PathLength(OffsetPath(a, b, left));
  });
  // The negated comparison also catches a NaN spacing.
  if (!(dist > 0.0) || !std::isfinite(total) || total / dist > kMaxGeneratedPerSide) {
    std::cout << "CCntrCtrl::AddAutoBumpConstraints Error : spacing " << dist
              << " does not fit an offset line of length " << total << std::endl;
    return;
  }
  // Distance from the start of the current piece to the next constraint. It lives outside the
  // segment loop so the spacing continues across nodes. On a closed curve the last gap is whatever
  // remains: length 10 with spacing 3 places at 0, 3, 6 and 9, leaving 1 before the start.
  double carry = 0.0;
  ForEachSegment(curve, [&](const CCntrNode& a, const CCntrNode& b) {
    const std::vector<CVector2> path = OffsetPath(a, b, left);
    const double T = PathLength(path);
    // Distance from the start of the whole segment, used for blending, while carry is relative to
    // one piece.
    double t = carry;
    for (size_t k = 1; k < path.size(); ++k) {
      const CVector2 p0 = path[k - 1];
      const double l = Length(path[k] - p0);
      const CVector2 u = l > 0.0 ? (path[k] - p0) * (1.0 / l) : CVector2();
      // Entering the loop implies l > 0, and so T > 0, which makes the division by T below valid.
      // Zero-length pieces are passed over.
      while (carry < l) {
        const CVector2 pos = p0 + u * carry;
        // Blends the corner vectors of the two nodes by distance: at t = 2.5 of T = 10 node a
        // weighs 0.75 and b 0.25. The right corners serve both sides, so equal orientations give
        // gradients pointing the same way across the curve.
        CVector2 g = (a.m_vRightCorner * (T - t) + b.m_vRightCorner * t) * (1.0 / T);
        const double gl = Length(g);
        if (gl >= kTiny) g = g * (1.0 / gl);
        // After normalising, the gradient's length is orient / 45: 45 gives 1, 90 gives 2, and a
        // negative value reverses it.
        g = g * (orient / 45.0);
        auto c = std::make_unique<CPointCstr>();
        c->m_dX = pos.x;
        c->m_dY = pos.y;
        c->m_iFlags = CSTR_NORMAL;
        c->m_dGradX = g.x;
        c->m_dGradY = g.y;
        if (exportGrid && exportGrid->m_pSaveQuadT && exportGrid->m_pQuadTree)
          exportGrid->m_pSaveQuadT->SubdivideToFinest(
              exportGrid->WorldToU(pos.x), exportGrid->WorldToV(pos.y), exportGrid->m_pQuadTree);
        list.push_front(std::move(c));
        carry += dist;
        t += dist;
      }
      // What is left over carries into the next piece. With spacing 3 and pieces of 4 and 5,
      // constraints fall at 0 and 3 of the first, carry becomes 6 - 4 = 2, and the next falls at 2
      // of the second.
      carry -= l;
    }
  });
}

}  // namespace

// An upper count found without placing anything: length 10 with spacing 3 gives 4. When the
// spacing divides the length exactly it is one above the number placed, as the end point itself
// gets no constraint. Curves of fewer than three nodes give 0, matching the generators.
double CCntrCtrl::GeneratedCount() const {
  if (m_lstNodes.size() < 3) return 0.0;
  double count = 0.0;
  for (const bool left : {true, false}) {
    if (!(m_iAutoBump & (left ? AUTOBUMP_LEFT : AUTOBUMP_RIGHT))) continue;
    double total = 0.0;
    ForEachSegment(*this, [&](const CCntrNode& a, const CCntrNode& b) {
      total += PathLength(OffsetPath(a, b, left));
    });
    const double dist = left ? m_dDistLeft : m_dDistRight;
    // A spacing that is not positive counts as unbounded instead of being divided by.
    count += dist > 0.0 ? std::floor(total / dist) + 1.0 : HUGE_VAL;
  }
  return count;
}

void CCntrCtrl::AddAutoBumpConstraintsLeft(PointCstrList& list, CGrid* exportGrid) {
  std::cout << "CCntrCtrl::AddAutoBumpConstraintsLeft" << std::endl;
  const size_t m = m_lstNodes.size();
  if (m == 1) std::cout << kSinglePointError << std::endl;
  if (m < 3) return;
  std::cout << "DistanceLeft() : " << m_dDistLeft << std::endl;
  AddAutoBump(*this, true, m_dDistLeft, m_dOrientLeft, list, exportGrid);
}

void CCntrCtrl::AddAutoBumpConstraintsRight(PointCstrList& list, CGrid* exportGrid) {
  const size_t m = m_lstNodes.size();
  if (m == 1) std::cout << kSinglePointError << std::endl;
  if (m < 3) return;
  AddAutoBump(*this, false, m_dDistRight, m_dOrientRight, list, exportGrid);
}

// Uses |dx| + |dy|, so the pick area is a diamond: with tol = 1, a point off by (0.6, 0.6) misses.
// Returns the first match in list order, not the nearest. The list keeps ownership, so the pointer
// lasts only as long as the node.
CCntrNode* CCntrCtrl::FindNodeNear(double x, double y, double tol) const {
  for (const auto& n : m_lstNodes)
    if (std::fabs(n->m_dX - x) + std::fabs(n->m_dY - y) <= tol) return n.get();
  return nullptr;
}

void CCntrCtrl::SetAllNodeWeights(double curvLeft, double torsLeft, double curvRight,
                                  double torsRight) {
  for (auto& n : m_lstNodes) {
    n->m_dCurvLeft = curvLeft;
    n->m_dTorsLeft = torsLeft;
    n->m_dCurvRight = curvRight;
    n->m_dTorsRight = torsRight;
  }
}

// Erases the nodes strictly between a and b, walking forward from a and wrapping past the end on a
// closed curve. Nodes are erased as the walk goes, so on an open curve b must come after a.
// Nothing happens if a is not in the list.
void CCntrCtrl::RemoveBetween(const CCntrNode* a, const CCntrNode* b) {
  auto it = m_lstNodes.begin();
  while (it != m_lstNodes.end() && it->get() != a) ++it;
  if (it == m_lstNodes.end()) return;
  ++it;
  for (;;) {
    if (it == m_lstNodes.end()) {
      if (!m_bClosed) {
        std::cout << "Error CCntrCtrl::RemoveBetween : The end of the curve has been reached"
                  << std::endl;
        return;
      }
      it = m_lstNodes.begin();
    }
    if (it->get() == b) return;
    // Back at a without meeting b: stopping here ends the walk, since a itself is never erased.
    if (it->get() == a) {
      std::cout << "Error CCntrCtrl::RemoveBetween : the original node has been reached"
                << std::endl;
      return;
    }
    it = m_lstNodes.erase(it);
  }
}

// Drops nodes lying within half a grid unit of the line between kept nodes. Distances are taken in
// grid coordinates, so the tolerance follows the grid's resolution rather than world size. The
// first and last nodes always stay.
void CCntrCtrl::Simplify(const CGrid& grid) {
  if (m_lstNodes.size() < 2) return;
  struct P {
    float u, v;
  };
  auto toGrid = [&grid](const CCntrNode& n) {
    return P{static_cast<float>(grid.WorldToU(n.m_dX)), static_cast<float>(grid.WorldToV(n.m_dY))};
  };
  // Distance from p to its foot on the line through a and e.
  auto distance = [](P p, P a, P e) {
    const float dx = e.u - a.u, dy = e.v - a.v;
    const float len2 = dx * dx + dy * dy;
    // If a and e coincide, t is 0 and the result is the plain distance to a.
    const float t = len2 > 0.0f ? ((p.u - a.u) * dx + (p.v - a.v) * dy) / len2 : 0.0f;
    const float fu = a.u + t * dx - p.u, fv = a.v + t * dy - p.v;
    return std::sqrt(fu * fu + fv * fv);
  };
  // The last node known to be kept; the line under test runs from it to e.
  auto anchor = m_lstNodes.begin();
  for (auto e = std::next(anchor); e != m_lstNodes.end(); ++e) {
    const P pa = toGrid(**anchor), pe = toGrid(**e);
    for (auto m = std::next(anchor); m != e; ++m) {
      if (distance(toGrid(**m), pa, pe) > 0.5f) {
        // The first node too far off the line is kept and becomes the new anchor. With the anchor
        // at (0,0) and e at (4,0), a node at (2,0.6) is 0.6 away and stays. The erase stops short
        // of m, so m remains a valid iterator.
        m_lstNodes.erase(std::next(anchor), m);
        anchor = m;
        break;
      }
    }
  }
  // The anchor is always before the last node, so this range is valid and may be empty.
  m_lstNodes.erase(std::next(anchor), std::prev(m_lstNodes.end()));
}

// --- text form -------------------------------------------------------------------

void WriteContour(std::ostream& os, const CCntrCtrl& c) {
  // ReadContour takes the values in exactly this order, so the two must change together. The
  // selection state is not written.
  os << c.m_bClosed << '\t' << c.m_lstNodes.size() << '\n';
  for (const auto& n : c.m_lstNodes) {
    WritePointCstr(os, *n);
    os << '\t' << n->m_dCurvLeft << '\t' << n->m_dTorsLeft << '\t' << n->m_dCurvRight << '\t'
       << n->m_dTorsRight << '\n';
  }
  os << '\n';
  os << c.m_iType << '\n'
     << c.m_iAutoBump << '\n'
     << c.m_dOrientLeft << '\n'
     << c.m_dOrientRight << '\n'
     << c.m_dDistLeft << '\n'
     << c.m_dDistRight << '\n';
}

namespace {

// Numbers per node line and after the nodes.
constexpr long long kNodeTokens = 10;
// Must equal the number of entries in the `fields` table of ReadContour, or the size check there
// goes wrong.
constexpr long long kTrailerTokens = 6;

}  // namespace

// Returns false with a message in `error` at the first bad value. Everything is read into locals
// first, so a failure leaves the curve as it was.
bool ReadContour(std::istream& is, CCntrCtrl& curve, std::string& error) {
  int closed = 0, count = 0;
  if (!ReadValue(is, closed)) {
    error = "curve: the closed flag is missing or not an integer";
    return false;
  }
  if (!ReadValue(is, count)) {
    error = "curve: the node count is missing or not an integer";
    return false;
  }
  if (count < 0) {
    error = "curve: the node count " + std::to_string(count) + " is negative";
    return false;
  }
  // n numbers need at least 2n - 1 characters (a separator between each two).
  const long long remaining = RemainingChars(is);
  // Bounds the count before the loop allocates nodes. With 51 characters left, (52 / 2 - 6) / 10 =
  // 2, so a count of 3 is refused. A negative `remaining` skips the check.
  if (remaining >= 0 && count > ((remaining + 1) / 2 - kTrailerTokens) / kNodeTokens) {
    error = "curve: the node count " + std::to_string(count) + " is more than the remaining " +
            std::to_string(remaining) + " characters can hold";
    return false;
  }
  CntrNodeList nodes;
  for (int k = 0; k < count; ++k) {
    auto n = std::make_unique<CCntrNode>();
    std::string why;
    bool ok = ReadPointCstr(is, *n, why);
    if (ok) {
      double* weights[] = {&n->m_dCurvLeft, &n->m_dTorsLeft, &n->m_dCurvRight, &n->m_dTorsRight};
      for (double* w : weights) ok = ok && ReadValue(is, *w);
      if (!ok) why = "a weight is missing or not a number";
    }
    if (!ok) {
      error = "curve: node " + std::to_string(k + 1) + " of " + std::to_string(count) + ": " + why;
      return false;
    }
    nodes.push_back(std::move(n));
  }
  int type = 0, autoBump = 0;
  double orientLeft = 0, orientRight = 0, distLeft = 0, distRight = 0;
  // Exactly one of i and d is set, and it decides whether an integer or a double is read.
  struct Field {
    const char* name;
    int* i;
    double* d;
  };
  const Field fields[] = {{"type", &type, nullptr},
                          {"auto-bump bits", &autoBump, nullptr},
                          {"left orientation", nullptr, &orientLeft},
                          {"right orientation", nullptr, &orientRight},
                          {"left spacing", nullptr, &distLeft},
                          {"right spacing", nullptr, &distRight}};
  for (const Field& f : fields) {
    if (!(f.i ? ReadValue(is, *f.i) : ReadValue(is, *f.d))) {
      error = std::string("curve: the ") + f.name + " is missing or not a number";
      return false;
    }
  }
  // A spacing that is not positive would place constraints without end.
  if (!(distLeft > 0.0) || !(distRight > 0.0)) {
    // Names the left spacing if that one is bad, otherwise the right.
    error = "curve: the spacing " + std::to_string(distLeft > 0.0 ? distRight : distLeft) +
            " is not positive";
    return false;
  }
  curve.m_bClosed = closed;
  // Moves the nodes behind those the curve already holds, without copying them, so an empty curve
  // is needed to end up with just the nodes read.
  curve.m_lstNodes.splice(curve.m_lstNodes.end(), nodes);
  curve.m_iType = type;
  curve.m_iAutoBump = autoBump;
  curve.m_dOrientLeft = orientLeft;
  curve.m_dOrientRight = orientRight;
  curve.m_dDistLeft = distLeft;
  curve.m_dDistRight = distRight;
  return true;
}
