// The model drawing read back from the frame buffer of a real 3D view under
// X: grid lines in their level colours (and grey), point-constraint marks,
// 3D curves lying flat or draped on the surface, and the hole a marked
// triangle leaves in the textured surface.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/ViewSettings.h"
#include "illumination/InterpCoefs.h"
#include "illumination/LightSource.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowChecks.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"
#include "views/ModelDraw.h"

namespace {

using RGB = std::array<int, 3>;

RGB Bytes(const double* c) {
  return {int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255))};
}

bool Near(const RGB& a, const RGB& b, int tol = 2) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(a[k] - b[k]) > tol) return false;
  return true;
}

std::string Show(const RGB& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ")";
}

class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 240;

  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    g_iMaxLevel = 3;  // N = 9, world 0..100
    g_iBaseLevel = 1;
    {
      CConsoleCapture quiet;
      grid = std::make_unique<CGrid>();
    }
    grid->SetHost(&host);
    SetFlat(0.0);
    view = std::make_unique<CGridView>(0, 0, kSize, kSize);
    view->SetGrid(grid.get());
    view->m_bActive = 1;
    view->show();
    for (int k = 0; k < 50 && !view->shown(); ++k) Fl::wait(0.01);
    Fl::flush();
    saved = Options();
  }
  void TearDown() override {
    if (!view) return;
    Restore(saved);
    if (GreyActive()) SwapGridLevelColors();
    g_puModelTextures = nullptr;
    view->hide();
    view.reset();
    Fl::flush();
  }

  // The uniform grey table is the active one (the distinct table starts red).
  static bool GreyActive() { return g_adGridLevelColors[0][1] == 0.7; }

  // The drawing options these tests change, to be put back afterwards.
  struct COptions {
    float grid3D, posWidth3D, thickness3D;
  } saved;
  static COptions Options() { return {g_fGridWidth3D, g_fPosWidth3D, g_fNormalThickness3D}; }
  static void Restore(const COptions& o) {
    g_fGridWidth3D = o.grid3D;
    g_fPosWidth3D = o.posWidth3D;
    g_fNormalThickness3D = o.thickness3D;
  }

  void SetFlat(double h) {
    std::fill(grid->m_pfHeightGrid.begin(), grid->m_pfHeightGrid.end(), h);
    grid->m_pQuadTree->ComputeNormals();
  }
  // Draws one frame with these show flags into the back buffer.
  void Render(unsigned flags) {
    view->m_uShowFlags = flags;
    view->make_current();
    view->draw();
    glFinish();
  }
  // One frame the way the 2D view sets it up: the world rectangle fills the
  // window, seen from +z.
  void Render2D(unsigned flags) {
    view->make_current();
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 100, 0, 100, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
    grid->Draw(flags);
    glFinish();
  }
  // The pixel at GL window coordinates (x, y), y upwards.
  RGB Pixel(int x, int y) {
    unsigned char p[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  // Where a world point lands in the window with the view's camera.
  void Project(double x, double y, double z, int* px, int* py) {
    const double r = view->m_dDist;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-r, r, -r, r, -100 * r, 100 * r);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view->m_adEye[0], view->m_adEye[1], view->m_adEye[2], view->m_adTarget[0],
              view->m_adTarget[1], view->m_adTarget[2], view->m_adUp[0], view->m_adUp[1],
              view->m_adUp[2]);
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
    *px = int(std::floor(wx));
    *py = int(std::floor(wy));
  }
  // Whether a pixel of this colour lies within `radius` pixels of the
  // projection of the world point.
  bool ColorNear(const RGB& want, double x, double y, double z, int radius = 2) {
    int px, py;
    Project(x, y, z, &px, &py);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (Near(Pixel(px + dx, py + dy), want)) return true;
    return false;
  }
  RGB PixelAt(double x, double y, double z) {
    int px, py;
    Project(x, y, z, &px, &py);
    return Pixel(px, py);
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<CGridView> view;
};

