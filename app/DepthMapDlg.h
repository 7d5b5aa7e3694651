// The dialog of "Load depth map…": how the map's greys become heights (the
// heights of black and white, or the map's own range), whether white is low,
// and how closely the surface follows the map. It only collects the values;
// the command checks and uses them.
#pragma once

struct CDepthMapping;
class Fl_Window;
class Fl_Button;
class Fl_Check_Button;
class Fl_Return_Button;
class Fl_Value_Input;
class Fl_Box;

class CDepthMapDlg {
 public:
  CDepthMapDlg();
  ~CDepthMapDlg();
  CDepthMapDlg(const CDepthMapDlg&) = delete;
  CDepthMapDlg& operator=(const CDepthMapDlg&) = delete;

  // Shows the fields with the mapping's values (`defaultBlack` and
  // `defaultWhite` are the heights the map gives without a range of its
  // own, shown while "Automatic range" is ticked), waits for OK or Cancel
  // (closing the window counts as Cancel) and hides the dialog; on OK (1)
  // `mapping` holds what the user set.
  int Run(CDepthMapping& mapping, double defaultBlack, double defaultWhite);

  Fl_Window* m_pWindow;
  Fl_Box* m_pRangeNote;
  Fl_Check_Button* m_pchkAuto;
  Fl_Value_Input* m_pBlack;
  Fl_Value_Input* m_pWhite;
  Fl_Check_Button* m_pchkInvert;
  Fl_Value_Input* m_pWeight;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
  double m_dDefaultBlack = 0.0, m_dDefaultWhite = 0.0;
};
