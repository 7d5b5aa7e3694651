// A turntable video end to end, as a user makes one: the real program on an
// X display of its own; "Record an animation" opens the recorder, Record and
// Pause start the recording, a drag turns the 3D view, Stop ends it; Alt+X,
// M picks "Export animation as MP4" and a name typed into its chooser writes
// the video, which ffprobe reads as H.264 with one frame per recorded camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EndToEnd.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace e2e;

// "Record an animation" where the compact layout puts it in the 870 x 660
// window, and the recorder's Record, Pause and Stop buttons (40 x 40) in its
// panel.
constexpr int kRecordAnimX = 514, kRecordAnimY = 598;
constexpr int kRecordX = 25, kRecordY = 25, kPauseX = 70, kPauseY = 25, kStopX = 25, kStopY = 70;
constexpr const char* kPanelTitle = "Animation Record Interface";
constexpr const char* kChooserTitle = "please input MP4 file name";

TEST(VideoEndToEnd, ARecordedTurnExportedAsMp4FromTheExportMenu) {
  if (!HaveDesktopTools()) GTEST_SKIP() << "xdotool or ImageMagick missing";
  if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffprobe is not installed";
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not be started";
  CTempDir dir;
  const std::string video = dir.File("turn.mp4");
  CProgram program(PHOTORELIEF_GUI_EXE, display, dir, {"--seed", "1"});
  ASSERT_TRUE(program.Started());
  CScreenRect window;
  std::vector<CScreenRect> views;
  ASSERT_TRUE(WaitFor(
      [&] {
        views.clear();
        return FindWindows(display.Name(), "Image View", &window, &views) && views.size() == 2;
      },
      20))
      << program.Console().substr(0, 2000);
  const CScreenRect view3D = views[1];

  // The recorder, recording (it starts paused: Pause lets it run).
  CScreenRect panel;
  for (int attempt = 0; attempt < 3 && !FindWindows(display.Name(), kPanelTitle, &panel);
       ++attempt) {
    ClickAt(display, At(window.x + kRecordAnimX, window.y + kRecordAnimY));
    WaitFor([&] { return FindWindows(display.Name(), kPanelTitle, &panel); }, 5);
  }
  ASSERT_TRUE(FindWindows(display.Name(), kPanelTitle, &panel)) << "the recorder did not open";
  ClickAt(display, At(panel.x + kRecordX, panel.y + kRecordY));
  ClickAt(display, At(panel.x + kPauseX, panel.y + kPauseY));

  // A turn of the 3D view: every redraw while recording is a frame.
  const int cx = view3D.x + view3D.w / 2, cy = view3D.y + view3D.h / 2;
  std::vector<std::string> turn;
  for (int k = 0; k <= 12; ++k) turn.push_back(At(cx - 120 + 20 * k, cy));
  DragThrough(display, turn, 60);
  Sleep(300);
  ClickAt(display, At(panel.x + kStopX, panel.y + kStopY));
  Sleep(300);

  // Alt+X opens "Export", M picks the video; a key that arrives before the
  // menu is up is tried again.
  bool asked = false;
  for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
    MoveTo(display, At(window.x + 400, window.y + 300));
    Xdo(display, "key Escape");
    Xdo(display, "key alt+x");
    Sleep(400 + 300 * attempt);
    Xdo(display, "key m");
    asked = WaitFor([&] { return !VisibleWindow(display, kChooserTitle).empty(); }, 3);
  }
  ASSERT_TRUE(asked) << program.Console().substr(0, 3000);
  TypeIntoChooser(display, kChooserTitle, video);
  ASSERT_TRUE(WaitFor(
      [&] { return program.Console().find("ExportAnimationMP4\t\t") != std::string::npos; }, 60))
      << program.Console().substr(0, 4000);
  const std::string console = program.Console();
  int frames = 0;
  ASSERT_EQ(1, std::sscanf(console.c_str() + console.find("ExportAnimationMP4\t\t"),
                           "ExportAnimationMP4\t\t%d frames", &frames));
  EXPECT_GT(frames, 2) << "the drag recorded too few frames";
  ASSERT_TRUE(std::filesystem::exists(video));
  // The video is kept when PHOTORELIEF_SHOT_DIR names a folder (the README
  // shows its first frame).
  if (const char* keep = std::getenv("PHOTORELIEF_SHOT_DIR"))
    std::filesystem::copy_file(video, std::filesystem::path(keep) / "turntable.mp4",
                               std::filesystem::copy_options::overwrite_existing);

  const std::string probe = Shell(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt,nb_read_frames "
      "-of default=noprint_wrappers=1 '" +
      video + "'");
  const int w = view3D.w & ~1, h = view3D.h & ~1;
  for (const std::string& line :
       {std::string("codec_name=h264"), "width=" + std::to_string(w), "height=" + std::to_string(h),
        std::string("pix_fmt=yuv420p"), "nb_read_frames=" + std::to_string(frames)})
    EXPECT_NE(std::string::npos, probe.find(line)) << line << " not in:\n" << probe;
}

}  // namespace
