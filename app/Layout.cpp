// The main window's re-layout: panels, groups, buttons and the two views
// are placed from the window's size, from whether the debugging interface
// and the status bar are shown, and from the proportions of the grid's
// world rectangle. The toolkit's proportional resizing only starts from the
// geometry laid out here.
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "grid/Grid.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

const int kDesignW = 870;       // width of the design window
const int kDesignPanelY = 456;  // design y of the two panels
const int kMenuH = 20;
const int kStatusH = 20;

// A widget of the panels and its rectangle in the 870 x 660 design window.
struct CDesign {
  Fl_Widget* w;
  int x, y, wd, h;
};

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The three buttons of a group, stacked one above the other inside it.
void Stack(Fl_Group* g, Fl_Widget* b0, Fl_Widget* b1, Fl_Widget* b2, int inset, int top, int gap,
           int extra) {
  const int h = (g->h() - extra) / 3;
  Fl_Widget* const buttons[3] = {b0, b1, b2};
  for (int k = 0; k < 3; ++k)
    buttons[k]->resize(g->x() + inset, g->y() + top + k * (h + gap), g->w() - 2 * inset, h);
}

// The width-to-height ratio of the grid's world rectangle (1 without a grid
// or for a degenerate rectangle).
double AspectOf(const CGrid* grid) {
  if (!grid) return 1.0;
  const double r = (grid->m_dXMax - grid->m_dXMin) / (grid->m_dYMax - grid->m_dYMin);
  return std::isfinite(r) && r > 0 ? r : 1.0;
}

// The menu bar, the two panels, the status bar and the views' group:
// the panels P high along the bottom, above the status bar when it shows.
void PlaceBands(CImageViewUI& ui, int W, int H, int P) {
  const int B = g_bShowStatusBar == 1 ? P + kStatusH : P;
  ui.m_pMenuBar->resize(ui.m_pMenuBar->x(), ui.m_pMenuBar->y(), ui.m_pMenuBar->w(), kMenuH);
  const int leftW = static_cast<int>((W + 1) * 0.5);
  ui.m_pLeftPanel->resize(0, H - B, leftW, P);
  ui.m_pRightPanel->resize(leftW, H - B, W - leftW, P);
  ui.m_pStatusBar->resize(0, H - kStatusH, W, kStatusH);
  // At the smallest heights the panels leave no room: the views get none.
  const int viewsH = std::max(0, H - P - kMenuH - (g_bShowStatusBar == 1 ? kStatusH : 0));
  ui.m_pViewsGroup->resize(0, kMenuH, W, viewsH);
  ui.m_pBackgroundBox->resize(0, kMenuH, W, viewsH);
}

// With the debugging interface: every panel widget at its design rectangle,
// scaled by sx across and sy down from the panels' top.
void PlaceDesignPanels(CImageViewUI& ui, double sx, double sy) {
  const int ly = ui.m_pLeftPanel->y();
  const CDesign design[] = {
      {ui.m_pConstraintGroup, 5, 476, 140, 66},  {ui.m_pCurveTypeGroup, 260, 476, 168, 80},
      {ui.m_pbtnSelect, 150, 493, 38, 30},       {ui.m_pbtnFreeze, 195, 493, 38, 30},
      {ui.m_pbtnReset2D, 150, 526, 83, 30},      {ui.m_pbtnPopup, 150, 458, 38, 30},
      {ui.m_pbtnNormalTest, 195, 458, 38, 30},   {ui.m_pNbActiveConstraints, 90, 545, 40, 15},
      {ui.m_pDebugTitle, 15, 565, 80, 18},       {ui.m_pNormalTestResult, 120, 565, 14, 14},
      {ui.m_pNbActiveCells, 203, 565, 50, 18},   {ui.m_pNbActivePoints, 203, 600, 50, 18},
      {ui.m_pHNumerotation, 203, 600, 50, 18},   {ui.m_pbtnHorizCoefs, 273, 558, 50, 32},
      {ui.m_pbtnVertCoefs, 325, 558, 50, 32},    {ui.m_pbtnTorsionCells, 377, 558, 50, 32},
      {ui.m_pbtnHLevel, 377, 592, 50, 42},       {ui.m_pInfluence, 315, 600, 50, 18},
      {ui.m_pHLevel, 315, 600, 50, 18},          {ui.m_pbtnTestInterp, 15, 600, 50, 30},
      {ui.m_pInterpGroup, 68, 594, 205, 40},     {ui.m_pP1, 160, 595, 50, 12},
      {ui.m_pP2Number, 160, 608, 50, 12},        {ui.m_pP3Number, 160, 621, 50, 12},
      {ui.m_pP1Coef, 212, 595, 60, 12},          {ui.m_pP2Coef, 212, 608, 60, 12},
      {ui.m_pP3Coef, 212, 621, 60, 12},          {ui.m_pbtnReset3D, 767, 513, 100, 49},
      {ui.m_pbtnResetSolver, 767, 460, 100, 49}, {ui.m_pInterfacesGroup, 440, 476, 155, 66},
      {ui.m_pbtnSwitchHR_LR, 685, 460, 80, 49},  {ui.m_pSolverGroup, 600, 513, 165, 49},
      {ui.m_pbtnStopSolver, 600, 513, 165, 24},  {ui.m_pbtnResumeSolver, 600, 538, 165, 24},
      {ui.m_pNbIterations, 650, 565, 50, 16},    {ui.m_pbtnSlower, 705, 565, 16, 16},
      {ui.m_pbtnFaster, 722, 565, 16, 16},       {ui.m_pbtnTestWInvW, 685, 584, 80, 49},
  };
  for (const CDesign& d : design)
    d.w->resize(Round(d.x * sx), ly + Round((d.y - kDesignPanelY) * sy), Round(d.wd * sx),
                Round(d.h * sy));
  ui.m_pbtnReset2D->label("Reset\nthe 2D view");
}

