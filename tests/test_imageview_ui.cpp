// The image view in process: the photograph's textures, the 2D camera and
// Shift-navigation, the frame, the file commands with damaged files, and
// the file chooser that keeps a name typed key by key.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FileChooser.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "io/Bmp.h"
#include "illumination/LightSource.h"
#include "io/SurfaceMesh.h"
#include "io/Jpeg.h"
#include "io/ImageFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// A w x h photograph, rows bottom first, whose pixel (x, y) is (x, y, 7)
// modulo 256.
std::vector<unsigned char> Pattern(int w, int h) {
  // Widening w before the multiplication does the arithmetic in size_t, so a large w * h * 3 is
  // not computed in int. Rows are packed with no padding: pixel (x, y) starts at byte (y * w + x)
  // * 3.
  std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &data[(static_cast<size_t>(y) * w + x) * 3];
      // The cast wraps: x = 300 would give 44, so columns 256 to 299 of a 300 pixel wide
      // photograph repeat the reds 0 to 43. A check against this pattern has to apply the same
      // cast.
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 7;
    }
  return data;
}

// Writes the pattern to path and returns path, so a test can create and name a file in one
// expression. EXPECT is used because gtest's ASSERT macros only compile in functions that return
// void.
std::string WriteBmp(const std::string& path, int w, int h) {
  const std::vector<unsigned char> data = Pattern(w, h);
  EXPECT_TRUE(Global::SaveBMP(path.c_str(), data.data(), w, h, 1));
  return path;
}

// The main window, shown, over a fresh grid whose host answers from a script.
class ImageViewTest : public ::testing::Test {
 protected:
  // Order matters here: the settings are saved before the main window exists, the grid has its
  // host before the window is attached to it, and the events are run before a test draws or reads
  // pixels.
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, but gtest still calls TearDown. m_bStarted is set
    // only after this check, so that TearDown does not restore settings that were not saved.
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    m_bStarted = true;
    m_Settings.Save();
    m_pGrid = std::make_unique<CGrid>();
    m_pGrid->SetHost(&m_Host);
    m_pUI = std::make_unique<CImageViewUI>();
    m_pUI->show();
    AttachToGrid(*m_pUI, *m_pGrid);
    Settle();
    m_pView = m_pUI->m_pImageView;
  }
  // Undoes SetUp in reverse: the window goes before the grid it is attached to, and the settings
  // come back last. m_pUI may be null already, when a test has handed it on.
  void TearDown() override {
    if (!m_bStarted) return;
    if (m_pUI) m_pUI->m_pMainWindow->hide();
    m_pUI.reset();
    m_pGrid.reset();
    Fl::flush();
    m_Settings.Restore();
  }
  // Runs the event loop five times, each waiting at most 10 ms, so that pending window events are
  // handled; the flush then draws what is still marked for redrawing.
  void Settle() {
    for (int k = 0; k < 5; ++k) Fl::wait(0.01);
    Fl::flush();
  }
  // A mouse event at view pixel (x, y) with the given state and button.
  int Mouse(int event, int x, int y, int state, int button) {
    // Fills in FLTK's event globals by hand and calls the view's handle() directly, without
    // Fl::handle's choice of a widget. The result is handle()'s own, 1 when the view used the
    // event.
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = x;
    Fl::e_y_root = y;
    Fl::e_state = state;
    // Fl::event_button() recovers the button number by subtracting FL_Button from the key symbol.
    Fl::e_keysym = FL_Button + button;
    return m_pView->handle(event);
  }

  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  // Declared before m_pGrid, which is given its address, so by the reverse order of destruction
  // the host outlives the grid.
  CRecordingHost m_Host;
  CTempDir m_Dir;
  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  // Borrowed from m_pUI, which owns the view; it must not be used once the window is destroyed.
  CImageView* m_pView = nullptr;
  bool m_bStarted = false;
  CMainWindowSettings m_Settings;
};

