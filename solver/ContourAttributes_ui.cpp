// The "Contour Attributes" window at its design geometry, and the waiting
// for one of its three buttons.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <cmath>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "solver/Contour.h"
#include "solver/ContourAttributesWindow.h"

namespace {

// Indexed like m_aSides, 0 for left and 1 for right. The widget callbacks carry this index, not
// the AUTOBUMP_* bit, and this table turns one into the other.
constexpr int kSideBits[2] = {AUTOBUMP_LEFT, AUTOBUMP_RIGHT};

// The window keeps the dialog that owns it; widgets reach it through their
// window's user data and tell it which side they belong to.
CContourAttributesUI* DialogOf(Fl_Widget* w) {
  return static_cast<CContourAttributesUI*>(w->window()->user_data());
}
// The index is packed into the callback's pointer argument itself, so there is no object behind it
// to free or dereference.
int SideOf(void* data) { return static_cast<int>(reinterpret_cast<long>(data)); }
void* SideData(int side) { return reinterpret_cast<void*>(static_cast<long>(side)); }

void cb_Enable(Fl_Widget* w, void* side) { DialogOf(w)->OnEnable(SideOf(side)); }
void cb_Orientation(Fl_Widget* w, void* side) { DialogOf(w)->OnOrientationSlider(SideOf(side)); }
void cb_Deg(Fl_Widget* w, void* side) { DialogOf(w)->OnDegInput(SideOf(side)); }

// Closing the window counts as Cancel.
void cb_Window(Fl_Widget* w, void*) {
  // Queues the Cancel button as if it had been pressed, so the loop in Run needs no case for a
  // closed window. The window stays on screen until Close hides it. Its own user data is read
  // directly because window() gives the enclosing window, which a top-level window lacks.
  Fl_Widget::default_callback(static_cast<CContourAttributesUI*>(w->user_data())->m_pbtnCancel,
                              nullptr);
}

// An Fl_Group opens itself on construction and adopts the widgets made after it, so the caller
// must call end() once the contents exist. Child coordinates still count from the window, not from
// the group.
Fl_Group* FramedGroup(int x, int y, int w, int h, const char* label) {
  auto* g = new Fl_Group(x, y, w, h, label);
  g->box(FL_ENGRAVED_FRAME);
  g->align(FL_ALIGN_TOP_LEFT);
  return g;
}

Fl_Value_Input* WeightInput(int x, int y, const char* label) {
  auto* in = new Fl_Value_Input(x, y, 85, 25, label);
  in->bounds(0.0001, 10000);
  return in;
}

Fl_Slider* SideSlider(int x, int y, const char* label, double lo, double hi) {
  auto* s = new Fl_Slider(x, y, 85, 20, label);
  s->type(FL_HOR_NICE_SLIDER);
  s->labelsize(12);
  s->align(FL_ALIGN_LEFT);
  s->bounds(lo, hi);
  return s;
}

// One side's widgets; `dy` is the side's vertical offset (0 left, 126 right).
CContourAttributesUI::CSide BuildSide(int side, int dy, const char* weights, const char* bump) {
  // The window must be the open group here, since it becomes the parent and owner of both frames;
  // CSide merely keeps pointers.
  CContourAttributesUI::CSide s;
  s.m_pWeights = FramedGroup(10, 25 + dy, 165, 100, weights);
  s.m_pCurvature = WeightInput(80, 33 + dy, "curvature:");
  s.m_pTorsion = WeightInput(80, 63 + dy, "torsion:");
  s.m_pWeights->end();

  s.m_pAutoBump = FramedGroup(185, 25 + dy, 165, 100, bump);
  s.m_pAutoBump->labelsize(12);  // leaves room for "Enable" beside it
  s.m_pDistance = SideSlider(255, 35 + dy, "Intercons-\ntraint dist.", 1, 10);
  {
    auto* frame = new Fl_Group(190, 60 + dy, 155, 60);
    frame->box(FL_BORDER_BOX);
    s.m_pOrientation = SideSlider(255, 65 + dy, "Normal\nOrientation", -80, 80);
    s.m_pOrientation->callback(cb_Orientation, SideData(side));
    s.m_pDeg = new Fl_Value_Input(255, 90 + dy, 50, 25, "Deg");
    s.m_pDeg->align(FL_ALIGN_RIGHT);
    s.m_pDeg->bounds(-80, 80);
    s.m_pDeg->soft(0);
    s.m_pDeg->callback(cb_Deg, SideData(side));
    frame->end();
  }
  s.m_pAutoBump->end();

  // Made after the auto bump group has ended, so it is a child of the window. Inside the group it
  // would be greyed out along with it and could not be ticked again.
  s.m_pEnable = new Fl_Check_Button(335, 6 + dy, 20, 20, "Enable");
  s.m_pEnable->labelsize(12);
  s.m_pEnable->align(FL_ALIGN_LEFT);
  s.m_pEnable->callback(cb_Enable, SideData(side));
  return s;
}

void SetActive(Fl_Widget* w, bool on) {
  if (on)
    w->activate();
  else
    w->deactivate();
}

}  // namespace

