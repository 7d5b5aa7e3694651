// The STL export end to end, as a new user does it: the real program on an
// X display of its own opens a JPEG photograph named on its command line;
// Alt+X, L picks "Export STL (3D print)", Enter accepts the sizes dialog, a
// name typed into the chooser saves the file; admesh finds a closed solid of
// the default size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

TEST(ExportsEndToEnd, AJpegPhotographExportedAsStlFromTheFileMenu) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool is not installed";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not start";
  CTempDir dir;
  const std::string stl = dir.File("printed.stl");
  const std::string photo = std::string(PHOTORELIEF_TEST_DATA) + "/coffee.jpg";
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1", photo});
  ASSERT_TRUE(program.Started());
  auto xdo = [&](const std::string& args) { return Xdo(display, args); };
  EXPECT_TRUE(WaitFor(
      [&] { return program.Console().find("New texture generated") != std::string::npos; }, 20))
      << program.Console().substr(0, 2000);
  EXPECT_NE(program.Console().find("Global::LoadJPEG\t\twidth = 150; height = 100"),
            std::string::npos);

  // A window with this title is mapped (bounded: a lost key must fail the
  // test, not hang it).
  auto shown = [&](const char* title, double seconds) {
    return WaitFor(
        [&] { return xdo(std::string("search --onlyvisible --name '") + title + "'") == 0; },
        seconds);
  };
  auto pointAt = [&](const char* title, int x, int y) {
    xdo(std::string("search --onlyvisible --name '") + title + "' mousemove --window %1 " +
        std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  ASSERT_TRUE(shown("Image View", 20));
  // Alt+X opens "Export", L picks "Export ST&L (3D print)"; on a busy machine a
  // key can arrive before the menu is up, so the pair is tried again.
  bool asked = false;
  for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
    pointAt("Image View", 400, 300);
    xdo("key Escape");
    xdo("key alt+x");
    std::this_thread::sleep_for(std::chrono::milliseconds(400 + 300 * attempt));
    xdo("key l");
    asked = shown("STL sizes", 3);
  }
  ASSERT_TRUE(asked) << program.Console().substr(0, 2000);
  pointAt("STL sizes", 150, 80);
  xdo("key Return");
  ASSERT_TRUE(shown("please input STL file name", 10));
  auto exported = [&] { return program.Console().find("ExportSTL\t\t") != std::string::npos; };
  for (int attempt = 0; attempt < 3 && !exported() && shown("please input STL file name", 1);
       ++attempt) {
    pointAt("please input STL file name", 30, 30);
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + stl + "'");
    xdo("key Return");
    WaitFor(exported, 8);
  }
  EXPECT_TRUE(exported()) << program.Console().substr(0, 3000);
  ASSERT_TRUE(std::filesystem::exists(stl));
  if (std::system("command -v admesh >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "admesh is not installed";
  const std::string report = Shell("admesh '" + stl + "'");
  EXPECT_NE(report.find("Number of parts       :     1"), std::string::npos) << report;
  EXPECT_NE(report.find("No holes need to be filled."), std::string::npos) << report;
  EXPECT_NE(report.find("Edges fixed           :     0"), std::string::npos) << report;
  EXPECT_NE(report.find("Normals fixed         :     0"), std::string::npos) << report;
  EXPECT_NE(report.find("Max X =  100.000000"), std::string::npos) << report;
  EXPECT_NE(report.find("Max Z =  12.000000"), std::string::npos) << report;
}

}  // namespace
