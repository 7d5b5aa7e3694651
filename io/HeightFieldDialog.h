// The height-field export dialog: the size of the raster to sample the
// surface on. OK asks for the file (CGrid::SaveHeightField); the window is
// non-modal and stays above the main window.
#pragma once

class CGrid;
class Fl_Window;
class Fl_Box;
class Fl_Value_Input;
class Fl_Button;

class CHeightFieldDialog {
 public:
  // Builds the window (hidden) and makes it the grid's m_pHeightFieldDialog.
  explicit CHeightFieldDialog(CGrid& grid);
  ~CHeightFieldDialog();
  CHeightFieldDialog(const CHeightFieldDialog&) = delete;
  CHeightFieldDialog& operator=(const CHeightFieldDialog&) = delete;

  void Show();
  void Hide();
  // The buttons' actions: OK writes the raster of the two values cut to
  // integers and hides the dialog; Cancel only hides it.
  void OnOK();
  void OnCancel();
  // The two values as the raster's width and height.
  int RasterWidth() const;
  int RasterHeight() const;

  CGrid& m_Grid;
  Fl_Window* m_pWindow;
  Fl_Box* m_pFrame;
  Fl_Value_Input* m_pWidth;
  Fl_Value_Input* m_pHeight;
  Fl_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
};
