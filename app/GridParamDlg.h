// The "Grid Initial Parameters" dialog: the start level of a new grid and a
// rectangle whose proportions the new grid's world rectangle takes. It only
// collects values; CGrid::NewGrid makes the grid from them.
#pragma once

class Fl_Window;
class Fl_Button;
class Fl_Return_Button;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Value_Input;
class CGrid;

class CGridParamDlg {
 public:
  // Builds the window with the fields showing (and storing) this rectangle;
  // shows nothing.
  CGridParamDlg(double x0, double y0, double x1, double y1);
  ~CGridParamDlg();
  CGridParamDlg(const CGridParamDlg&) = delete;
  CGridParamDlg& operator=(const CGridParamDlg&) = delete;

  // The fields show the rectangle 0 ... dx x 0 ... dy.
  void ProposeExtents(double dx, double dy);
  // Stores a new rectangle; the fields keep the values they show.
  void SetOldRect(double x0, double y0, double x1, double y1);
  // The counter's value, truncated.
  int GetStartLevel() const;
  double GetX0() const;
  double GetX1() const;
  double GetY0() const;
  double GetY1() const;

  void Show();
  void Hide();
  // Shows the dialog, waits for OK or Cancel (closing the window counts as
  // Cancel) and hides it; 1 for OK.
  int Run();

  // The keep-old check's action: the stored rectangle and the fields'
  // values change places; the fields are locked while the mark is on.
  void SwapOldRect();

  Fl_Window* m_pWindow;
  double m_dOldX0, m_dOldX1, m_dOldY0, m_dOldY1;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
  Fl_Check_Button* m_pchkKeepOld;
  Fl_Counter* m_pStartLevel;
  Fl_Value_Input* m_pX0;
  Fl_Value_Input* m_pX1;
  Fl_Value_Input* m_pY0;
  Fl_Value_Input* m_pY1;
};

// What "&New Grid" asks: builds the dialog on the first call (with the
// grid's world rectangle) and gives it the current rectangle on later ones,
// runs it, and on OK returns 1 with the start level and the extents
// x1 - x0, y1 - y0 of the rectangle typed.
int AskGridParameters(CGridParamDlg*& dialog, const CGrid& grid, int& level, double& dx,
                      double& dy);