TEST_F(ImageViewTest, APhotographBecomesAPaddedTextureOfPowerOfTwoSides) {
  struct CSizeCase {
    int w, h, tw, th;
  };
  // Each side grows to the next power of two unless it is one already: 300 becomes 512, 200
  // becomes 256, 3 becomes 4 and 1 stays 1. The second case also gives texture rows of only 3
  // bytes.
  for (const CSizeCase& c : {CSizeCase{300, 200, 512, 256}, CSizeCase{1, 3, 1, 4}}) {
    const std::string file = WriteBmp(m_Dir.File("photo.bmp"), c.w, c.h);
    // Drops earlier output, so that the messages found below belong to this load.
    m_Console.Clear();
    ASSERT_TRUE(m_pView->LoadImage(file.c_str()));
    const std::string text = m_Console.Text();
    EXPECT_NE(text.find("CImageView::LoadImage\tNew texture generated. new_width : " +
                        std::to_string(c.tw) + ", new_height : " + std::to_string(c.th) + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CImageView::LoadImage\tglTexImage2D : no error\n"), std::string::npos)
        << text;
    EXPECT_EQ(m_pGrid->m_iTexWidth, c.tw);
    EXPECT_EQ(m_pGrid->m_iTexHeight, c.th);
    EXPECT_EQ(m_pView->ImageFile(), file);

    // The uploaded texture: the photograph in the corner, white elsewhere.
    m_pView->make_current();
    std::vector<unsigned char> tex(static_cast<size_t>(c.tw) * c.th * 3);
    for (int which : {TEX_ORIGINAL, TEX_ILLUM, TEX_KD}) {
      ASSERT_TRUE(glIsTexture(m_pView->Texture(which))) << which;
      glBindTexture(GL_TEXTURE_2D, m_pView->Texture(which));
      // With OpenGL's default alignment of 4, the 3-byte rows of the 1 x 4 texture would be padded
      // to 4 bytes and glGetTexImage would write past the 12 bytes of tex.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, tex.data());
      // Mismatches are counted and reported once, since a failure for each of the 512 * 256 texels
      // would flood the log.
      int wrong = 0;
      for (int y = 0; y < c.th; ++y)
        for (int x = 0; x < c.tw; ++x) {
          const unsigned char* p = &tex[(static_cast<size_t>(y) * c.tw + x) * 3];
          const bool inside = x < c.w && y < c.h;
          // No pattern pixel is white, because its blue is 7, so a photograph that is shifted or
          // too large in the texture cannot pass for padding.
          const unsigned char want[3] = {static_cast<unsigned char>(inside ? x : 255),
                                         static_cast<unsigned char>(inside ? y : 255),
                                         static_cast<unsigned char>(inside ? 7 : 255)};
          if (std::memcmp(p, want, 3) != 0) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "texture " << which << " of " << c.w << " x " << c.h;
    }
  }
}

TEST_F(ImageViewTest, TheCameraMapsPixelsToTheWorldAndNavigationPansAndZooms) {
  // The expected numbers below are worked out for a view 430 pixels wide, so another width ends
  // the test here.
  ASSERT_EQ(m_pView->w(), 430);
  double x = 0, y = 0;
  m_pView->ScreenToWorld(0, 0, &x, &y);
  // A pixel maps to the world at its centre, hence 0.5. The 430 pixels span 100 world units, so
  // pixel 0 lies at about 0.116. Screen y runs down and world y up, so the top row lies at about
  // 99.884.
  EXPECT_NEAR(x, 0.5 / 430 * 100, 1e-12);
  EXPECT_NEAR(y, 100 - 0.5 / 430 * 100, 1e-12);

  // Middle Shift-drags of 50 pixels to the right: factor 1.1 each (clamped).
  m_pGrid->m_bRunSolver = 1;
  EXPECT_EQ(Mouse(FL_PUSH, 100, 100, FL_SHIFT | FL_BUTTON2, 2), 1);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 0);  // paused for the drag
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Mouse(FL_DRAG, 100 + 50 * k, 100, FL_SHIFT | FL_BUTTON2, 2), 1);
    // The factors multiply from one drag event to the next: 1.1, 1.21, then 1.331.
    EXPECT_NEAR(g_dZoom2D, std::pow(1.1, k), 1e-12);
  }
  EXPECT_EQ(Mouse(FL_RELEASE, 250, 100, FL_SHIFT, 2), 1);
  EXPECT_EQ(m_pGrid->m_bRunSolver, 1);  // resumed
  EXPECT_EQ(m_pView->m_bNavigating, 0);

  // A left Shift-drag pans so that the image follows the mouse.
  m_pView->ResetView();
  double before = 0, after = 0, unused = 0;
  m_pView->ScreenToWorld(100, 100, &before, &unused);
  Mouse(FL_PUSH, 100, 100, FL_SHIFT | FL_BUTTON1, 1);
  // The pan comes in two events of 43 pixels, so each must be measured from the previous mouse
  // position and not from the push.
  Mouse(FL_DRAG, 143, 100, FL_SHIFT | FL_BUTTON1, 1);
  Mouse(FL_DRAG, 186, 100, FL_SHIFT | FL_BUTTON1, 1);
  Mouse(FL_RELEASE, 186, 100, FL_SHIFT, 1);
  m_pView->ScreenToWorld(186, 100, &after, &unused);
  // The world point that was under pixel 100 must now be under pixel 186.
  EXPECT_NEAR(after, before, 1e-9);
  // The mouse moved 86 pixels in all, and 86 / 430 * 100 = 20 world units. The camera moves
  // against the mouse, hence the minus sign.
  EXPECT_NEAR(g_dPanX2D, -20.0, 1e-9);

  // The reset shows the world rectangle again.
  g_dZoom2D = 3.0;
  m_pUI->m_pbtnReset2D->do_callback();
  EXPECT_EQ(g_dPanX2D, 0.0);
  EXPECT_EQ(g_dPanY2D, 0.0);
  EXPECT_EQ(g_dZoom2D, 1.0);
  // The left edge is back at world x = 0 and the top edge at world y = 100.
  EXPECT_DOUBLE_EQ(m_pView->CenterX() - m_pView->HalfWidth(), 0.0);
  EXPECT_DOUBLE_EQ(m_pView->CenterY() + m_pView->HalfHeight(), 100.0);
}

