// Editing in the 2D view (members of CImageView): the dispatch of events to
// the debugging displays, cell selection, freeze painting, the Shift-navigation
// (ImageView.cpp) and the three constraint tools; the curve being traced.
#include "views/ImageView.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "grid/ViewSettings.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "views/DrawingOptions.h"

namespace {

// Point mask bits used here.
constexpr int kOnCrease = 1;
constexpr int kActivePoint = 8;
constexpr int kHighlightNeighbour = 16;
constexpr int kHighlightPoint = 32;
// Cell mask bits: the triangle gap marks and the diagonal crease marks, and
// the highlight of the torsion display.
constexpr int kCellMarks = 1 | 2 | 4 | 8 | 16 | 32;
constexpr int kCellHighlight = 0x200;

// Margin kept between a point constraint and the grid's border; curve
// points may lie on it.
constexpr double kPointMargin = 0.1;
constexpr double kCurveMargin = 0.0;
// World units of pointer movement per unit of slope in an orientation drag.
constexpr double kOrientationDivisor = 2.5;
// A pixel far outside the view, where a parked freeze brush sits.
constexpr int kParkedPixel = -400;

// Status-bar help ids around curve drawing.
constexpr int kHelpCurveTool = 4;
constexpr int kHelpTracing = 8;

constexpr unsigned kGridPointDisplays =
    IF_HORIZ_COEFS | IF_VERT_COEFS | IF_TORSION_CELLS | IF_SHOW_AREA | IF_SHOW_HLEVEL;

// The pick test of constraints and curve nodes: Manhattan distance within
// one world unit at zoom 1, so that it covers the same pixels at every zoom.
bool IsNear(double x0, double y0, double x1, double y1) {
  return std::fabs(y0 - y1) + std::fabs(x0 - x1) <= 1.0 * g_dZoom2D;
}

// The image-plane point under the pointer, and the same kept `margin` inside
// the grid's rectangle.
void PointerWorld(const CImageView& v, double* x, double* y) {
  v.ScreenToWorld(Fl::event_x(), Fl::event_y(), x, y);
}

void PointerClamped(const CImageView& v, double margin, double* x, double* y) {
  PointerWorld(v, x, y);
  const CGrid& g = *v.m_pGrid;
  // A view of no size has no pointer position: take the rectangle's centre
  // rather than put a constraint or curve point at no number.
  if (!std::isfinite(*x)) *x = (g.m_dXMin + g.m_dXMax) / 2;
  if (!std::isfinite(*y)) *y = (g.m_dYMin + g.m_dYMax) / 2;
  *x = std::clamp(*x, g.m_dXMin + margin, g.m_dXMax - margin);
  *y = std::clamp(*y, g.m_dYMin + margin, g.m_dYMax - margin);
}

void RedrawBoth(CImageView& v) {
  v.redraw();
  v.m_pGrid->Host().RedrawGridView();
}

// --- debugging displays ----------------------------------------------------------

// Bit 16 on the two active neighbours of (i, j) along (di, dj) when the
// second difference through them is one the energy holds: both spans inside
// a leaf, (i, j) not on a crease, neither span a gap edge.
void MarkSecondDifference(CGrid& g, int i, int j, int di, int dj) {
  int ai, aj, bi, bj;
  if (!g.FindActiveNeighbour(i, j, -di, -dj, &ai, &aj)) return;
  if (!g.FindActiveNeighbour(i, j, di, dj, &bi, &bj)) return;
  CQuadT* root = g.m_pQuadTree;
  if (!root->IsInsideLeaf(std::min(ai, i), std::min(aj, j), std::max(ai, i), std::max(aj, j)))
    return;
  if (!root->IsInsideLeaf(std::min(bi, i), std::min(bj, j), std::max(bi, i), std::max(bj, j)))
    return;
  if (g.m_piPointMask[g.Index(i, j)] & kOnCrease) return;
  CEdge* e0 = root->FindEdge(ai, aj, i, j);
  CEdge* e1 = root->FindEdge(i, j, bi, bj);
  if ((e0 && e0->IsGapEdge()) || (e1 && e1->IsGapEdge())) return;
  g.m_piPointMask[g.Index(ai, aj)] |= kHighlightNeighbour;
  g.m_piPointMask[g.Index(bi, bj)] |= kHighlightNeighbour;
}

// The active grid point nearest (x, y), the first found winning ties
// (i outer, j inner); false when no point is active.
bool NearestActivePoint(const CGrid& g, double x, double y, int* bi, int* bj) {
  const int N = g.m_iGridSize;
  double best = 0.0;
  bool found = false;
  for (int i = 0; i < N; ++i) {
    const double dx = g.UToWorld(i) - x;
    for (int j = 0; j < N; ++j) {
      if (!(g.m_piPointMask[g.Index(i, j)] & kActivePoint)) continue;
      const double dy = g.VToWorld(j) - y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (!found || d < best) {
        best = d;
        *bi = i;
        *bj = j;
        found = true;
      }
    }
  }
  return found;
}

// The grid-point displays at image-plane point (x, y).
void ShowGridPoint(CImageView& v, double x, double y) {
  CGrid& g = *v.m_pGrid;
  const unsigned flags = v.m_uInterfaceFlags;
  for (int& m : g.m_piPointMask) m &= ~(kHighlightNeighbour | kHighlightPoint);
  int i = 0, j = 0;
  if (!NearestActivePoint(g, x, y, &i, &j)) return;
  const size_t p = static_cast<size_t>(g.Index(i, j));
  if (flags & (IF_HORIZ_COEFS | IF_VERT_COEFS | IF_SHOW_AREA | IF_SHOW_HLEVEL))
    g.m_piPointMask[p] |= kHighlightPoint;
  if (flags & IF_HORIZ_COEFS) MarkSecondDifference(g, i, j, 1, 0);
  if (flags & IF_VERT_COEFS) MarkSecondDifference(g, i, j, 0, 1);
  if (flags & IF_TORSION_CELLS) {
    g.m_pQuadTree->ClearHighlight();
    CQuadT* leaf = g.m_pQuadTree->FindLeafAt(x, y);
    if (leaf && !(leaf->m_iMask & kCellMarks)) leaf->m_iMask |= kCellHighlight;
  }
  const CViewReports& r = v.m_reports;
  if (flags & (IF_SHOW_AREA | IF_SHOW_HLEVEL)) {
    if (p < g.m_pfPointArea.size()) Tell(r.influence, g.m_pfPointArea[p]);
    if (p < g.m_piHLevelCode.size()) Tell(r.hLevel, g.m_piHLevelCode[p]);
  }
  Tell(r.hNumerotation, p < g.m_piHNumber.size() ? g.m_piHNumber[p] : -1);
}

// The diffuse coefficients of the photograph pixel under the pointer.
void WriteTexelLine(const CImageView& v) {
  const CGrid& g = *v.m_pGrid;
  const int N = g.m_iGridSize, w = g.m_iImageWidth, h = g.m_iImageHeight;
  if (w <= 0 || h <= 0 || g.m_pucTexOriginal.empty()) return;
  double x, y;
  PointerWorld(v, &x, &y);
  const double u = g.WorldToU(x), vv = g.WorldToV(y);
  const double fx = std::floor(u * w / (N - 1)), fy = std::floor(vv * h / (N - 1));
  const int xt = fx < 0 ? 0 : fx > w - 1 ? w - 1 : static_cast<int>(fx);
  const int yt = fy < 0 ? 0 : fy > h - 1 ? h - 1 : static_cast<int>(fy);
  char line[160];
  std::snprintf(line, sizeof line, "xt : %d , yt : %d , kdr : %f , kdg : %f , kdb : %f", xt, yt,
                g.KdAt(xt, yt, 0), g.KdAt(xt, yt, 1), g.KdAt(xt, yt, 2));
  std::cout << line << std::endl;
}

// --- cell selection and freeze brush ---------------------------------------------

// Whether any node of the subdivision record is selected (a subdivision or
// a merge then has something to change).
bool AnySelected(const CSaveQuadT* r) {
  if (!r) return false;
  if (r->m_bSelected) return true;
  for (const CSaveQuadT* c : r->m_pChild)
    if (AnySelected(c)) return true;
  return false;
}

void ClearCellSelection(CGrid& g) {
  g.m_pQuadTree->ClearSelection();
  g.m_pSaveQuadT->ClearSelection();
}

// The brush centre follows the pointer: in the image plane, or as a pixel
// while a Shift-navigation moves the view under it.
void TrackFreezeBrush(CImageView& v) {
  if (v.m_bCursorFixed) {
    PointerWorld(v, &v.m_dCursorX, &v.m_dCursorY);
  } else {
    v.m_iMouseX = Fl::event_x();
    v.m_iMouseY = Fl::event_y();
  }
}

// --- point constraints -----------------------------------------------------------

// A new record of the type at the clamped pointer with the surface's
// current height, added and selected.
void CreatePointCstr(CImageView& v, int type) {
  CGrid& g = *v.m_pGrid;
  PointerClamped(v, kPointMargin, &v.m_dCurX, &v.m_dCurY);
  v.m_NewCstr = CPointCstr();
  v.m_NewCstr.m_dX = v.m_dCurX;
  v.m_NewCstr.m_dY = v.m_dCurY;
  v.m_NewCstr.m_dHeight = g.GetHeightAt(g.WorldToU(v.m_dCurX), g.WorldToV(v.m_dCurY));
  v.m_NewCstr.m_iFlags = type;
  if (type == CSTR_POSITION) v.m_dPressHeight = v.m_NewCstr.m_dHeight;
  if (type == CSTR_NORMAL)
    std::cout << "Creation d'une nouvelle contrainte : " << v.m_dCurX << ", " << v.m_dCurY
              << std::endl;
  // The creation and the height drag that may follow are one step.
  g.BeginStep("add constraint");
  g.AddPointCstr(v.m_NewCstr);
  v.m_dLastX = v.m_dCurX;
  v.m_dLastY = v.m_dCurY;
  g.SelectPointCstr(v.m_dLastX, v.m_dLastY, type);
  v.m_bJustCreated = 1;
  v.redraw();
}

// A left drag that did not create the record moves the selected one.
void MoveSelectedPoint(CImageView& v) {
  PointerClamped(v, kPointMargin, &v.m_dCurX, &v.m_dCurY);
  v.m_pGrid->MoveSelectedPointCstr(v.m_dCurX - v.m_dLastX, v.m_dCurY - v.m_dLastY);
  v.m_dLastX = v.m_dCurX;
  v.m_dLastY = v.m_dCurY;
  RedrawBoth(v);
}

// The keys both point tools use.
bool IsPointKey(int key) {
  return key == FL_BackSpace || key == FL_Delete || key == FL_Tab || key == FL_Escape ||
         key == FL_Enter || key == FL_KP_Enter;
}

// Keys of both point tools; 1 when the key is theirs.
int HandlePointKeys(CImageView& v, int type, bool redrawOnTab) {
  CGrid& g = *v.m_pGrid;
  switch (Fl::event_key()) {
    case FL_BackSpace:
    case FL_Delete:
      g.BeginStep("delete constraint");
      g.DeleteSelectedPointCstr();
      g.History().DropIfUnchanged(g);
      return 1;
    case FL_Tab:
      if (Fl::get_key(FL_Shift_L))
        g.SelectPreviousPointCstr(type);
      else
        g.SelectNextPointCstr(type);
      if (redrawOnTab) v.redraw();
      return 1;
    case FL_Escape:
      g.DeselectAll();
      return 1;
    case FL_Enter:
    case FL_KP_Enter:
      // The selected constraint's values, typed, when the pointer is on
      // this view: the focus may stay here while Enter is meant for another
      // window (the scissors' Enter ends their contour).
      if (Fl::belowmouse() != &v) return 0;
      Tell(v.m_reports.editPointValues);
      v.redraw();
      return 1;
    default:
      return 0;
  }
}

void WalkByWheel(CImageView& v, int type) {
  if (Fl::event_dy() > 0)
    v.m_pGrid->SelectNextPointCstr(type);
  else
    v.m_pGrid->SelectPreviousPointCstr(type);
  v.redraw();
}

// --- curves ----------------------------------------------------------------------

void AddTracePoint(CImageView& v, double x, double y) {
  auto p = std::make_unique<CPointCstr>();
  p->m_dX = x;
  p->m_dY = y;
  v.m_lstTrace.push_front(std::move(p));
  v.m_iNbTrace = static_cast<int>(v.m_lstTrace.size());
}

// Back to idle: the standing help of the curve tool, no trace, no selection.
void EndTrace(CImageView& v) {
  v.m_bTraceIdle = 1;
  Tell(v.m_reports.statusMessage, kHelpCurveTool);
  v.ClearTrace();
}

// After a curve edit by key: the discontinuity map is rebuilt at the next tick.
void FinishCurveEdit(CImageView& v) {
  v.m_pGrid->Next_Operation = OP_REBUILD_DISCMAP;
  RestartSolver(*v.m_pGrid);
  v.redraw();
}

// The main window's curve-type radio buttons show the type of a picked curve.
void ShowCurveType(CImageView& v, int type) {
  if (type == CURVE_POSITION || type == CURVE_NORMAL || type == CURVE_FAIRNESS)
    Tell(v.m_reports.curveTypeChosen, type);
}

// A press on a node: retype its curve (middle), open its attributes (right),
// or start dragging it (left). 1 when the press is used up; 0 when a left
// press goes on to add a trace point.
int PressOnCurveNode(CImageView& v, int type) {
  CGrid& g = *v.m_pGrid;
  v.m_bDragNode = 1;
  if (v.m_iButton == FL_MIDDLE_MOUSE) {
    g.BeginStep("change curve type");
    g.SetCurveTypeAt(v.m_dLastX, v.m_dLastY, v.m_iCurveType);
    g.History().DropIfUnchanged(g);
    return 1;
  }
  if (v.m_iButton == FL_LEFT_MOUSE) {
    PauseSolver(g);
    // The node's drag is one step (FL_RELEASE drops it if nothing moved).
    g.BeginStep("move curve node");
  }
  ShowCurveType(v, type);
  g.SelectCurveNode(v.m_dLastX, v.m_dLastY, CURVE_ALL_TYPES);
  if (v.m_iButton == FL_RIGHT_MOUSE) {
    std::cout << "Fl::event_button() == FL_RIGHT_MOUSE" << std::endl;
    if (g_bSolverTimerArmed) {
      // The pump opens the dialog; the click and the chosen type go with it.
      g.m_dContourAttribX = v.m_dLastX;
      g.m_dContourAttribY = v.m_dLastY;
      g.m_iContourAttribType = v.m_iCurveType;
      g.Post(OP_CONTOUR_ATTRIBUTES);
    } else {
      g.RunContourAttributes(v.m_dLastX, v.m_dLastY, v.m_iCurveType);
      v.redraw();
    }
    return 1;
  }
  return v.m_bTraceIdle ? 1 : 0;
}

// Enter: the last point at the pointer unless the trace closes on its first
// point; a curve from two points on; back to idle either way.
void FinishTrace(CImageView& v) {
  CGrid& g = *v.m_pGrid;
  if (!v.m_bCloseTrace) {
    double x, y;
    PointerClamped(v, kCurveMargin, &x, &y);
    if (v.m_bTraceIdle) {
      v.m_dLastX = x;
      v.m_dLastY = y;
    }
    v.m_dCurX = x;
    v.m_dCurY = y;
    AddTracePoint(v, x, y);
    v.redraw();
  }
  if (Fl::event_state(FL_SHIFT)) v.m_bCloseTrace = 1;
  if (v.m_lstTrace.size() > 1) {
    g.BeginStep("add curve");
    g.AddContour(v.m_lstTrace, v.m_iCurveType, v.m_bCloseTrace);
  }
  EndTrace(v);
  FinishCurveEdit(v);
}

// Keys of the curve tool. None is reported as used, so that the main window
// still sees them.
int HandleCurveKeys(CImageView& v) {
  CGrid& g = *v.m_pGrid;
  const int key = Fl::event_key();
  const bool ctrl = Fl::event_state(FL_CTRL) != 0;
  if (key == 'f' && !ctrl) {
    Tell(v.m_reports.curveTypeChosen, CURVE_FAIRNESS);
  } else if (key == 'n' && !ctrl) {
    Tell(v.m_reports.curveTypeChosen, CURVE_NORMAL);
  } else if (key == 'p' && !ctrl) {
    Tell(v.m_reports.curveTypeChosen, CURVE_POSITION);
  } else if (key == FL_BackSpace) {
    g.BeginStep("delete curve nodes");
    g.DeleteSelectedCurveNodes();
    g.History().DropIfUnchanged(g);
    FinishCurveEdit(v);
  } else if (key == FL_Delete) {
    g.BeginStep("delete curve");
    g.DeleteSelectedCurve();
    g.History().DropIfUnchanged(g);
    FinishCurveEdit(v);
  } else if (key == FL_Enter || key == FL_KP_Enter) {
    // The move to where the key is pressed may come only after the key:
    // whether the trace closes is decided where the pointer is now.
    if (Fl::event_inside(0, 0, v.w(), v.h())) v.HandleCurveCstr(FL_MOVE);
    FinishTrace(v);
  } else if (key == FL_Escape) {
    EndTrace(v);
    v.redraw();
  }
  return 0;
}

}  // namespace