TEST_F(RenderTest, AFlatGridShowsItsLinesInTheLevelColours) {
  // Level 1 (cells 4 steps of 12.5 wide, depth 1 from the root) with the
  // lower-left cell split once more (depth 2).
  grid->m_pQuadTree->subdiv(0, 0, 2, 2, 0);
  g_fGridWidth3D = 3.0f;  // wide enough for a pixel of full coverage
  const RGB depth1 = Bytes(g_adGridLevelColors[1]), depth2 = Bytes(g_adGridLevelColors[2]);
  const RGB black = {0, 0, 0};
  struct Case {
    double x, y;  // world point on or off a grid line (z = 0)
    bool grey;    // the uniform table active
    RGB want;
    bool lit = false;  // a light on and the textured model asked for, without textures
  } cases[] = {
      {50, 75, false, depth1},    // the vertical centre line, upper half
      {75, 50, false, depth1},    // the horizontal centre line
      {100, 75, false, depth1},   // the border
      {37.5, 25, false, depth2},  // the lines inside the split cell
      {25, 12.5, false, depth2},
      {75, 75, false, black},  // inside a cell
      {37.5, 37.5, false, black},
      {50, 75, true, {179, 179, 179}},
      {25, 12.5, true, {179, 179, 179}},
      // The skipped textured model must not leave the lines lit.
      {50, 75, false, depth1, true},
  };
  for (const Case& c : cases) {
    if (c.grey != GreyActive()) SwapGridLevelColors();
    grid->m_pRemovedLights[0].m_bActive = c.lit;
    Render(c.lit ? DRAW_GRID | DRAW_TEXTURE : DRAW_GRID);
    const RGB got = PixelAt(c.x, c.y, 0);
    EXPECT_TRUE(Near(got, c.want)) << "at (" << c.x << ", " << c.y << ") grey " << c.grey
                                   << ": got " << Show(got) << ", want " << Show(c.want);
  }
}

TEST_F(RenderTest, TheImageViewDrawsGridLinesGapsAndCrossesOverTheImagePlane) {
  grid->m_pQuadTree->subdiv(0, 0, 2, 2, 0);
  CQuadT* leaf = grid->m_pQuadTree->FindCell(4, 4, 8, 8);
  ASSERT_NE(leaf, nullptr);
  leaf->m_iMask |= 4;  // its top triangle is marked
  CPointCstr position;
  position.m_dX = 70;
  position.m_dY = 20;
  position.m_iFlags = CSTR_POSITION;
  grid->AddPointCstr(position);
  grid->m_lstPointCstr.front()->m_iSelect = 0;
  const RGB black = {0, 0, 0}, yellow = Bytes(g_adColorPosUnselected);
  struct Case {
    const char* what;
    unsigned flags;
    double zoom, x, y;
    RGB want;
  } cases[] = {
      {"centre line", DRAW_GRID, 1, 50, 90, Bytes(g_adGridLevelColors[1])},
      {"split cell's line", DRAW_GRID, 1, 25, 10, Bytes(g_adGridLevelColors[2])},
      {"inside a cell", DRAW_GRID, 1, 90, 90, black},
      {"marked triangle", DRAW_GRID | DRAW_DISC_GAP, 1, 75, 95, {255, 255, 255}},
      {"marked triangle, gaps not shown", DRAW_GRID, 1, 75, 95, black},
      {"cross at zoom 1", DRAW_POINT_CSTR, 1, 70 + 3, 20, yellow},
      {"cross arm's end at zoom 1", DRAW_POINT_CSTR, 1, 70 + 6, 20, black},
      {"cross arm at zoom 2", DRAW_POINT_CSTR, 2, 70 + 6, 20, yellow},
  };
  for (const Case& c : cases) {
    g_dZoom2D = c.zoom;
    Render2D(c.flags);
    // A one-pixel line on a pixel border lands on either side of it.
    const int px = int(c.x / 100 * kSize), py = int(c.y / 100 * kSize);
    bool found = false;
    for (int d = -1; d <= 1 && !found; ++d)
      found = Near(Pixel(px + d, py), c.want) || Near(Pixel(px, py + d), c.want);
    if (c.want == black) found = Near(Pixel(px, py), black);
    EXPECT_TRUE(found) << c.what << ": got " << Show(Pixel(px, py)) << ", want " << Show(c.want);
  }
  // Texel normals without a photograph say so once per frame.
  CConsoleCapture console;
  Render2D(DRAW_TEXEL_NORMALS);
  EXPECT_EQ(console.Text(), "Error Cgrid::DrawNormalsTexels()\t\tNo texture loaded\n");
}

