// Texel records and re-lighting: where each texel samples the grid, the
// normals it takes from the surface, the irradiance of the light records
// and the diffuse and re-lit values GetKd derives from the photograph.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "illumination/LightAngles.h"
#include "illumination/LightSource.h"
#include "tests/support/GridCases.h"
#include "tests/support/TestSupport.h"

namespace {

class IlluminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid(kGridCases[0]);  // N = 9, level 1
    g_pTexelGrid = nullptr;
  }
  void TearDown() override { g_pTexelGrid = nullptr; }

  // A w x h photograph whose every pixel is `rgb`.
  void Photograph(int w, int h, std::array<unsigned char, 3> rgb) {
    std::vector<unsigned char> rows(3 * w * h);
    for (int k = 0; k < w * h; ++k)
      for (int c = 0; c < 3; ++c) rows[3 * k + c] = rgb[c];
    ASSERT_TRUE(grid->SetPhotograph(rows.data(), w, h, 3 * w));
  }
  // Heights of the plane h = b*x + c*y at every active point, and normals.
  void Plane(double b, double c) {
    for (int j = 0; j < grid->m_iGridSize; ++j)
      for (int i = 0; i < grid->m_iGridSize; ++i)
        grid->m_pfHeightGrid[grid->Index(i, j)] = b * grid->UToWorld(i) + c * grid->VToWorld(j);
    grid->m_pQuadTree->ComputeNormals();
  }
  void Light(int category, int index, double theta, double phi, std::array<double, 3> intensity) {
    grid->SetLightActive(index, category);
    grid->SetLightAngles(index, category, theta, phi);
    grid->SetLightIntensity(index, category, intensity.data());
  }

  CGlobalsGuard guard;
  std::unique_ptr<CGrid> grid;
};