CContourAttributesUI::CContourAttributesUI(CGrid& grid) : m_Grid(grid) {
  m_pWindow = new Fl_Window(359, 318, "Contour Attributes");
  m_pWindow->user_data(this);
  m_pWindow->callback(cb_Window);
  m_aSides[0] = BuildSide(0, 0, "Left Weights:", "Left Auto Bump");
  m_aSides[1] = BuildSide(1, 126, "Right Weights:", "Right Auto Bump");
  m_aSides[1].m_pCurvature->value(1000);
  m_aSides[1].m_pTorsion->value(1000);
  m_pClosed = new Fl_Check_Button(10, 253, 125, 25, "closed contour");
  m_pClosed->down_box(FL_ROUND_DOWN_BOX);
  m_pbtnOK = new Fl_Return_Button(10, 283, 80, 25, "OK");
  m_pbtnCancel = new Fl_Button(95, 283, 80, 25, "Cancel");
  m_pbtnExport = new Fl_Button(200, 283, 150, 25, "Export Constraints");
  m_pWindow->end();
  m_pWindow->set_modal();
  // Matches the unticked "Enable" boxes the window starts with.
  for (CSide& s : m_aSides) s.m_pAutoBump->deactivate();
  m_pbtnExport->deactivate();
}

// Deleting the window deletes its child widgets too, so the pointers in m_aSides need no cleanup.
CContourAttributesUI::~CContourAttributesUI() { delete m_pWindow; }

// Setting value() runs no callback, so the slider, its "Deg" field and the greyed state are each
// set here explicitly. Nor does it clamp: a spacing of 12 stays 12 although the slider ends at 10,
// and Read returns it if the slider is not moved.
void CContourAttributesUI::Fill(const CContourAttributes& v) {
  CSide& left = m_aSides[0];
  CSide& right = m_aSides[1];
  left.m_pCurvature->value(v.m_dCurvLeft);
  left.m_pTorsion->value(v.m_dTorsLeft);
  right.m_pCurvature->value(v.m_dCurvRight);
  right.m_pTorsion->value(v.m_dTorsRight);
  left.m_pDistance->value(v.m_dDistLeft);
  right.m_pDistance->value(v.m_dDistRight);
  left.m_pDeg->value(v.m_dOrientLeft);
  right.m_pDeg->value(v.m_dOrientRight);
  left.m_pOrientation->value(v.m_dOrientLeft);
  right.m_pOrientation->value(v.m_dOrientRight);
  m_pClosed->value(v.m_bClosed ? 1 : 0);

  // A fairness curve has one set of weights; the other kinds use none.
  const bool fairness = (v.m_iType & CURVE_FAIRNESS) != 0;
  left.m_pWeights->label(fairness ? "Weights" : "Left Weights:");
  if (fairness)
    right.m_pWeights->hide();
  else
    right.m_pWeights->show();
  // Hidden or greyed inputs keep the values filled in above, so Read hands those weights back
  // unchanged.
  SetActive(left.m_pWeights, fairness);
  SetActive(right.m_pWeights, fairness);

  for (int side = 0; side < 2; ++side) {
    // With bits equal to 2, side 0 gives 2 & 1 = 0 and stays off, while side 1 gives 2 & 2 and is
    // on.
    const bool on = (v.m_iAutoBump & kSideBits[side]) != 0;
    m_aSides[side].m_pEnable->value(on ? 1 : 0);
    SetActive(m_aSides[side].m_pAutoBump, on);
  }
  UpdateExportButton();
}

