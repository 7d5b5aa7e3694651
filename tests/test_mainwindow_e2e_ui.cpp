// The real program on an X display of its own, driven with xdotool as a
// user drives it: a photograph and a grid file loaded through the file
// chooser, the grid saved under a name typed key by key, the menu items the
// photograph turns on, and a screenshot of both views; then the same files
// named on the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "solver/PointCstr.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// A photograph in four colours: bottom-left red, bottom-right blue, top-left
// green, top-right yellow (rows are stored bottom first).
void WritePhoto(const std::string& path) {
  const int w = 64, h = 64;
  std::vector<unsigned char> data(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &data[(y * w + x) * 3];
      const bool top = y >= h / 2, right = x >= w / 2;
      p[0] = (!top && !right) || (top && right) ? 255 : 0;
      p[1] = top ? 255 : 0;
      p[2] = !top && right ? 255 : 0;
    }
  ASSERT_TRUE(Global::SaveBMP(path.c_str(), data.data(), w, h, 1));
}

// A grid file with one position constraint at the centre, height 20.
void WriteScene(const std::string& path) {
  CConsoleCapture quiet;
  CGrid grid;
  CPointCstr record;
  record.m_dX = 50.0;
  record.m_dY = 50.0;
  record.m_dHeight = 20.0;
  record.m_iFlags = CSTR_POSITION;
  grid.AddPointCstr(record);
  ASSERT_TRUE(grid.Save(path.c_str()));
}

struct CRgb {
  int r, g, b;
};

// Share of the pixels of a 20 x 20 patch centred at (x, y) of the
// screenshot that are within 40 of the colour in every channel.
double ShareOfColour(const std::string& png, int x, int y, CRgb colour) {
  const std::vector<unsigned char> bytes = ScreenPixels(png, x - 10, y - 10, 20, 20);
  if (bytes.size() < 3) return 0.0;
  int near = 0;
  for (size_t k = 0; k + 2 < bytes.size(); k += 3)
    if (std::abs(bytes[k] - colour.r) <= 40 && std::abs(bytes[k + 1] - colour.g) <= 40 &&
        std::abs(bytes[k + 2] - colour.b) <= 40)
      ++near;
  return near / (bytes.size() / 3.0);
}

const CRgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0};

class MainWindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing";
    m_pDisplay = std::make_unique<CPrivateDisplay>();
    if (!m_pDisplay->Ok()) GTEST_SKIP() << "no Xvfb";
    WritePhoto(m_Dir.File("photo.bmp"));
    WriteScene(m_Dir.File("scene.grid"));
  }
  int Xdo(const std::string& command) { return e2e::Xdo(*m_pDisplay, command); }

  // Opens the chooser with the key, types the name key by key and presses
  // Enter in it.
  void ChooseThroughChooser(const std::string& mainWindow, const std::string& keys,
                            const std::string& title, const std::string& name) {
    ASSERT_EQ(Xdo("mousemove --window " + mainWindow + " 400 200"), 0);
    ASSERT_EQ(Xdo("key " + keys), 0);
    const std::string chooser = FindWindow(*m_pDisplay, title);
    ASSERT_FALSE(chooser.empty()) << "no chooser titled " << title;
    // Keys reach the window under the pointer: the name field.
    ASSERT_EQ(Xdo("mousemove --window " + chooser + " 240 307"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(Xdo("type --delay 15 '" + name + "'"), 0);
    ASSERT_EQ(Xdo("key Return"), 0);
  }

  // Checks the four quadrants of the photograph in both views of a
  // screenshot; `photo2D` and `photo3D` say whether each should show it.
  // Screenshots are taken until they do (a loaded machine draws late); the
  // last one is kept in the build folder when they never do.
  void ExpectPhotograph(const std::string& mainWindow, bool photo2D, bool photo3D,
                        const std::string& when) {
    // The quadrant centres of the 2D view (2, 23, 430, 430) and of the model
    // in the 3D view (438, 23, 430, 430), seen from above; the layout may
    // centre both views up to 43 pixels lower, which keeps each probe in
    // its quadrant.
    struct CProbe {
      int x, y;
      CRgb colour;
      bool in2D;
    };
    const std::vector<CProbe> probes = {
        {2 + 107, 23 + 107, kGreen, true},   {2 + 322, 23 + 107, kYellow, true},
        {2 + 107, 23 + 322, kRed, true},     {2 + 322, 23 + 322, kBlue, true},
        {653 - 70, 238 - 70, kGreen, false}, {653 + 70, 238 - 70, kYellow, false},
        {653 - 70, 238 + 70, kRed, false},   {653 + 70, 238 + 70, kBlue, false}};
    const std::string shot = m_Dir.File("shot.png");
    std::vector<std::string> wrong;
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_TRUE(m_pDisplay->Screenshot(shot));
      int ox = 0, oy = 0;
      WindowOrigin(*m_pDisplay, mainWindow, &ox, &oy);
      wrong.clear();
      for (const CProbe& p : probes) {
        const double share = ShareOfColour(shot, ox + p.x, oy + p.y, p.colour);
        const bool want = p.in2D ? photo2D : photo3D;
        if (want ? share <= 0.4 : share >= 0.05)
          wrong.push_back(std::string(p.in2D ? "2D" : "3D") + " view at " + std::to_string(p.x) +
                          ", " + std::to_string(p.y) + ": share " + std::to_string(share));
      }
      if (wrong.empty()) return;
    }
    const std::string kept = std::string(PHOTORELIEF_BUILD_DIR) + "/e2e-main-window-failed.png";
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    for (const std::string& w : wrong)
      ADD_FAILURE() << when << ": " << w << " (screenshot kept as " << kept << ")";
  }

  CTempDir m_Dir;
  std::unique_ptr<CPrivateDisplay> m_pDisplay;
};

