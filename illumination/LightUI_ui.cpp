/*
 * Builds the light panel out of FLTK widgets and keeps it in step with one light record of the
 * grid, picked by a light index and a category. Small static callbacks find the panel through the
 * window's user data and pass control to its handlers. LoadWidgets copies the record into the
 * widgets and ApplyWidgets copies all of them back, so the widgets must have been loaded from the
 * current record before anything is applied. The handlers that change the selection therefore
 * store first, then switch the index or category, then load. Without a grid the panel still works
 * as a window, but nothing is read or written.
 */
#include "illumination/LightUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <iostream>

#include "base/ColorBox.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "illumination/LightSource.h"

namespace {

// Works for widgets inside the window at any depth, since window() climbs through the groups. The
// window itself has no enclosing window, which is why cb_Window reads its own user data instead.
CLightUI* PanelOf(Fl_Widget* w) { return static_cast<CLightUI*>(w->window()->user_data()); }

void cb_Apply(Fl_Widget* w, void*) { PanelOf(w)->ApplyWidgets(); }
void cb_Theta(Fl_Widget* w, void*) { PanelOf(w)->OnTheta(); }
void cb_Intensity(Fl_Widget* w, void*) { PanelOf(w)->OnIntensity(static_cast<Fl_Slider*>(w)); }
void cb_FixRatios(Fl_Widget* w, void*) {
  // Ratios are taken only when the box becomes ticked; unticking leaves the old ones in place, and
  // OnIntensity ignores them while the box is off.
  if (static_cast<Fl_Check_Button*>(w)->value()) PanelOf(w)->ComputeRatios();
}
void cb_ColorBox(Fl_Widget* w, void*) { PanelOf(w)->OnColorBox(); }
void cb_Light(Fl_Widget* w, void*) { PanelOf(w)->OnSelectLight(static_cast<Fl_Check_Button*>(w)); }
void cb_Category(Fl_Widget* w, void*) {
  PanelOf(w)->OnSelectCategory(static_cast<Fl_Check_Button*>(w));
}
void cb_Texture(Fl_Widget* w, void*) { PanelOf(w)->OnTextureOption(static_cast<Fl_Button*>(w)); }
void cb_UpdateNormals(Fl_Widget* w, void*) { PanelOf(w)->OnUpdateNormals(); }
void cb_UpdateInterpolation(Fl_Widget* w, void*) { PanelOf(w)->OnUpdateInterpolation(); }
void cb_UpdateKd(Fl_Widget* w, void*) { PanelOf(w)->OnUpdateKd(); }
void cb_Window(Fl_Widget* w, void*) { static_cast<CLightUI*>(w->user_data())->OnClose(); }

// A new Fl_Group becomes the current group, so widgets created after this call land inside it
// until the caller calls end().
Fl_Group* Frame(int x, int y, int w, int h, const char* label) {
  Fl_Group* g = new Fl_Group(x, y, w, h, label);
  g->box(FL_ENGRAVED_BOX);
  g->labeltype(FL_ENGRAVED_LABEL);
  return g;
}

// FLTK sliders call back while they are dragged, so the record and the views follow the motion.
// The callbacks get no data argument of their own; they find the panel from the widget.
Fl_Slider* Slider(int x, int y, const char* label, double max, Fl_Callback* cb) {
  Fl_Slider* s = new Fl_Slider(x, y, 200, 20, label);
  s->type(FL_HOR_NICE_SLIDER);
  s->box(FL_ROUND_UP_BOX);
  s->range(0, max);
  s->callback(cb);
  return s;
}

Fl_Check_Button* Diamond(int x, int y, int w, int h, const char* label, Fl_Callback* cb) {
  Fl_Check_Button* b = new Fl_Check_Button(x, y, w, h, label);
  b->down_box(FL_DIAMOND_DOWN_BOX);
  b->callback(cb);
  return b;
}

// FLTK clears the other radio buttons of the same parent group on a click, so buttons that exclude
// each other must share a frame. Setting value() from code clears nothing else.
Fl_Check_Button* Radio(int x, int y, int w, int h, const char* label, Fl_Color selection,
                       Fl_Callback* cb) {
  Fl_Check_Button* b = Diamond(x, y, w, h, label, cb);
  b->type(FL_RADIO_BUTTON);
  b->selection_color(selection);
  return b;
}

Fl_Button* Button(int x, int y, int w, int h, const char* label, int size, Fl_Callback* cb) {
  Fl_Button* b = new Fl_Button(x, y, w, h, label);
  b->labelsize(size);
  b->callback(cb);
  return b;
}

// A ratio a/b, or -1 when b is 0 (the ratio cannot be kept).
double Ratio(double a, double b) { return b != 0.0 ? a / b : -1.0; }

}  // namespace

