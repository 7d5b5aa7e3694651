// A curve constraint: an ordered list of nodes of one type (position gap,
// normal break or fairness line) with the settings of the point constraints
// it generates along either side (auto bump).
#pragma once

#include <list>
#include <memory>

#include "solver/PointCstr.h"

enum { CURVE_POSITION = 1, CURVE_NORMAL = 2, CURVE_FAIRNESS = 4 };

struct CVector2 {
  double x = 0.0;
  double y = 0.0;
};

// One node: a point constraint record followed by its weights and the
// derived offsets of both sides.
class CCntrNode : public CPointCstr {
public:
  double m_dCurvLeft = 0.0;
  double m_dCurvRight = 0.0;
  double m_dTorsLeft = 0.0;
  double m_dTorsRight = 0.0;
  CVector2 m_vLeftCorner, m_vLeftIn, m_vLeftOut;
  CVector2 m_vRightCorner, m_vRightIn, m_vRightOut;
};

class CCntrCtrl {
public:
  int m_bClosed = 0;
  std::list<std::unique_ptr<CCntrNode>> m_lstNodes;
  int m_iType = 0;
  int m_iSelect = 0;
  int m_iAutoBump = 0;
  double m_dDistLeft = 5.0;
  double m_dDistRight = 5.0;
  double m_dOrientLeft = 0.0;
  double m_dOrientRight = 0.0;
};