TEST_F(ImageViewTest, LoadImageCommandShowsThePhotographInBothViews) {
  const std::string file = WriteBmp(m_Dir.File("photo.bmp"), 64, 64);
  // The command asks the host for a file name, and the host answers from this queue.
  m_Host.m_qFiles.push_back(file);
  g_bSolverTimerArmed = 0;
  m_pUI->PickMenuItem(MENU_LOAD_IMAGE);
  EXPECT_EQ(m_Host.CountCalls("ChooseFile please input image file name *.{bmp,png,jpg,jpeg}"), 1)
      << m_Host.m_vCalls.size();
  EXPECT_TRUE(m_pUI->MenuItem(MENU_2D_SHOW_IMAGE).active());
  EXPECT_TRUE(m_pUI->MenuItem(MENU_2D_SHOW_IMAGE).value());
  EXPECT_TRUE(m_pUI->MenuItem(MENU_3D_SHOW_TEXTURED).value());
  EXPECT_TRUE(m_pView->GetShowFlag(DRAW_TEXTURE));
  EXPECT_TRUE(m_pUI->m_pGridView->GetShowFlag(DRAW_TEXTURE));
  EXPECT_TRUE(m_pUI->m_pbtnScissors->active());

  // The frame shows the photograph under the grid: with the grid hidden the
  // centre pixel is the photograph's centre texel.
  m_pUI->PickMenuItem(MENU_2D_SHOW_GRID);
  m_pGrid->m_iDrawTexture = 1;
  m_pView->redraw();
  Settle();
  m_pView->make_current();
  // Called directly and not through FLTK's flush, which would swap the buffers afterwards and
  // leave the back buffer read below undefined.
  m_pView->draw();
  glFinish();
  unsigned char pixel[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(215, 215, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
  // Pixel 215 of 430 has its centre at 215.5 / 430 * 64, about 32.07 texels, in texel 32. The
  // tolerance of 2 leaves room for filtering between neighbouring texels.
  EXPECT_NEAR(pixel[0], 32, 2);
  EXPECT_NEAR(pixel[1], 32, 2);
  EXPECT_NEAR(pixel[2], 7, 2);
}

// A photograph that is only shown is one texture: the diffuse and re-lit
// names stand for it until re-lighting makes them textures of their own.
// A JPEG's file is kept for the exports as it was read, and another
// photograph drops it.
TEST_F(ImageViewTest, APhotographIsHeldOnceUntilReLightingNeedsMore) {
  const std::string bmp = WriteBmp(m_Dir.File("photo.bmp"), 6, 4);
  std::vector<unsigned char> jpeg;
  std::string why;
  const std::vector<unsigned char> pixels = Pattern(6, 4);
  ASSERT_TRUE(Global::EncodeJPEG(pixels.data(), 6, 4, 90, jpeg, why)) << why;
  const std::string jpg = m_Dir.File("photo.jpg");
  // The string is built from iterators, not from a C string, so zero bytes inside the JPEG are
  // kept.
  WriteFile(jpg, std::string(jpeg.begin(), jpeg.end()));

  ASSERT_TRUE(m_pView->LoadImage(jpg.c_str()));
  // Byte equality shows that the file itself is held; decoding and encoding again need not give
  // the same bytes.
  EXPECT_EQ(m_pGrid->m_sPhotoJpeg, std::string(jpeg.begin(), jpeg.end()));
  Global::CPhoto photo;
  ASSERT_TRUE(PhotoOfGrid(*m_pGrid, photo));
  EXPECT_EQ(photo.jpeg, m_pGrid->m_sPhotoJpeg);
  ASSERT_TRUE(m_pView->LoadImage(bmp.c_str()));
  EXPECT_TRUE(m_pGrid->m_sPhotoJpeg.empty());

  m_pView->make_current();
  // Kept to show later that re-lighting leaves the original texture under its old name.
  const unsigned original = m_pView->Texture(TEX_ORIGINAL);
  EXPECT_EQ(m_pView->Texture(TEX_KD), original);
  EXPECT_EQ(m_pView->Texture(TEX_ILLUM), original);
  EXPECT_TRUE(m_pGrid->m_pucTexKd.empty());

  // Re-lighting under half the light doubles every byte of the diffuse map.
  m_pGrid->SetLightActive(AMBIENT_LIGHT, LIGHT_REMOVED);
  const double half[3] = {0.5, 0.5, 0.5};
  m_pGrid->SetLightIntensity(AMBIENT_LIGHT, LIGHT_REMOVED, half);
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(m_pGrid->ComputeKd());
  }
  // The new maps reach OpenGL through this call; only after it are the three texture names
  // compared again.
  m_pView->UploadIlluminationTextures();
  m_pView->make_current();
  EXPECT_EQ(m_pView->Texture(TEX_ORIGINAL), original);
  EXPECT_NE(m_pView->Texture(TEX_KD), original);
  EXPECT_NE(m_pView->Texture(TEX_ILLUM), original);
  EXPECT_NE(m_pView->Texture(TEX_KD), m_pView->Texture(TEX_ILLUM));
  // The 6 x 4 photograph sits in an 8 x 4 texture, so a row is 8 texels long and texel (5, 2)
  // starts at byte 3 * (2 * 8 + 5) = 63.
  std::vector<unsigned char> tex(8 * 4 * 3);
  glBindTexture(GL_TEXTURE_2D, m_pView->Texture(TEX_KD));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, tex.data());
  EXPECT_EQ(tex[3 * (2 * 8 + 5) + 0], 2 * 5);  // texel (5, 2): (5, 2, 7) doubled
  EXPECT_EQ(tex[3 * (2 * 8 + 5) + 1], 2 * 2);
  EXPECT_EQ(tex[3 * (2 * 8 + 5) + 2], 2 * 7);
  glBindTexture(GL_TEXTURE_2D, original);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, tex.data());
  // Still 7 and not 14: the doubled values went to a separate texture and did not overwrite the
  // photograph.
  EXPECT_EQ(tex[3 * (2 * 8 + 5) + 2], 7);
  // The next photograph starts again from one texture.
  ASSERT_TRUE(m_pView->LoadImage(bmp.c_str()));
  EXPECT_EQ(m_pView->Texture(TEX_KD), m_pView->Texture(TEX_ORIGINAL));
}

