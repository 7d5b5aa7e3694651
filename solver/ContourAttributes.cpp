// What the "Contour Attributes" editor does to a curve: Cancel undoes the
// "Enable" boxes, OK applies the settings and rebuilds the map, Export also
// turns the curve's generated constraints into manual ones for good.
#include "solver/ContourAttributes.h"

#include <algorithm>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"

namespace {

constexpr int kAutoBumpBits = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
constexpr double kMaxOrientation = 80.0;

const char* const kWeightsQuestion = "weights applied to all contour nodes?";
const char* const kExportQuestion =
    "You chose to transform auto generated constraints to manual constraints\n"
    "There is no way you can reverse that. Are you sure ?";

struct Weights {
  double curvLeft, torsLeft, curvRight, torsRight;
  bool operator!=(const Weights& o) const {
    return curvLeft != o.curvLeft || torsLeft != o.torsLeft || curvRight != o.curvRight ||
           torsRight != o.torsRight;
  }
};

Weights WeightsOf(const CCntrNode& n) {
  return {n.m_dCurvLeft, n.m_dTorsLeft, n.m_dCurvRight, n.m_dTorsRight};
}

// OK and Export: the curve and the clicked node take the dialog's values.
void Apply(const CContourAttributes& v, int type, CCntrCtrl& curve, CCntrNode& node) {
  curve.m_bClosed = v.m_bClosed;
  // The main window always offers a type; a caller with none keeps the curve's.
  if (type & CURVE_ALL_TYPES) curve.m_iType = type;
  curve.m_iAutoBump = (curve.m_iAutoBump & ~kAutoBumpBits) | (v.m_iAutoBump & kAutoBumpBits);
  node.m_dCurvLeft = v.m_dCurvLeft;
  node.m_dTorsLeft = v.m_dTorsLeft;
  node.m_dCurvRight = v.m_dCurvRight;
  node.m_dTorsRight = v.m_dTorsRight;
  curve.m_dDistLeft = v.m_dDistLeft;
  curve.m_dDistRight = v.m_dDistRight;
  curve.m_dOrientLeft = std::clamp(v.m_dOrientLeft, -kMaxOrientation, kMaxOrientation);
  curve.m_dOrientRight = std::clamp(v.m_dOrientRight, -kMaxOrientation, kMaxOrientation);
}

}  // namespace

CContourAttributes ContourAttributesOf(const CCntrCtrl& curve, const CCntrNode& node) {
  CContourAttributes v;
  v.m_iType = curve.m_iType;
  v.m_bClosed = curve.m_bClosed;
  v.m_iAutoBump = curve.m_iAutoBump & kAutoBumpBits;
  v.m_dCurvLeft = node.m_dCurvLeft;
  v.m_dTorsLeft = node.m_dTorsLeft;
  v.m_dCurvRight = node.m_dCurvRight;
  v.m_dTorsRight = node.m_dTorsRight;
  v.m_dDistLeft = curve.m_dDistLeft;
  v.m_dDistRight = curve.m_dDistRight;
  v.m_dOrientLeft = curve.m_dOrientLeft;
  v.m_dOrientRight = curve.m_dOrientRight;
  return v;
}

void CGrid::RunContourAttributes() {
  RunContourAttributes(m_dContourAttribX, m_dContourAttribY, m_iContourAttribType);
}

void CGrid::RunContourAttributes(double x, double y, int type) {
  CCntrCtrl* curve = nullptr;
  CCntrNode* node = nullptr;
  for (auto& c : m_lstCurves) {
    node = c->FindNodeNear(x, y, 1.0 * g_dZoom2D);
    if (node) {
      curve = c.get();
      break;
    }
  }
  if (!curve) {
    Host().RedrawImageView();
    Host().RedrawGridView();
    return;
  }
  // The dialog's changes are one step of the scene history; a cancel or an
  // OK that changed nothing leaves none.
  BeginStep("edit curve attributes");
  const Weights oldWeights = WeightsOf(*node);
  const int oldAutoBump = curve->m_iAutoBump & kAutoBumpBits;

  CContourAttributes values = ContourAttributesOf(*curve, *node);
  const int button = Host().EditContourAttributes(*curve, values);

  if (button != CONTOUR_ATTR_OK && button != CONTOUR_ATTR_EXPORT) {
    curve->m_iAutoBump = (curve->m_iAutoBump & ~kAutoBumpBits) | oldAutoBump;
    Host().CloseContourAttributes();
    Host().RedrawImageView();
    History().DropIfUnchanged(*this);
    return;
  }

  Apply(values, type, *curve, *node);
  const Weights newWeights = WeightsOf(*node);
  if (newWeights != oldWeights && Host().Ask(kWeightsQuestion))
    curve->SetAllNodeWeights(newWeights.curvLeft, newWeights.torsLeft, newWeights.curvRight,
                             newWeights.torsRight);
  SetDiscMap();
  // The rebuild drops a curve left with a single node; it has nothing to export.
  const bool kept =
      std::any_of(m_lstCurves.begin(), m_lstCurves.end(),
                  [curve](const std::unique_ptr<CCntrCtrl>& c) { return c.get() == curve; });

  if (button == CONTOUR_ATTR_EXPORT && kept && Host().Ask(kExportQuestion)) {
    curve->GenerateConstraints(m_lstPointCstr, this);
    curve->m_iAutoBump &= ~kAutoBumpBits;
  }

  Host().CloseContourAttributes();
  Host().RedrawImageView();
  Host().RedrawGridView();
  History().DropIfUnchanged(*this);
}