CLightUI::CLightUI()
    : m_pGrid(nullptr), m_iCurrentLight(0), m_iCurrentType(LIGHT_REMOVED), m_dRatioRG(-1),
      m_dRatioRB(-1), m_dRatioGR(-1), m_dRatioGB(-1), m_dRatioBR(-1), m_dRatioBG(-1) {
  m_pWindow = new Fl_Window(512, 439);
  // Must be set before any widget can call back, because PanelOf casts this pointer without
  // testing it.
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window, this);

  m_pColorBox = new CColorBox(247, 25, 25, 25, "Color (of the tube)");
  m_pColorBox->callback(cb_ColorBox);
  m_pActive = Diamond(12, 25, 25, 25, "Set the light active", cb_Apply);
  m_pDraw = Diamond(12, 45, 25, 25, "Draw the light in the 3D scene", cb_Apply);

  m_pPositionGroup = Frame(17, 100, 211, 100, "Light position");
  m_pTheta = Slider(22, 110, "Theta angle", 180, cb_Theta);
  m_pPhi = Slider(22, 155, "Phi angle", 360, cb_Apply);
  m_pPositionGroup->end();

  Fl_Group* intensity = Frame(17, 235, 210, 190, "Light intensity");
  m_pRed = Slider(22, 245, "Red", 1, cb_Intensity);
  m_pGreen = Slider(22, 290, "Green", 1, cb_Intensity);
  m_pBlue = Slider(22, 335, "Blue", 1, cb_Intensity);
  for (Fl_Slider* s : {m_pRed, m_pGreen, m_pBlue}) s->labelsize(12);
  m_pFixRatios = Diamond(55, 380, 60, 28, "Fix color ratios", cb_FixRatios);
  // Replaces the diamond mark, because this box is an independent option and not one choice out of
  // several.
  m_pFixRatios->down_box(FL_DOWN_BOX);
  m_pFixRatios->labelsize(14);
  intensity->end();

  Fl_Group* lights = Frame(247, 100, 100, 100, "Light #");
  static const char* const kLightLabels[4] = {"Light 1", "Light 2", "Light 3", "Light 4"};
  for (int k = 0; k < 4; ++k) {
    // The rows are 15 pixels apart, at y = 105, 120, 135 and 150; the ambient button follows at
    // 165 and is made separately for its own colour.
    m_apLight[k] = Radio(252, 105 + 15 * k, 25, 20, kLightLabels[k], FL_RED, cb_Light);
    m_apLight[k]->labelsize(12);
  }
  m_apLight[AMBIENT_LIGHT] = Radio(252, 165, 25, 20, "Ambient light", FL_GREEN, cb_Light);
  m_apLight[AMBIENT_LIGHT]->labelsize(12);
  lights->end();

  // A frame of its own keeps the category radios independent of the light radios: one click
  // changes the light or the category, not both.
  Fl_Group* category = Frame(357, 100, 140, 100, "Light category");
  m_pRemoved = Radio(362, 105, 25, 25, "Removed Lights", FL_RED, cb_Category);
  m_pAdded = Radio(362, 125, 25, 25, "Added lights", FL_YELLOW, cb_Category);
  category->end();

  m_pTextureGroup = Frame(247, 235, 150, 190, "Texture Option");
  m_pShowKd = Button(257, 245, 130, 50, "Show Kd texture\nwithout added lights", 12, cb_Texture);
  m_pShowOriginal = Button(257, 305, 130, 50, "Show Original texture", 12, cb_Texture);
  m_pShowIllum = Button(257, 365, 130, 50, "Show New Illumination", 12, cb_Texture);
  for (Fl_Button* b : {m_pShowKd, m_pShowOriginal, m_pShowIllum}) b->type(FL_TOGGLE_BUTTON);
  m_pTextureGroup->end();
  // Stays disabled until ActivateTextureOptions(true) is called.
  m_pTextureGroup->deactivate();

  Fl_Group* updates = Frame(407, 235, 90, 190, "Updates");
  m_pUpdateNormals = Button(417, 245, 70, 50, "Update\ntexels\nnormals", 11, cb_UpdateNormals);
  m_pUpdateInterpolation =
      Button(417, 305, 70, 50, "Update\ntexels\nInterpolation", 11, cb_UpdateInterpolation);
  m_pUpdateKd = Button(417, 365, 70, 50, "Update\nKd", 11, cb_UpdateKd);
  updates->end();

  // Closes the window as current group; otherwise widgets created later elsewhere would be added
  // to this panel.
  m_pWindow->end();
}

