// The "Contour Attributes" editor of one curve, seen from the model: the
// values it shows and returns, and the small interface the dialog window
// implements (in the interface library) or a test fills from a script. The
// model reaches it only through its host (CGridHost::EditContourAttributes);
// CGrid::RunContourAttributes does what OK, Cancel and Export mean.
#pragma once

class CCntrCtrl;
class CCntrNode;

// What the dialog shows and, after OK or Export, what the user set.
struct CContourAttributes {
  int m_iType = 0;      // the curve's type, for the layout (fairness: one weights group)
  int m_bClosed = 0;    // "closed contour"
  int m_iAutoBump = 0;  // the two "Enable" boxes (AUTOBUMP_* bits)
  double m_dCurvLeft = 0.0, m_dTorsLeft = 0.0;  // the clicked node's weights
  double m_dCurvRight = 0.0, m_dTorsRight = 0.0;
  double m_dDistLeft = 5.0, m_dDistRight = 5.0;      // "Intercons-\ntraint dist."
  double m_dOrientLeft = 0.0, m_dOrientRight = 0.0;  // "Deg"
};

// The button that closed the dialog.
enum { CONTOUR_ATTR_OK = 0, CONTOUR_ATTR_CANCEL = 1, CONTOUR_ATTR_EXPORT = 2 };

class CContourAttributesDialog {
 public:
  virtual ~CContourAttributesDialog() = default;
  // Shows the dialog for `curve`, filled from `values`, modal, and waits
  // for OK, Cancel or Export. While it is open, ticking or clearing an
  // "Enable" box sets or clears that bit of curve.m_iAutoBump at once (and
  // redraws the 2D view); nothing else of the curve is touched. On OK or
  // Export `values` holds the widgets' values. Returns CONTOUR_ATTR_*.
  virtual int Run(CCntrCtrl& curve, CContourAttributes& values) = 0;
  // Takes the dialog off the screen; called after the model's questions.
  virtual void Close() = 0;
};

// The values the dialog opens with, from the curve and its clicked node.
CContourAttributes ContourAttributesOf(const CCntrCtrl& curve, const CCntrNode& node);