// --- dispatch ---------------------------------------------------------------------

int CImageView::handle(int event) {
  if (g_bUINotReady || !m_pGrid) return Fl_Gl_Window::handle(event);

  // The toolkit may hand over the last moves of a drag only after the
  // release (as a plain move): the release first takes the drag to its own
  // position, so that a height, a slope, a node or the view ends where the
  // button was let go.
  if (event == FL_RELEASE && m_bButtonDown &&
      (Fl::event_x() != m_iDragX || Fl::event_y() != m_iDragY))
    handle(FL_DRAG);
  if (event == FL_PUSH || event == FL_DRAG) {
    m_bButtonDown = 1;
    m_iDragX = Fl::event_x();
    m_iDragY = Fl::event_y();
  } else if (event == FL_RELEASE) {
    m_bButtonDown = 0;
  }

  // The status bar reads out the world position and the surface under the
  // pointer.
  if (event == FL_MOVE || event == FL_DRAG || event == FL_ENTER || event == FL_LEAVE) {
    double x, y;
    PointerWorld(*this, &x, &y);
    Tell(m_reports.pointerMoved, x, y, event != FL_LEAVE);
  }
  if (m_reports.normalTestResult && m_reports.debugInterfaceShown &&
      m_reports.debugInterfaceShown()) {
    double x, y;
    PointerWorld(*this, &x, &y);
    m_reports.normalTestResult(m_pGrid->IsPointInMarkedTriangle(x, y) != 0);
  }
  HandleDebugDisplays(event);
  if (m_pGrid->m_iDrawTexture & 2) WriteTexelLine(*this);

  if (m_uInterfaceFlags & IF_SELECT) return HandleSelect(event);

  if (event == FL_PUSH) {
    if (Fl::event_state(FL_SHIFT)) return StartNavigation();
    m_bNavigating = 0;
    m_bCursorFixed = 1;
    m_iButton = Fl::event_button();
  }

  const bool freeze = (m_uInterfaceFlags & IF_FREEZE) != 0;
  const int r = freeze ? HandleFreeze(event) : 0;
  if (HandleNavigation(event)) return 1;
  if (freeze) return r;

  switch (m_iTool) {
    case TOOL_POSITION:
      return HandlePtPosCstr(event);
    case TOOL_NORMAL:
      return HandleNormalCstr(event);
    case TOOL_CURVE:
      return HandleCurveCstr(event);
    default:
      return Fl_Gl_Window::handle(event);
  }
}