void CContourAttributesUI::Read(CContourAttributes& v) const {
  const CSide& left = m_aSides[0];
  const CSide& right = m_aSides[1];
  v.m_bClosed = m_pClosed->value() ? 1 : 0;
  v.m_iAutoBump = (left.m_pEnable->value() ? AUTOBUMP_LEFT : 0) |
                  (right.m_pEnable->value() ? AUTOBUMP_RIGHT : 0);
  v.m_dCurvLeft = left.m_pCurvature->value();
  v.m_dTorsLeft = left.m_pTorsion->value();
  v.m_dCurvRight = right.m_pCurvature->value();
  v.m_dTorsRight = right.m_pTorsion->value();
  v.m_dDistLeft = left.m_pDistance->value();
  v.m_dDistRight = right.m_pDistance->value();
  // The angle comes from the "Deg" field, which holds the rounded or clamped number; the slider
  // may sit slightly off it.
  v.m_dOrientLeft = left.m_pDeg->value();
  v.m_dOrientRight = right.m_pDeg->value();
}

// The three buttons have no callback of their own, so FLTK puts them in the queue read here. Other
// widgets without one, such as the weight inputs, arrive there too and are skipped. Cancel leaves
// `values` as passed in, but the bits OnEnable changed in the curve stay changed; the caller
// restores them. The window remains visible on return.
int CContourAttributesUI::Run(CCntrCtrl& curve, CContourAttributes& values) {
  m_pCurve = &curve;
  Fill(values);
  m_pWindow->show();
  int button = CONTOUR_ATTR_CANCEL;
  for (bool waiting = true; waiting;) {
    Fl::wait();
    while (Fl_Widget* w = Fl::readqueue()) {
      if (w == m_pbtnOK)
        button = CONTOUR_ATTR_OK;
      else if (w == m_pbtnExport)
        button = CONTOUR_ATTR_EXPORT;
      else if (w != m_pbtnCancel)
        continue;
      waiting = false;
      break;
    }
  }
  if (button != CONTOUR_ATTR_CANCEL) Read(values);
  return button;
}

void CContourAttributesUI::Close() {
  m_pWindow->hide();
  m_pCurve = nullptr;
}

void CContourAttributesUI::OnEnable(int side) {
  CSide& s = m_aSides[side];
  const bool on = s.m_pEnable->value() != 0;
  SetActive(s.m_pAutoBump, on);
  // Null when no dialog is open; Close clears it so that no pointer to a curve outlives the
  // dialog.
  if (m_pCurve) {
    if (on)
      m_pCurve->m_iAutoBump |= kSideBits[side];
    else
      m_pCurve->m_iAutoBump &= ~kSideBits[side];
  }
  m_Grid.Host().RedrawImageView();
  UpdateExportButton();
}

void CContourAttributesUI::OnOrientationSlider(int side) {
  CSide& s = m_aSides[side];
  // Rounds to the nearest tenth of a degree: 12.34 becomes floor(123.9) * 0.1 = 12.3, and -12.34
  // becomes floor(-122.9) * 0.1 = -12.3.
  s.m_pDeg->value(std::floor(10.0 * s.m_pOrientation->value() + 0.5) * 0.1);
}

void CContourAttributesUI::OnDegInput(int side) {
  CSide& s = m_aSides[side];
  // A typed angle is kept within the input's range at once.
  const double deg = s.m_pDeg->value();
  // Typing 95 puts 80 in the field, and the slider then follows the corrected value.
  if (deg != s.m_pDeg->clamp(deg)) s.m_pDeg->value(s.m_pDeg->clamp(deg));
  s.m_pOrientation->value(s.m_pDeg->value());
}

// Reads the boxes rather than the curve, so they must be up to date before the call, as they are
// in Fill and OnEnable.
void CContourAttributesUI::UpdateExportButton() {
  SetActive(m_pbtnExport, m_aSides[0].m_pEnable->value() || m_aSides[1].m_pEnable->value());
}