TEST_F(ImageViewTest, DamagedFilesLeaveTheModelAndTheViewsAsTheyWere) {
  const std::string good = WriteBmp(m_Dir.File("good.bmp"), 8, 8);
  ASSERT_TRUE(m_pView->LoadImage(good.c_str()));
  const unsigned texture = m_pView->Texture(TEX_ORIGINAL);
  const std::string before = m_Dir.File("before.grid");
  ASSERT_TRUE(m_pGrid->Save(before.c_str()));
  const unsigned flags2D = m_pView->m_uShowFlags;
  CGridView& view3D = *m_pUI->m_pGridView;
  const unsigned flags3D = view3D.m_uShowFlags;
  // Set to a value of its own so that a camera reset during a failed load would show up below.
  view3D.m_dTheta = 60.0;  // a camera the user turned
  const double eye[3] = {view3D.m_adEye[0], view3D.m_adEye[1], view3D.m_adEye[2]};

  // A truncated BMP, one of no pixels and a damaged grid file, chosen
  // through the commands.
  std::string bmp = ReadFile(good);
  WriteFile(m_Dir.File("cut.bmp"), bmp.substr(0, bmp.size() / 2));
  // A height of 0 leaves no pixels to read, so null data is accepted and the file is written.
  ASSERT_TRUE(Global::SaveBMP(m_Dir.File("empty.bmp").c_str(), nullptr, 7, 0, 1));
  // The start of a valid grid file, so the loader meets good data before the file ends too early.
  WriteFile(m_Dir.File("bad.grid"), ReadFile(before).substr(0, 200));
  g_bSolverTimerArmed = 0;
  // The names are taken in this order by the three commands below: two for images, then one for a
  // grid.
  m_Host.m_qFiles = {m_Dir.File("cut.bmp"), m_Dir.File("empty.bmp"), m_Dir.File("bad.grid")};
  m_pView->LoadImageCommand();
  m_pView->LoadImageCommand();
  m_pView->LoadGrid();
  // Must be an ASSERT, because the next lines index all three messages.
  ASSERT_EQ(m_Host.m_vMessages.size(), 3u);
  EXPECT_NE(m_Host.m_vMessages[0].find("cut.bmp"), std::string::npos) << m_Host.m_vMessages[0];
  EXPECT_NE(m_Host.m_vMessages[1].find("empty.bmp has no pixels"), std::string::npos)
      << m_Host.m_vMessages[1];
  EXPECT_NE(m_Host.m_vMessages[2].find("bad.grid"), std::string::npos) << m_Host.m_vMessages[2];

  EXPECT_EQ(m_pView->ImageFile(), good);
  EXPECT_EQ(m_pView->Texture(TEX_ORIGINAL), texture);
  EXPECT_EQ(m_pGrid->m_iImageWidth, 8);
  EXPECT_EQ(m_pView->m_uShowFlags, flags2D);
  EXPECT_EQ(view3D.m_uShowFlags, flags3D);
  EXPECT_EQ(view3D.m_dTheta, 60.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(view3D.m_adEye[k], eye[k]);
  const std::string after = m_Dir.File("after.grid");
  ASSERT_TRUE(m_pGrid->Save(after.c_str()));
  // Comparing the two saved files byte for byte covers everything Save writes, without naming each
  // field.
  EXPECT_EQ(ReadFile(after), ReadFile(before));
}

TEST_F(ImageViewTest, APhotographPathLongerThan255CharactersIsKeptWhole) {
  std::filesystem::path dir = m_Dir.Path();
  // Six folder names of 60 characters with their separators add 366 characters, while each name
  // alone stays within the 255 that common file systems allow.
  for (int k = 0; k < 6; ++k) dir /= std::string(60, static_cast<char>('a' + k));
  std::filesystem::create_directories(dir);
  const std::string file = WriteBmp((dir / "photo.bmp").string(), 4, 4);
  ASSERT_GT(file.size(), 360u);
  ASSERT_TRUE(m_pView->LoadImage(file.c_str()));
  EXPECT_EQ(m_pView->ImageFile(), file);
  // Save VRML finds the photograph, so it does not warn about a missing one.
  m_Host.m_qFiles.push_back(m_Dir.File("model.wrl"));
  m_Console.Clear();
  m_pView->SaveVRML();
  EXPECT_EQ(m_Console.Count("can't save as VRML without texture file"), 0);
  EXPECT_FALSE(ReadFile(m_Dir.File("model.wrl")).empty());
}

// Types text into the focused widget one key at a time, as a user does.
void TypeKeys(Fl_Window* window, const std::string& text) {
  for (char ch : text) {
    // Fl::e_text keeps only a pointer, so the buffer has to live until Fl::handle has returned.
    char buffer[2] = {ch, 0};
    Fl::e_text = buffer;
    Fl::e_length = 1;
    // Going through unsigned char keeps a character above 127 from becoming a negative key symbol
    // where char is signed.
    Fl::e_keysym = static_cast<unsigned char>(ch);
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, window);
    // Handles whatever is pending without blocking, so each key is finished before the next one is
    // sent.
    Fl::wait(0.0);
  }
}