// --- debugging displays -----------------------------------------------------------

void CImageView::HandleDebugDisplays(int /*event*/) {
  const unsigned flags = m_uInterfaceFlags;
  if (!(flags & (IF_NORMAL_TEST | kGridPointDisplays | IF_TEST_INTERP))) return;
  CGrid& g = *m_pGrid;

  // The probe and the grid-point displays keep a pointer that has left the
  // view on the view's left or top edge.
  int px = Fl::event_x(), py = Fl::event_y();
  if (!Fl::event_inside(0, 0, w(), h())) {
    px = std::max(px, 0);
    py = std::max(py, 0);
  }
  double x, y;
  ScreenToWorld(px, py, &x, &y);

  if (flags & IF_NORMAL_TEST) {
    const int last = g.m_iGridSize - 1;
    g_dProbeX = g.WorldToU(x);
    g_dProbeY = g.WorldToV(y);
    if (g_dProbeX > last || g_dProbeY > last) g_dProbeX = g_dProbeY = -1;
    g.Host().RedrawGridView();
  }
  if (flags & kGridPointDisplays) {
    ShowGridPoint(*this, x, y);
    redraw();
  }
  if (flags & IF_TEST_INTERP) {
    double ex, ey;
    PointerWorld(*this, &ex, &ey);
    int numbers[8];
    double weights[8];
    g.m_pQuadTree->GetInterpolationCoefs(ex, ey, numbers, weights, 1);
    redraw();
  }
}

