// The "Advanced drawing options" dialog: sliders and colour swatches that
// edit, live, the line widths, marker sizes and colours both views draw
// with (views/DrawingOptions.h). Every change is applied at once and the
// view concerned redrawn; OK and Cancel only hide the window.
#pragma once

#include <FL/Fl_Box.H>

#include <vector>

#include "base/ColorBox.h"

class CGrid;
class Fl_Window;
class Fl_Slider;
class Fl_Group;
class Fl_Button;
class Fl_Return_Button;

// Which views a change redraws.
enum { REDRAW_2D = 1, REDRAW_3D = 2, REDRAW_BOTH = 3 };

class CDrawingOptionsDlg {
 public:
  // Builds the window (hidden) for this grid.
  explicit CDrawingOptionsDlg(CGrid& grid);
  ~CDrawingOptionsDlg();
  CDrawingOptionsDlg(const CDrawingOptionsDlg&) = delete;
  CDrawingOptionsDlg& operator=(const CDrawingOptionsDlg&) = delete;

  // Loads every slider from its setting and every swatch from its colour,
  // then shows the window.
  void Show();
  void Hide();

  // A slider and the setting it writes.
  struct CSliderEntry {
    Fl_Slider* m_pSlider;
    float* m_pfSetting;
    int m_iRedraw;      // REDRAW_*
    bool m_bThickness;  // a normal thickness: goes through CGrid::SetNormalThickness
  };
  // A swatch and the colour it edits.
  enum ESwatch { SWATCH_RGB, SWATCH_BACKGROUND, SWATCH_GREY_GRID };
  struct CSwatchEntry {
    CColorBox* m_pBox;
    ESwatch m_eKind;
    double* m_pdColor;       // SWATCH_RGB: the three doubles
    const char* m_pszTitle;  // the colour chooser's title
    int m_iRedraw;
  };

  // The widgets' actions.
  void OnSlider(const CSliderEntry& entry);
  void OnSwatch(const CSwatchEntry& entry);

  CGrid& m_Grid;
  Fl_Window* m_pWindow;
  Fl_Group* m_p3DGroup;
  Fl_Group* m_p2DGroup;
  Fl_Group* m_pNormal3D;
  Fl_Group* m_pPosition3D;
  Fl_Group* m_pNormal2D;
  Fl_Group* m_pPosition2D;
  Fl_Group* m_pColorArea;
  Fl_Box* m_pColorTitle;
  Fl_Group* m_pPosColors;
  Fl_Group* m_pNormalColors;
  Fl_Group* m_pGridColors;
  Fl_Group* m_pButtonBar;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
  // In the order of the design table: 3D side first, then 2D.
  std::vector<CSliderEntry> m_vSliders;
  // Position Unselected, Highlighted, Selected; Normal the same; background; grey grid.
  std::vector<CSwatchEntry> m_vSwatches;

 private:
  Fl_Slider* AddSlider(int x, int y, int w, const char* label, double from, double to,
                       float* setting, int redraw, bool thickness = false);
  void AddSwatch(int x, int y, int w, const char* label, int labelSize, ESwatch kind, double* color,
                 const char* title, int redraw);
  void SetNormalThicknessFromSliders();
};

// The uniform grey table of grid colours by level: the active table while
// g_bGreyGridActive is 1, the alternate one otherwise. Set writes all its
// entries from bytes (byte / 255); Get reads its first entry as bytes
// (floor(value * 255)).
struct CColorBytes {
  unsigned char r, g, b;
};
void SetGreyGridColor(unsigned char r, unsigned char g, unsigned char b);
CColorBytes GetGreyGridColor();

// The colour-cube colour a swatch shows for an RGB setting in 0 ... 1.
Fl_Color SwatchColorOf(double r, double g, double b);
