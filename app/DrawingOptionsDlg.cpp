// The "Advanced drawing options" dialog at its design geometry, the grey
// grid colour it edits, and CGrid::SetNormalThickness (a member of CGrid
// defined here because it writes the views' drawing options).
#include "app/DrawingOptionsDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <cmath>

#include "app/ImageViewUI.h"  // g_bGreyGridActive
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "views/DrawingOptions.h"

namespace {

CDrawingOptionsDlg* DialogOf(Fl_Widget* w) {
  // window() skips the enclosing groups and gives the dialog's window, whose user data the
  // constructor sets to the dialog.
  return static_cast<CDrawingOptionsDlg*>(w->window()->user_data());
}

void cb_Slider(Fl_Widget* w, void* entry) {
  CDrawingOptionsDlg* d = DialogOf(w);
  // `entry` is an index carried in the pointer argument, not an address: the vector grows while
  // the dialog is built, and a pointer into it would be lost when it reallocates.
  d->OnSlider(d->m_vSliders[reinterpret_cast<size_t>(entry)]);
}
void cb_Swatch(Fl_Widget* w, void* entry) {
  CDrawingOptionsDlg* d = DialogOf(w);
  d->OnSwatch(d->m_vSwatches[reinterpret_cast<size_t>(entry)]);
}
void cb_Hide(Fl_Widget* w, void*) { DialogOf(w)->Hide(); }

void Redraw(CGrid& grid, int which) {
  // `which` is tested bit by bit, so one value can ask for both views.
  if (which & REDRAW_3D) grid.Host().RedrawGridView();
  if (which & REDRAW_2D) grid.Host().RedrawImageView();
}

// The table of the active slot when the grey one is active, else the other.
double (*GreyTable())[3] {
  return g_bGreyGridActive ? g_adGridLevelColors : g_adGridLevelColorsAlt;
}

Fl_Group* SideGroup(int x, int y, int w, int h, const char* label) {
  auto* g = new Fl_Group(x, y, w, h, label);
  g->box(FL_UP_BOX);
  g->labelfont(FL_HELVETICA_BOLD_ITALIC);
  return g;
}

Fl_Group* ConstraintGroup(int x, int y, int w, int h, const char* label) {
  auto* g = new Fl_Group(x, y, w, h, label);
  g->box(FL_ENGRAVED_BOX);
  g->labeltype(FL_ENGRAVED_LABEL);
  return g;
}

// Size 12 keeps the titles of the two constraint groups, centred over
// groups narrower than they are, from running into each other.
Fl_Group* SwatchGroup(int x, int y, int w, int h, const char* label) {
  auto* g = new Fl_Group(x, y, w, h, label);
  g->labelsize(12);
  return g;
}

}  // namespace

// Takes components from 0 to 1 and gives the nearest lower entry of FLTK's colour cube, which has
// 5 red, 8 green and 5 blue steps. The factors are 5 and 8 times 255/256, so 1.0 stays on the last
// step: 1.0 for all three gives 4, 7, 4, and 0.5 gives 2, 3, 2.
Fl_Color SwatchColorOf(double r, double g, double b) {
  return fl_color_cube(static_cast<int>(r * 4.98046875), static_cast<int>(g * 7.96875),
                       static_cast<int>(b * 4.98046875));
}

void SetGreyGridColor(unsigned char r, unsigned char g, unsigned char b) {
  double(*table)[3] = GreyTable();
  // Every level gets the same colour, which is why GetGreyGridColor can read the first row alone.
  for (int k = 0; k < kNbGridLevelColors; ++k) {
    table[k][0] = r / 255.0;
    table[k][1] = g / 255.0;
    table[k][2] = b / 255.0;
  }
}

CColorBytes GetGreyGridColor() {
  const double* c = GreyTable()[0];
  // Rounds down, so a component of 0.5 gives 127.
  return {static_cast<unsigned char>(std::floor(c[0] * 255)),
          static_cast<unsigned char>(std::floor(c[1] * 255)),
          static_cast<unsigned char>(std::floor(c[2] * 255))};
}

