// The dialog of "Load depth map…": the mapping it is given shown (the
// automatic range greying the range fields and showing the map's own
// heights), what is set handed back on OK or Enter, the mapping untouched on
// Cancel and on the window's close.
#include <gtest/gtest.h>

#include <functional>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include "app/DepthMapDlg.h"
#include "solver/DepthMap.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"

namespace {

TEST(DepthMapDialogTest, TheMappingIsShownAndWhatIsSetHandedBack) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  CDepthMapDlg dlg;
  EXPECT_STREQ(dlg.m_pWindow->label(), "Depth map");
  CDepthMapping given;
  given.dWeight = 2.0;
  CDepthMapping ranged;
  ranged.bRange = true;
  ranged.dZ0 = -1.5;
  ranged.dZ1 = 4.0;
  ranged.bInvert = true;
  ranged.dWeight = 0.5;
  const struct {
    const char* name;
    std::function<void(CDepthMapDlg&)> act;
    int result;
    CDepthMapping expected;
  } cases[] = {
      // The automatic range stands: the fields show the map's own heights.
      {"OK as shown",
       [](CDepthMapDlg& d) {
         EXPECT_FALSE(d.m_pBlack->active());
         EXPECT_EQ(d.m_pBlack->value(), 0.0);
         EXPECT_EQ(d.m_pWhite->value(), 20.0);
         ui::Click(d.m_pbtnOK);
       },
       1, given},
      {"a range, inverted, a weight, by Enter",
       [](CDepthMapDlg& d) {
         ui::Click(d.m_pchkAuto);
         EXPECT_TRUE(d.m_pBlack->active());
         ui::TypeInto(d.m_pBlack->input, "-1.5");
         ui::TypeInto(d.m_pWhite->input, "4");
         ui::Click(d.m_pchkInvert);
         ui::TypeInto(d.m_pWeight->input, "0.5");
         ui::Key(d.m_pWindow, FL_Enter, "\r");
       },
       1, ranged},
      {"Cancel",
       [](CDepthMapDlg& d) {
         ui::TypeInto(d.m_pWeight->input, "7");
         ui::Click(d.m_pbtnCancel);
       },
       0, given},
      {"close", [](CDepthMapDlg& d) { d.m_pWindow->do_callback(); }, 0, given},
  };
  for (const auto& c : cases) {
    CDepthMapping m = given;
    ui::WhenWaiting([&] {
      ASSERT_TRUE(dlg.m_pWindow->shown()) << c.name;
      EXPECT_EQ(dlg.m_pWeight->value(), 2.0) << c.name;
      c.act(dlg);
    });
    EXPECT_EQ(dlg.Run(m, 0.0, 20.0), c.result) << c.name;
    EXPECT_EQ(m.bRange, c.expected.bRange) << c.name;
    if (m.bRange) {
      EXPECT_EQ(m.dZ0, c.expected.dZ0) << c.name;
      EXPECT_EQ(m.dZ1, c.expected.dZ1) << c.name;
    }
    EXPECT_EQ(m.bInvert, c.expected.bInvert) << c.name;
    EXPECT_EQ(m.dWeight, c.expected.dWeight) << c.name;
    EXPECT_FALSE(dlg.m_pWindow->shown()) << c.name;
  }
}

}  // namespace