TEST_F(RenderTest, PointConstraintsAppearAtTheirPlacesInTheirColours) {
  g_fPosWidth3D = 4.0f;
  g_fNormalThickness3D = 2.0f;  // a ring half as wide as its radius
  CPointCstr position;
  position.m_dX = 25;
  position.m_dY = 25;
  position.m_iFlags = CSTR_POSITION;
  CPointCstr normal;
  normal.m_dX = 70;
  normal.m_dY = 60;
  normal.m_iFlags = CSTR_NORMAL;
  CPointCstr selected = position;
  selected.m_dX = 75;
  selected.m_dY = 25;
  selected.m_iSelect = SELECT_SELECTED;
  grid->AddPointCstr(position);
  grid->AddPointCstr(normal);
  grid->m_lstPointCstr.front()->m_iSelect = 0;
  grid->AddPointCstr(selected);
  grid->m_lstPointCstr.front()->m_iSelect = SELECT_SELECTED;
  Render(DRAW_POINT_CSTR);
  const double L = g_fNormalRadius3D;
  struct Case {
    const char* what;
    double x, y, z;
    RGB want;
  } cases[] = {
      {"cross arm", 25 + 3, 25, 0, Bytes(g_adColorPosUnselected)},
      {"cross arm", 25, 25 - 3, 0, Bytes(g_adColorPosUnselected)},
      {"selected cross", 75 - 3, 25, 0, Bytes(g_adColorPosSelected)},
      {"ring", 70 + L, 60, 0.4, Bytes(g_adColorNormalUnselected)},
      {"ring", 70, 60 - L, 0.4, Bytes(g_adColorNormalUnselected)},
      {"inside the ring", 70 + L / 3, 60, 0.4, {0, 0, 0}},
      {"beside the cross", 25 + 3, 25 + 3, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RGB got = PixelAt(c.x, c.y, c.z);
    EXPECT_TRUE(Near(got, c.want)) << c.what << " at (" << c.x << ", " << c.y << "): got "
                                   << Show(got) << ", want " << Show(c.want);
  }
}

// In the image view every curve type has a colour of its own, and a
// highlighted or selected curve shows the state's colour whatever its type.
TEST_F(RenderTest, TheImageViewDrawsEachCurveInTheColourOfItsTypeOrState) {
  // Horizontal curves through the centres of pixel rows, far from the node
  // rings at their ends.
  const double step = 100.0 / kSize;
  struct Case {
    const char* what;
    int type, select;
    const double* color;
  } cases[] = {
      {"[p]", CURVE_POSITION, 0, g_adColorCurveP},
      {"[n]", CURVE_NORMAL, 0, g_adColorCurveN},
      {"[f]", CURVE_FAIRNESS, 0, g_adColorCurveF},
      {"highlighted [f]", CURVE_FAIRNESS, SELECT_HIGHLIGHT, g_adColorCurveHighlighted},
      {"selected [p]", CURVE_POSITION, SELECT_SELECTED, g_adColorCurveSelected},
  };
  const int nbCases = static_cast<int>(std::size(cases));
  for (int k = 0; k < nbCases; ++k) {
    auto c = std::make_unique<CCntrCtrl>(cases[k].type);
    c->m_iSelect = cases[k].select;
    for (double x : {10.0, 90.0}) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = x;
      n->m_dY = (20 * (k + 1) + 0.5) * step;
      c->m_lstNodes.push_back(std::move(n));
    }
    grid->m_lstCurves.push_back(std::move(c));
  }
  Render2D(DRAW_CURVES);
  for (int k = 0; k < nbCases; ++k) {
    const Case& c = cases[k];
    for (int px : {kSize / 3, kSize / 2, 2 * kSize / 3}) {
      const RGB got = Pixel(px, 20 * (k + 1));
      EXPECT_TRUE(Near(got, Bytes(c.color))) << c.what << " curve at pixel x " << px << ": got "
                                             << Show(got) << ", want " << Show(Bytes(c.color));
    }
  }
}