TEST_F(IlluminationTest, AnglesAndDirectionsConvertBothWays) {
  struct Case {
    double theta, phi;
    double x, y, z;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {0, 0, 0, 0, 1},     {180, 0, 0, 0, -1},  {90, 0, 1, 0, 0},      {90, 90, 0, 1, 0},
      {90, 180, -1, 0, 0}, {90, 270, 0, -1, 0}, {45, 45, 0.5, 0.5, s}, {135, 315, 0.5, -0.5, -s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("theta " + std::to_string(c.theta) + " phi " + std::to_string(c.phi));
    double d[4];
    LightDirectionFromAngles(c.theta, c.phi, d);
    EXPECT_NEAR(d[0], c.x, 1e-6);
    EXPECT_NEAR(d[1], c.y, 1e-6);
    EXPECT_NEAR(d[2], c.z, 1e-6);
    EXPECT_EQ(d[3], 0.0);
    const double exact[4] = {c.x, c.y, c.z, 0};
    double theta, phi;
    LightAnglesFromDirection(exact, &theta, &phi);
    EXPECT_NEAR(theta, c.theta, 1e-5);
    EXPECT_NEAR(phi, c.phi, 1e-5);
  }
  // A stored direction straight down loads as Theta 180, Phi 0; one a hair
  // longer than a unit vector along z still gives a number, not NaN.
  grid->GetLightSource(0, LIGHT_ADDED)->m_adDir[2] = -1.0;
  double theta, phi;
  grid->GetLightAngles(0, LIGHT_ADDED, &theta, &phi);
  EXPECT_EQ(theta, 180.0);
  EXPECT_EQ(phi, 0.0);
  const double up[4] = {0, 0, 1.0000000000000002, 0};
  LightAnglesFromDirection(up, &theta, &phi);
  EXPECT_EQ(theta, 0.0);
}

TEST_F(IlluminationTest, LightRecordsAnswerByCategoryAndIndex) {
  CConsoleCapture console;
  EXPECT_EQ(grid->GetLightSource(0, 3), nullptr);
  EXPECT_EQ(console.Text(), "Error CGrid::GetLightSource\t\t\t\tUnknown type\n");
  EXPECT_EQ(grid->GetLightSource(4, LIGHT_ADDED), &grid->m_pAddedLights[AMBIENT_LIGHT]);
  // Only lights 1-4 switch the GL lighting on; the ambient records count
  // for their own category.
  grid->SetLightActive(AMBIENT_LIGHT, LIGHT_ADDED);
  EXPECT_TRUE(grid->AnyAddedLightActive());
  EXPECT_FALSE(grid->AnyLightActive());
  grid->SetLightActive(2, LIGHT_REMOVED);
  EXPECT_TRUE(grid->AnyLightActive());
  // Tube colours as bytes, truncated; white is 255.
  const unsigned char in[3] = {255, 128, 1};
  unsigned char out[3];
  grid->SetLightColor(1, LIGHT_REMOVED, in);
  grid->GetLightColor(1, LIGHT_REMOVED, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 1);
}

// A 2 x 2 photograph on N = 129 samples each texel at its centre: texel
// (0, 0) at u = v = 32, texel (1, 1) at u = v = 96.
TEST_F(IlluminationTest, TexelsSampleTheGridAtTheirCentres) {
  g_iMaxLevel = 7;
  g_iBaseLevel = 5;
  grid = std::make_unique<CGrid>();
  Photograph(2, 2, {10, 20, 30});
  EXPECT_EQ(grid->m_iTexWidth, 2);
  grid->m_pQuadTree->ComputeNormals();
  grid->ComputeCoefsTexels();
  for (int k : {0, 3}) {
    const CInterpCoefs& t = grid->m_pTexels[k];
    const double at = k == 0 ? 32 : 96;
    ASSERT_GE(t.m_iCellPos, 0);
    const int i0 = t.m_iCellPos % 128, j0 = t.m_iCellPos / 128;
    EXPECT_LE(i0, at);
    EXPECT_GE(i0 + 4, at);
    EXPECT_LE(j0, at);
    EXPECT_GE(j0 + 4, at);
    EXPECT_NEAR(t.m_dCoefA + t.m_dCoefB + t.m_dCoefC, 1.0, 1e-12);
  }
}

// Normals stay zero until a texel is located; a texel in a gap is not
// located again but keeps its weights, so its normal still follows the
// surface.
TEST_F(IlluminationTest, TexelNormalsFollowLocationAndSurface) {
  Photograph(4, 4, {0, 0, 0});
  Plane(0, 0);
  grid->ComputeNormalsOnly();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(grid->GetTexelNormal(x, y)[0], 0.0);
      EXPECT_EQ(grid->GetTexelNormal(x, y)[2], 0.0);
    }
  grid->ComputeCoefsTexels();
  EXPECT_NEAR(grid->GetTexelNormal(1, 2)[2], 1.0, 1e-12);

  grid->m_pbTexelInDisc[0] = 1;
  const int cell = grid->m_pTexels[0].m_iCellPos;
  Plane(0.01, 0);
  grid->ComputeCoefsTexels();
  EXPECT_EQ(grid->m_pTexels[0].m_iCellPos, cell);
  EXPECT_NEAR(grid->GetTexelNormal(0, 0)[2], 1.0, 1e-12);  // not re-interpolated
  grid->ComputeNormalsOnly();
  const double n = 1 / std::sqrt(1 + 0.01 * 0.01);
  EXPECT_NEAR(grid->GetTexelNormal(0, 0)[0], -0.01 * n, 1e-9);
  EXPECT_NEAR(grid->GetTexelNormal(0, 0)[2], n, 1e-9);
}

TEST_F(IlluminationTest, WithoutAPhotographEachOperationWritesItsError) {
  CConsoleCapture console;
  grid->ComputeCoefsTexels();
  grid->ComputeNormalsOnly();
  grid->InitializeCoordsTexels();
  grid->TestTexelsInDiscontinuity();
  grid->GetKd();
  EXPECT_EQ(console.Text(),
            "CGrid::ComputeCoefsTexels()\t\t\tComputeCoefsTexels...\n"
            "Error CGrid::ComputeCoefsTexels()\tNo texture loaded\n"
            "CGrid::ComputeCoefsTexels()\t\t\tComputeNormalsOnly...\n"
            "Error CGrid::ComputeNormalsOnly()\tNo texture loaded\n"
            "Error CGrid::InitializeCoordsTexels()\tNo texture loaded\n"
            "CGrid::GetKd\t\t\t\tGetKd...\n"
            "Error CGrid::GetKd\t\tNo texture loaded\n");
  EXPECT_EQ(grid->GetTexelNormal(0, 0), nullptr);
}