// An FLTK group deletes its children, so this frees the frames and widgets too, and the member
// pointers to them must not be deleted separately.
CLightUI::~CLightUI() { delete m_pWindow; }

// Resets the selection without calling ApplyWidgets, so values shown for a previous grid are not
// written into the new one. The buttons are set one by one because value() does not clear radio
// neighbours. A null grid detaches the panel: the selection is still reset, but LoadWidgets then
// returns at once.
void CLightUI::SetGrid(CGrid* grid) {
  m_pGrid = grid;
  for (Fl_Check_Button* b : m_apLight) b->value(0);
  m_apLight[0]->value(1);
  m_pRemoved->value(1);
  m_pAdded->value(0);
  m_iCurrentLight = 0;
  m_iCurrentType = LIGHT_REMOVED;
  SetLightButtonsColor(LIGHT_REMOVED);
  ShowAmbientState();
  LoadWidgets();
}

// Reads the buttons, not m_iCurrentLight. The two differ while a selection is being changed, and
// the member is updated from this result. With no button on, it reports the fact and falls back to
// light 0.
int CLightUI::current_light() {
  for (int k = 0; k < kNbLights; ++k)
    if (m_apLight[k]->value()) return k;
  std::cout << "Error CLightUI::current_light()\t\t\tinvalid type (no activated buttons)"
            << std::endl;
  return 0;
}

int CLightUI::current_type() {
  if (m_pRemoved->value()) return LIGHT_REMOVED;
  if (m_pAdded->value()) return LIGHT_ADDED;
  return 0;
}

void CLightUI::LoadWidgets() {
  if (!m_pGrid) return;
  const int i = m_iCurrentLight, t = m_iCurrentType;
  // A light and category pair without a record, such as category 0, leaves the widgets as they
  // are.
  if (!m_pGrid->GetLightSource(i, t)) return;
  // Setting value() from code does not run the FLTK callbacks, so loading cannot write a
  // half-filled panel back into the record.
  m_pActive->value(m_pGrid->GetLightActive(i, t));
  m_pDraw->value(m_pGrid->GetLightDraw(i, t));
  double theta, phi;
  m_pGrid->GetLightAngles(i, t, &theta, &phi);
  m_pTheta->value(theta);
  m_pPhi->value(phi);
  // At Theta 0 or 180 the direction lies on the z axis and Phi has no effect, as sin Theta
  // multiplies both of its terms. For the default direction (0, 0, 1) Theta is 0, so Phi starts
  // disabled.
  if (theta == 0.0 || theta == 180.0)
    m_pPhi->deactivate();
  else
    m_pPhi->activate();
  double rgb[3];
  m_pGrid->GetLightIntensity(i, t, rgb);
  m_pRed->value(rgb[0]);
  m_pGreen->value(rgb[1]);
  m_pBlue->value(rgb[2]);
  // Follows the three sliders because it reads them. If the ratio box is still ticked, it now
  // keeps the proportions of the light just loaded.
  ComputeRatios();
  unsigned char c[3];
  m_pGrid->GetLightColor(i, t, c);
  m_pColorBox->color(ColorCubeIndex(c[0], c[1], c[2]));
  m_pColorBox->redraw();
}

