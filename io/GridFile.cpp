// The grid file: CGrid::Save writes the whole model as text; CGrid::Load
// reads a file completely into a CGridFileContent, checks it, and only then
// replaces the model by it.
#include "io/GridFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <iostream>
#include <new>
#include <sstream>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "base/TextInput.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "illumination/LightSourceText.h"
#include "io/AtomicFile.h"
#include "io/DepthMapFile.h"
#include "io/RegularFile.h"

namespace {

// --- reading helpers ------------------------------------------------------------

// A read-only stream buffer over text held elsewhere, so that a file is
// parsed where it lies in memory instead of from a copy.
class CMemoryBuf : public std::streambuf {
 public:
  CMemoryBuf(const char* data, size_t size) {
    // setg wants a non-const pointer, but no put area is set and nothing is written through it.
    // The text is not copied and must outlive this buffer.
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    const off_type to = base + off;
    if (to < 0 || to > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

// Line number (from 1) of the stream's current position in the text.
int LineAt(std::istream& is, const char* text, size_t size) {
  // tellg returns -1 on a failed stream, and this is mostly called after a failed read, so the
  // state is cleared first. With three line ends before the position the result is 4; an unusable
  // position counts as the end of the text.
  is.clear();
  std::streamoff pos = is.tellg();
  if (pos < 0 || pos > static_cast<std::streamoff>(size)) pos = static_cast<std::streamoff>(size);
  return 1 + static_cast<int>(std::count(text, text + pos, '\n'));
}

// The next non-blank character without taking it; EOF at the end.
int PeekNonSpace(std::istream& is) {
  is >> std::ws;
  // At the end of the text this returns EOF, so callers must compare with that before treating the
  // result as a character.
  return is.peek();
}

// Refuses infinities and NaN as well as text that is no number; `value` is changed on success
// alone.
bool ReadFinite(std::istream& is, double& value) {
  double v = 0.0;
  if (!ReadValue(is, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Tells Heights whether another number follows. A section mark such as 'N' is no start of a
// number, and so ends the list without being taken from the stream.
bool StartsNumber(int c) {
  return c != std::char_traits<char>::eof() &&
         (std::isdigit(c) || c == '-' || c == '+' || c == '.');
}

// Expects EOF or a value in the unsigned char range, as isprint does; that is why callers holding
// a plain char cast it first. An 'x' is shown in quotes, a line end as "character 10".
std::string Quoted(int c) {
  if (c == std::char_traits<char>::eof()) return "the end of the file";
  if (std::isprint(c)) return std::string("'") + static_cast<char>(c) + "'";
  return "character " + std::to_string(c);
}

// Reads the subdivision record's text, checking its balance and that no
// node is split below `maxDepth`; appends the canonical text to `tree`.
bool ReadTreeNode(std::istream& is, int depth, int maxDepth, std::string& tree, std::string& why) {
  char c = 0;
  if (!(is >> c)) {
    why = "the subdivision record ends early";
    return false;
  }
  if (c == 'N') {
    tree += 'N';
    return true;
  }
  if (c != 'b') {
    why = "found " + Quoted(static_cast<unsigned char>(c)) + " where 'N' or 'b' was expected";
    return false;
  }
  if (depth >= maxDepth) {
    why = "the subdivision record goes deeper than the max level " + std::to_string(maxDepth);
    return false;
  }
  tree += 'b';
  for (int k = 0; k < 4; ++k) {
    if (!ReadTreeNode(is, depth + 1, maxDepth, tree, why)) return false;
    const char expected = k < 3 ? 'v' : 'e';
    char s = 0;
    if (!(is >> s)) {
      why = "the subdivision record ends early";
      return false;
    }
    if (s != expected) {
      why = "found " + Quoted(static_cast<unsigned char>(s)) + " where '" + expected +
            "' was expected";
      return false;
    }
    tree += expected;
  }
  return true;
}

// The curve list: leading integer, tab, count, line end, then each curve
// followed by a line end. A curve holds at least eight numbers, so a count
// is refused when what is left of the input could not hold that many.
bool ReadCurves(std::istream& is, int& leading, std::list<std::unique_ptr<CCntrCtrl>>& list,
                std::string& why) {
  int lead = 0, count = 0;
  if (!ReadValue(is, lead)) {
    why = "curve list: the leading integer is missing or not an integer";
    return false;
  }
  if (!ReadValue(is, count)) {
    why = "curve list: the curve count is missing or not a number";
    return false;
  }
  if (count < 0) {
    why = "curve list: the curve count " + std::to_string(count) + " is negative";
    return false;
  }
  // A negative result skips the test below, leaving a wrong count to be found when ReadContour
  // fails.
  const long long remaining = RemainingChars(is);
  // Eight one-digit numbers and the seven separators between them: 15 characters.
  constexpr long long kMinCharsPerCurve = 2 * 8 - 1;
  // The 1 added stands for the separator that the last curve does not need. With 29 characters
  // left, 30 / 15 allows two curves and a count of 3 is refused before any curve is made.
  if (remaining >= 0 && count > (remaining + 1) / kMinCharsPerCurve) {
    why = "curve list: the curve count " + std::to_string(count) + " is more than the remaining " +
          std::to_string(remaining) + " characters can hold";
    return false;
  }
  // Curves collect in a local list, so a bad one leaves `leading` and `list` as they were. The
  // splice at the end moves the nodes without copying a curve.
  std::list<std::unique_ptr<CCntrCtrl>> read;
  for (int k = 0; k < count; ++k) {
    auto curve = std::make_unique<CCntrCtrl>();
    std::string error;
    if (!ReadContour(is, *curve, error)) {
      why = "curve " + std::to_string(k + 1) + " of " + std::to_string(count) + ": " + error;
      return false;
    }
    read.push_back(std::move(curve));
  }
  leading = lead;
  list.splice(list.end(), read);
  return true;
}

// Writes the layout ReadCurves takes in: the leading integer, a tab, the count and one line end,
// then the curves. A change to one needs the same change to the other.
void WriteCurves(std::ostream& os, int leading, const std::list<std::unique_ptr<CCntrCtrl>>& list) {
  os << leading << '\t' << list.size() << '\n';
  for (const auto& curve : list) {
    WriteContour(os, *curve);
    os << '\n';
  }
}

// --- value bounds -------------------------------------------------------------------

// The shortest text that reads back as `v`, for messages.
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// False, with the reason, when |v| exceeds the bound.
bool Within(double v, double bound, const char* what, std::string& why) {
  // Written as "within the bound" so that NaN, for which every such comparison is false, falls
  // through to the refusal. `why` is touched in that case only.
  if (std::fabs(v) <= bound) return true;
  why = std::string("the ") + what + " " + Number(v) + " is beyond the bound " + Number(bound);
  return false;
}

// The chain stops at the first value beyond its bound, so `why` names that one and is not
// overwritten by a later one.
bool CheckPoint(const CPointCstr& p, std::string& why) {
  return Within(p.m_dX, kGridFileMaxCoordinate, "x", why) &&
         Within(p.m_dY, kGridFileMaxCoordinate, "y", why) &&
         Within(p.m_dHeight, kGridFileMaxHeight, "height", why) &&
         Within(p.m_dGradX, kGridFileMaxSlope, "slope dh/dx", why) &&
         Within(p.m_dGradY, kGridFileMaxSlope, "slope dh/dy", why);
}

// Reasons are built from the inside out: this adds "node 2: " and CheckListBounds puts "curve 3: "
// before it. Both count from 1.
bool CheckCurve(const CCntrCtrl& c, std::string& why) {
  int k = 0;
  for (const auto& n : c.m_lstNodes) {
    ++k;
    if (!CheckPoint(*n, why) || !Within(n->m_dCurvLeft, kGridFileMaxWeight, "weight", why) ||
        !Within(n->m_dTorsLeft, kGridFileMaxWeight, "weight", why) ||
        !Within(n->m_dCurvRight, kGridFileMaxWeight, "weight", why) ||
        !Within(n->m_dTorsRight, kGridFileMaxWeight, "weight", why)) {
      why = "node " + std::to_string(k) + ": " + why;
      return false;
    }
  }
  // The two orientations may reach a full turn in either direction, -360 to 360.
  return Within(c.m_dOrientLeft, 360.0, "left orientation", why) &&
         Within(c.m_dOrientRight, 360.0, "right orientation", why) &&
         Within(c.m_dDistLeft, kGridFileMaxCoordinate, "left spacing", why) &&
         Within(c.m_dDistRight, kGridFileMaxCoordinate, "right spacing", why);
}

// The values of the constraint lists against the bounds of GridFile.h.
template <class Points, class Curves, class Regions>
bool CheckListBounds(const Points& points, const Curves& curves, const Regions& regions,
                     const char*& section, std::string& why) {
  int k = 0;
  section = "point constraints";
  for (const auto& p : points)
    if (++k, !CheckPoint(*p, why))
      return why = "constraint " + std::to_string(k) + ": " + why, false;
  k = 0;
  section = "curves";
  for (const auto& curve : curves)
    if (++k, !CheckCurve(*curve, why))
      return why = "curve " + std::to_string(k) + ": " + why, false;
  k = 0;
  section = "regions";
  for (const auto& r : regions) {
    ++k;
    bool ok = Within(r->m_dValue0, kGridFileMaxHeight, "value", why) &&
              Within(r->m_dValue1, kGridFileMaxHeight, "value", why);
    for (const auto& p : r->m_lstCorners) ok = ok && CheckPoint(*p, why);
    if (!ok) return why = "region " + std::to_string(k) + ": " + why, false;
  }
  return true;
}

// As in the region check, a false `ok` stops the later calls, so the first value out of bounds is
// the one reported.
bool CheckLightBounds(const CLightSource& s, std::string& why) {
  bool ok = true;
  for (double v : s.m_adDir) ok = ok && Within(v, kGridFileMaxLight, "light value", why);
  for (double v : s.m_adIntensity) ok = ok && Within(v, kGridFileMaxLight, "light value", why);
  for (double v : s.m_adColor) ok = ok && Within(v, kGridFileMaxLight, "light value", why);
  return ok;
}

// The values of the lists and lights against the bounds of GridFile.h.
bool CheckBounds(const CGridFileContent& c, const char*& section, std::string& why) {
  if (!CheckListBounds(c.lstPoints, c.lstCurves, c.lstRegions, section, why)) return false;
  section = "heights";
  for (size_t h = 0; h < c.vHeights.size(); ++h)
    if (!Within(c.vHeights[h], kGridFileMaxHeight, "height", why))
      return why = "height " + std::to_string(h + 1) + ": " + why, false;
  section = "lights";
  if (c.cEnd == 'I')
    for (int l = 0; l < 2 * kNbLights; ++l) {
      const CLightSource& s = l < kNbLights ? c.aRemoved[l] : c.aAdded[l - kNbLights];
      if (!CheckLightBounds(s, why))
        return why = "light " + std::to_string(l + 1) + ": " + why, false;
    }
  return true;
}

// Whether the point constraints lie on the rectangle: the solver gives one
// outside no row, so it would be kept without effect. (Curve nodes may lie
// outside: a curve that starts beyond the border cuts the surface up to it.)
bool CheckInside(const CGridFileContent& c, const char*& section, std::string& why) {
  int k = 0;
  section = "point constraints";
  for (const auto& p : c.lstPoints) {
    ++k;
    if (p->m_dX >= c.x0 && p->m_dX <= c.x1 && p->m_dY >= c.y0 && p->m_dY <= c.y1) continue;
    why = "constraint " + std::to_string(k) + ": the point " + Number(p->m_dX) + " " +
          Number(p->m_dY) + " lies outside the rectangle " + Number(c.x0) + " " + Number(c.y0) +
          " " + Number(c.x1) + " " + Number(c.y1);
    return false;
  }
  return true;
}

// --- the parser ---------------------------------------------------------------------

class CParser {
 public:
  // The parser keeps the text pointer and a reference to `out`, so both must outlive it. m_Buf has
  // to stay declared before m_Is, because members are built in that order and the stream is given
  // the buffer's address.
  CParser(const char* text, size_t size, int maxLevelInForce, CGridFileContent& out)
      : m_pText(text), m_uSize(size), m_Buf(text, size), m_Is(&m_Buf),
        m_iMaxInForce(maxLevelInForce), m_Out(out) {}

  bool Parse(std::string& error);

 private:
  bool Fail(const char* section, const std::string& why) {
    m_Error = "line " + std::to_string(Line()) + " (" + section + "): " + why;
    return false;
  }
  int Line() { return LineAt(m_Is, m_pText, m_uSize); }
  bool Rectangle();
  bool Lists();
  bool Levels();
  bool Tree();
  bool Heights();
  bool PointOrder();
  bool Lights();
  bool References();

  const char* m_pText;
  size_t m_uSize;
  CMemoryBuf m_Buf;
  std::istream m_Is;
  // Limits the depth of a 'Q' file, which carries no levels of its own.
  int m_iMaxInForce;
  CGridFileContent& m_Out;
  std::string m_Error;
};

bool CParser::Rectangle() {
  double v[4];
  const char* names[4] = {"x0", "y0", "x1", "y1"};
  for (int k = 0; k < 4; ++k)
    if (!ReadFinite(m_Is, v[k]))
      return Fail("rectangle", std::string("the ") + names[k] + " is missing or not a number");
  std::string why;
  if (!IsUsableRectangle(v[0], v[1], v[2], v[3], why)) return Fail("rectangle", why);
  // Copied only after all four numbers have been read and accepted together, so a refused
  // rectangle leaves m_Out's corners alone.
  m_Out.x0 = v[0];
  m_Out.y0 = v[1];
  m_Out.x1 = v[2];
  m_Out.y1 = v[3];
  return true;
}

bool CParser::Lists() {
  // The record readers may trace on the console; keep their lines for the
  // place of the load where the lists are taken over.
  std::ostringstream trace;
  // From here until the old buffer is put back there must be no return: `trace` dies with this
  // function and std::cout would be left pointing into it. Hence the `ok` flag and the failure
  // reported after the swap.
  std::streambuf* old = std::cout.rdbuf(trace.rdbuf());
  std::string why;
  bool ok = true;
  const char* section = "";
  if (!ReadPointCstrList(m_Is, m_Out.iPointLead, m_Out.lstPoints, why)) {
    ok = false;
    section = "point constraints";
  } else if (!ReadCurves(m_Is, m_Out.iCurveLead, m_Out.lstCurves, why)) {
    ok = false;
    section = "curves";
  } else if (!ReadRegionList(m_Is, m_Out.iRegionLead, m_Out.lstRegions, why)) {
    ok = false;
    section = "regions";
  }
  std::cout.rdbuf(old);
  // Kept on failure too, since LoadFromMemory prints it ahead of the error.
  m_Out.sListTrace = trace.str();
  if (!ok) return Fail(section, why);
  return true;
}

bool CParser::Levels() {
  char c = 0;
  if (!(m_Is >> c)) return Fail("levels", "the file ends after the regions");
  if (c == 'Q') {
    m_Out.cFormat = 'Q';
    return true;
  }
  if (c != 'L')
    return Fail("levels", "Invalid format: attempting 'Q' or 'L' after region constraints");
  m_Out.cFormat = 'L';
  int base = 0, max = 0;
  if (!ReadValue(m_Is, base)) return Fail("levels", "the base level is missing or not an integer");
  if (!ReadValue(m_Is, max)) return Fail("levels", "the max level is missing or not an integer");
  for (int level : {base, max})
    if (level < kGridFileMinLevel || level > kGridFileMaxLevel)
      return Fail("levels", "the level " + std::to_string(level) + " is outside " +
                                std::to_string(kGridFileMinLevel) + " ... " +
                                std::to_string(kGridFileMaxLevel));
  if (base > max)
    return Fail("levels", "the base level " + std::to_string(base) + " is above the max level " +
                              std::to_string(max));
  m_Out.iBaseLevel = base;
  m_Out.iMaxLevel = max;
  if (!(m_Is >> c) || c != 'T')
    return Fail("levels", "Invalid format: attempting 'T' after levels");
  return true;
}

bool CParser::Tree() {
  // With 'Q' iMaxLevel has not been read, so the level in force takes its place as the limit.
  const int maxDepth = m_Out.cFormat == 'Q' ? m_iMaxInForce : m_Out.iMaxLevel;
  std::string why;
  if (!ReadTreeNode(m_Is, 0, maxDepth, m_Out.sTree, why)) return Fail("subdivision record", why);
  return true;
}

bool CParser::Heights() {
  const long long n = (1LL << m_Out.iMaxLevel) + 1;
  const size_t maxPoints = static_cast<size_t>(n * n);
  m_Out.bHasHeights = true;
  m_Out.iHeightsLine = Line();
  while (StartsNumber(PeekNonSpace(m_Is))) {
    double h = 0.0;
    if (!ReadFinite(m_Is, h)) return Fail("heights", "a height is not a number");
    if (m_Out.vHeights.size() >= maxPoints)
      return Fail("heights",
                  "more heights than the grid has points (" + std::to_string(maxPoints) + ")");
    m_Out.vHeights.push_back(h);
  }
  return true;
}

bool CParser::PointOrder() {
  const int n = (1 << m_Out.iMaxLevel) + 1;
  m_Out.bHasPointOrder = true;
  while (PeekNonSpace(m_Is) == '(') {
    char open = 0, comma = 0, close = 0;
    int i = 0, j = 0;
    m_Is >> open;
    if (!(m_Is >> i) || !(m_Is >> comma) || comma != ',' || !(m_Is >> j) || !(m_Is >> close) ||
        close != ')')
      return Fail("point order", "a point is not written as (i, j)");
    if (i < 0 || i >= n || j < 0 || j >= n)
      return Fail("point order", "the point (" + std::to_string(i) + ", " + std::to_string(j) +
                                     ") lies outside the grid");
    ++m_Out.iNbOrderPoints;
  }
  if (m_Out.bHasHeights && m_Out.iNbOrderPoints != static_cast<int>(m_Out.vHeights.size()))
    return Fail("point order", std::to_string(m_Out.iNbOrderPoints) + " points for " +
                                   std::to_string(m_Out.vHeights.size()) + " heights");
  return true;
}

bool CParser::Lights() {
  std::string why;
  for (int k = 0; k < 2 * kNbLights; ++k) {
    // The first kNbLights records are the removed lights and the rest the added ones, the order in
    // which CGrid::Save writes them.
    CLightSource& light = k < kNbLights ? m_Out.aRemoved[k] : m_Out.aAdded[k - kNbLights];
    if (!ReadLightSource(m_Is, light, why))
      return Fail("lights", "light " + std::to_string(k + 1) + " of " +
                                std::to_string(2 * kNbLights) + ": " + why);
  }
  return true;
}

// The optional references after the lights; anything else there is left
// unread, as before the section existed.
bool CParser::References() {
  if (PeekNonSpace(m_Is) != 'R') return true;
  m_Is.get();
  std::string why;
  if (!ReadSceneReferences(m_Is, "", m_Out.refs, why)) return Fail("references", why);
  m_Out.bHasRefs = true;
  return true;
}

bool CParser::Parse(std::string& error) {
  const bool ok = [&] {
    if (!Rectangle() || !Lists() || !Levels() || !Tree()) return false;
    if (m_Out.cFormat == 'Q') return true;
    int c = PeekNonSpace(m_Is);
    if (c == 'Z') {
      m_Is.get();
      if (!Heights()) return false;
      c = PeekNonSpace(m_Is);
    }
    if (c == 'N') {
      m_Is.get();
      if (!PointOrder()) return false;
      c = PeekNonSpace(m_Is);
    }
    if (c == 'E' || c == 'I') {
      m_Is.get();
      m_Out.cEnd = static_cast<char>(c);
      if (c == 'I' && !Lights()) return false;
      return References();
    }
    // After a complete height and point-order section any other mark ends
    // the file: it is shown and nothing more is read.
    if (m_Out.bHasHeights && m_Out.bHasPointOrder && c != std::char_traits<char>::eof()) {
      m_Is.get();
      m_Out.cEnd = static_cast<char>(c);
      return true;
    }
    return Fail("end", "found " + Quoted(c) + " where 'Z', 'N', 'E' or 'I' was expected");
  }();
  if (!ok) error = m_Error;
  return ok;
}

}  // namespace

bool ParseGridFile(const char* data, size_t size, int maxLevelInForce, CGridFileContent& out,
                   std::string& error) {
  CParser parser(data, size, maxLevelInForce, out);
  if (!parser.Parse(error)) return false;
  const char* section = "";
  std::string why;
  if (!CheckBounds(out, section, why) || !CheckInside(out, section, why)) {
    error = std::string("(") + section + "): " + why;
    return false;
  }
  return true;
}

bool IsUsableRectangle(double x0, double y0, double x1, double y1, std::string& why) {
  const double v[4] = {x0, y0, x1, y1};
  for (double c : v)
    if (!std::isfinite(c) || std::fabs(c) > kGridFileMaxCoordinate) {
      why = "the coordinate " + Number(c) + " of the rectangle is beyond the bound " +
            Number(kGridFileMaxCoordinate);
      return false;
    }
  // The corners are the lower left and the upper right one: each extent is
  // x1 - x0 and y1 - y0, at least kGridFileMinExtent.
  if (x1 <= x0 || y1 <= y0) {
    why = "the rectangle " + Number(x0) + " " + Number(y0) + " " + Number(x1) + " " + Number(y1) +
          " is inverted or empty: x1 - x0 and y1 - y0 must each be at least " +
          Number(kGridFileMinExtent);
    return false;
  }
  const double w = x1 - x0, h = y1 - y0;
  const double xs = std::max(std::fabs(x0), std::fabs(x1)),
               ys = std::max(std::fabs(y0), std::fabs(y1));
  if (w < kGridFileMinExtent || h < kGridFileMinExtent || w < kGridFileMinRelativeExtent * xs ||
      h < kGridFileMinRelativeExtent * ys) {
    why = "the rectangle's extent " + Number(std::min(w, h)) + " is too small for its coordinates";
    return false;
  }
  if (std::max(w, h) > kGridFileMaxAspect * std::min(w, h)) {
    why = "the rectangle is more than " + Number(kGridFileMaxAspect) + " times longer than wide";
    return false;
  }
  return true;
}

bool ParseGridFile(std::istream& is, int maxLevelInForce, CGridFileContent& out,
                   std::string& error) {
  // Stream buffer iterators take the characters unformatted, so blanks and line ends survive and
  // the line numbers in errors stay right.
  std::string text((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  if (is.bad()) {
    error = "the file cannot be read";
    return false;
  }
  return ParseGridFile(text.data(), text.size(), maxLevelInForce, out, error);
}

namespace {

// Sends std::cout nowhere while alive.
class CMuteConsole {
 public:
  // A stream without a buffer is in a bad state and drops what is written to it. The destructor
  // restores the buffer and the state, also when the scope is left by an exception.
  CMuteConsole() : m_pOld(std::cout.rdbuf(nullptr)) {}
  ~CMuteConsole() {
    std::cout.rdbuf(m_pOld);
    std::cout.clear();
  }

 private:
  std::streambuf* m_pOld;
};

// The base level every load initialises with (5), kept within the max level.
int LoadLevel(int maxLevel) { return std::min(5, maxLevel); }

// The number of active points the file's subdivision record and curves give,
// found on a scratch grid so that the heights can be checked against it
// before the model is touched. The lists are lent to the scratch grid and
// handed back; the process-wide settings are restored.
int CountPointsOf(CGridFileContent& c) {
  // The scratch grid works through the process-wide levels and solver flags, so their values are
  // kept here and put back after it has gone.
  const int highRes = g_bHighRes, base = g_iBaseLevel, max = g_iMaxLevel;
  const int state = g_iSolverState, armed = g_bSolverTimerArmed;
  // Stays -1 when the record cannot be read, which equals no number of heights and so makes
  // LoadFromMemory refuse the file.
  int points = -1;
  {
    // Declared before the scratch grid and therefore destroyed after it, which keeps the console
    // quiet through the grid's destruction as well.
    CMuteConsole mute;
    g_iMaxLevel = c.iMaxLevel;
    // Made at the level the load starts from, not the file's base level:
    // a uniform subdivision at level 10 would make every cell for nothing.
    g_iBaseLevel = LoadLevel(c.iMaxLevel);
    g_bHighRes = 0;
    CGrid scratch;
    // Initialize, ReadInFile and SetDiscMap follow the steps Replace takes on the real grid. The
    // two must stay in step, or the count checked here would differ from the numbering the heights
    // are later stored by.
    scratch.Initialize(LoadLevel(c.iMaxLevel), 1, c.x0, c.y0, c.x1, c.y1);
    scratch.m_lstPointCstr.swap(c.lstPoints);
    scratch.m_lstCurves.swap(c.lstCurves);
    scratch.UpdateAllNormals();
    std::istringstream tree(c.sTree);
    if (scratch.m_pSaveQuadT->ReadInFile(tree)) {
      scratch.m_iNbIter = -1;
      scratch.SetDiscMap();
      points = scratch.m_iNbAPoints;
    }
    // The lists must be back in `c` before the scratch grid is destroyed; otherwise the
    // constraints would go with it and Replace would find none.
    scratch.m_lstPointCstr.swap(c.lstPoints);
    scratch.m_lstCurves.swap(c.lstCurves);
  }
  g_bHighRes = highRes;
  g_iBaseLevel = base;
  g_iMaxLevel = max;
  g_iSolverState = state;
  g_bSolverTimerArmed = armed;
  return points;
}

// Marks the corners of the leaves of the canonical record text `tree` read
// from `pos` for the cell (i0, j0) of size `size`.
void MarkLeafCorners(const std::string& tree, size_t& pos, int i0, int j0, int size, int n,
                     std::vector<bool>& active) {
  if (pos >= tree.size()) return;
  // Taking the letter moves `pos` on for the whole recursion. A cell of size 1 has no midpoint to
  // split at and is treated as a leaf.
  if (tree[pos++] == 'N' || size < 2) {
    // Neighbouring leaves share corners; marking a flag per point, row by row with n points a row,
    // makes a shared corner count once.
    for (const int dj : {0, size})
      for (const int di : {0, size}) active[static_cast<size_t>(j0 + dj) * n + i0 + di] = true;
    return;
  }
  const int h = size / 2;
  // The children go round the cell in the record's order: for size 4 at (0, 0) they start at (0,
  // 0), (2, 0), (2, 2) and (0, 2).
  const int at[4][2] = {{i0, j0}, {i0 + h, j0}, {i0 + h, j0 + h}, {i0, j0 + h}};
  for (int k = 0; k < 4; ++k) {
    MarkLeafCorners(tree, pos, at[k][0], at[k][1], h, n, active);
    ++pos;  // 'v' or 'e'
  }
}

// The number of active points of a file without curves: the corners of the
// record's leaves (every side midpoint and centre of a split cell is one),
// found without making a grid.
int CountPointsWithoutCurves(const CGridFileContent& c) {
  const int n = (1 << c.iMaxLevel) + 1;
  std::vector<bool> active(static_cast<size_t>(n) * n, false);
  size_t pos = 0;
  // With a max level of 1, n is 3: the record "N" marks the 4 outer corners, while "bNvNvNvNe"
  // marks all 9 points.
  MarkLeafCorners(c.sTree, pos, 0, 0, n - 1, n, active);
  return static_cast<int>(std::count(active.begin(), active.end(), true));
}

void ReportLoadError(CGrid& grid, const std::string& name, const std::string& error) {
  std::cout << "Error CGrid::Load\t\t" << name << ": " << error << std::endl;
  const std::string message = "The grid file " + name + " was not loaded: " + error;
  grid.Host().Message(message.c_str());
}

// What the model refers to: its photograph and its depth map.
CSceneReferences SceneReferencesOf(const CGrid& g) {
  CSceneReferences refs;
  refs.sImage = g.m_sPhotographPath;
  if (const CDepthMap* map = g.m_pDepthMap.get()) {
    refs.bDepth = true;
    refs.bDepthFromPhoto = map->m_bFromPhoto;
    refs.sDepth = map->m_sFile;
    refs.depthMapping = map->m_Mapping;
  }
  return refs;
}

// The depth map a file refers to, read before the model is touched. A map
// that cannot be read is reported and kept as a reference without samples,
// so that the rest of the scene loads and a save writes the reference back.
std::unique_ptr<CDepthMap> ReadReferencedDepthMap(CGrid& g, const CSceneReferences& refs) {
  if (!refs.bDepth) return nullptr;
  auto map = std::make_unique<CDepthMap>();
  map->m_Mapping = refs.depthMapping;
  map->m_bFromPhoto = refs.bDepthFromPhoto;
  map->m_sFile = refs.sDepth;
  std::string why;
  const bool read = refs.bDepthFromPhoto ? DepthMapFromPhotograph(g, *map, why)
                                         : ReadDepthMapFile(refs.sDepth, *map, why);
  map->m_Mapping = refs.depthMapping;
  if (!read) {
    const std::string what =
        refs.bDepthFromPhoto ? "the photograph's brightness" : "the depth map " + refs.sDepth;
    std::cout << "Error CGrid::Load\t\t" << what << " cannot serve as the depth map: " << why
              << "; the rest of the scene is loaded" << std::endl;
    g.Host().Message(("The scene's depth map (" + what + ") cannot be read: " + why +
                      ". The rest of the scene is loaded; the map is kept as a reference.")
                         .c_str());
  }
  return map;
}

void ReportSaveError(CGrid& grid, const char* what, const std::string& name,
                     const std::string& error) {
  std::cout << "Error " << what << "\t\t" << error << std::endl;
  const std::string message = "The file " + name + " was not written: " + error;
  grid.Host().Message(message.c_str());
}

}  // namespace

// --- CGrid::Save --------------------------------------------------------------------

bool CGrid::Save(const char* file, bool force) {
  // A curve added or changed since the last tick has not refined the tree
  // yet, but a load refines it: the tree and heights written are those the
  // next tick would start from, so that the file loads back.
  if (Next_Operation == OP_CONTOUR_ADDED || Next_Operation == OP_REBUILD_DISCMAP) {
    const int pending = Next_Operation;
    Next_Operation = OP_NONE;
    DispatchOperation(pending);
    ComputeHeights();
    ScatterSolution();
    ComputeMinMaxHeights();
    UpdatePointCstrHeights();
  }
  CAtomicFile out(file ? file : "", force);
  std::string error;
  if (!out.IsOpen()) {
    out.Commit(error);
    ReportSaveError(*this, "CGrid::Save", file, error);
    return false;
  }
  // A value beyond the bounds of a load (a solve that ran away) would make
  // a file that cannot be read back: the save is refused, the old file stays.
  const char* section = nullptr;
  std::string why;
  bool savable = CheckListBounds(m_lstPointCstr, m_lstCurves, m_lstRegions, section, why);
  for (int k = 0; savable && k < m_iNbAPoints; ++k) {
    const int i = static_cast<int>(m_pfHPoints[2 * k]),
              j = static_cast<int>(m_pfHPoints[2 * k + 1]);
    // (A height that is not a number at all is refused by the commit, which says so.)
    const double z = m_pfHeightGrid[Index(i, j)];
    if (std::isfinite(z) && !Within(z, kGridFileMaxHeight, "height", why))
      savable = false, section = "heights", why = "height " + std::to_string(k + 1) + ": " + why;
  }
  for (int l = 0; savable && l < 2 * kNbLights; ++l)
    if (!CheckLightBounds(l < kNbLights ? m_pRemovedLights[l] : m_pAddedLights[l - kNbLights], why))
      savable = false, section = "lights", why = "light " + std::to_string(l + 1) + ": " + why;
  if (!savable)
    out.Abandon("cannot write " + std::string(file) + " (" + section + "): " + why +
                ", and the file could not be read back");
  std::ostream& os = out.Stream();
  // Every double gets the digits that read back as itself: 6 digits would
  // move a constraint at a far offset onto the border, or a normal
  // constraint's height once after the first save.
  out.WriteExactNumbers();
  os << m_dXMin << '\t' << m_dYMin << '\t' << m_dXMax << '\t' << m_dYMax << '\n';
  WritePointCstrList(os, m_iPointCstrLead, m_lstPointCstr);
  WriteCurves(os, m_iCurveLead, m_lstCurves);
  WriteRegionList(os, m_iRegionLead, m_lstRegions);
  os << '\n';
  // The levels are the model's own: after an old-format file, loaded at the
  // max level in force, the settings say 5 and 7 whatever the tree is.
  os << "\n\nL\n" << std::min(g_iBaseLevel, m_iMaxLevel) << '\n' << m_iMaxLevel;
  os << "\n\nT\n";
  m_pSaveQuadT->WriteInFile(os);
  os << "\n\nZ\n";
  for (int k = 0; k < m_iNbAPoints; ++k) {
    const int i = static_cast<int>(m_pfHPoints[2 * k]),
              j = static_cast<int>(m_pfHPoints[2 * k + 1]);
    os << m_pfHeightGrid[Index(i, j)] << '\n';
  }
  os << "\n\nN\n";
  for (int k = 0; k < m_iNbAPoints; ++k)
    os << '(' << static_cast<int>(m_pfHPoints[2 * k]) << ", "
       << static_cast<int>(m_pfHPoints[2 * k + 1]) << ")\n";
  if (Host().Ask("Do you want to save lighting information ?")) {
    os << "\n\nI\n";
    for (int k = 0; k < kNbLights; ++k) {
      WriteLightSource(os, m_pRemovedLights[k]);
      os << '\n';
    }
    for (int k = 0; k < kNbLights; ++k) {
      WriteLightSource(os, m_pAddedLights[k]);
      os << '\n';
    }
  } else {
    os << "\n\nE\n";
  }
  WriteSceneReferences(os, SceneReferencesOf(*this), FolderOf(file));
  if (!out.Commit(error)) {
    ReportSaveError(*this, "CGrid::Save", file, error);
    return false;
  }
  return true;
}

// --- CGrid::Load --------------------------------------------------------------------

namespace {

// The steps of a load, each with its console trace.

// Empties the model and traces the rectangle the file gives.
void ClearModel(CGrid& g, const CGridFileContent& c) {
  std::cout << "CGrid::Load\t\tFreeAll()..." << std::endl;
  g.FreeAll();
  std::cout << "CGrid::Load\t\t...FreeAll() complete" << std::endl;

  std::cout << "CGrid::Load\t\tLoading the grid dimentions..." << std::endl;
  std::cout << "CGrid::Load\t\t...grid dimentions loaded" << std::endl;
  std::cout << "x0 : " << c.x0 << ", y0 : " << c.y0 << ", x1 : " << c.x1 << ", y1 : " << c.y1
            << std::endl;
}

// Moves the file's point constraints, curves and regions into the model.
void TakeConstraints(CGrid& g, CGridFileContent& c) {
  std::cout << "CGrid::Load\t\tLoading constraints..." << std::endl;
  std::cout << "toto2" << std::endl;
  std::cout << c.sListTrace << std::flush;
  g.m_iPointCstrLead = c.iPointLead;
  g.m_iCurveLead = c.iCurveLead;
  g.m_iRegionLead = c.iRegionLead;
  g.m_lstPointCstr.splice(g.m_lstPointCstr.end(), c.lstPoints);
  g.m_lstCurves.splice(g.m_lstCurves.end(), c.lstCurves);
  g.m_lstRegions.splice(g.m_lstRegions.end(), c.lstRegions);
  g.UpdateAllNormals();
  std::cout << "toto3" << std::endl;
  std::cout << "CGrid::Load\t\t...Loading constraints complete" << std::endl;
}

// The levels, the lattice over the rectangle, the quad tree the file records
// and the matrices over it.
void BuildTree(CGrid& g, const CGridFileContent& c) {
  if (c.cFormat == 'L') {
    std::cout << "CGrid::Load\t\tRead the max and current resolution" << std::endl;
    g_iBaseLevel = c.iBaseLevel;
    g_iMaxLevel = c.iMaxLevel;
  }

  g_bHighRes = 0;
  std::cout << "CGrid::Load\t\tInitialize()..." << std::endl;
  g.Initialize(LoadLevel(g_iMaxLevel), 1, c.x0, c.y0, c.x1, c.y1);
  std::cout << "CGrid::Load\t\t...Initialize() complete" << std::endl;

  std::cout << "CGrid::Load\t\tRead the quad tree structure..." << std::endl;
  g.m_iNbIter = -1;
  g.Next_Operation = 0;
  std::istringstream tree(c.sTree);
  g.m_pSaveQuadT->ReadInFile(tree);
  std::cout << "CGrid::Load\t\t... quad tree structure successfully read" << std::endl;

  std::cout << "CGrid::Load\t\tConstruction of matrixes + new order..." << std::endl;
  g.SetDiscMap();
  std::cout << "CGrid::Load\t\tMatrixes succesfully created" << std::endl;
}

// An old-format file holds no heights: the default levels stand.
void SetOldFormatLevels() {
  std::cout << "CGrid::Load\t\tOld format detected." << std::endl;
  g_iBaseLevel = 5;
  g_iMaxLevel = 7;
  std::cout << "\t\t\tThe default base resolution level is set to 5" << std::endl;
  std::cout << "\t\t\tThe default max resolution level is set to 7" << std::endl;
  std::cout << "\t\t\tNo height field is loaded" << std::endl;
}

// The file's heights at the active points, and the basis they are held in.
void TakeHeights(CGrid& g, const CGridFileContent& c) {
  std::cout << "CGrid::Load\t\tReading the height field..." << std::endl;
  std::cout << "CGrid::Load\t\tm_iNbActivePoints = " << g.m_iNbAPoints << std::endl;
  for (auto* v : {&g.m_pfHeightGrid, &g.m_pfHeightGridOther, &g.m_pfHeights, &g.m_pfWaveCoef,
                  &g.m_pfWaveCoefOther, &g.m_pfWaveCoefGrid})
    std::fill(v->begin(), v->end(), 0.0);
  // The heights were checked against this numbering before the model was
  // touched; the bound only guards against a numbering that disagrees.
  const int n = std::min(g.m_iNbAPoints, static_cast<int>(c.vHeights.size()));
  for (int k = 0; k < n; ++k) {
    g.m_pfHeights[k] = c.vHeights[k];
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]);
    const int j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    g.m_pfHeightGrid[g.Index(i, j)] = c.vHeights[k];
  }
  std::cout << "CGrid::Load\t\t... Height field read" << std::endl;
  // The heights are nodal: every basis takes them, so the solve mode the
  // user chose stays.
  std::cout << "CGrid::Load\t\tWavelet transformation to get the coefficients..." << std::endl;
  g.WTimes(g.m_pfHeights.data(), g.m_pfWaveCoef.data());
  g.m_pQuadTree->ScatterHeights();
  std::cout << "CGrid::Load\t\t... Wavelet transformation done" << std::endl;
  std::cout << "CGrid::Load\t\tCopy the wavelet coefficients to the coefficient matrix "
               "(m_pfWaveCoefGrid)..."
            << std::endl;
  g.ComputeMinMaxHeights();
  g.UpdatePointCstrHeights();
}

// The file's light sources, when it holds them.
void TakeLights(CGrid& g, const CGridFileContent& c) {
  std::cout << "c = " << c.cEnd << std::endl;
  if (c.cEnd == 'E') {
    std::cout << "CGrid::Load\t\tNo lighting is activated." << std::endl;
    std::cout << "CGrid::Load\t\tNo high res version was saved" << std::endl;
  } else if (c.cEnd == 'I') {
    std::cout << "CGrid::Load\t\tLoading the light sources..." << std::endl;
    std::copy(c.aRemoved, c.aRemoved + kNbLights, g.m_pRemovedLights);
    std::copy(c.aAdded, c.aAdded + kNbLights, g.m_pAddedLights);
    g.Host().ReloadLightPanel();
    std::cout << "CGrid::Load\t\t...Lightsources loaded." << std::endl;
  }
}

// The scene's photograph and depth map, before the system that includes the
// map's term is built.
void TakeReferences(CGrid& g, const CGridFileContent& c, std::unique_ptr<CDepthMap> depth) {
  g.m_pDepthMap = std::move(depth);
  if (!c.refs.sImage.empty()) g.m_sPhotographPath = c.refs.sImage;
}

void TraceReferences(const CGrid& g, const CGridFileContent& c) {
  if (!c.bHasRefs) return;
  if (!c.refs.sImage.empty())
    std::cout << "CGrid::Load\t\tThe scene's photograph: " << c.refs.sImage << std::endl;
  if (const CDepthMap* map = g.m_pDepthMap.get())
    std::cout << "CGrid::Load\t\tThe scene's depth map: "
              << (map->m_bFromPhoto ? std::string("the photograph's brightness") : map->m_sFile)
              << (map->HasSamples() ? "" : " (not read)") << std::endl;
}

// Replaces the model by a checked file content, with the console trace of
// a load.
void Replace(CGrid& g, CGridFileContent& c, std::unique_ptr<CDepthMap> depth) {
  ClearModel(g, c);
  TakeConstraints(g, c);
  TakeReferences(g, c, std::move(depth));
  BuildTree(g, c);
  // A normal constraint shows the surface height at its place, whatever
  // the file said: without a height section that is the surface just made
  // (so that the first save of the file already loads back to itself).
  if (!c.bHasHeights) g.UpdatePointCstrHeights();
  if (c.cFormat == 'Q') {
    // Nothing after the tree is read from an old-format file; the window
    // still takes its rectangle and the solver starts afresh.
    SetOldFormatLevels();
  } else {
    if (c.bHasHeights) TakeHeights(g, c);
    if (c.bHasPointOrder) {
      std::cout << "CGrid::Load\t\tSkipping the current point order " << std::endl;
      std::cout << "\t\t(reconstructed from the quad tree by BuildHNumerotation)" << std::endl;
    }
    TakeLights(g, c);
    TraceReferences(g, c);
  }

  g.Host().RelayoutWindow();
  g.Host().ResetCamera();
  g.Host().RedrawImageView();
  g.Host().RedrawGridView();
  g.m_iNbIter = 0;
}

}  // namespace

bool CGrid::LoadFromMemory(const char* data, size_t size, const char* name) {
  CGridFileContent content;
  std::string error;
  if (!ParseGridFile(data, size, g_iMaxLevel, content, error)) {
    std::cout << content.sListTrace << std::flush;
    ReportLoadError(*this, name, error);
    return false;
  }
  if (content.bHasHeights) {
    // Curves refine the grid along them: only a grid can count those points.
    const int points =
        content.lstCurves.empty() ? CountPointsWithoutCurves(content) : CountPointsOf(content);
    if (points != static_cast<int>(content.vHeights.size())) {
      ReportLoadError(*this, name,
                      "line " + std::to_string(content.iHeightsLine) + " (heights): " +
                          std::to_string(content.vHeights.size()) + " heights for the " +
                          std::to_string(points) + " active points of the subdivision record");
      return false;
    }
  }
  if (content.bHasRefs) {
    const std::string folder = FolderOf(name);
    CSceneReferences& r = content.refs;
    if (!r.sImage.empty()) r.sImage = PathFromFolder(r.sImage, folder);
    if (r.bDepth && !r.bDepthFromPhoto) r.sDepth = PathFromFolder(r.sDepth, folder);
  }
  std::unique_ptr<CDepthMap> depth = ReadReferencedDepthMap(*this, content.refs);
  Replace(*this, content, std::move(depth));
  return true;
}

bool CGrid::Load(const char* file) {
  std::cout << "toto1" << std::endl;
  const std::string name = file ? file : "";
  std::string text, error;
  // Nothing thrown leaves a load (it runs inside toolkit callbacks): a file
  // that cannot be held in memory is reported like any other refusal.
  try {
    if (!ReadRegularFile(file, kGridFileMaxBytes, text, error)) {
      std::cout << "Error opening the file " << name << std::endl;
      std::cout << "Error CGrid::Load\t\t" << error << std::endl;
      Host().Message(("The grid file " + name + " cannot be opened: " + error).c_str());
      return false;
    }
    // The parser reads `text` in place, so the string has to live until this call returns.
    return LoadFromMemory(text.data(), text.size(), name.c_str());
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler must stay first to be reached.
    error = "not enough memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  ReportLoadError(*this, name, error);
  return false;
}
