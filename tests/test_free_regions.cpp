// Which parts of the surface nothing holds: the pieces a closed [p] curve
// cuts out, held or not by the pins and normal constraints inside them, and
// the status bar's words for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/FreeRegions.h"
#include "grid/Grid.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

using XY = std::pair<double, double>;

struct CScene {
  const char* name;
  bool closedCurve;         // a closed [p] square 30..70 x 30..70
  std::vector<XY> outside;  // pins outside the square
  std::vector<XY> inside;   // pins inside it
  bool normalInside;        // a normal constraint (slopes only) inside
  int floats, tilts;        // free regions expected
};

const std::vector<XY> kThreeOutside = {{10, 10}, {90, 10}, {50, 90}};

const CScene kScenes[] = {
    {"blank scene", false, {}, {}, false, 0, 0},
    {"open scene, one pin", false, {{50, 50}}, {}, false, 0, 1},
    {"open scene, two pins", false, {{20, 50}, {80, 50}}, {}, false, 0, 1},
    {"open scene, three pins", false, kThreeOutside, {}, false, 0, 0},
    {"closed curve, nothing inside", true, kThreeOutside, {}, false, 1, 0},
    {"closed curve, one pin inside", true, kThreeOutside, {{50, 50}}, false, 0, 1},
    {"closed curve, two pins inside", true, kThreeOutside, {{40, 40}, {60, 60}}, false, 0, 1},
    {"closed curve, three pins in a line",
     true,
     kThreeOutside,
     {{40, 40}, {50, 50}, {60, 60}},
     false,
     0,
     1},
    {"closed curve, three pins inside",
     true,
     kThreeOutside,
     {{40, 40}, {60, 40}, {50, 60}},
     false,
     0,
     0},
    {"closed curve, a normal constraint inside", true, kThreeOutside, {}, true, 1, 0},
    {"closed curve, a normal constraint and a pin inside",
     true,
     kThreeOutside,
     {{45, 45}},
     true,
     0,
     0},
    {"closed curve, nothing outside", true, {}, {{40, 40}, {60, 40}, {50, 60}}, false, 1, 0},
};

