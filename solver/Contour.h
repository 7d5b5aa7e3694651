// A curve constraint: an ordered list of nodes of one type (position gap,
// normal break or fairness line) with the settings of the constraints it
// generates on either side.
#pragma once

#include <list>
#include <memory>

#include "solver/PointCstr.h"

enum { CURVE_POSITION = 1, CURVE_NORMAL = 2, CURVE_FAIRNESS = 4 };

class CCntrNode : public CPointCstr {
public:
};

class CCntrCtrl {
public:
  int m_bClosed = 0;
  int m_iType = 0;
  std::list<std::unique_ptr<CCntrNode>> m_lstNodes;
};