TEST_F(MainWindowEndToEnd, LoadsAndSavesThroughTheFileChooser) {
  CProgram program(PHOTORELIEF_GUI_EXE, *m_pDisplay, m_Dir, {"--seed", "1"}, {true, true});
  ASSERT_TRUE(program.WaitForConsole("CImageViewUI::SetNumberIter(", 20)) << program.Console();
  const std::string window = FindWindow(*m_pDisplay, "Image View");
  ASSERT_FALSE(window.empty());

  ChooseThroughChooser(window, "shift+alt+o", "please input image file name",
                       m_Dir.File("photo.bmp"));
  ASSERT_TRUE(program.WaitForConsole(
      "CImageView::LoadImage\tNew texture generated. new_width : 64, new_height : 64\n", 30))
      << program.Console();
  EXPECT_TRUE(program.WaitForConsole("CImageView::LoadImage\tglTexImage2D : no error\n", 10));
  // The image command reads no events after its texel test: a key pressed
  // from then on is not dropped with the command's tick.
  ASSERT_TRUE(program.WaitForConsole("CGrid::TestTexelsInDiscontinuity()\t\t\t...done\n", 30))
      << program.Console();

  ChooseThroughChooser(window, "alt+o", "please input grid file name", m_Dir.File("scene.grid"));
  ASSERT_TRUE(program.WaitForConsole("CGrid::Load\t\tInitialize()...", 30)) << program.Console();
  EXPECT_EQ(program.Console().find("filename == NULL"), std::string::npos);
  ASSERT_TRUE(program.WaitForTickAfter("CGrid::Load\t\tInitialize()...", 30)) << program.Console();

  // A new name typed key by key; the question about the lights is answered No.
  ChooseThroughChooser(window, "alt+s", "please input grid file name", "saved.grid");
  const std::string saved = m_Dir.File("saved.grid");
  // An Escape that reached the chooser would cancel the save: wait until a
  // slow machine has taken the typed name and closed the chooser.
  ASSERT_TRUE(WaitFor(
      [&] { return VisibleWindow(*m_pDisplay, "please input grid file name").empty(); }, 30))
      << "the chooser stayed open";
  // The question box opens under the pointer; Escape answers it. Escape is
  // pressed again only if the file is still missing after a while.
  ASSERT_TRUE(WaitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!ReadFile(saved).empty()) return true;
        Xdo("key Escape");
        return false;
      },
      30))
      << "the typed name did not give " << saved;
  {
    CConsoleCapture quiet;
    CGrid check;
    ASSERT_TRUE(check.Load(saved.c_str()));
    ASSERT_EQ(check.m_lstPointCstr.size(), 1u);
    EXPECT_DOUBLE_EQ(check.m_lstPointCstr.front()->m_dX, 50.0);
    EXPECT_DOUBLE_EQ(check.m_lstPointCstr.front()->m_dHeight, 20.0);
  }

  // The photograph in the 2D view under the grid and on the surface.
  ExpectPhotograph(window, true, true, "after loading");
  // "Show Image" and "Show Textured Model" are now active and checked: their
  // shortcuts turn the photograph off in each view.
  Xdo("mousemove --window " + window + " 400 200");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key ctrl+i");
  Xdo("key ctrl+alt+i");
  ExpectPhotograph(window, false, false, "after Ctrl+I and Ctrl+Alt+I");
}

TEST_F(MainWindowEndToEnd, OpensThePhotographAndTheGridNamedOnTheCommandLine) {
  CProgram program(PHOTORELIEF_GUI_EXE, *m_pDisplay, m_Dir,
                   {"--seed", "1", m_Dir.File("photo.bmp"), m_Dir.File("scene.grid")},
                   {true, true});
  ASSERT_TRUE(program.WaitForConsole("CImageViewUI::SetNumberIter(", 20)) << program.Console();
  ASSERT_TRUE(program.WaitForConsole("CGrid::Load\t\tInitialize()...", 30)) << program.Console();
  const std::string text = program.Console();
  const size_t image =
      text.find("CImageView::LoadImage\tNew texture generated. new_width : 64, new_height : 64\n");
  ASSERT_NE(image, std::string::npos);
  EXPECT_LT(image, text.find("CGrid::Load\t\t"));
  EXPECT_GT(image, text.find("Reset the grid\n"));
  const std::string window = FindWindow(*m_pDisplay, "Image View");
  ASSERT_FALSE(window.empty());
  ExpectPhotograph(window, true, true, "started with both files");
}

TEST(CommandLineHelp, PrintsTheUsageAndExits) {
  CTempDir dir;
  const std::string out = dir.File("help.txt");
  EXPECT_EQ(system((std::string(PHOTORELIEF_GUI_EXE) + " --help > '" + out + "'").c_str()), 0);
  EXPECT_EQ(ReadFile(out).rfind("Usage: photorelief [--seed N] [PHOTO] [SCENE.grid]\n", 0), 0u);
  const int status = system((std::string(PHOTORELIEF_GUI_EXE) + " --seed x 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