// Without the debugging interface: the tools spread over the lower panels.
void PlaceCompactPanels(CImageViewUI& ui, double sy) {
  const int lx = ui.m_pLeftPanel->x(), ly = ui.m_pLeftPanel->y();
  const int rx = ui.m_pRightPanel->x(), ry = ui.m_pRightPanel->y(), rw = ui.m_pRightPanel->w();
  // Left panel: constraint kinds at the left, curve types at the right,
  // Select and the 2D reset in the gap between them.
  int a, b, c;
  CImageViewUI::Repartition(ui.m_pLeftPanel->w() - 14, 163.0 / 421, 168.0 / 421, a, b, c);
  const int gy = ly + 21, gh = Round(75 * sy);
  ui.m_pConstraintGroup->resize(lx + 3, gy, a, gh);
  ui.m_pCurveTypeGroup->resize(rx - 3 - b, gy, b, gh);
  const int gapX = ui.m_pConstraintGroup->x() + ui.m_pConstraintGroup->w();
  const int G = ui.m_pCurveTypeGroup->x() - gapX;
  ui.m_pbtnSelect->resize(gapX + 3, gy, (G - 8) / 2, gh);
  ui.m_pbtnReset2D->resize(gapX + G / 2 + 1, gy, G - 8 - (G - 8) / 2, gh);
  ui.m_pbtnReset2D->label("Reset\nthe\n2D view");

  // Right panel: tool panels at the left, the reset column at the right,
  // "Switch to HR" and the Stop / Resume pair between them.
  CImageViewUI::Repartition(rw - 18, 155.0 / 417, 100.0 / 417, a, b, c);
  ui.m_pInterfacesGroup->resize(rx + 2, ry + Round(21 * sy), a, Round(75 * sy));
  const int resetX = rx + rw - 3 - b;
  ui.m_pbtnResetSolver->resize(resetX, ry + Round(4 * sy), b, Round(44 * sy));
  ui.m_pbtnReset3D->resize(resetX, ry + Round(51 * sy), b, Round(45 * sy));
  const int switchW = Round(rw * 80.0 / 435);
  ui.m_pbtnSwitchHR_LR->resize(resetX - 5 - switchW, ui.m_pbtnResetSolver->y(), switchW,
                               ui.m_pbtnResetSolver->h());
  // The pair stands level with the 3D reset, as in the design window.
  const int sgh = Round(45 * sy);
  ui.m_pSolverGroup->resize(ui.m_pInterfacesGroup->x() + ui.m_pInterfacesGroup->w() + 8,
                            ui.m_pbtnReset3D->y(), c, sgh);
  const int half = sgh / 2;
  ui.m_pbtnStopSolver->resize(ui.m_pSolverGroup->x(), ui.m_pSolverGroup->y(), c, half);
  ui.m_pbtnResumeSolver->resize(ui.m_pSolverGroup->x(), ui.m_pSolverGroup->y() + sgh - half, c,
                                half);
}