// Takes the 2D pair first, each pair unselected then selected. Both 3D thicknesses must be
// nonzero, as the line widths are divided by them; the dialog's sliders start at 1.3.
void CGrid::SetNormalThickness(float thickness2D, float thicknessSel2D, float thickness3D,
                               float thicknessSel3D) {
  g_fNormalThickness2D = thickness2D;
  g_fNormalThicknessSel2D = thicknessSel2D;
  g_fNormalThickness3D = thickness3D;
  g_fNormalThicknessSel3D = thicknessSel3D;
  // A larger thickness gives a smaller width: with radius 3, thickness 2 gives 3 and thickness 6
  // gives 1.
  g_fNormalLineWidth3D = 2 * g_fNormalRadius3D / g_fNormalThickness3D;
  g_fNormalLineWidthHighlighted3D = 2 * g_fNormalRadius3D / g_fNormalThicknessSel3D;
  Host().RedrawImageView();
  Host().RedrawGridView();
}

// Adds a slider to the group now open, so calls belong between a group's creation and its end().
// `setting` is kept as a pointer and read again at each Show, so it must outlive the dialog.
Fl_Slider* CDrawingOptionsDlg::AddSlider(int x, int y, int w, const char* label, double from,
                                         double to, float* setting, int redraw, bool thickness) {
  auto* s = new Fl_Slider(x, y, w, 20, label);
  s->type(FL_HOR_NICE_SLIDER);
  s->box(FL_ROUND_UP_BOX);
  s->labelsize(11);
  s->align(FL_ALIGN_BOTTOM | FL_ALIGN_WRAP);
  // `from` is the left end and may be the larger number; the slider then runs downwards.
  s->bounds(from, to);
  s->step(0.01);
  // The size before the push_back is the index the new entry will get, so this line must come
  // first.
  s->callback(cb_Slider, reinterpret_cast<void*>(m_vSliders.size()));
  m_vSliders.push_back({s, setting, redraw, thickness});
  return s;
}

// `color` is used for SWATCH_RGB alone; the other kinds pass null, and OnSwatch and Show pick
// their setting by `kind`.
void CDrawingOptionsDlg::AddSwatch(int x, int y, int w, const char* label, int labelSize,
                                   ESwatch kind, double* color, const char* title, int redraw) {
  auto* box = new CColorBox(x, y, w, 25, label);
  box->labelsize(labelSize);
  // As for the sliders, the index has to be taken before the entry is added.
  box->callback(cb_Swatch, reinterpret_cast<void*>(m_vSwatches.size()));
  m_vSwatches.push_back({box, kind, color, title, redraw});
}

