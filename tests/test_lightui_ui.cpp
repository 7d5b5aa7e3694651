// The light panel through its real widgets: its geometry, the record it
// edits and the rules of its sliders, radio buttons, colour swatch and
// texture options.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <memory>
#include <string>

#include "base/ColorBox.h"
#include "app/ImageViewUI.h"
#include "app/MainWindow.h"
#include "io/Bmp.h"
#include "views/ImageView.h"
#include "grid/Grid.h"
#include "illumination/LightSource.h"
#include "illumination/LightUI.h"
#include "tests/support/GridCases.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"

namespace {

class LightUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid(kGridCases[0]);
    grid->SetHost(&host);
    panel = std::make_unique<CLightUI>();
    panel->SetGrid(grid.get());
  }
  void TearDown() override { grid->SetHost(nullptr); }

  static void Set(Fl_Slider* s, double v) {
    s->value(v);
    s->do_callback();
  }
  static void Press(Fl_Widget* b) {
    if (Fl_Button* button = dynamic_cast<Fl_Button*>(b)) {
      if (button->type() == FL_RADIO_BUTTON)
        button->setonly();
      else if (button->type() == FL_TOGGLE_BUTTON)
        button->value(!button->value());
      else if (dynamic_cast<Fl_Check_Button*>(b))
        button->value(!button->value());
    }
    b->do_callback();
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<CLightUI> panel;
};

// Every widget with its label at its place, found by walking the window.
TEST_F(LightUITest, WidgetsSitAtTheirDesignRectangles) {
  struct Expected {
    const char* label;
    int x, y, w, h;
  };
  const Expected table[] = {
      {"Color (of the tube)", 247, 25, 25, 25},
      {"Set the light active", 12, 25, 25, 25},
      {"Draw the light in the 3D scene", 12, 45, 25, 25},
      {"Light position", 17, 100, 211, 100},
      {"Theta angle", 22, 110, 200, 20},
      {"Phi angle", 22, 155, 200, 20},
      {"Light intensity", 17, 235, 210, 190},
      {"Red", 22, 245, 200, 20},
      {"Green", 22, 290, 200, 20},
      {"Blue", 22, 335, 200, 20},
      {"Fix color ratios", 55, 380, 60, 28},
      {"Light #", 247, 100, 100, 100},
      {"Light 1", 252, 105, 25, 20},
      {"Light 2", 252, 120, 25, 20},
      {"Light 3", 252, 135, 25, 20},
      {"Light 4", 252, 150, 25, 20},
      {"Ambient light", 252, 165, 25, 20},
      {"Light category", 357, 100, 140, 100},
      {"Removed Lights", 362, 105, 25, 25},
      {"Added lights", 362, 125, 25, 25},
      {"Texture Option", 247, 235, 150, 190},
      {"Show Kd texture\nwithout added lights", 257, 245, 130, 50},
      {"Show Original texture", 257, 305, 130, 50},
      {"Show New Illumination", 257, 365, 130, 50},
      {"Updates", 407, 235, 90, 190},
      {"Update\ntexels\nnormals", 417, 245, 70, 50},
      {"Update\ntexels\nInterpolation", 417, 305, 70, 50},
      {"Update\nKd", 417, 365, 70, 50},
  };
  EXPECT_EQ(panel->m_pWindow->w(), 512);
  EXPECT_EQ(panel->m_pWindow->h(), 439);
  EXPECT_EQ(panel->m_pWindow->label(), nullptr);
  int found = 0;
  std::function<void(Fl_Group*)> walk = [&](Fl_Group* g) {
    for (int k = 0; k < g->children(); ++k) {
      Fl_Widget* w = g->child(k);
      for (const Expected& e : table)
        if (w->label() && std::strcmp(w->label(), e.label) == 0) {
          ++found;
          EXPECT_EQ(w->x(), e.x) << e.label;
          EXPECT_EQ(w->y(), e.y) << e.label;
          EXPECT_EQ(w->w(), e.w) << e.label;
          EXPECT_EQ(w->h(), e.h) << e.label;
        }
      if (Fl_Group* child = w->as_group()) walk(child);
    }
  };
  walk(panel->m_pWindow);
  EXPECT_EQ(found, static_cast<int>(sizeof table / sizeof table[0]));
  EXPECT_FALSE(panel->m_pTextureGroup->active());
  EXPECT_EQ(panel->m_apLight[0]->selection_color(), FL_RED);
}

