// The "Constraint values" dialog: the height and the two slopes of the
// selected point constraint, typed. A position constraint's height and a
// normal constraint's slopes can be edited; the other fields show their
// values inactive.
#pragma once

class Fl_Window;
class Fl_Button;
class Fl_Return_Button;
class Fl_Float_Input;

class CPointValuesDlg {
 public:
  CPointValuesDlg();
  ~CPointValuesDlg();
  CPointValuesDlg(const CPointValuesDlg&) = delete;
  CPointValuesDlg& operator=(const CPointValuesDlg&) = delete;

  // Shows the values of a record with these CSTR_* flags, waits for OK or
  // Cancel (Escape and closing the window count as Cancel) and hides; 1 on
  // OK with the typed values (a field that is not a number keeps the old
  // value).
  int Run(int flags, double& height, double& gradX, double& gradY);

  Fl_Window* m_pWindow;
  Fl_Float_Input* m_pHeight;
  Fl_Float_Input* m_pGradX;
  Fl_Float_Input* m_pGradY;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
};