// Seen from the side (looking along +y, z up): a [p] curve lies at z = 0.5
// whatever the surface, an [n] curve follows the surface 0.5 above it.
TEST_F(RenderTest, APositionCurveLiesFlatAndANormalCurveFollowsTheSurface) {
  SetFlat(20.0);
  auto curve = [](int type, double y) {
    auto c = std::make_unique<CCntrCtrl>(type);
    for (double x : {20.0, 80.0}) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = x;
      n->m_dY = y;
      c->m_lstNodes.push_back(std::move(n));
    }
    return c;
  };
  grid->m_lstCurves.push_back(curve(CURVE_POSITION, 30));
  grid->m_lstCurves.push_back(curve(CURVE_NORMAL, 70));
  view->ResetView();
  view->m_dTheta = 180;
  view->m_dPhi = 0;
  view->m_dZeta = 0;
  view->UpdateEye();
  Render(DRAW_CURVES);
  const RGB red = Bytes(g_adColorCurveP), green = Bytes(g_adColorCurveN);
  for (double x : {35.0, 50.0, 65.0}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(ColorNear(red, x, 30, 0.5));
    EXPECT_TRUE(ColorNear(green, x, 70, 20.5));
    EXPECT_FALSE(ColorNear(red, x, 30, 20.5));
    EXPECT_FALSE(ColorNear(green, x, 70, 0.5));
  }
}

