/*
 * Reports geometry mismatches as gtest failures of the calling test, and carries global display
 * flags across a test, provided Save() runs before Restore().
 */
#include "tests/support/WindowChecks.h"

#include <FL/Fl_Widget.H>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "views/DrawingOptions.h"

bool HaveDisplay() { return getenv("DISPLAY") && *getenv("DISPLAY"); }

void ExpectGeometry(const std::vector<CWidgetGeometry>& rows) {
  for (const CWidgetGeometry& g : rows) {
    // A null widget ends the whole table here; the checks below record a failure and go on.
    ASSERT_NE(g.widget, nullptr) << g.name;
    EXPECT_EQ(g.widget->x(), g.x) << g.name;
    EXPECT_EQ(g.widget->y(), g.y) << g.name;
    EXPECT_EQ(g.widget->w(), g.w) << g.name;
    EXPECT_EQ(g.widget->h(), g.h) << g.name;
    if (g.label) {
      EXPECT_STREQ(g.widget->label(), g.label) << g.name;
    }
  }
}

void CMainWindowSettings::Save() {
  m_iDebug = g_bShowDebugInterface;
  m_iStatus = g_bShowStatusBar;
  m_iGrey = g_bGreyGridActive;
}

void CMainWindowSettings::Restore() const {
  // Must precede the flag's assignment: saved 0 and current 1 swap once, equal values not at all.
  if (g_bGreyGridActive != m_iGrey) SwapGridLevelColors();
  g_bGreyGridActive = m_iGrey;
  g_bShowDebugInterface = m_iDebug;
  g_bShowStatusBar = m_iStatus;
}

void AttachToGrid(CImageViewUI& ui, CGrid& grid) {
  ui.SetGrid(grid);
  // Keeps only the address, so the grid must outlive its use.
  ui.m_pMainWindow->m_pGrid = &grid;
  ui.InitMenus();
}