// Ticked with Red 0.5, Green 0.25, Blue 0, "Fix color ratios" keeps green at
// half of red; blue has no ratio to keep, so moving it switches the box off.
TEST_F(LightUITest, FixColorRatiosKeepsTheProportionsOfWhenItWasTicked) {
  Set(panel->m_pRed, 0.5);
  Set(panel->m_pGreen, 0.25);
  Set(panel->m_pBlue, 0.0);
  Press(panel->m_pFixRatios);
  Set(panel->m_pRed, 0.8);
  EXPECT_DOUBLE_EQ(panel->m_pGreen->value(), 0.4);
  EXPECT_DOUBLE_EQ(panel->m_pBlue->value(), 0.0);
  Set(panel->m_pGreen, 0.6);  // red would be 1.2: limited to 1
  EXPECT_DOUBLE_EQ(panel->m_pRed->value(), 1.0);
  Set(panel->m_pBlue, 0.3);
  EXPECT_EQ(panel->m_pFixRatios->value(), 0);
  double rgb[3];
  grid->GetLightIntensity(0, LIGHT_REMOVED, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 1.0);
  EXPECT_DOUBLE_EQ(rgb[1], 0.6);
  EXPECT_DOUBLE_EQ(rgb[2], 0.3);
}

TEST_F(LightUITest, PhiIsInactiveAtThePoles) {
  for (double theta : {0.0, 180.0, 45.0}) {
    Set(panel->m_pTheta, theta);
    EXPECT_EQ(panel->m_pPhi->active() != 0, theta == 45.0) << theta;
  }
  // Light 1 left at Theta 180 still has "Phi angle" inactive when it is
  // chosen again (its direction reads back a hair off the pole).
  Set(panel->m_pTheta, 180.0);
  Press(panel->m_apLight[2]);
  Press(panel->m_apLight[0]);
  EXPECT_EQ(panel->m_pTheta->value(), 180.0);
  EXPECT_FALSE(panel->m_pPhi->active());
  // A light stored pointing straight down loads as Theta 180, Phi 0.
  grid->GetLightSource(1, LIGHT_ADDED)->m_adDir[2] = -1.0;
  Press(panel->m_pAdded);
  Press(panel->m_apLight[1]);
  EXPECT_EQ(panel->m_pTheta->value(), 180.0);
  EXPECT_EQ(panel->m_pPhi->value(), 0.0);
  EXPECT_FALSE(panel->m_pPhi->active());
}

// Choosing another light first writes the widgets into the one that was
// edited; the ambient light has no direction to edit and is not drawn.
TEST_F(LightUITest, SelectingALightAppliesTheOneBefore) {
  Press(panel->m_pActive);
  Set(panel->m_pTheta, 90);
  Set(panel->m_pPhi, 90);
  Press(panel->m_apLight[2]);
  EXPECT_EQ(panel->m_iCurrentLight, 2);
  EXPECT_EQ(panel->m_pActive->value(), 0);
  const CLightSource* first = grid->GetLightSource(0, LIGHT_REMOVED);
  EXPECT_EQ(first->m_bActive, 1);
  EXPECT_NEAR(first->m_adDir[1], 1.0, 1e-6);

  Press(panel->m_apLight[AMBIENT_LIGHT]);
  EXPECT_FALSE(panel->m_pPositionGroup->active());
  EXPECT_FALSE(panel->m_pDraw->active());
  Press(panel->m_apLight[3]);
  EXPECT_TRUE(panel->m_pPositionGroup->active());

  Press(panel->m_pAdded);
  EXPECT_EQ(panel->m_iCurrentType, LIGHT_ADDED);
  EXPECT_EQ(panel->m_apLight[0]->selection_color(), FL_YELLOW);
  Press(panel->m_pActive);
  EXPECT_EQ(grid->GetLightActive(3, LIGHT_ADDED), 1);
  EXPECT_EQ(grid->GetLightActive(3, LIGHT_REMOVED), 0);
}

