// Start-up under an X display: the start-up sequence in process, then the
// real program driven from outside (console, Escape, closing the window).
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <FL/Fl_Value_Output.H>

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"

namespace {

using e2e::CProgram;
using e2e::WaitFor;

const char* const kStartupLines =
    " 1.5 + 2 = 3.5\n"
    " 2 + 1.5 = 3.5\n"
    " 3 * 1.5 = 4.5\n"
    " 1.5 * 3 = 4.5\n"
    " 3 / 1.4 = 2.14286\n"
    " 1.5 / 3 = 0.5\n"
    "3 / 2 = 1\n"
    "0, 0, 100, 100\n"
    "CGrid::Initialize\t\t\tlevel : 5\n";

// Sends WM_DELETE_WINDOW to the shown top-level window with this title, as
// a window manager does when the user closes it. False when no such window.
bool CloseWindowNamed(const char* display, const char* title) {
  Display* d = XOpenDisplay(display);
  if (!d) return false;
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned n = 0;
  bool sent = false;
  if (XQueryTree(d, root, &root, &parent, &children, &n)) {
    for (unsigned k = 0; k < n && !sent; ++k) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(d, children[k], &attributes) || attributes.map_state != IsViewable)
        continue;
      char* name = nullptr;
      if (XFetchName(d, children[k], &name) && name) {
        if (strcmp(name, title) == 0) {
          XEvent e;
          memset(&e, 0, sizeof e);
          e.xclient.type = ClientMessage;
          e.xclient.window = children[k];
          e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
          e.xclient.format = 32;
          e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
          e.xclient.data.l[1] = CurrentTime;
          XSendEvent(d, children[k], False, NoEventMask, &e);
          XFlush(d);
          sent = true;
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return sent;
}

TEST(StartupTest, TheStartupSequenceBuildsTheGridAndArmsThePump) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  CGlobalsGuard guard;
  CConsoleCapture console;
  std::unique_ptr<CApplication> app = StartApplication(1);
  const std::string text = console.Text();
  EXPECT_EQ(text.rfind(kStartupLines, 0), 0u) << text.substr(0, 400);
  const size_t reset = text.find("Reset the grid\n");
  EXPECT_NE(reset, std::string::npos);
  EXPECT_GT(reset, text.find("CGrid::Initialize"));

  CGrid& grid = *app->m_pGrid;
  EXPECT_EQ(grid.m_iGridSize, 129);
  EXPECT_EQ(grid.m_pQuadTree->CountLeaves(), 1024);
  EXPECT_EQ(grid.m_iNbAPoints, 1089);
  EXPECT_EQ(g_bUINotReady, 0);
  EXPECT_EQ(g_bSolverTimerArmed, 1);
  // The pump runs, but no run-control step has set a state yet.
  EXPECT_EQ(grid.m_bRunSolver, 1);
  EXPECT_EQ(g_iSolverState, SOLVER_STOPPED);
  EXPECT_EQ(grid.Next_Operation, OP_REBUILD_DISCMAP);
  EXPECT_STREQ(app->m_pUI->m_pMainWindow->label(), "Image View");
  EXPECT_TRUE(app->m_pUI->m_pMainWindow->shown());
  EXPECT_EQ(app->m_pUI->m_pNbActiveCells->value(), 1024);
  EXPECT_EQ(app->m_pUI->m_pNbActivePoints->value(), 1089);
  EXPECT_EQ(app->m_pUI->m_pMainWindow->m_pGrid, &grid);

  // The pump ticks inside the event loop.
  console.Clear();
  // (A tick iterates for its time budget: the start-up scene may converge
  // in two, or in one on a machine whose every core is busy. The wait is on
  // the clock: Fl::wait returns early whenever an event comes.)
  auto ticked = [&] {
    const int ticks = console.Count("CImageViewUI::SetNumberIter(");
    return ticks >= 2 || (ticks == 1 && g_iSolverState == SOLVER_CONVERGED);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ticked() && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
  EXPECT_TRUE(ticked()) << console.Count("CImageViewUI::SetNumberIter(") << " ticks";
  EXPECT_EQ(console.Count("CGrid::SetDiscMap()"), 1);
  EXPECT_EQ(grid.Next_Operation, OP_NONE);

  // Escape reaches the window as a shortcut and does not close it.
  Fl::e_keysym = FL_Escape;
  Fl::handle(FL_SHORTCUT, app->m_pUI->m_pMainWindow);
  EXPECT_TRUE(app->m_pUI->m_pMainWindow->shown());

  // Leave the process as we found it: no armed timer pointing at the grid.
  grid.m_bRunSolver = 0;
  for (int k = 0; k < 10 && g_bSolverTimerArmed; ++k) Fl::wait(0.05);
  EXPECT_EQ(g_bSolverTimerArmed, 0);
  app->m_pUI->m_pMainWindow->hide();
  app.reset();
  Fl::flush();
}

TEST(StartupTest, TheProgramRunsUntilItsWindowIsClosed) {
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {}, {false, false});
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(program.WaitForConsole("CImageViewUI::SetNumberIter(", 20));
  const std::string text = program.Console();
  EXPECT_EQ(text.rfind(kStartupLines, 0), 0u) << text.substr(0, 400);
  EXPECT_NE(text.find("Reset the grid\n"), std::string::npos);

  // Escape does not close it.
  EXPECT_EQ(
      display.Run("xdotool search --name '^Image View$' key --window %1 Escape >/dev/null 2>&1"),
      0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  EXPECT_FALSE(program.Exited(&status)) << "the program ended on Escape";

  // Closing the window ends it with status 0.
  EXPECT_TRUE(CloseWindowNamed(display.Name().c_str(), "Image View"));
  const bool ended = WaitFor([&] { return program.Exited(&status); }, 10);
  ASSERT_TRUE(ended) << "the program did not end when its window was closed";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