CDrawingOptionsDlg::CDrawingOptionsDlg(CGrid& grid) : m_Grid(grid) {
  m_pWindow = new Fl_Window(570, 730, "Advanced drawing options");
  m_pWindow->box(FL_DOWN_BOX);
  m_pWindow->user_data(this);

  // The sliders of each side: three in each constraint group, the grid
  // lines below them. Their labels wrap below the slider.
  m_p3DGroup = SideGroup(260, 20, 259, 460, "3D view (right)");
  {
    // Each group becomes the current one until its end(), which returns to the group around it.
    // Positions are relative to the window, not to the group, so moving a group means moving its
    // contents too.
    m_pNormal3D = ConstraintGroup(263, 40, 253, 170, "Normal Constraints");
    // The order of the four thickness sliders matters: 3D unselected, 3D selected, then the same
    // for 2D. SetNormalThicknessFromSliders picks them out by position.
    AddSlider(273, 52, 233, "Adjust the thickness of an unselected normal constraint", 1.3, 8.0,
              &g_fNormalThickness3D, REDRAW_BOTH, true);
    AddSlider(273, 107, 233, "Adjust the thickness of a selected     normal constraint", 1.3, 8.0,
              &g_fNormalThicknessSel3D, REDRAW_BOTH, true);
    AddSlider(273, 162, 233, "Adjust the radius of a normal constraint", 1.0, 10.0,
              &g_fNormalRadius3D, REDRAW_3D);
    m_pNormal3D->end();
    m_pPosition3D = ConstraintGroup(263, 230, 253, 179, "Position Constraints");
    AddSlider(273, 244, 233, "Adjust the size of a position constraint", 0.5, 8.0, &g_fPosSize3D,
              REDRAW_3D);
    // Runs from 8.0 at the left to 1.0 at the right.
    AddSlider(273, 302, 233, "Adjust the thickness of an unselected position constraint", 8.0, 1.0,
              &g_fPosWidth3D, REDRAW_3D);
    AddSlider(273, 360, 233, "Adjust the thickness of a highlighted position constraint", 8.0, 1.0,
              &g_fPosWidthHighlighted3D, REDRAW_3D);
    m_pPosition3D->end();
    AddSlider(273, 420, 233, "Adjust the thickness of grid lines           (3d view)", 0.5, 6.0,
              &g_fGridWidth3D, REDRAW_3D);
  }
  m_p3DGroup->end();
  m_p2DGroup = SideGroup(2, 20, 259, 460, "2D view (left)");
  {
    m_pNormal2D = ConstraintGroup(4, 40, 255, 170, "Normal Constraints");
    AddSlider(14, 52, 235, "Adjust the thickness of an unselected normal constraint", 1.3, 8.0,
              &g_fNormalThickness2D, REDRAW_BOTH, true);
    AddSlider(14, 107, 235, "Adjust the thickness of a selected    normal constraint", 1.3, 8.0,
              &g_fNormalThicknessSel2D, REDRAW_BOTH, true);
    AddSlider(14, 162, 235, "Adjust the radius of a normal constraint", 0.5, 5.0,
              &g_fNormalRadius2D, REDRAW_2D);
    m_pNormal2D->end();
    m_pPosition2D = ConstraintGroup(3, 230, 255, 179, "Position Constraints");
    AddSlider(13, 244, 235, "Adjust the size of a position constraint", 0.5, 8.0, &g_fPosSize2D,
              REDRAW_2D);
    AddSlider(13, 302, 235, "Adjust the thickness of an unselected position constraint", 8.0, 1.0,
              &g_fPosWidth2D, REDRAW_2D);
    AddSlider(13, 360, 235, "Adjust the thickness of a highlighted position constraint", 8.0, 1.0,
              &g_fPosWidthHighlighted2D, REDRAW_2D);
    m_pPosition2D->end();
    AddSlider(14, 420, 235, "Adjust the thickness of grid lines                  (2d view)", 1.0,
              5.0, &g_fGridWidth2D, REDRAW_2D);
  }
  m_p2DGroup->end();

  m_pColorArea = new Fl_Group(2, 480, 517, 190);
  m_pColorArea->box(FL_UP_BOX);
  {
    m_pColorTitle = new Fl_Box(2, 490, 517, 28, "Changing the colors");
    m_pColorTitle->labelsize(17);
    const char* const kConstraintTitle = "Unselected postition constraint";
    m_pPosColors = SwatchGroup(34, 555, 131, 100, "Position Constraints Colors");
    AddSwatch(40, 565, 27, "Unselected", 13, SWATCH_RGB, g_adColorPosUnselected, kConstraintTitle,
              REDRAW_2D);
    AddSwatch(40, 595, 27, "Highlighted", 13, SWATCH_RGB, g_adColorPosHighlighted, kConstraintTitle,
              REDRAW_2D);
    AddSwatch(40, 625, 27, "Selected", 13, SWATCH_RGB, g_adColorPosSelected, kConstraintTitle,
              REDRAW_2D);
    m_pPosColors->end();
    m_pNormalColors = SwatchGroup(195, 555, 140, 100, "Normal Constraints Colors");
    AddSwatch(228, 564, 25, "Unselected", 13, SWATCH_RGB, g_adColorNormalUnselected,
              kConstraintTitle, REDRAW_2D);
    AddSwatch(228, 594, 25, "Highlighted", 13, SWATCH_RGB, g_adColorNormalHighlighted,
              kConstraintTitle, REDRAW_2D);
    AddSwatch(228, 624, 25, "Selected", 13, SWATCH_RGB, g_adColorNormalSelected, kConstraintTitle,
              REDRAW_2D);
    m_pNormalColors->end();
    m_pGridColors = SwatchGroup(350, 555, 135, 100, "Grid Colors");
    // No colour pointer: the background is kept in two float arrays, one for each view, and
    // OnSwatch writes both.
    AddSwatch(355, 565, 25, "Background Color", 12, SWATCH_BACKGROUND, nullptr, "Background color",
              REDRAW_BOTH);
    AddSwatch(355, 595, 25, "Grey Grid Color", 12, SWATCH_GREY_GRID, nullptr, "Grey Grid Color",
              REDRAW_3D);
    m_pGridColors->end();
  }
  m_pColorArea->end();

  m_pButtonBar = new Fl_Group(2, 670, 517, 45);
  m_pButtonBar->box(FL_UP_BOX);
  m_pbtnOK = new Fl_Return_Button(138, 679, 100, 30, "OK");
  m_pbtnCancel = new Fl_Button(273, 679, 100, 30, "Cancel");
  m_pbtnCancel->shortcut(FL_Escape);
  for (Fl_Button* b : {static_cast<Fl_Button*>(m_pbtnOK), m_pbtnCancel}) {
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(20);
    // Settings are written as each slider or swatch changes, so both buttons just hide the window.
    b->callback(cb_Hide);
  }
  m_pButtonBar->end();

  m_pWindow->end();
  m_pWindow->set_modal();
}