// Sends Enter as its own key symbol with a carriage return as text. Unlike TypeKeys it does not
// run the event loop afterwards, so its effects must show as soon as Fl::handle returns.
void PressEnter(Fl_Window* window) {
  char buffer[2] = {'\r', 0};
  Fl::e_text = buffer;
  Fl::e_length = 1;
  Fl::e_keysym = FL_Enter;
  Fl::e_state = 0;
  Fl::handle(FL_KEYBOARD, window);
}

TEST(FileChooserTest, ANameTypedKeyByKeyIsTakenInTheFolderShown) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  CTempDir dir;
  std::filesystem::create_directory(dir.Path() / "scenes");
  WriteFile(dir.File("a.grid"), "x");
  WriteFile(dir.File("b.bmp"), "x");
  CFileChooser chooser("please input grid file name", "*.grid");
  EXPECT_STREQ(chooser.m_pWindow->label(), "please input grid file name");
  chooser.SetDirectory(dir.Path().string());
  // The list shows the folder and the files of the pattern only.
  std::vector<std::string> listed;
  // FLTK browsers number their lines from 1, so size() is itself a valid line.
  for (int k = 1; k <= chooser.m_pBrowser->size(); ++k)
    listed.push_back(chooser.m_pBrowser->text(k));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "a.grid"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "scenes/"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "b.bmp"), listed.end());

  chooser.m_pWindow->show();
  // Fl::handle passes keys to the widget that has the focus, so the name field must have it before
  // TypeKeys.
  chooser.m_pFileName->take_focus();
  // A folder name opens the folder; then a new name is chosen in it.
  TypeKeys(chooser.m_pWindow, "scenes");
  EXPECT_STREQ(chooser.m_pFileName->value(), "scenes");
  PressEnter(chooser.m_pWindow);
  EXPECT_FALSE(chooser.Done());
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // before the comparison.
  EXPECT_EQ(chooser.Directory(), std::filesystem::canonical(dir.Path() / "scenes").string());
  // Typed without clicking or clearing anything: the field must have been emptied and still have
  // the focus, or its value would not be "saved.grid" alone.
  TypeKeys(chooser.m_pWindow, "saved.grid");
  EXPECT_STREQ(chooser.m_pFileName->value(), "saved.grid");
  // "saved.grid" has 10 characters, so the cursor stands at the end, where the next key belongs.
  EXPECT_EQ(chooser.m_pFileName->position(), 10);
  PressEnter(chooser.m_pWindow);
  ASSERT_TRUE(chooser.Done());
  // No such file exists in the folder, so a name for saving need not be one in the list.
  EXPECT_EQ(chooser.Result(), chooser.Directory() + "/saved.grid");
  chooser.m_pWindow->hide();

  // "Up" goes to the parent folder; a double click on a folder opens it and
  // one on a file takes it.
  CFileChooser clicks("please input grid file name", "*.grid");
  clicks.SetDirectory((dir.Path() / "scenes").string());
  clicks.m_pUp->do_callback();
  EXPECT_EQ(clicks.Directory(), std::filesystem::canonical(dir.Path()).string());
  auto doubleClick = [&](const std::string& entry) {
    // The line is looked up by its text on each call, because the numbering changes whenever
    // another folder is opened.
    for (int k = 1; k <= clicks.m_pBrowser->size(); ++k)
      if (entry == clicks.m_pBrowser->text(k)) clicks.m_pBrowser->value(k);
    // FLTK counts the clicks after the first, so 1 stands for a double click. The browser's
    // callback reads it, so it is set before do_callback.
    Fl::e_clicks = 1;
    clicks.m_pBrowser->do_callback();
  };
  doubleClick("scenes/");
  EXPECT_EQ(clicks.Directory(), std::filesystem::canonical(dir.Path() / "scenes").string());
  EXPECT_FALSE(clicks.Done());
  clicks.m_pUp->do_callback();
  doubleClick("a.grid");
  ASSERT_TRUE(clicks.Done());
  EXPECT_EQ(clicks.Result(), std::filesystem::canonical(dir.Path()).string() + "/a.grid");

  // Cancel gives no name; a pattern of none lists every file.
  CFileChooser all("please input grid file name", nullptr);
  all.SetDirectory(dir.Path().string());
  // One more line than with the pattern "*.grid": b.bmp, the only file that the pattern left out.
  EXPECT_EQ(all.m_pBrowser->size(), static_cast<int>(listed.size()) + 1);
  // A name is put in first, so that the empty result below comes from Cancel and not from an empty
  // field.
  all.m_pFileName->value("x.grid");
  all.Cancel();
  EXPECT_TRUE(all.Done());
  EXPECT_EQ(all.Result(), "");
}

}  // namespace