// The diffuse and re-lit values of one texel of a uniform photograph under
// a table of lightings, on a flat surface (normal +z) or on a plane tilted
// so that its normal leans towards -x.
TEST_F(IlluminationTest, KdDividesByRemovedLightAndRelitMultipliesByAdded) {
  struct LightSpec {
    int category, index;
    double theta, phi;
    std::array<double, 3> intensity;
  };
  struct Case {
    const char* name;
    double slope;  // dh/dx of the surface
    std::vector<LightSpec> lights;
    std::array<double, 3> kd;
    std::array<int, 3> kdByte, relitByte;
  };
  const double p = 200 / 255.0;
  const double tilt = 1 / std::sqrt(2.0);  // n.z on the plane of slope 1
  const Case cases[] = {
      {"ambient removed only",
       0,
       {{LIGHT_REMOVED, AMBIENT_LIGHT, 0, 0, {0.5, 0.5, 0.5}}},
       {2 * p, 2 * p, 2 * p},
       {255, 255, 255},
       {0, 0, 0}},
      {"a light facing the texel",
       0,
       {{LIGHT_REMOVED, 0, 0, 0, {1, 1, 1}}, {LIGHT_ADDED, 0, 0, 0, {0.5, 0.5, 0.5}}},
       {p, p, p},
       {200, 200, 200},
       {100, 100, 100}},
      {"a light facing away",
       0,
       {{LIGHT_REMOVED, 0, 180, 0, {1, 1, 1}}},
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 0}},
      {"coloured intensities",
       0,
       {{LIGHT_REMOVED, 1, 0, 0, {1, 0.5, 0}}, {LIGHT_ADDED, AMBIENT_LIGHT, 0, 0, {0.25, 1, 1}}},
       {p, 2 * p, 0},
       {200, 255, 0},
       {50, 255, 0}},
      {"a tilted surface sees the light at an angle",
       1,
       {{LIGHT_REMOVED, 0, 0, 0, {1, 1, 1}}},
       {p / tilt, p / tilt, p / tilt},
       {255, 255, 255},
       {0, 0, 0}},
      {"a grazing light adds nothing",
       1,
       {{LIGHT_REMOVED, AMBIENT_LIGHT, 0, 0, {1, 1, 1}}, {LIGHT_REMOVED, 0, 90, 0, {1, 1, 1}}},
       {p, p, p},
       {200, 200, 200},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid = MakeGrid(kGridCases[0]);
    Photograph(3, 2, {200, 200, 200});
    Plane(c.slope, 0);
    grid->ComputeCoefsTexels();
    for (const LightSpec& l : c.lights) Light(l.category, l.index, l.theta, l.phi, l.intensity);
    CConsoleCapture console;
    grid->GetKd();
    EXPECT_NE(console.Text().find("CGrid::GetKd\t\twidth : 3; height : 2\n"
                                  "CGrid::GetKd\t\tnew_width : 4; new_height : 2\n"),
              std::string::npos);
    const int x = 1, y = 1;
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_NEAR(grid->m_pfKd[3 * (y * 3 + x) + ch], c.kd[ch], 1e-6) << "channel " << ch;
      EXPECT_EQ(grid->m_pucTexKd[3 * (y * 4 + x) + ch], c.kdByte[ch]) << "channel " << ch;
      EXPECT_EQ(grid->m_pucTexIllum[3 * (y * 4 + x) + ch], c.relitByte[ch]) << "channel " << ch;
    }
  }
}

