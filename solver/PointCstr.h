// A point constraint: pins the surface's height and/or its two slopes at a
// world point. Also the head of every curve node.
#pragma once

#include <list>
#include <memory>

enum { CSTR_POSITION = 1, CSTR_NORMAL = 2, CSTR_INVALID = 4 };
enum { SELECT_HIGHLIGHT = 1, SELECT_SELECTED = 2 };

class CPointCstr {
public:
  double m_dX = 0.0;
  double m_dY = 0.0;
  int m_iFlags = 0;
  double m_dHeight = 0.0;
  double m_dGradX = 0.0;
  double m_dGradY = 0.0;
  int m_iSelect = 0;
};

// A region record: stored, loaded, saved and drawn, never computed with.
class CRegionCstr {
public:
  int m_bClosed = 0;
  std::list<std::unique_ptr<CPointCstr>> m_lstCorners;
  int m_iFlags = 0;
  double m_dValue0 = 0.0;
  double m_dValue1 = 0.0;
};