TEST_F(RenderTest, AMarkedTriangleLeavesAHoleInTheTexturedModel) {
  // Two uniform textures standing in for the photograph's.
  view->make_current();
  GLuint names[TEX_COUNT];
  glGenTextures(TEX_COUNT, names);
  const unsigned char texel[4 * 4 * 3] = {};
  unsigned char color[4 * 4 * 3];
  for (int k = 0; k < 16; ++k) {
    color[3 * k] = 50;
    color[3 * k + 1] = 150;
    color[3 * k + 2] = 250;
  }
  for (int t = 0; t < TEX_COUNT; ++t) {
    glBindTexture(GL_TEXTURE_2D, names[t]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 t == TEX_ORIGINAL ? color : texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  const unsigned textures[TEX_COUNT] = {names[0], names[1], names[2]};
  grid->m_iImageWidth = grid->m_iImageHeight = grid->m_iTexWidth = grid->m_iTexHeight = 4;
  grid->m_iDrawTexture = 1;
  // The upper-right leaf (grid rectangle 4..8) loses its bottom triangle.
  CQuadT* leaf = grid->m_pQuadTree->FindCell(4, 4, 8, 8);
  ASSERT_NE(leaf, nullptr);
  leaf->m_iMask |= 1;
  const RGB photo = {50, 150, 250}, black = {0, 0, 0};
  struct Case {
    const char* what;
    const unsigned* textures;
    int drawTexture;
    double x, y;
    RGB want;
  } cases[] = {
      {"hole", textures, 1, 75, 55, black},
      {"beside the hole", textures, 1, 55, 75, photo},
      {"another leaf", textures, 1, 25, 25, photo},
      {"no photograph", nullptr, 1, 25, 25, black},
      {"texture number 2", textures, 2, 25, 25, black},
  };
  for (const Case& c : cases) {
    g_puModelTextures = c.textures;
    grid->m_iDrawTexture = c.drawTexture;
    Render(DRAW_TEXTURE);
    const RGB got = PixelAt(c.x, c.y, 0);
    EXPECT_TRUE(Near(got, c.want)) << c.what << ": got " << Show(got) << ", want " << Show(c.want);
  }
  // Another texture number draws with the texture bound last, and says so.
  CConsoleCapture console;
  g_puModelTextures = textures;
  grid->m_iDrawTexture = 0;
  glBindTexture(GL_TEXTURE_2D, names[TEX_ORIGINAL]);
  Render(DRAW_TEXTURE);
  EXPECT_EQ(console.Count("CGrid::DrawTexturedModel\t\t\tInvalid m_iDrawTexture\n"), 1);
  EXPECT_TRUE(Near(PixelAt(25, 25, 0), photo));
  glDeleteTextures(TEX_COUNT, names);
}

// Every item of both views in one frame each: no GL error is raised, the
// frame ends with lighting and texturing off, and the curves that cannot be
// drawn in 3D say so once per frame.
TEST_F(RenderTest, AFrameWithEveryItemRaisesNoGLError) {
  CPointCstr both;
  both.m_dX = 30;
  both.m_dY = 40;
  both.m_dGradX = 0.5;
  both.m_iFlags = CSTR_POSITION | CSTR_NORMAL;
  grid->AddPointCstr(both);
  grid->m_lstPointCstr.front()->m_iSelect = SELECT_HIGHLIGHT | SELECT_SELECTED;
  auto curve = [this](int type, std::initializer_list<std::pair<double, double>> nodes) {
    auto c = std::make_unique<CCntrCtrl>(type);
    c->m_bClosed = 1;
    c->m_iAutoBump = AUTOBUMP_LEFT | AUTOBUMP_RIGHT;
    for (const auto& xy : nodes) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = xy.first;
      n->m_dY = xy.second;
      n->m_iSelect = SELECT_SELECTED;
      c->m_lstNodes.push_back(std::move(n));
    }
    c->UpdateNormals(1.1);
    grid->m_lstCurves.push_back(std::move(c));
  };
  {
    CConsoleCapture quiet;
    curve(CURVE_POSITION, {{10, 10}, {60, 20}, {40, 70}});
    curve(CURVE_NORMAL, {{20, 80}, {80, 80}});
    curve(CURVE_FAIRNESS, {{70, 30}, {90, 60}, {75, 90}});
    curve(0, {{50, 50}, {55, 55}});
    curve(CURVE_FAIRNESS, {{5, 95}});
  }
  for (CLightSource* lights : {grid->m_pRemovedLights, grid->m_pAddedLights}) {
    lights[1].m_bActive = 1;
    lights[1].m_bDraw = 1;
    lights[1].m_adDir[0] = 0.6;
    lights[1].m_adDir[2] = 0.8;
  }
  grid->m_piPointMask[grid->Index(2, 2)] |= 16 | 128;
  grid->m_piPointMask[grid->Index(6, 2)] |= 32;
  grid->m_pQuadTree->FindCell(4, 4, 8, 8)->m_iMask |= 1 | 16 | 32 | 0x200;
  const std::vector<unsigned char> photo(3 * 20 * 20, 120);
  ASSERT_TRUE(grid->SetPhotograph(photo.data(), 20, 20, 60));
  grid->ComputeCoefsTexels();
  const unsigned normalTest = IF_NORMAL_TEST;
  g_puImageInterfaceFlags = &normalTest;
  g_dProbeX = g_dProbeY = 3.5;

  view->make_current();
  GLuint names[TEX_COUNT];
  glGenTextures(TEX_COUNT, names);
  const unsigned char texel[3] = {50, 150, 250};
  for (int t = 0; t < TEX_COUNT; ++t) {
    glBindTexture(GL_TEXTURE_2D, names[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
  }
  const unsigned textures[TEX_COUNT] = {names[0], names[1], names[2]};
  g_puModelTextures = textures;
  grid->m_iDrawTexture = 1;
  while (glGetError() != GL_NO_ERROR) {
  }

  const unsigned all3D = DRAW_GRID | DRAW_POINT_CSTR | DRAW_CURVES | DRAW_TEXTURE |
                         DRAW_CELL_NORMALS | DRAW_POINT_NORMALS | DRAW_TEXEL_NORMALS;
  const unsigned all2D = DRAW_GRID | DRAW_POINT_CSTR | DRAW_CURVES | DRAW_TEXTURE | DRAW_DISC_GAP |
                         DRAW_DISC_EDGES | DRAW_FREEZE_MAP | DRAW_TEXELS_DISC | DRAW_CURVE_SIDES;
  for (bool b3D : {true, false}) {
    SCOPED_TRACE(b3D ? "3D" : "2D");
    CConsoleCapture console;
    if (b3D)
      Render(all3D);
    else
      Render2D(all2D);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(console.Count("one unknown type contour founed!\n"), b3D ? 1 : 0);
    EXPECT_EQ(console.Count("Error CGrid::Draw3DCntr : attempt to draw a one-point-curve :\n"
                            "\t\t\t\t\t\t   There should'n be a one-point curve\n"),
              b3D ? 1 : 0);
  }
  glDeleteTextures(TEX_COUNT, names);
  g_puImageInterfaceFlags = nullptr;
  g_dProbeX = g_dProbeY = -1.0;
  g_pTexelGrid = nullptr;
}

// The pieces a 3D curve segment is cut into: one per step, none for a
// point, one for a step that is not positive, and never more than the cap.
TEST(SegmentPiecesTest, OnePiecePerStepWithinTheCap) {
  const struct {
    double length, step;
    int pieces;
  } cases[] = {
      {10, 1, 10},
      {10.5, 1, 11},
      {0, 1, 0},
      {10, 0, 1},
      {10, -1, 1},
      {1e9, 100.0 / 128, kMaxSegmentPieces},
      {1e300, 1e-300, kMaxSegmentPieces},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentPieces(c.length, c.step), c.pieces) << c.length << " / " << c.step;
}

}  // namespace
