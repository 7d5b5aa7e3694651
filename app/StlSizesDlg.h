// The small dialog of "Export ST&L" and "Export 3MF (3D print)": the printed
// model's width, relief depth and base thickness in millimetres, or a true
// scale in place of the depth. It only collects the values; the export
// checks and uses them.
#pragma once

class Fl_Window;
class Fl_Button;
class Fl_Check_Button;
class Fl_Return_Button;
class Fl_Value_Input;

class CStlSizesDlg {
 public:
  CStlSizesDlg();
  ~CStlSizesDlg();
  CStlSizesDlg(const CStlSizesDlg&) = delete;
  CStlSizesDlg& operator=(const CStlSizesDlg&) = delete;

  // Shows the fields with these values, waits for OK or Cancel (closing the
  // window counts as Cancel) and hides the dialog; on OK (1) the four hold
  // what the user gave. The depth field is greyed while true scale is on.
  int Run(double& widthMM, double& depthMM, double& baseMM, int& trueScale);
  // Greys the depth field when true scale is ticked.
  void UpdateDepthField();

  Fl_Window* m_pWindow;
  Fl_Value_Input* m_pWidth;
  Fl_Value_Input* m_pDepth;
  Fl_Value_Input* m_pBase;
  Fl_Check_Button* m_pTrueScale;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
};
