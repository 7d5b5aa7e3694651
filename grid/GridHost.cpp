/*
 * Cancels contour editing and supplies the shared headless host.
 */
#include "grid/GridHost.h"

#include "solver/ContourAttributes.h"

int CHeadlessHost::EditContourAttributes(CCntrCtrl&, CContourAttributes&) {
  return CONTOUR_ATTR_CANCEL;
}

// Built on first call.
CGridHost& HeadlessHost() {
  static CHeadlessHost host;
  return host;
}