namespace {

TEST(CommandLineTest, ArgumentsNameThePhotographTheGridFileAndTheSeed) {
  struct CCase {
    std::vector<const char*> args;
    bool ok;
    std::string photo, grid;
    bool seed;
    unsigned value;
  };
  // For rows with ok false, the last four values are not compared. In the last row "--" ends the
  // options, so "-dash.jpg" and "--seed.grid" count as files, though "-dash.jpg" alone is refused.
  const std::vector<CCase> cases = {
      {{}, true, "", "", false, 0},
      {{"a.bmp"}, true, "a.bmp", "", false, 0},
      {{"s.grid"}, true, "", "s.grid", false, 0},
      {{"--seed", "42", "s.grid", "a.bmp"}, true, "a.bmp", "s.grid", true, 42},
      {{"--seed"}, false, "", "", false, 0},
      {{"--seed", "-3"}, false, "", "", false, 0},
      {{"--seed", "12x"}, false, "", "", false, 0},
      {{"a.bmp", "b.bmp"}, false, "", "", false, 0},
      {{"--fast"}, false, "", "", false, 0},
      {{"-dash.jpg"}, false, "", "", false, 0},
      {{"--seed", "7", "--", "-dash.jpg", "--seed.grid"},
       true,
       "-dash.jpg",
       "--seed.grid",
       true,
       7},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    // As in main, the first entry is the program's name, so the arguments under test start at
    // index 1.
    std::vector<const char*> argv = {"photorelief"};
    argv.insert(argv.end(), cases[k].args.begin(), cases[k].args.end());
    CCommandLine line;
    std::string error;
    const bool ok = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
    EXPECT_EQ(ok, cases[k].ok) << "case " << k << ": " << error;
    if (!ok || !cases[k].ok) {
      // The error text must be empty exactly when parsing succeeded. The rest of the loop is
      // skipped unless success was both expected and reached.
      EXPECT_EQ(error.empty(), ok) << "case " << k;
      continue;
    }
    EXPECT_EQ(line.sPhoto, cases[k].photo) << "case " << k;
    EXPECT_EQ(line.sGrid, cases[k].grid) << "case " << k;
    EXPECT_EQ(line.bSeed, cases[k].seed) << "case " << k;
    EXPECT_EQ(line.uSeed, cases[k].value) << "case " << k;
  }
}

TEST_F(ImageViewTest, FilesOnTheCommandLineThatCannotBeReadLeaveTheStartUpModel) {
  const std::string before = m_Dir.File("before.grid");
  ASSERT_TRUE(m_pGrid->Save(before.c_str()));
  WriteFile(m_Dir.File("bad.grid"), "0 0 100");
  CApplication app;
  // Ownership moves from the fixture to app. Both fixture pointers are null from here on, so
  // TearDown skips hiding the window and its resets do nothing.
  app.m_pGrid.reset(m_pGrid.release());
  app.m_pUI.reset(m_pUI.release());
  CCommandLine line;
  line.sPhoto = m_Dir.File("missing.bmp");
  line.sGrid = m_Dir.File("bad.grid");
  EXPECT_FALSE(OpenCommandLineFiles(app, line));
  // One message for each file: a photograph that fails does not keep the grid file from being
  // tried.
  EXPECT_EQ(m_Host.m_vMessages.size(), 2u);
  EXPECT_TRUE(app.m_pUI->m_pImageView->ImageFile().empty());
  EXPECT_FALSE(app.m_pUI->MenuItem(MENU_2D_SHOW_IMAGE).active());
  const std::string after = m_Dir.File("after.grid");
  ASSERT_TRUE(app.m_pGrid->Save(after.c_str()));
  EXPECT_EQ(ReadFile(after), ReadFile(before));

  // Both readable: the photograph is shown and the grid file loaded.
  WriteBmp(m_Dir.File("photo.bmp"), 8, 8);
  line.sPhoto = m_Dir.File("photo.bmp");
  line.sGrid = before;
  EXPECT_TRUE(OpenCommandLineFiles(app, line));
  EXPECT_EQ(app.m_pUI->m_pImageView->ImageFile(), line.sPhoto);
  EXPECT_TRUE(app.m_pUI->MenuItem(MENU_2D_SHOW_IMAGE).value());
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  // The same order as in TearDown, which no longer owns these objects: hide the window, destroy
  // it, then destroy the grid it is attached to.
  app.m_pUI->m_pMainWindow->hide();
  app.m_pUI.reset();
  app.m_pGrid.reset();
}

}  // namespace