// Writes the whole panel, whichever widget changed, into the record named by m_iCurrentLight and
// m_iCurrentType, not by the buttons. The selection handlers rely on this to store the old light
// after a new button is already pressed.
void CLightUI::ApplyWidgets() {
  if (!m_pGrid) return;
  const int i = m_iCurrentLight, t = m_iCurrentType;
  if (!m_pGrid->GetLightSource(i, t)) return;
  if (m_pActive->value())
    m_pGrid->SetLightActive(i, t);
  else
    m_pGrid->ClearLightActive(i, t);
  if (m_pDraw->value())
    m_pGrid->SetLightDraw(i, t);
  else
    m_pGrid->ClearLightDraw(i, t);
  m_pGrid->SetLightAngles(i, t, m_pTheta->value(), m_pPhi->value());
  const double rgb[3] = {m_pRed->value(), m_pGreen->value(), m_pBlue->value()};
  m_pGrid->SetLightIntensity(i, t, rgb);
  unsigned char c[3];
  // The box's colour index is the panel's only copy of the colour, so the bytes stored are those
  // this index stands for.
  ColorBytes(m_pColorBox->color(), c[0], c[1], c[2]);
  m_pGrid->SetLightColor(i, t, c);
  RedrawViews();
}

// Each name gives numerator then denominator: GR is green over red, used when red moves. With red
// 0.8, green 0.4 and blue 0.2, GR is 0.5 and BR is 0.25.
void CLightUI::ComputeRatios() {
  const double r = m_pRed->value(), g = m_pGreen->value(), b = m_pBlue->value();
  m_dRatioGR = Ratio(g, r);
  m_dRatioBR = Ratio(b, r);
  m_dRatioRG = Ratio(r, g);
  m_dRatioBG = Ratio(b, g);
  m_dRatioRB = Ratio(r, b);
  m_dRatioGB = Ratio(g, b);
}

void CLightUI::OnIntensity(Fl_Slider* moved) {
  if (m_pFixRatios->value()) {
    // The two other channels keep the proportions fixed when the box was
    // ticked; a proportion to a channel that was 0 cannot be kept.
    Fl_Slider* other1;
    Fl_Slider* other2;
    double ratio1, ratio2;
    if (moved == m_pRed) {
      other1 = m_pGreen, ratio1 = m_dRatioGR, other2 = m_pBlue, ratio2 = m_dRatioBR;
    } else if (moved == m_pGreen) {
      other1 = m_pRed, ratio1 = m_dRatioRG, other2 = m_pBlue, ratio2 = m_dRatioBG;
    } else {
      other1 = m_pRed, ratio1 = m_dRatioRB, other2 = m_pGreen, ratio2 = m_dRatioGB;
    }
    // Both ratios chosen above divide by the moved channel, so they are -1 together when it was 0.
    // The box is then unticked and only the moved slider changes. Another channel that was 0 gives
    // ratio 0 and simply stays at 0.
    if (ratio1 == -1.0 || ratio2 == -1.0) {
      m_pFixRatios->value(0);
      m_pFixRatios->redraw();
    } else {
      // Capped at the slider's maximum. With RG = 2, moving green to 0.8 asks for red 1.6 and gets
      // 1. The ratios are not recomputed here, so moving green back to 0.4 brings red back to 0.8.
      other1->value(std::min(1.0, moved->value() * ratio1));
      other2->value(std::min(1.0, moved->value() * ratio2));
    }
  }
  ApplyWidgets();
}

// Repeats the Phi test of LoadWidgets because a drag does not pass through that method.
void CLightUI::OnTheta() {
  const double theta = m_pTheta->value();
  if (theta == 0.0 || theta == 180.0)
    m_pPhi->deactivate();
  else
    m_pPhi->activate();
  ApplyWidgets();
}

void CLightUI::OnColorBox() {
  unsigned char r, g, b;
  ColorBytes(m_pColorBox->color(), r, g, b);
  // The variables go in with the box's present colour and are read again afterwards. Without a
  // grid there is no host to ask, and they keep that colour.
  if (m_pGrid) m_pGrid->Host().ChooseColor("Indicator : Color", r, g, b);
  m_pColorBox->color(ColorCubeIndex(r, g, b));
  ApplyWidgets();
  m_pWindow->redraw();
}

