// A point constraint: pins the surface's height and/or its two slopes at a
// world point. Also the head of every curve node. Regions are outlines that
// the grid file carries and the 2D view draws. This header also gives the
// text forms of records, lists and regions used by the grid file.
#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>

enum { CSTR_POSITION = 1, CSTR_NORMAL = 2, CSTR_INVALID = 4 };
enum { SELECT_HIGHLIGHT = 1, SELECT_SELECTED = 2 };

class CPointCstr {
 public:
  double m_dX = 0.0;       // world x
  double m_dY = 0.0;       // world y
  int m_iFlags = 0;        // CSTR_* bits; other bits are kept as they are
  double m_dHeight = 0.0;  // target height; for a normal record the surface height (drawing)
  double m_dGradX = 0.0;   // target slope dh/dx (normal record)
  double m_dGradY = 0.0;   // target slope dh/dy (normal record)
  int m_iSelect = 0;       // SELECT_* bits

  bool Has(int type) const { return (m_iFlags & type) != 0; }
  // A normal record shows the surface's height at its place; a record that
  // also pins the position keeps its target height.
  bool FollowsSurface() const { return Has(CSTR_NORMAL) && !Has(CSTR_POSITION); }
  bool IsSelected() const { return (m_iSelect & SELECT_SELECTED) != 0; }
  void Select() { m_iSelect |= SELECT_SELECTED; }
  void Deselect() { m_iSelect &= ~SELECT_SELECTED; }
};

using PointCstrList = std::list<std::unique_ptr<CPointCstr>>;

// A region record: stored, loaded, saved and drawn, never computed with.
class CRegionCstr {
 public:
  int m_bClosed = 0;
  PointCstrList m_lstCorners;
  int m_iFlags = 0;
  double m_dValue0 = 0.0;
  double m_dValue1 = 0.0;
};

using RegionList = std::list<std::unique_ptr<CRegionCstr>>;

// --- text forms -------------------------------------------------------------
// Writers use the stream's formatting as it is and write no final line end
// for a record or a region (the caller ends the line). Readers take formatted
// input; on failure they return false, leave their output untouched and say
// in `error` what was wrong. Counts are checked before anything is made, and
// records are made only as they are read, so a damaged count cannot make a
// reader allocate more than its input holds.

// x, y, height, dh/dx, dh/dy, flags, tab-separated; the selection is not written.
void WritePointCstr(std::ostream& os, const CPointCstr& record);
// Reads the six values; the flags word is replaced, the selection kept.
bool ReadPointCstr(std::istream& is, CPointCstr& record, std::string& error);

// The leading integer, a tab, the count, a line end, then one record per line.
void WritePointCstrList(std::ostream& os, int leading, const PointCstrList& list);
// Reads a list written so; its records are appended at the end of `list`.
bool ReadPointCstrList(std::istream& is, int& leading, PointCstrList& list, std::string& error);

// Closed flag, tab, corner count, line end; one corner per line; then
// flags, tab, first value, tab, second value.
void WriteRegionCstr(std::ostream& os, const CRegionCstr& region);
bool ReadRegionCstr(std::istream& is, CRegionCstr& region, std::string& error);

// The leading integer, a tab, the count, a line end, then each region
// followed by a line end.
void WriteRegionList(std::ostream& os, int leading, const RegionList& list);
bool ReadRegionList(std::istream& is, int& leading, RegionList& list, std::string& error);