// --- cell selection ---------------------------------------------------------------

int CImageView::HandleSelect(int event) {
  CGrid& g = *m_pGrid;
  switch (event) {
    case FL_PUSH:
      PointerWorld(*this, &m_dLastX, &m_dLastY);
      [[fallthrough]];
    case FL_DRAG:
      // A drag selects every cell its rectangle touches; Control adds to
      // the selection.
      PointerWorld(*this, &m_dCurX, &m_dCurY);
      if (!Fl::get_key(FL_Control_L)) ClearCellSelection(g);
      g.m_pQuadTree->SelectInRect(m_dLastX, m_dLastY, m_dCurX, m_dCurY, g.m_pSaveQuadT);
      g.m_pQuadTree->CopySelection(g.m_pSaveQuadT);
      redraw();
      return 1;
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
      const int key = Fl::event_key();
      if (key == '=' || key == '-') {
        const int code = key == '=' ? OP_SUBDIVIDE_SELECTED : OP_MERGE_SELECTED;
        if (AnySelected(g.m_pSaveQuadT))
          g.BeginStep(code == OP_SUBDIVIDE_SELECTED ? "subdivide cells" : "merge cells");
        if (g_bSolverTimerArmed == 1)
          g.Post(code);
        else if (code == OP_SUBDIVIDE_SELECTED)
          g.SubdivideSelected();
        else
          g.MergeSelected();
        ResumeSolverIfConverged(g);
        return 1;
      }
      if (key == FL_Escape) {
        ClearCellSelection(g);
        if (m_reports.activeCounts)
          m_reports.activeCounts(g.m_pQuadTree->CountLeaves(), g.CountActivePoints());
        RedrawBoth(*this);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// --- freeze painting --------------------------------------------------------------

void CImageView::HideFreezeBrush() {
  m_bCursorFixed = 1;
  ScreenToWorld(kParkedPixel, kParkedPixel, &m_dCursorX, &m_dCursorY);
}

int CImageView::HandleFreeze(int event) {
  switch (event) {
    case FL_PUSH:
      m_iButton = Fl::event_button();
      // One stroke of the brush is one step.
      if (!m_bNavigating) m_pGrid->BeginStep("paint freeze marks");
      [[fallthrough]];
    case FL_DRAG:
      TrackFreezeBrush(*this);
      if (!m_bNavigating) {
        if (m_iButton == FL_LEFT_MOUSE) m_pGrid->FreezeAround(1, m_dCursorX, m_dCursorY);
        if (m_iButton == FL_RIGHT_MOUSE) m_pGrid->FreezeAround(0, m_dCursorX, m_dCursorY);
      }
      redraw();
      return 1;
    case FL_MOVE:
      TrackFreezeBrush(*this);
      redraw();
      return 1;
    case FL_RELEASE:
      m_iButton = 0;
      m_pGrid->History().DropIfUnchanged(*m_pGrid);
      return 1;
    case FL_ENTER:
      return 1;
    case FL_LEAVE:
      if (m_bCursorFixed)
        ScreenToWorld(kParkedPixel, kParkedPixel, &m_dCursorX, &m_dCursorY);
      else
        m_iMouseX = m_iMouseY = kParkedPixel;
      redraw();
      return 1;
    default:
      return 0;
  }
}

// --- point constraints ------------------------------------------------------------

int CImageView::HandlePtPosCstr(int event) {
  CGrid& g = *m_pGrid;
  switch (event) {
    case FL_ENTER:
      take_focus();
      [[fallthrough]];
    case FL_MOVE:
      PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
      g.HighlightPointCstr(m_dLastX, m_dLastY, CSTR_POSITION);
      redraw();
      return 1;
    case FL_PUSH:
      // The press itself is the last pointer position: the toolkit may hand
      // over the moves that led here only after the press.
      PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
      if (g.HighlightPointCstr(m_dLastX, m_dLastY, CSTR_POSITION)) {
        m_bJustCreated = 0;
        g.SelectPointCstr(m_dLastX, m_dLastY, CSTR_POSITION);
        // The drag that follows is one step; a click that only selects
        // leaves none (FL_RELEASE).
        if (m_iButton == FL_LEFT_MOUSE) g.BeginStep("move constraint");
        if (m_iButton == FL_RIGHT_MOUSE) g.BeginStep("raise or lower constraint");
        if (m_iButton == FL_LEFT_MOUSE || m_iButton == FL_RIGHT_MOUSE) {
          PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
          m_dPressHeight = g.GetSelectedHeight();
        }
      } else if (m_iButton == FL_LEFT_MOUSE) {
        CreatePointCstr(*this, CSTR_POSITION);
      }
      return 1;
    case FL_DRAG:
      if (m_iButton == FL_LEFT_MOUSE && !m_bJustCreated) {
        MoveSelectedPoint(*this);
      } else if (m_iButton == FL_LEFT_MOUSE || m_iButton == FL_RIGHT_MOUSE) {
        // The height follows the whole displacement since the press: one
        // height unit per world unit, right and up raising.
        PointerWorld(*this, &m_dCurX, &m_dCurY);
        g.SetSelectedHeight(m_dPressHeight + (m_dCurX - m_dLastX) + (m_dCurY - m_dLastY));
        RedrawBoth(*this);
      }
      return 1;
    case FL_RELEASE:
      m_bJustCreated = 0;
      g.History().DropIfUnchanged(g);
      return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;  // the tool takes the keyboard on entry
    case FL_KEYBOARD:
      // With the focus here the tool's own keys come first as keystrokes:
      // taken now, or the window would move the focus on Tab; the others
      // come back as shortcuts.
      if (!IsPointKey(Fl::event_key())) return 0;
      [[fallthrough]];
    case FL_SHORTCUT:
      std::cout << "CImageView::HandlePtPosCstr : FL_KEYBOARD" << std::endl;
      return HandlePointKeys(*this, CSTR_POSITION, true);
    case FL_MOUSEWHEEL:
      WalkByWheel(*this, CSTR_POSITION);
      return 1;
    default:
      return 0;
  }
}

int CImageView::HandleNormalCstr(int event) {
  CGrid& g = *m_pGrid;
  switch (event) {
    case FL_ENTER:
    case FL_MOVE:
      PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
      g.HighlightPointCstr(m_dLastX, m_dLastY, CSTR_NORMAL);
      redraw();
      return 1;
    case FL_PUSH:
      // The press itself is the last pointer position: the toolkit may hand
      // over the moves that led here only after the press.
      PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
      if (g.HighlightPointCstr(m_dLastX, m_dLastY, CSTR_NORMAL)) {
        m_bJustCreated = 0;
        g.SelectPointCstr(m_dLastX, m_dLastY, CSTR_NORMAL);
        if (m_iButton == FL_LEFT_MOUSE) g.BeginStep("move constraint");
        if (m_iButton == FL_RIGHT_MOUSE) g.BeginStep("change slopes");
        if (m_iButton == FL_LEFT_MOUSE || m_iButton == FL_RIGHT_MOUSE) {
          PointerClamped(*this, kPointMargin, &m_dLastX, &m_dLastY);
          m_dCurX = m_dLastX;
          m_dCurY = m_dLastY;
        }
      } else if (m_iButton == FL_LEFT_MOUSE) {
        CreatePointCstr(*this, CSTR_NORMAL);
      }
      return 1;
    case FL_DRAG:
      if (m_iButton == FL_LEFT_MOUSE && !m_bJustCreated) {
        MoveSelectedPoint(*this);
      } else if (m_iButton == FL_LEFT_MOUSE || m_iButton == FL_RIGHT_MOUSE) {
        // The slopes change step by step with the pointer; dragging right
        // lowers dh/dx, so the normal leans towards the pointer.
        double px, py;
        PointerWorld(*this, &px, &py);
        g.ChangeSelectedGradient((m_dCurX - px) / kOrientationDivisor,
                                 (m_dCurY - py) / kOrientationDivisor);
        m_dCurX = px;
        m_dCurY = py;
        RedrawBoth(*this);
      }
      return 1;
    case FL_RELEASE:
      m_bJustCreated = 0;
      g.History().DropIfUnchanged(g);
      return 1;
    case FL_KEYBOARD:
      // The focus may still be here from the position tool.
      if (!IsPointKey(Fl::event_key())) return 0;
      [[fallthrough]];
    case FL_SHORTCUT:
      return HandlePointKeys(*this, CSTR_NORMAL, false);
    case FL_MOUSEWHEEL:
      WalkByWheel(*this, CSTR_NORMAL);
      return 1;
    default:
      return 0;
  }
}

// --- curves -----------------------------------------------------------------------

bool CImageView::IsNearFirstTracePoint() const {
  if (m_lstTrace.empty()) return false;
  const CPointCstr& first = *m_lstTrace.back();
  return IsNear(first.m_dX, first.m_dY, m_dCurX, m_dCurY);
}

void CImageView::ClearTrace() {
  m_lstTrace.clear();
  m_iNbTrace = 0;
  if (m_pGrid) m_pGrid->DeselectAll();
}

int CImageView::HandleCurveCstr(int event) {
  CGrid& g = *m_pGrid;
  switch (event) {
    case FL_ENTER:
    case FL_MOVE:
      PointerClamped(*this, kCurveMargin, &m_dCurX, &m_dCurY);
      if (!g.HighlightCurveNodes(m_dCurX, m_dCurY) && !m_bTraceIdle)
        m_bCloseTrace = IsNearFirstTracePoint();
      redraw();
      return 1;

    case FL_PUSH: {
      std::cout << "CImageView::HandleCurveCstr\t\t\tFL_PUSH" << std::endl;
      PointerClamped(*this, kCurveMargin, &m_dLastX, &m_dLastY);
      const int t = g.SelectCurveNode(m_dLastX, m_dLastY, CURVE_ALL_TYPES);
      if (t != 0 && PressOnCurveNode(*this, t)) return 1;
      if (m_iButton != FL_LEFT_MOUSE) return 1;
      if (m_bTraceIdle) {
        m_bTraceIdle = 0;
        Tell(m_reports.statusMessage, kHelpTracing);
      }
      m_dCurX = m_dLastX;
      m_dCurY = m_dLastY;
      AddTracePoint(*this, m_dCurX, m_dCurY);
      // The pointer is on the new point: a trace of one point closes on its
      // first point until the pointer moves away.
      m_bCloseTrace = IsNearFirstTracePoint();
      redraw();
      return 1;
    }

    case FL_DRAG:
      if (m_iButton == FL_LEFT_MOUSE && m_bDragNode) {
        PointerClamped(*this, kCurveMargin, &m_dCurX, &m_dCurY);
        g.MoveSelectedCurveNode(m_dCurX - m_dLastX, m_dCurY - m_dLastY, m_iCurveType);
        m_dLastX = m_dCurX;
        m_dLastY = m_dCurY;
        // The energy matrix holds the fairness terms of the curves.
        g.m_iNbIter = -1;
        g.UpdateAllNormals();
        redraw();
      }
      return 1;

    case FL_RELEASE:
      if (m_bDragNode && m_iButton == FL_LEFT_MOUSE) g.History().DropIfUnchanged(g);
      if (m_bDragNode && g.Next_Operation != OP_CONTOUR_ATTRIBUTES) g.Post(OP_REBUILD_DISCMAP);
      ResumeSolverIfPaused(g);
      ResumeSolverIfConverged(g);
      m_bDragNode = 0;
      return 1;

    case FL_SHORTCUT:
      return HandleCurveKeys(*this);

    default:
      return 0;
  }
}