// Tube colours are quantised to the toolkit's colour cube: white is entry
// 255, and a chosen colour is stored as the cube colour shown.
TEST_F(LightUITest, TubeColoursComeFromTheColourCube) {
  EXPECT_EQ(panel->m_pColorBox->color(), 255u);
  host.m_qColors.push_back({200, 100, 50});
  panel->m_pColorBox->handle(FL_PUSH);
  EXPECT_EQ(host.CountCalls("ChooseColor Indicator : Color"), 1);
  EXPECT_EQ(panel->m_pColorBox->color(), 56u + (0 * 5 + 3) * 8 + 3);
  unsigned char shown[3], stored[3];
  ColorBytes(panel->m_pColorBox->color(), shown[0], shown[1], shown[2]);
  grid->GetLightColor(0, LIGHT_REMOVED, stored);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(stored[c], shown[c], 1) << c;
}

TEST_F(LightUITest, TextureOptionsAreExclusiveAndChooseTheTexture) {
  const struct {
    Fl_Button* button;
    int texture;
  } cases[] = {{panel->m_pShowKd, 2}, {panel->m_pShowIllum, 3}, {panel->m_pShowOriginal, 1}};
  for (const auto& c : cases) {
    c.button->value(1);
    c.button->do_callback();
    EXPECT_EQ(grid->m_iDrawTexture, c.texture);
    for (Fl_Button* b : {panel->m_pShowKd, panel->m_pShowOriginal, panel->m_pShowIllum})
      EXPECT_EQ(b->value(), b == c.button) << b->label();
  }
  EXPECT_GT(host.CountCalls("RedrawGridView"), 0);
}

TEST_F(LightUITest, TheUpdateButtonsDriveTheTexels) {
  const std::vector<unsigned char> photo(3 * 4 * 4, 128);
  ASSERT_TRUE(grid->SetPhotograph(photo.data(), 4, 4, 12));
  Press(panel->m_pUpdateInterpolation);
  EXPECT_NEAR(grid->GetTexelNormal(2, 2)[2], 1.0, 0.1);
  Press(panel->m_pActive);  // removed light 1, from +z
  CConsoleCapture console;
  Press(panel->m_pUpdateKd);
  EXPECT_NE(console.Text().find("CGrid::GetKd\t\t\t\t...GetKd\tdone\n"), std::string::npos)
      << console.Text();
  EXPECT_GT(grid->m_pfKd[0], 0.0);
  g_pTexelGrid = nullptr;
}

// The main window makes the panel for its grid; the hidden "Light sources"
// button and the panel's close box show and hide it; a loaded photograph
// opens the texture options.
TEST(LightPanelInMainWindowTest, TheMainWindowOwnsAndTogglesThePanel) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  auto ui = std::make_unique<CImageViewUI>();
  AttachToGrid(*ui, grid);
  ASSERT_NE(ui->m_pLightUI, nullptr);
  EXPECT_EQ(ui->m_pLightUI->m_pGrid, &grid);
  EXPECT_EQ(grid.m_iDrawTexture, 1);
  EXPECT_EQ(ui->m_pLightUI->m_pShowOriginal->value(), 1);
  EXPECT_FALSE(ui->m_pbtnLightSources->visible());

  ui->m_pbtnLightSources->do_callback();
  EXPECT_TRUE(ui->m_pLightUI->shown());
  EXPECT_EQ(ui->m_pbtnLightSources->value(), 1);
  ui->m_pLightUI->m_pWindow->do_callback();  // the window manager's close
  EXPECT_FALSE(ui->m_pLightUI->shown());
  EXPECT_EQ(ui->m_pbtnLightSources->value(), 0);

  CTempDir dir;
  const std::vector<unsigned char> photo(3 * 2 * 2, 90);
  ASSERT_TRUE(Global::SaveBMP(dir.File("p.bmp").c_str(), photo.data(), 2, 2, 1));
  EXPECT_FALSE(ui->m_pLightUI->m_pTextureGroup->active());
  ASSERT_TRUE(ui->m_pImageView->LoadImage(dir.File("p.bmp").c_str()));
  EXPECT_TRUE(ui->m_pLightUI->m_pTextureGroup->active());
  ui.reset();
  grid.SetHost(nullptr);
  g_pTexelGrid = nullptr;
}

}  // namespace
