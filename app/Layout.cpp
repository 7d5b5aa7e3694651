// The main window's re-layout. This first version keeps every widget at its
// design geometry and only records the size; the proportional layout
// replaces it.
#include <FL/Fl_Group.H>

#include <cmath>
#include <iostream>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "views/GridView.h"
#include "views/ImageView.h"

void CImageViewUI::Layout(int iForce) {
  const int W = m_pMainWindow->w(), H = m_pMainWindow->h();
  if (iForce != 1 && W == m_iLayoutW && H == m_iLayoutH) return;
  m_iLayoutW = W;
  m_iLayoutH = H;
  m_pMainWindow->init_sizes();
  InitGroupSizes();
  m_pMainWindow->redraw();
}

void CImageViewUI::InitGroupSizes() {
  for (Fl_Group* g : {m_pCurveTypeGroup, m_pConstraintGroup, m_pLeftPanel, m_pRightPanel, m_pSolverGroup,
                      m_pViewsGroup, m_pInterfacesGroup})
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
