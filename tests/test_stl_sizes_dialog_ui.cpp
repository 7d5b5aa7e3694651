// The STL sizes dialog of "Export STL": its window and fields at their
// places, the values it is given shown, what is typed handed back on OK or
// Enter, the values untouched on Cancel and on the window's close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include "app/StlSizesDlg.h"
#include "tests/support/UiDriver.h"
#include "tests/support/WindowChecks.h"

namespace {

// Runs one dialog object through a table of endings: OK, Enter, Cancel, the window's close, and OK
// with true scale ticked. Each round hands Run fresh starting values and queues an action that
// reads the fields, types into them and ends the dialog while Run waits. As the dialog is shared,
// each later round also checks that Run refills the fields left over from the round before.
TEST(StlSizesDialogTest, OkOrEnterGiveWhatIsTypedCancelAndCloseKeepTheValues) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  CStlSizesDlg dlg;
  EXPECT_EQ(dlg.m_pWindow->w(), 280);
  EXPECT_EQ(dlg.m_pWindow->h(), 205);
  EXPECT_STREQ(dlg.m_pWindow->label(), "STL sizes");
  const struct {
    const char* name;
    std::function<void(CStlSizesDlg&)> act;
    bool ok;
    // The value expected back from Run; rows that leave it out expect 0, the value passed in.
    int trueScale = 0;
  } cases[] = {
      {"OK",
       [](CStlSizesDlg& d) {
         ui::TypeInto(d.m_pWidth->input, "42.5");
         ui::TypeInto(d.m_pDepth->input, "3");
         ui::TypeInto(d.m_pBase->input, "0.8");
         ui::Click(d.m_pbtnOK);
       },
       true},
      {"Enter",
       [](CStlSizesDlg& d) {
         ui::TypeInto(d.m_pWidth->input, "42.5");
         ui::TypeInto(d.m_pDepth->input, "3");
         ui::TypeInto(d.m_pBase->input, "0.8");
         ui::Key(d.m_pWindow, FL_Enter, "\r");
       },
       true},
      {"Cancel",
       [](CStlSizesDlg& d) {
         // Typed before cancelling, so a dialog that wrote back anyway would turn the caller's 100
         // into 7.
         ui::TypeInto(d.m_pWidth->input, "7");
         ui::Click(d.m_pbtnCancel);
       },
       false},
      {"close", [](CStlSizesDlg& d) { d.m_pWindow->do_callback(); }, false},
      // True scale greys the depth, which is still handed back as typed.
      {"true scale",
       [](CStlSizesDlg& d) {
         ui::TypeInto(d.m_pWidth->input, "42.5");
         ui::TypeInto(d.m_pDepth->input, "3");
         ui::TypeInto(d.m_pBase->input, "0.8");
         ui::Click(d.m_pTrueScale);
         EXPECT_FALSE(d.m_pDepth->active());
         ui::Click(d.m_pbtnOK);
       },
       true, 1},
  };
  for (const auto& c : cases) {
    double w = 100, depth = 10, base = 2;
    int trueScale = 0;
    // Zeros match none of 100, 10 and 2, so an action that never ran fails the checks below.
    double shown[3] = {0, 0, 0};
    // Must come before Run, which returns only once the dialog has ended.
    ui::WhenWaiting([&] {
      // A failure here leaves only the lambda, so the row's action is skipped.
      ASSERT_TRUE(dlg.m_pWindow->shown()) << c.name;
      shown[0] = dlg.m_pWidth->value();
      shown[1] = dlg.m_pDepth->value();
      shown[2] = dlg.m_pBase->value();
      c.act(dlg);
    });
    EXPECT_EQ(dlg.Run(w, depth, base, trueScale), c.ok ? 1 : 0) << c.name;
    EXPECT_EQ(trueScale, c.trueScale) << c.name;
    EXPECT_EQ(shown[0], 100) << c.name;
    EXPECT_EQ(shown[1], 10) << c.name;
    EXPECT_EQ(shown[2], 2) << c.name;
    EXPECT_EQ(w, c.ok ? 42.5 : 100) << c.name;
    EXPECT_EQ(depth, c.ok ? 3 : 10) << c.name;
    EXPECT_EQ(base, c.ok ? 0.8 : 2) << c.name;
    EXPECT_FALSE(dlg.m_pWindow->shown()) << c.name;
  }
}

}  // namespace