// A texel in a gap is not located, so its normal stays zero: only the
// ambient light reaches it.
TEST_F(IlluminationTest, ATexelInAGapSeesOnlyTheAmbientLight) {
  Photograph(2, 2, {100, 100, 100});
  Plane(0, 0);
  grid->m_pbTexelInDisc[0] = 1;
  grid->ComputeCoefsTexels();
  Light(LIGHT_REMOVED, 0, 0, 0, {1, 1, 1});
  Light(LIGHT_REMOVED, AMBIENT_LIGHT, 0, 0, {0.25, 0.25, 0.25});
  grid->GetKd();
  EXPECT_NEAR(grid->m_pfKd[0], 100 / 255.0 / 0.25, 1e-9);  // texel (0, 0), in the gap
  EXPECT_NEAR(grid->m_pfKd[3], 100 / 255.0 / 1.25, 1e-9);  // texel (1, 0)
}

TEST_F(IlluminationTest, WithoutARemovedLightNothingChanges) {
  Photograph(2, 1, {50, 60, 70});
  Light(LIGHT_ADDED, 0, 0, 0, {1, 1, 1});
  CConsoleCapture console;
  grid->GetKd();
  EXPECT_NE(console.Text().find("CGrid::GetKd\t\tNo lights to be removed\n"), std::string::npos);
  EXPECT_EQ(grid->IllumTexture()[1], 60);
  EXPECT_EQ(grid->KdAt(0, 0, 1), 0.0);
}

// The model's bound is checked before a pixel is read: a picture one row
// over 64 Mi pixels is refused with its size in the reason, and the
// photograph held before stays.
TEST_F(IlluminationTest, APhotographOverTheBoundIsRefusedWithItsReason) {
  Photograph(2, 2, {10, 20, 30});
  const unsigned char row[3] = {1, 2, 3};
  CConsoleCapture console;
  std::string why;
  EXPECT_FALSE(grid->SetPhotograph(row, 8192, 8193, 3 * 8192, &why));
  EXPECT_EQ(why, "a 8192 x 8193 photograph has more than the 67108864 pixels the model takes");
  EXPECT_EQ(console.Text(), "Error CGrid::SetPhotograph\t\t" + why + "\n");
  EXPECT_EQ(grid->m_iImageWidth, 2);
  EXPECT_EQ(grid->m_pucTexOriginal[0], 10);
  EXPECT_TRUE(grid->SetPhotograph(row, 1, 1, 3, &why));
}

TEST_F(IlluminationTest, ThePaddedTextureIsWhiteOutsideThePhotograph) {
  std::vector<unsigned char> rows = {
      1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  // row 0, padded to 12 bytes
      10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  ASSERT_TRUE(grid->SetPhotograph(rows.data(), 3, 2, 12));
  EXPECT_EQ(grid->m_iTexWidth, 4);
  EXPECT_EQ(grid->m_iTexHeight, 2);
  const std::vector<unsigned char> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  255, 255, 255,
                                               10, 11, 12, 13, 14, 15, 16, 17, 18, 255, 255, 255};
  EXPECT_EQ(grid->m_pucTexOriginal, expected);
  // Until re-lighting makes them, the diffuse and re-lit textures are the
  // photograph, and the model holds no copy of it nor any texel record.
  EXPECT_EQ(std::vector<unsigned char>(grid->KdTexture(), grid->KdTexture() + expected.size()),
            expected);
  EXPECT_FALSE(grid->HasDiffuseMap());
  EXPECT_TRUE(grid->m_pucTexKd.empty());
  EXPECT_TRUE(grid->m_pTexels.empty());
  grid->MakeDiffuseMap();
  EXPECT_EQ(grid->m_pucTexKd, expected);
  EXPECT_EQ(grid->m_pucTexIllum, expected);
  EXPECT_EQ(grid->KdAt(2, 1, 0), 0.0);
  EXPECT_FALSE(grid->SetPhotograph(rows.data(), 0, 2, 12));
  EXPECT_EQ(grid->m_iImageWidth, 3);
  // Another photograph drops what was made for the previous one.
  ASSERT_TRUE(grid->SetPhotograph(rows.data(), 2, 2, 12));
  EXPECT_FALSE(grid->HasDiffuseMap());
  EXPECT_TRUE(grid->m_pucTexKd.empty());
}

}  // namespace