void CLightUI::OnSelectLight(Fl_Check_Button* pressed) {
  // Must come before the indices change: the widgets still show the previous light, and its record
  // is still the current one.
  ApplyWidgets();
  // Set explicitly so that exactly the pressed button is on before current_light() reads them,
  // even when the handler is called from code and not by a click.
  for (Fl_Check_Button* b : m_apLight) b->value(b == pressed);
  m_iCurrentLight = current_light();
  m_iCurrentType = current_type();
  ShowAmbientState();
  LoadWidgets();
}

// Same store, switch, load order as OnSelectLight. The light number stays the same across
// categories, so the ambient state needs no refresh.
void CLightUI::OnSelectCategory(Fl_Check_Button* pressed) {
  ApplyWidgets();
  m_pRemoved->value(pressed == m_pRemoved);
  m_pAdded->value(pressed == m_pAdded);
  m_iCurrentLight = current_light();
  m_iCurrentType = current_type();
  SetLightButtonsColor(m_iCurrentType);
  LoadWidgets();
}

void CLightUI::SetLightButtonsColor(int category) {
  // Stops before the ambient button, which keeps its green in both categories.
  for (int k = 0; k < 4; ++k) {
    m_apLight[k]->selection_color(category == LIGHT_ADDED ? FL_YELLOW : FL_RED);
    m_apLight[k]->redraw();
  }
}

// The ambient light has no direction and is never drawn.
void CLightUI::ShowAmbientState() {
  // Disabling the group blocks both angle sliders whatever their own state, so LoadWidgets may
  // activate Phi inside it without making it usable.
  if (m_apLight[AMBIENT_LIGHT]->value()) {
    m_pPositionGroup->deactivate();
    m_pDraw->deactivate();
  } else {
    m_pPositionGroup->activate();
    m_pDraw->activate();
  }
}

void CLightUI::OnTextureOption(Fl_Button* pressed) {
  for (Fl_Button* b : {m_pShowKd, m_pShowOriginal, m_pShowIllum}) {
    // These are toggle buttons, so a second press on the lit one would switch it off; setting it
    // again keeps the pressed option lit.
    b->value(b == pressed);
    b->redraw();
  }
  if (m_pGrid)
    m_pGrid->m_iDrawTexture = pressed == m_pShowKd ? 2 : pressed == m_pShowOriginal ? 1 : 3;
  RedrawViews();
}

void CLightUI::OnUpdateNormals() {
  if (!m_pGrid || !m_pGrid->m_pQuadTree) return;
  // The tree's normals come first because the texel normals are interpolated from surface normals.
  // The texels keep their stored weights, which makes this the cheap update.
  m_pGrid->m_pQuadTree->ComputeNormals();
  m_pGrid->ComputeNormalsOnly();
}

void CLightUI::OnUpdateInterpolation() {
  if (!m_pGrid || !m_pGrid->m_pQuadTree) return;
  m_pGrid->m_pQuadTree->ComputeNormals();
  // Locates the texels again instead of reusing their weights, which is needed once the
  // subdivision has changed and the stored positions may belong to a former leaf.
  m_pGrid->ComputeCoefsTexels();
  m_pGrid->Host().RedrawGridView();
}

void CLightUI::OnUpdateKd() {
  if (m_pGrid) m_pGrid->GetKd();
}

void CLightUI::ActivateTextureOptions(bool on) {
  if (on)
    m_pTextureGroup->activate();
  else
    m_pTextureGroup->deactivate();
}

void CLightUI::SetCloseAction(void (*action)(void*), void* data) {
  m_pfnClose = action;
  m_pCloseData = data;
}

// Giving the window its own callback replaced FLTK's default of hiding it, so hiding is done here.
// When an action is set, it alone decides what happens to the window.
void CLightUI::OnClose() {
  if (m_pfnClose)
    m_pfnClose(m_pCloseData);
  else
    m_pWindow->hide();
}

void CLightUI::show() { m_pWindow->show(); }
void CLightUI::hide() { m_pWindow->hide(); }
int CLightUI::shown() { return m_pWindow->shown(); }

void CLightUI::RedrawViews() {
  if (!m_pGrid) return;
  m_pGrid->Host().RedrawImageView();
  m_pGrid->Host().RedrawGridView();
}