class FreeRegionTest : public ::testing::Test {
 protected:
  void Build(const CScene& s, int maxLevel = 5) {
    g_iMaxLevel = maxLevel;
    g_iBaseLevel = maxLevel - 1;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    for (const XY& p : s.outside) AddPositionConstraint(*grid, p.first, p.second, 5.0);
    for (const XY& p : s.inside) AddPositionConstraint(*grid, p.first, p.second, 20.0);
    if (s.normalInside) AddNormalConstraint(*grid, 55.0, 55.0, 0.5, 0.0);
    if (s.closedCurve) {
      auto curve = std::make_unique<CCntrCtrl>();
      curve->m_iType = CURVE_POSITION;
      curve->m_bClosed = 1;
      for (const XY& p : std::vector<XY>{{30, 30}, {70, 30}, {70, 70}, {30, 70}}) {
        auto n = std::make_unique<CCntrNode>();
        n->m_dX = p.first;
        n->m_dY = p.second;
        curve->m_lstNodes.push_back(std::move(n));
      }
      grid->m_lstCurves.push_back(std::move(curve));
    }
    Tick();
  }
  // One tick: the posted rebuild, the system and the rows.
  void Tick() {
    CConsoleCapture quiet;
    grid->Post(OP_REBUILD_DISCMAP);
    grid->m_bRunSolver = 1;
    grid->UpdateGrid();
  }
  // The kind of the piece under a world point's nearest grid point.
  int KindAt(double x, double y) const {
    const int n = grid->m_iGridSize;
    const int i = static_cast<int>(x / 100.0 * (n - 1) + 0.5),
              j = static_cast<int>(y / 100.0 * (n - 1) + 0.5);
    return grid->m_FreeRegions.KindOfPoint(grid->m_piHNumber[grid->Index(i, j)]);
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

// On a coarse and a fine grid: what counts as held must not depend on the
// size of the numbers.
TEST_F(FreeRegionTest, EachSceneNamesTheRegionsItsConstraintsLeaveFree) {
  for (int level : {5, 7})
    for (const CScene& s : kScenes) {
      SCOPED_TRACE(std::string(s.name) + ", max level " + std::to_string(level));
      Build(s, level);
      const CFreeRegions& r = grid->m_FreeRegions;
      EXPECT_EQ(r.Count(REGION_FLOATS), s.floats);
      EXPECT_EQ(r.Count(REGION_TILTS), s.tilts);
      if (s.closedCurve && !s.outside.empty() && s.floats + s.tilts == 1) {
        // The free piece is the inside, and the outside is held.
        EXPECT_NE(KindAt(50, 50), REGION_HELD);
        EXPECT_EQ(KindAt(5, 5), REGION_HELD);
        const CFreeRegion& free = r.vRegions.front();
        EXPECT_GT(free.dX, 30.0);
        EXPECT_LT(free.dX, 70.0);
        EXPECT_GT(free.dY, 30.0);
        EXPECT_LT(free.dY, 70.0);
      }
      if (s.closedCurve && s.outside.empty()) {
        EXPECT_EQ(KindAt(5, 5), REGION_FLOATS);
        EXPECT_EQ(KindAt(50, 50), REGION_HELD);
      }
    }
}

// The mark goes when the region is held, and comes back when a pin that
// held it is taken away; the revision tells the view to build it again.
TEST_F(FreeRegionTest, TheMarkFollowsThePinsAddedAndRemoved) {
  Build(kScenes[6]);  // two pins inside: it can tilt
  ASSERT_EQ(grid->m_FreeRegions.Count(REGION_TILTS), 1);
  const unsigned before = grid->m_FreeRegions.uRevision;
  CColoredArrays mark;
  BuildFreeRegionArrays(*grid, grid->m_FreeRegions, &mark);
  EXPECT_GT(mark.VertexCount(), 0);
  // Every mark lies inside the square.
  for (size_t k = 0; k < mark.vPositions.size(); k += 3) {
    EXPECT_GE(mark.vPositions[k], 30.0 - 1e-3);
    EXPECT_LE(mark.vPositions[k], 70.0 + 1e-3);
    EXPECT_GE(mark.vPositions[k + 1], 30.0 - 1e-3);
    EXPECT_LE(mark.vPositions[k + 1], 70.0 + 1e-3);
  }

  AddPositionConstraint(*grid, 60.0, 40.0, 20.0);
  Tick();
  EXPECT_FALSE(grid->m_FreeRegions.Any());
  EXPECT_NE(grid->m_FreeRegions.uRevision, before);
  BuildFreeRegionArrays(*grid, grid->m_FreeRegions, &mark);
  EXPECT_EQ(mark.VertexCount(), 0);

  grid->m_lstPointCstr.pop_front();
  Tick();
  EXPECT_EQ(grid->m_FreeRegions.Count(REGION_TILTS), 1);
}

TEST(FreeRegionSummary, SaysWhatIsFreeAndWhy) {
  const auto summary = [](std::vector<int> kinds) {
    CFreeRegions r;
    for (int k : kinds) r.vRegions.push_back({k, 10, 1, 0.0, 0.0});
    char text[200];
    return std::string(FreeRegionsSummary(r, text, sizeof text));
  };
  EXPECT_EQ(summary({}), "");
  EXPECT_EQ(summary({REGION_FLOATS}), "Free region: it floats in height (no pin inside)");
  EXPECT_EQ(summary({REGION_TILTS}), "Free region: it can tilt (fewer than 3 pins inside)");
  EXPECT_EQ(summary({REGION_TILTS, REGION_TILTS}),
            "2 free regions: they can tilt (fewer than 3 pins inside)");
  EXPECT_EQ(summary({REGION_FLOATS, REGION_TILTS, REGION_TILTS}),
            "3 free regions: 1 floats (no pin), 2 can tilt (fewer than 3 pins)");
}

}  // namespace