// Deleting the window deletes the widgets in it, which the slider and swatch entries point to
// without owning.
CDrawingOptionsDlg::~CDrawingOptionsDlg() { delete m_pWindow; }

// Reads the settings afresh each time, so changes made elsewhere show up. Setting a slider from
// code runs no callback, so nothing is written back. Returns at once, without waiting for the
// dialog to close.
void CDrawingOptionsDlg::Show() {
  for (const CSliderEntry& e : m_vSliders) e.m_pSlider->value(*e.m_pfSetting);
  for (const CSwatchEntry& e : m_vSwatches) {
    switch (e.m_eKind) {
      case SWATCH_RGB:
        e.m_pBox->color(SwatchColorOf(e.m_pdColor[0], e.m_pdColor[1], e.m_pdColor[2]));
        break;
      case SWATCH_BACKGROUND:
        // The 3D background stands for both views, since the swatch sets them together.
        e.m_pBox->color(
            SwatchColorOf(g_afBackground3D[0], g_afBackground3D[1], g_afBackground3D[2]));
        break;
      case SWATCH_GREY_GRID: {
        const CColorBytes c = GetGreyGridColor();
        // Back to the range 0 to 1 that SwatchColorOf expects.
        e.m_pBox->color(SwatchColorOf(c.r / 255.0, c.g / 255.0, c.b / 255.0));
        break;
      }
    }
  }
  m_pWindow->show();
}

void CDrawingOptionsDlg::Hide() { m_pWindow->hide(); }

// Collects the four thickness values in table order: v[0] and v[1] are 3D unselected and selected,
// v[2] and v[3] the 2D pair. The array has room for exactly these four, so marking another slider
// as thickness needs a larger one.
void CDrawingOptionsDlg::SetNormalThicknessFromSliders() {
  float v[4];
  int k = 0;
  for (const CSliderEntry& e : m_vSliders)
    if (e.m_bThickness) v[k++] = static_cast<float>(e.m_pSlider->value());
  // The table gives the 3D pair first; the grid takes the 2D pair first.
  m_Grid.SetNormalThickness(v[2], v[3], v[0], v[1]);
}

void CDrawingOptionsDlg::OnSlider(const CSliderEntry& e) {
  if (e.m_bThickness) {
    // A thickness goes through the grid instead of its pointer, because the 3D line widths must be
    // worked out again with it. The grid redraws both views itself, hence the early return.
    SetNormalThicknessFromSliders();
    return;
  }
  *e.m_pfSetting = static_cast<float>(e.m_pSlider->value());
  Redraw(m_Grid, e.m_iRedraw);
}

void CDrawingOptionsDlg::OnSwatch(const CSwatchEntry& e) {
  unsigned char r, g, b;
  // The chooser opens on the colour the swatch shows, which is the cube's approximation of the
  // setting.
  ColorBytes(e.m_pBox->color(), r, g, b);
  // A cancelled chooser changes nothing: the setting keeps its exact value
  // rather than taking the swatch's rounded cube colour.
  if (!m_Grid.Host().ChooseColor(e.m_pszTitle, r, g, b)) return;
  // Only the swatch is reduced to the colour cube; the setting below gets the chosen bytes divided
  // by 255.
  e.m_pBox->color(ColorCubeIndex(r, g, b));
  e.m_pBox->redraw();
  switch (e.m_eKind) {
    case SWATCH_RGB:
      e.m_pdColor[0] = r / 255.0;
      e.m_pdColor[1] = g / 255.0;
      e.m_pdColor[2] = b / 255.0;
      break;
    case SWATCH_BACKGROUND:
      // Both views share one background swatch, so their arrays are kept equal here.
      for (float* bg : {g_afBackground3D, g_afBackground2D}) {
        bg[0] = r / 255.0f;
        bg[1] = g / 255.0f;
        bg[2] = b / 255.0f;
        bg[3] = 0.0f;
      }
      break;
    case SWATCH_GREY_GRID:
      // Changes all levels of the grey table, whichever of the two slots holds it at the moment.
      SetGreyGridColor(r, g, b);
      break;
  }
  Redraw(m_Grid, e.m_iRedraw);
}