// The views: the 3D view square, the 2D view in the world rectangle's
// proportions, each centred in its half.
void PlaceViews(CImageViewUI& ui, int W) {
  const int A = std::max(0, ui.m_pViewsGroup->h() - 4);
  const int L = (W - 10) / 2, R = (W - 10) - L;
  const int X = ui.m_pRightPanel->x() + 3, Y = kMenuH + 2;
  if (R > A)
    ui.m_pGridView->resize(X + (R - A) / 2, Y, A, A);
  else
    ui.m_pGridView->resize(X, Y + (A - R) / 2, R, R);
  // L > floor(A * r) compared in doubles: a world rectangle of extreme
  // proportions must not overflow the int it is cut to.
  const double r = AspectOf(ui.m_pGrid);
  if (L > A * r) {
    const int wide = static_cast<int>(A * r);
    ui.m_pImageView->resize(2 + (L - wide) / 2, Y, wide, A);
  } else {
    const int high = static_cast<int>(L / r);
    ui.m_pImageView->resize(2, Y + (A - high) / 2, L, high);
  }
}

}  // namespace

void CImageViewUI::Layout(int iForce) {
  const int W = m_pMainWindow->w(), H = m_pMainWindow->h();
  if (iForce != 1 && W == m_iLayoutW && H == m_iLayoutH) return;

  const int P = g_bShowDebugInterface == 1 ? 180 : 100;
  PlaceBands(*this, W, H, P);
  const double sx = static_cast<double>(W) / kDesignW;
  const double sy = static_cast<double>(m_pLeftPanel->h()) / P;
  if (g_bShowDebugInterface == 1)
    PlaceDesignPanels(*this, sx, sy);
  else
    PlaceCompactPanels(*this, sy);
  // Both arrangements: the buttons of the three groups share their group's height.
  Stack(m_pConstraintGroup, m_pbtnPositionCstr, m_pbtnNormalCstr, m_pbtnCurveCstr, 2, 3, 0, 6);
  Stack(m_pCurveTypeGroup, m_pbtnCurveP, m_pbtnCurveN, m_pbtnCurveF, 5, 8, 4, 22);
  Stack(m_pInterfacesGroup, m_pbtnLightSources, m_pbtnRecordAnim, m_pbtnScissors, 5, 8, 4, 22);
  PlaceViews(*this, W);

  m_iLayoutW = W;
  m_iLayoutH = H;
  m_pMainWindow->init_sizes();
  InitGroupSizes();
  m_pMainWindow->redraw();
}

void CImageViewUI::InitGroupSizes() {
  for (Fl_Group* g : {m_pCurveTypeGroup, m_pConstraintGroup, m_pLeftPanel, m_pRightPanel,
                      m_pSolverGroup, static_cast<Fl_Group*>(m_pImageView),
                      static_cast<Fl_Group*>(m_pGridView), m_pViewsGroup, m_pInterfacesGroup})
    g->init_sizes();
}

void CImageViewUI::Repartition(int t, double f1, double f2, int& a, int& b, int& c) {
  const double f3 = 1.0 - f1 - f2;
  a = static_cast<int>(std::floor(t * f1 + 0.5));
  b = static_cast<int>(std::floor(t * f2 + 0.5));
  c = static_cast<int>(std::floor(f3 * t + 0.5));
  const double err[3] = {a - t * f1, b - t * f2, c - f3 * t};
  int* part[3] = {&a, &b, &c};
  // The first part whose error has the wanted sign and the largest size.
  auto pick = [&](int sign) {
    int best = -1;
    for (int k = 0; k < 3; ++k) {
      if (sign * err[k] < 0) continue;
      if (best < 0 || std::fabs(err[k]) > std::fabs(err[best])) best = k;
    }
    return best;
  };
  if (a + b + c > t) {
    const int k = pick(1);
    if (k < 0)
      std::cout << "Erreur de repartition sum > t" << std::endl;
    else
      --*part[k];
  }
  if (a + b + c < t) {
    const int k = pick(-1);
    if (k < 0)
      std::cout << "Erreur de repartition sum < t" << std::endl;
    else
      ++*part[k];
  }
}
