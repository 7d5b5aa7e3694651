// Depth maps as a soft target of the surface: a table of scenes solved in
// the direct mode and the iterative bases (a smooth dome followed, a
// blurred step made sharp by one [p] curve, a pin that wins locally, the
// program's own height export read back, an inverted map), the readers
// (grey and colour pictures, the export's mapping chunks, damaged files
// refused with nothing changed) and the grid file's references section.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "io/DepthMapCommands.h"
#include "io/DepthMapFile.h"
#include "io/HeightPng.h"
#include "io/Png.h"
#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "io/JpegTexture.h"
#include "tests/support/BatchRun.h"
#include "solver/Contour.h"
#include "solver/DepthMap.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

// Side of the square that the fixture's grids cover. Scenes, pins and curves are given as
// fractions and multiplied by it, so 0.25 becomes 25.
constexpr double kWidth = 100.0;

// A map of w x h samples from a grey function of the rectangle's fractions
// (fx from xmin, fy from ymin), in 0 ... 1.
std::unique_ptr<CDepthMap> MakeMap(int w, int h, const std::function<double(double, double)>& f) {
  auto map = std::make_unique<CDepthMap>();
  map->m_iWidth = w;
  map->m_iHeight = h;
  map->m_vGrey.resize(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Rows are stored top first while fy grows upwards, hence the 1 - r / (h - 1). The first and
      // last samples lie exactly on the rectangle's edges. A map of one row divides 0 by 0 and
      // passes a NaN as fy, so its function must ignore fy, as the one for the 2 x 1 map does.
      const double fx = c / double(w - 1), fy = 1.0 - r / double(h - 1);
      // Clamping comes before the scaling so that the cast to 16 bits cannot wrap. lround rounds
      // halves away from zero: 0.5 gives 32767.5 and is stored as 32768, and 0.25 gives 16383.75
      // and is stored as 16384. Tests below rely on both numbers.
      map->m_vGrey[static_cast<size_t>(r) * w + c] =
          static_cast<uint16_t>(std::lround(std::clamp(f(fx, fy), 0.0, 1.0) * 65535.0));
    }
  return map;
}

// A smooth dome: 1 at the centre, 0 from 0.4 of the width out.
double Dome(double fx, double fy) {
  // The distance is measured in units of the dome's radius, so r = 1 is the rim. The squared
  // cosine is flat at the centre and at the rim, which leaves no kink where the dome meets the
  // zero plain. At (0.7, 0.5), r is 0.5 and the value is 0.5.
  const double r = std::hypot(fx - 0.5, fy - 0.5) / 0.4;
  if (r >= 1.0) return 0.0;
  const double c = std::cos(r * M_PI / 2);
  return c * c;
}

// A step of 1 at fx = kStepAt blurred by a Gaussian of sigma 1.5 % of the width.
constexpr double kStepAt = 0.5 + 0.3 / 128;
// kStepAt lies 0.3 of a 1/128 cell past the middle, so no lattice column falls on the step itself.
// One sigma to either side the value is about 0.159 and 0.841, a rise of 0.683. With heights 0 to
// 10 that is 6.83, the number behind the limits of 7 and 8 used in the step scenes.
double BlurredStep(double fx, double) {
  return 0.5 * std::erfc(-(fx - kStepAt) / (0.015 * std::sqrt(2.0)));
}

// Fixture that drives the solver without a window. A test calls Build first, then adds the map,
// pins and curves to the new grid, then calls Solve, and reads heights through At. The constraints
// go in before Solve because Solve rebuilds the discretisation from them.
class DepthMapTest : public ::testing::Test {
 public:
  // Replaces the grid, so the map, pins and curves given to the previous one are gone and a test
  // can call this once per case. The two levels are globals and are set before the grid is
  // constructed.
  void Build(int mode, int maxLevel = 7) {
    g_iMaxLevel = maxLevel;
    g_iBaseLevel = maxLevel;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    grid->SetBoundingBox(0.0, kWidth, 0.0, kWidth);
    grid->m_iWaveMode = mode;
  }
  void SetMap(std::unique_ptr<CDepthMap> map, double z0, double z1, bool invert = false) {
    // With bRange set, black and white take z0 and z1 in place of the default range or a file's
    // own heights. The weight keeps the value the map came with.
    map->m_Mapping.bRange = true;
    map->m_Mapping.dZ0 = z0;
    map->m_Mapping.dZ1 = z1;
    map->m_Mapping.bInvert = invert;
    grid->SetDepthMap(std::move(map));
  }
  void AddCurve(int type, const std::vector<std::pair<double, double>>& nodes) {
    auto curve = std::make_unique<CCntrCtrl>();
    curve->m_iType = type;
    for (const auto& p : nodes) {
      auto n = std::make_unique<CCntrNode>();
      // Nodes may lie outside the rectangle: a fraction of -0.1 gives -10, which lets a curve
      // cross the border instead of ending on it.
      n->m_dX = p.first * kWidth;
      n->m_dY = p.second * kWidth;
      curve->m_lstNodes.push_back(std::move(n));
    }
    grid->m_lstCurves.push_back(std::move(curve));
  }
  // Rebuilds everything from a zero surface and ticks until the solver stops.
  bool Solve(int maxTicks = 20000) {
    CConsoleCapture console;
    // An operation left pending from before is dropped, so that the ticks below go to the solver.
    grid->Next_Operation = OP_NONE;
    std::fill(grid->m_pfWaveCoefGrid.begin(), grid->m_pfWaveCoefGrid.end(), 0.0);
    grid->m_iNbIter = -1;
    grid->SetDiscMap();
    // The coefficients are cleared again after SetDiscMap, so the start is zero whatever the
    // rebuild put there. Together with the first fill this makes repeated solves on one grid begin
    // alike.
    std::fill(grid->m_pfWaveCoef.begin(), grid->m_pfWaveCoef.end(), 0.0);
    grid->ResizeLambda();
    grid->m_iNbIter = 0;
    grid->m_bRunSolver = 1;
    g_iSolverState = SOLVER_RUNNING;
    int t = 0;
    // UpdateGrid ends the run by clearing m_bRunSolver; maxTicks bounds the loop for a scene that
    // does not settle.
    for (; t < maxTicks && grid->m_bRunSolver; ++t) grid->UpdateGrid();
    ticks = t;
    log = console.Text();
    // Both conditions are needed: running out of ticks leaves m_bRunSolver set, and a solver that
    // stopped for a reason other than convergence has a different state. Either one gives false.
    return grid->m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED;
  }
  // Surface height at fractions of the rectangle.
  double At(double fx, double fy) { return grid->SurfaceHeightAt(fx * kWidth, fy * kWidth); }
  // Largest |surface - target| over the active points where `where` holds.
  double WorstFollow(const std::function<double(double, double)>& target,
                     const std::function<bool(double, double)>& where = nullptr) {
    double worst = 0.0;
    const double f = grid->m_iGridSize - 1;
    for (int k = 0; k < grid->m_iNbAPoints; ++k) {
      const int i = int(grid->m_pfHPoints[2 * k]), j = int(grid->m_pfHPoints[2 * k + 1]);
      if (where && !where(i / f, j / f)) continue;
      worst = std::max(worst, std::fabs(grid->GetHeight(i, j) - target(i / f, j / f)));
    }
    return worst;
  }

  // Members are destroyed in reverse order, so this order matters: the grid goes before the host
  // whose address it holds, and the guard goes after both.
  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  std::string log;
  int ticks = 0;
};

// The modes the scene table runs in. ModeName answers WAVE_NONE through its default branch, so a
// mode added here needs its own case there, or its failures would be reported as WAVE_NONE.
const int kModes[] = {WAVE_DIRECT, WAVE_NEW, WAVE_SIMPLE, WAVE_NONE};

std::string ModeName(int mode) {
  switch (mode) {
    case WAVE_DIRECT:
      return "direct";
    case WAVE_NEW:
      return "WAVE_NEW";
    case WAVE_SIMPLE:
      return "WAVE_SIMPLE";
    default:
      return "WAVE_NONE";
  }
}

// A 16-bit grey PNG of a map's samples.
void WriteMapPng(const CDepthMap& map, const std::string& path) {
  std::vector<unsigned char> png;
  std::string error;
  // A failed ASSERT leaves this function but not the test that called it; the caller then goes on
  // and fails when it reads the file.
  ASSERT_TRUE(
      Global::EncodePNG_Grey16(map.m_vGrey.data(), map.m_iWidth, map.m_iHeight, {}, png, error))
      << error;
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before the function returns and a reader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// One scene of the table: a map over the 0 ... 100 square with its mapping,
// pins and [p] curves in fractions of the width, and the property the
// solved surface has (given as the height at fractions of the width).
struct CDepthScene {
  const char* name;
  std::function<double(double, double)> grey;
  // Samples along a side of the square map. 129 samples coincide with a lattice of 1/128 cells;
  // the step scenes use 257, so that the blur's sigma of 1.5 % spans nearly four samples (0.015 *
  // 256 = 3.84).
  int samples;
  // Heights of black and white; with invert set they change places.
  double z0, z1;
  bool invert;
  std::vector<std::array<double, 3>> pins;                      // fx fy height
  std::vector<std::vector<std::pair<double, double>>> pCurves;  // nodes
  // The check gets the surface as a function rather than a grid, so the same table serves a grid
  // solved in the process and a scene saved by the batch tool and loaded again.
  std::function<void(const std::function<double(double, double)>& h, const std::string& where)>
      check;
};

// Every active point's height against a target within a tolerance, where
// `inside` holds; checked on the 129 x 129 lattice through `h`.
void ExpectFollows(const std::function<double(double, double)>& h,
                   const std::function<double(double, double)>& target, double tolerance,
                   const std::string& where,
                   const std::function<bool(double, double)>& inside = nullptr) {
  double worst = 0.0, wx = 0, wy = 0;
  // Steps of two visit 65 x 65 of the lattice's points. Only the worst deviation and its place are
  // kept, so a bad surface gives one failure message instead of thousands.
  for (int j = 0; j <= 128; j += 2)
    for (int i = 0; i <= 128; i += 2) {
      const double fx = i / 128.0, fy = j / 128.0;
      if (inside && !inside(fx, fy)) continue;
      const double d = std::fabs(h(fx, fy) - target(fx, fy));
      if (d > worst) worst = d, wx = fx, wy = fy;
    }
  EXPECT_LE(worst, tolerance) << where << " at " << wx << ", " << wy;
}

// The factor 20 must match the z0 and z1 of the dome scenes, which map black to 0 and white to 20.
double DomeHeight(double fx, double fy) { return 20.0 * Dome(fx, fy); }

void ExpectSharpStep(const std::function<double(double, double)>& h, const std::string& where) {
  // Measured over two sigma centred on the step. The map alone rises by about 6.83 there, so 8 can
  // be reached only if the curve has sharpened it. Three heights are tried so that a curve working
  // on part of its length does not pass.
  for (double y : {0.25, 0.5, 0.75})
    EXPECT_GE(h(kStepAt + 0.015, y) - h(kStepAt - 0.015, y), 8.0) << where << " at y " << y;
  // More than 0.3 from the step, twenty sigma, the target is flat at 0 or 10. This part makes sure
  // that the crease has not tilted or shifted the two plateaus by more than 1.
  ExpectFollows(
      h, [](double x, double y) { return 10.0 * BlurredStep(x, y); }, 1.0, where + " far away",
      [](double x, double) { return std::fabs(x - kStepAt) > 0.3; });
}

// The entries are positional and follow the order of CDepthScene's fields. The two pairs of empty
// braces in a scene are its pins and its curves, in that order.
std::vector<CDepthScene> Scenes() {
  return {
      {"dome, no constraint",
       Dome,
       129,
       0.0,
       20.0,
       false,
       {},
       {},
       [](const auto& h, const std::string& where) {
         // The tolerance is 1.5 % of the height range, 0.3 units. The map is a soft target, so
         // exact agreement is not asked for.
         ExpectFollows(h, DomeHeight, 0.015 * 20.0, where);
       }},
      {"inverted dome",
       Dome,
       129,
       0.0,
       20.0,
       true,
       {},
       {},
       [](const auto& h, const std::string& where) {
         // Inversion swaps black and white within the same range, so the expected height is z0 +
         // z1 - dome, here 20 - dome: 0 at the centre and 20 outside the rim.
         ExpectFollows(
             h, [](double x, double y) { return 20.0 - DomeHeight(x, y); }, 0.015 * 20.0, where);
       }},
      {"blurred step, one [p] curve along it",
       BlurredStep,
       257,
       0.0,
       10.0,
       false,
       {},
       {{{kStepAt, -0.1}, {kStepAt, 1.1}}},
       [](const auto& h, const std::string& where) { ExpectSharpStep(h, where); }},
      // Without the curve the map's blur stands: the curve is what sharpens.
      {"blurred step, no curve",
       BlurredStep,
       257,
       0.0,
       10.0,
       false,
       {},
       {},
       [](const auto& h, const std::string& where) {
         // The blur alone gives a rise of 6.83. The limit of 7 sits between that and the 8
         // required with the curve, so the pair of scenes shows that the curve makes the
         // difference.
         EXPECT_LT(h(kStepAt + 0.015, 0.5) - h(kStepAt - 0.015, 0.5), 7.0) << where;
       }},
      {"a pin on the dome",
       Dome,
       129,
       0.0,
       20.0,
       false,
       {{0.25, 0.5, 12.0}},
       {},
       [](const auto& h, const std::string& where) {
         // The dome is about 6.2 high at the pin's place, so the pin pulls against the map by
         // nearly 6 units and has to win almost exactly.
         EXPECT_NEAR(h(0.25, 0.5), 12.0, 0.05) << where;
         // At 0.27 the dome is about 7.7, so the surface must still be above 10.7 there. This
         // rules out a pin that lifts a single point as a spike and leaves its neighbourhood on
         // the map.
         EXPECT_GT(h(0.25 + 0.02, 0.5), DomeHeight(0.27, 0.5) + 3.0) << where << " near the pin";
         ExpectFollows(h, DomeHeight, 0.015 * 20.0, where + " away from the pin",
                       [](double x, double y) { return std::hypot(x - 0.25, y - 0.5) > 0.1; });
       }},
  };
}

class DepthSceneTest : public DepthMapTest {
 public:
  // The scene's map as a 16-bit PNG file read back, as a user gives it.
  std::unique_ptr<CDepthMap> MapOf(const CDepthScene& s) {
    // Each call overwrites the same file. The batch test depends on that side effect: it passes
    // the path to the tool and drops the returned map.
    std::unique_ptr<CDepthMap> made = MakeMap(s.samples, s.samples, s.grey);
    WriteMapPng(*made, file);
    auto map = std::make_unique<CDepthMap>();
    std::string why;
    CConsoleCapture quiet;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(ReadDepthMapFile(file, *map, why)) << why;
    return map;
  }
  // The directory must be declared before the path, whose initialiser calls dir.File.
  CTempDir dir;
  const std::string file = dir.File("map.png");
};

TEST_F(DepthSceneTest, EveryBasisAndTheDirectModeSolveTheScenes) {
  for (const CDepthScene& s : Scenes())
    for (int mode : kModes) {
      const std::string where = std::string(s.name) + ", " + ModeName(mode);
      Build(mode);
      SetMap(MapOf(s), s.z0, s.z1, s.invert);
      for (const auto& p : s.pins) AddPositionConstraint(*grid, p[0] * kWidth, p[1] * kWidth, p[2]);
      for (const auto& c : s.pCurves) AddCurve(CURVE_POSITION, c);
      // ASSERT ends the whole table here, since the heights of an unsolved surface would say
      // nothing. The solver's console text is cut to 3000 characters to keep the message readable.
      ASSERT_TRUE(Solve()) << where << "\n" << log.substr(0, 3000);
      s.check([this](double x, double y) { return At(x, y); }, where);
    }
}

// The same scenes through the batch tool: --depth with its mapping, the
// pins and curves, a solve, and the saved scene read back.
TEST_F(DepthSceneTest, TheBatchToolSolvesTheScenes) {
  for (const CDepthScene& s : Scenes())
    for (const char* basis : {"direct", "new"}) {
      const std::string where = std::string(s.name) + ", --basis " + basis;
      // Called for the file it writes; the returned map is not needed.
      MapOf(s);
      const std::string saved = dir.File("out.grid");
      std::vector<std::string> args = {"--seed",
                                       "1",
                                       "--level",
                                       "7",
                                       "--basis",
                                       basis,
                                       "--depth",
                                       file,
                                       "--depth-range",
                                       std::to_string(s.z0),
                                       std::to_string(s.z1)};
      if (s.invert) args.push_back("--depth-invert");
      // A pin becomes four arguments: the one at (0.25, 0.5) with height 12 is passed as --pin
      // 25.000000 50.000000 12.000000.
      for (const auto& p : s.pins)
        for (const std::string& v : {std::string("--pin"), std::to_string(p[0] * kWidth),
                                     std::to_string(p[1] * kWidth), std::to_string(p[2])})
          args.push_back(v);
      for (const auto& c : s.pCurves) {
        args.push_back("--curve");
        args.push_back("p");
        // The batch's curves lie inside the rectangle.
        for (const auto& n : c) {
          // The step's curve runs from -0.1 to 1.1 in the table; clamped, it goes from 0 to 100
          // and still crosses the whole rectangle.
          args.push_back(std::to_string(std::clamp(n.first, 0.0, 1.0) * kWidth));
          args.push_back(std::to_string(std::clamp(n.second, 0.0, 1.0) * kWidth));
        }
      }
      for (const std::string v : {"--converge", "20000", "--stats", "--save"}) args.push_back(v);
      args.push_back(saved);
      const CBatchRun r = Batch(args);
      ASSERT_EQ(r.rc, 0) << where << ": " << r.err;
      // Convergence is read from the --stats output in addition to the exit status.
      EXPECT_NE(r.out.find("converged=1"), std::string::npos) << where << ": " << r.out;
      // A new grid takes the saved scene and no Solve follows, so the heights checked are those
      // that came out of the file. The grid's mode is the same for both bases of the tool.
      Build(WAVE_NEW);
      {
        CConsoleCapture quiet;
        ASSERT_TRUE(grid->Load(saved.c_str())) << where;
      }
      // The saved scene has to carry the map's samples themselves, not just the surface they led
      // to.
      ASSERT_TRUE(grid->m_pDepthMap && grid->m_pDepthMap->HasSamples()) << where;
      s.check([this](double x, double y) { return At(x, y); }, where);
    }
}

// The program's own 16-bit export of a converged scene, read into a fresh
// grid with no constraint, gives the same heights within 1 % of the
// export's range: its mapping chunks give the heights back.
TEST_F(DepthSceneTest, TheOwnHeightExportReadBackGivesTheSameSurface) {
  const std::string png = dir.File("export.png");
  Build(WAVE_DIRECT);
  // The pins reach from -4 to 15, so the exported range differs from the default of 0 to 20 % of
  // the side. A reader that ignored the mapping chunks would get clearly wrong heights.
  AddPositionConstraint(*grid, 30, 30, 5.0);
  AddPositionConstraint(*grid, 70, 40, 15.0);
  AddPositionConstraint(*grid, 40, 75, -4.0);
  AddPositionConstraint(*grid, 80, 80, 8.0);
  ASSERT_TRUE(Solve());
  std::vector<double> before;
  // Heights are copied out because the next Build destroys this grid; the range below is taken
  // before it for the same reason.
  for (int k = 0; k < grid->m_iNbAPoints; ++k) before.push_back(grid->m_pfHeights[k]);
  {
    CConsoleCapture quiet;
    // 129 x 129 samples match the level 7 lattice, so the export needs no resampling between
    // lattice points.
    ASSERT_TRUE(ExportHeightPNG(*grid, png.c_str(), 129, 129));
  }
  const double range = grid->m_dMaxHeight - grid->m_dMinHeight;
  for (int mode : {WAVE_DIRECT, WAVE_NEW}) {
    Build(mode);
    auto map = std::make_unique<CDepthMap>();
    std::string why;
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(ReadDepthMapFile(png, *map, why)) << why;
    }
    // This flag says that the file brought its own heights. No range is set on the map here, so
    // these are the heights the solve uses.
    EXPECT_TRUE(map->m_bOwnHeights);
    grid->SetDepthMap(std::move(map));
    ASSERT_TRUE(Solve()) << ModeName(mode);
    double worst = 0.0;
    for (int k = 0; k < grid->m_iNbAPoints; ++k)
      worst = std::max(worst, std::fabs(grid->m_pfHeights[k] - before[k]));
    EXPECT_LE(worst, 0.01 * range) << ModeName(mode) << ", range " << range;
  }
}

// The same through the batch tool: --png16 of a pinned scene, then --depth
// of that file alone in a fresh grid.
TEST_F(DepthSceneTest, TheBatchToolReadsItsOwnHeightExportBack) {
  const std::string png = dir.File("export.png"), first = dir.File("first.grid"),
                    second = dir.File("second.grid");
  const CBatchRun a = Batch(
      {"--seed", "1",  "--level",    "7",  "--basis", "direct", "--pin", "30",  "30",     "5",
       "--pin",  "70", "40",         "15", "--pin",   "40",     "75",    "-4",  "--pin",  "80",
       "80",     "8",  "--converge", "5",  "--png16", png,      "129",   "129", "--save", first});
  ASSERT_EQ(a.rc, 0) << a.err;
  // The second run gets neither pins nor --depth-range, so the file is its only source of heights.
  // It also uses another seed and another basis than the first.
  const CBatchRun b = Batch({"--seed", "2", "--level", "7", "--basis", "new", "--depth", png,
                             "--converge", "20000", "--stats", "--save", second});
  ASSERT_EQ(b.rc, 0) << b.err;
  EXPECT_NE(b.out.find("converged=1"), std::string::npos) << b.out;
  std::vector<double> before;
  double range = 0.0;
  for (const std::string& f : {first, second}) {
    Build(WAVE_NEW);
    CConsoleCapture quiet;
    ASSERT_TRUE(grid->Load(f.c_str()));
    // The first pass, over the pinned scene, stores the reference heights and the range; the
    // second finds the vector filled and compares against it.
    if (before.empty()) {
      for (int k = 0; k < grid->m_iNbAPoints; ++k) before.push_back(grid->m_pfHeights[k]);
      range = grid->m_dMaxHeight - grid->m_dMinHeight;
      continue;
    }
    // Heights are compared by index, which needs the same number of points on both sides and keeps
    // before[k] within its bounds.
    ASSERT_EQ(static_cast<size_t>(grid->m_iNbAPoints), before.size());
    double worst = 0.0;
    for (int k = 0; k < grid->m_iNbAPoints; ++k)
      worst = std::max(worst, std::fabs(grid->m_pfHeights[k] - before[k]));
    EXPECT_LE(worst, 0.01 * range) << "range " << range;
  }
}

// The data term makes the direct mode's system definite: with no
// constraint at all and a part of the surface cut off by a closed [p]
// curve, every point has a height and none is left to the start.
TEST_F(DepthMapTest, NoPartOfTheSurfaceFloatsInTheDirectMode) {
  for (double start : {0.0, 50.0}) {
    Build(WAVE_DIRECT);
    SetMap(MakeMap(65, 65, [](double, double) { return 0.25; }), 0.0, 20.0);
    // The nodes form a square around the centre. Closing the curve adds the side from the last
    // node back to the first; without it the inner patch would stay joined to the rest through the
    // gap on the left.
    AddCurve(CURVE_POSITION, {{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}});
    grid->m_lstCurves.back()->m_bClosed = 1;
    ASSERT_TRUE(Solve());
    std::fill(grid->m_pfWaveCoef.begin(), grid->m_pfWaveCoef.end(), start);
    grid->m_iNbIter = 0;
    ASSERT_TRUE(Solve());
    // The target uses the stored sample 16384 and not 0.25: the height is about 5.000076, and its
    // difference from 5 is larger than the tolerance of 1e-6.
    ExpectFollows([this](double x, double y) { return At(x, y); },
                  [](double, double) { return 20.0 * 16384 / 65535; }, 1e-6,
                  "start " + std::to_string(start));
  }
}

// --- the readers -----------------------------------------------------------------

// A PNG written by libpng: `samples` per pixel (1 grey, 3 RGB), top row first.
void WritePng(const std::string& path, int w, int h, int depth, int type,
              const std::vector<unsigned>& samples) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Covers the two colour types used here; samples must hold w * h * channels values.
  const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  for (int r = 0; r < h; ++r) {
    std::vector<unsigned char> row;
    for (int k = 0; k < w * channels; ++k) {
      const unsigned v = samples[static_cast<size_t>(r) * w * channels + k];
      // PNG stores 16-bit samples high byte first: 1234, which is 0x04D2, is written as 04 D2. At
      // a depth of 8 just the low byte goes out.
      if (depth == 16) row.push_back(static_cast<unsigned char>(v >> 8));
      row.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// RGB rows bottom-up of a 2 x 2 picture given top row first.
std::vector<unsigned char> Rows2x2(const std::vector<unsigned char>& topFirst) {
  // A row is two pixels of three bytes, so splitting at 6 and swapping the halves turns the
  // picture upside down.
  std::vector<unsigned char> rows(topFirst.begin() + 6, topFirst.end());
  rows.insert(rows.end(), topFirst.begin(), topFirst.begin() + 6);
  return rows;
}

TEST(DepthMapReaderTest, EveryKindGivesItsGreyOrLuminanceTopRowFirst) {
  CTempDir dir;
  // Top row: black, white; bottom row: pure red, mid grey 128.
  const std::vector<unsigned char> rgb = {0, 0, 0, 255, 255, 255, 255, 0, 0, 128, 128, 128};
  // 0.2126 is red's weight in Rec. 709 luminance. Pure red is about 13933 of 65535; rounded to 8
  // bits first it would be 54 * 257 = 13878. The colour cases' tolerance of 0.5 %, about 328,
  // admits either way of computing it.
  const double red = 0.2126 * 65535;
  struct {
    const char* name;
    std::function<void(const std::string&)> write;
    // An 8-bit grey v is expected as v * 257, which maps 255 exactly to 65535, so the grey PNG
    // cases can ask for a tolerance of 0. The four samples differ, so swapped rows or columns are
    // noticed.
    std::vector<double> expected;  // top row first, 0 ... 65535
    double tolerance;
  } cases[] = {
      {"8-bit grey PNG",
       [](const std::string& p) {
         WritePng(p, 2, 2, 8, PNG_COLOR_TYPE_GRAY, {0, 255, 54, 128});
       },
       {0, 65535, 54 * 257, 128 * 257},
       0},
      {"16-bit grey PNG",
       [](const std::string& p) {
         WritePng(p, 2, 2, 16, PNG_COLOR_TYPE_GRAY, {0, 65535, 1234, 40000});
       },
       {0, 65535, 1234, 40000},
       0},
      {"colour PNG",
       [&](const std::string& p) {
         WritePng(p, 2, 2, 8, PNG_COLOR_TYPE_RGB, {rgb.begin(), rgb.end()});
       },
       {0, 65535, red, 128 * 257},
       0.005 * 65535},
      {"BMP",
       [&](const std::string& p) {
         const std::vector<unsigned char> rows = Rows2x2(rgb);
         ASSERT_TRUE(Global::SaveBMP(p.c_str(), rows.data(), 2, 2, 1));
       },
       {0, 65535, red, 128 * 257},
       0.005 * 65535},
      // JPEG's loss: a smooth grey ramp instead of hard colours.
      {"JPEG",
       [](const std::string& p) {
         // The tolerance of 6 % is about 15 of 255 grey levels, less than the smallest gap of 40
         // between the four greys, so a wrong order still fails.
         Global::CPhoto photo;
         photo.width = photo.height = 2;
         photo.rgb = Rows2x2({60, 60, 60, 200, 200, 200, 100, 100, 100, 160, 160, 160});
         std::string why;
         ASSERT_TRUE(WriteJpegTexture(photo, p, false, why)) << why;
       },
       {60 * 257, 200 * 257, 100 * 257, 160 * 257},
       0.06 * 65535},
  };
  for (const auto& c : cases) {
    // The cases share the ending .img, so the reader has to tell the format from the content and
    // not from the name.
    const std::string path = dir.File(std::string(c.name) + ".img");
    c.write(path);
    CDepthMap map;
    std::string why;
    CConsoleCapture quiet;
    ASSERT_TRUE(ReadDepthMapFile(path, map, why)) << c.name << ": " << why;
    ASSERT_EQ(map.m_iWidth, 2) << c.name;
    ASSERT_EQ(map.m_iHeight, 2) << c.name;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(map.m_vGrey[k], c.expected[k], c.tolerance) << c.name;
    EXPECT_FALSE(map.m_bOwnHeights) << c.name;
  }
}

TEST(DepthMapReaderTest, TheMappingOfGreysToHeights) {
  CDepthMap map = *MakeMap(2, 1, [](double fx, double) { return fx; });
  // The cases fix the precedence: a given range wins over the file's own heights, these win over
  // the default, and inversion swaps whichever pair was chosen.
  struct {
    const char* name;
    CDepthMapping mapping;
    bool own;
    double black, white;
  } cases[] = {
      {"default: 20 % of the shorter side", {}, false, 0.0, 10.0},
      {"the export's own heights", {}, true, -3.0, 7.5},
      {"a range", {true, 2.0, 4.0, false, 1.0}, true, 2.0, 4.0},
      {"a range, inverted", {true, 2.0, 4.0, true, 1.0}, false, 4.0, 2.0},
      {"default, inverted", {false, 0.0, 0.0, true, 1.0}, false, 10.0, 0.0},
  };
  for (const auto& c : cases) {
    map.m_Mapping = c.mapping;
    map.m_bOwnHeights = c.own;
    map.m_dOwnMin = -3.0;
    map.m_dOwnMax = 7.5;
    // The last argument is the shorter side: 20 % of 50 gives the default white of 10. The 0.3 has
    // no influence, since the map has a single row.
    EXPECT_DOUBLE_EQ(map.HeightAt(0.0, 0.3, 50.0), c.black) << c.name;
    EXPECT_DOUBLE_EQ(map.HeightAt(1.0, 0.3, 50.0), c.white) << c.name;
    // Halfway between the two samples the grey is 0.5, so the height is the mean: for own heights
    // of -3 and 7.5 it is 2.25.
    EXPECT_DOUBLE_EQ(map.HeightAt(0.5, 0.3, 50.0), (c.black + c.white) / 2) << c.name;
  }
}

TEST(DepthMapReaderTest, SamplesLieOnTheRectangleAsTheHeightExportPutsThem) {
  // 3 x 2 samples: columns at 0, 1/2 and 1 of the width, the top row at ymax.
  CDepthMap map;
  map.m_iWidth = 3;
  map.m_iHeight = 2;
  // A checkerboard: the top row is 0, 1, 0 and the bottom row 1, 0, 1. Neighbours differ in both
  // directions, so a flipped row or a shifted column changes the results below.
  map.m_vGrey = {0, 65535, 0, 65535, 0, 65535};
  EXPECT_DOUBLE_EQ(map.GreyAt(0.0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(map.GreyAt(0.5, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(map.GreyAt(0.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(map.GreyAt(0.25, 1.0), 0.5);
  // Halfway down the middle column, between 1 at the top and 0 at the bottom.
  EXPECT_DOUBLE_EQ(map.GreyAt(0.5, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(map.GreyAt(-1.0, 2.0), 0.0);  // clamped to the rectangle
}

TEST(DepthMapReaderTest, DamagedAndHostileMapsAreRefusedWithTheReasonAndNothingChanged) {
  CTempDir dir;
  const std::string good = dir.File("good.png");
  WritePng(good, 2, 2, 16, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4});
  const std::string bytes = ReadFile(good);
  std::filesystem::create_directory(dir.File("folder"));
  // A PNG that declares 100000 x 100000 pixels.
  std::string huge = bytes;
  // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, high byte first. The bytes
  // 00 01 86 A0 are 100000.
  huge[16] = huge[20] = 0;
  huge[17] = huge[21] = 1;
  huge[18] = huge[22] = static_cast<char>(0x86);
  huge[19] = huge[23] = static_cast<char>(0xA0);
  // The text chunk case keeps the first 33 bytes of the good file: the signature of 8 and the
  // header chunk of 25. Its string is built with an explicit length because it contains zero bytes
  // that would otherwise end it.
  struct {
    const char* name;
    std::string content;  // empty: the path as it is
    std::string path, why;
  } cases[] = {
      {"missing", "", dir.File("none.png"), "No such file"},
      {"a folder", "", dir.File("folder"), "directory"},
      {"truncated PNG", bytes.substr(0, bytes.size() / 2), dir.File("t.png"), "at byte"},
      {"hostile size", huge, dir.File("h.png"), ""},
      // A text chunk whose length claims 256 MB, in a file of 50 bytes.
      {"hostile text chunk", bytes.substr(0, 33) + std::string("\x10\0\0\0tEXtHeightMin\0", 19),
       dir.File("t2.png"), ""},
      {"not a picture", "just some text, not a picture at all", dir.File("x.txt"), ""},
      {"empty", "", dir.File("empty.png"), ""},
  };
  // Created here because the loop writes a file only for cases with content.
  WriteFile(dir.File("empty.png"), "");
  for (const auto& c : cases) {
    if (!c.content.empty()) WriteFile(c.path, c.content);
    // The map starts with recognisable contents, four samples of 32768 and a file name, so that a
    // reader which writes into it before failing is caught.
    CDepthMap map = *MakeMap(2, 2, [](double, double) { return 0.5; });
    map.m_sFile = "kept";
    std::string why;
    CConsoleCapture quiet;
    EXPECT_FALSE(ReadDepthMapFile(c.path, map, why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    // An empty expected text is found in any string, so for those cases the check that a reason
    // was given at all is the one that counts.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    EXPECT_EQ(map.m_sFile, "kept") << c.name;
    EXPECT_EQ(map.m_vGrey, std::vector<uint16_t>(4, 32768)) << c.name;
  }
}

TEST(DepthBatchTest, BadDepthOptionsExitWithStatusTwoNamingTheOption) {
  CTempDir dir;
  // The file exists but is no picture. Cases that expect a message about an option therefore also
  // show that the option is reported rather than the unreadable file.
  const std::string bad = dir.File("bad.png");
  WriteFile(bad, "not a picture");
  struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--depth"}, "missing value for --depth"},
      {{"--depth", bad, "--depth-range", "0"}, "missing value for --depth-range"},
      {{"--depth", bad, "--depth-range", "0", "x"}, "bad value for --depth-range: x"},
      {{"--depth", bad, "--depth-range", "0", "inf"}, "bad value for --depth-range"},
      {{"--depth", bad, "--depth-range", "-2e9", "1"}, "bad value for --depth-range"},
      {{"--depth", bad, "--depth-weight", "0"}, "bad value for --depth-weight: 0"},
      {{"--depth", bad, "--depth-weight", "-1"}, "bad value for --depth-weight"},
      {{"--depth", bad, "--depth-weight", "nan"}, "bad value for --depth-weight"},
      {{"--depth", bad, "--depth-weight", "2e6"}, "bad value for --depth-weight"},
      {{"--depth-invert"}, "--depth-invert needs --depth or --depth-from-photo"},
      {{"--depth-weight", "2"}, "--depth-weight needs --depth or --depth-from-photo"},
      {{"--depth-from-photo"}, "--depth-from-photo needs --image"},
      {{"--depth", bad, "--depth-from-photo"}, "exclude each other"},
      {{"--seed", "1", "--depth", bad}, "cannot read the depth map " + bad},
      {{"--seed", "1", "--depth", dir.File("none.png")}, "cannot read the depth map"},
  };
  for (const auto& c : cases) {
    const CBatchRun r = Batch(c.args);
    EXPECT_EQ(r.rc, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one line of error output: neither a second complaint nor a usage text may follow.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The photograph's brightness as the map: a photograph bright on its right
// half gives a surface high on the right.
TEST(DepthBatchTest, ThePhotographsBrightnessServesAsTheMap) {
  CTempDir dir;
  const std::string bmp = dir.File("photo.bmp");
  const int w = 64, h = 64;
  std::vector<unsigned char> rows(3 * w * h);
  // The picture is the same from top to bottom, so the row order does not matter. Columns 0 to 31
  // are black and 32 to 63 white.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) rows[3 * (r * w + c) + k] = c < w / 2 ? 0 : 255;
  ASSERT_TRUE(Global::SaveBMP(bmp.c_str(), rows.data(), w, h, 1));
  const CBatchRun r = Batch(
      {"--seed",        "1",  "--image", bmp,       "--level", "6",          "--depth-from-photo",
       "--depth-range", "0",  "10",      "--basis", "direct",  "--converge", "5",
       "--probe",       "10", "50",      "--probe", "90",      "50"});
  ASSERT_EQ(r.rc, 0) << r.err;
  double left = 0, right = 0;
  // The count of 2 requires the output to begin with both probe lines, in the order in which they
  // were asked for.
  ASSERT_EQ(std::sscanf(r.out.c_str(), "probe 10 50 %lf\nprobe 90 50 %lf", &left, &right), 2)
      << r.out;
  // The probes stand well away from the jump in the middle, where a smooth surface cannot follow
  // the picture.
  EXPECT_NEAR(left, 0.0, 0.2);
  EXPECT_NEAR(right, 10.0, 0.2);
}

}  // namespace

// --- the window's commands ------------------------------------------------------------

class DepthCommandTest : public DepthMapTest {
 public:
  void SetUp() override {
    // Level 4 keeps the grid small; these tests look at commands and history, not at the accuracy
    // of a solve.
    Build(WAVE_DIRECT, 4);
    WriteMapPng(*MakeMap(9, 9, Dome), file);
  }
  CTempDir dir;
  const std::string file = dir.File("map.png");
};

TEST_F(DepthCommandTest, LoadAndRemoveAreStepsThatUndoAndRedo) {
  CDepthMapping m;
  m.bRange = true;
  m.dZ0 = 1.0;
  m.dZ1 = 9.0;
  m.dWeight = 2.0;
  // The recording host answers the file chooser and the mapping dialog from these queues, so they
  // must be filled before the command runs.
  host.m_qFiles.push_back(file);
  host.m_qDepthMappings.push_back(m);
  CConsoleCapture console;
  LoadDepthMapCommand(*grid);
  ASSERT_TRUE(grid->m_pDepthMap);
  EXPECT_EQ(grid->m_pDepthMap->m_sFile, file);
  EXPECT_EQ(grid->m_pDepthMap->m_Mapping.dZ1, 9.0);
  EXPECT_EQ(grid->m_pDepthMap->m_Mapping.dWeight, 2.0);
  // The dialog is offered the map's own range: 0 ... 20 % of the side.
  EXPECT_EQ(host.CountCalls("AskDepthMapping 0 20"), 1);
  // The iteration count of -1 is the value Solve sets before it rebuilds the discretisation;
  // loading a map has to leave the grid in that state.
  EXPECT_EQ(grid->m_iNbIter, -1);
  EXPECT_EQ(grid->History().UndoName(), "load depth map");
  // A copy of the pointer, kept to show that undo and redo bring back this very map and do not
  // make another from the file.
  const auto loaded = grid->m_pDepthMap;

  RemoveDepthMapCommand(*grid);
  EXPECT_FALSE(grid->m_pDepthMap);
  EXPECT_EQ(grid->History().UndoName(), "remove depth map");
  ASSERT_TRUE(grid->History().Undo(*grid));
  EXPECT_EQ(grid->m_pDepthMap, loaded);
  // Undo must restore the solver's data along with the map: one right-hand side entry per active
  // point with a map, and none without one.
  EXPECT_EQ(grid->m_pfDepthRhs.size(), static_cast<size_t>(grid->m_iNbAPoints));
  ASSERT_TRUE(grid->History().Undo(*grid));
  EXPECT_FALSE(grid->m_pDepthMap);
  EXPECT_TRUE(grid->m_pfDepthRhs.empty());
  // Two undos have gone back before the load, so this redo repeats the load and not the removal.
  ASSERT_TRUE(grid->History().Redo(*grid));
  EXPECT_EQ(grid->m_pDepthMap, loaded);
  EXPECT_EQ(console.Count("Depth map\t\t" + file + ": 9 x 9 samples, black 1, white 9, weight 2\n"),
            1);
}

TEST_F(DepthCommandTest, ACancelABadFileOrBadValuesChangeNothing) {
  // The signature is a valid PNG one and the rest is not, so the content looks like a PNG and
  // fails while being read.
  WriteFile(dir.File("bad.png"), "\x89PNG\r\n\x1a\n damaged");
  CDepthMapping badWeight;
  badWeight.dWeight = 0.0;
  // Without an answer no mapping is queued, which the dialog reports as a cancel. An empty file
  // name likewise leaves the chooser without an answer.
  struct {
    const char* name;
    std::string file;
    bool answer;
    CDepthMapping mapping;
    std::string message;
  } cases[] = {
      {"chooser cancelled", "", false, {}, ""},
      {"dialog cancelled", file, false, {}, ""},
      {"a damaged file",
       dir.File("bad.png"),
       false,
       {},
       "The depth map " + dir.File("bad.png") + " cannot be read: "},
      {"a weight of 0", file, true, badWeight, "The depth map was not taken: the weight must be"},
  };
  for (const auto& c : cases) {
    host.m_vMessages.clear();
    if (!c.file.empty()) host.m_qFiles.push_back(c.file);
    if (c.answer) host.m_qDepthMappings.push_back(c.mapping);
    // The number of undo steps is compared before and after, so that a refused load does not leave
    // an empty step in the history.
    const size_t steps = grid->History().UndoCount();
    CConsoleCapture quiet;
    LoadDepthMapCommand(*grid);
    EXPECT_FALSE(grid->m_pDepthMap) << c.name;
    EXPECT_EQ(grid->History().UndoCount(), steps) << c.name;
    // A cancel is the user's choice and brings no message; a failure brings exactly one.
    if (c.message.empty()) {
      EXPECT_TRUE(host.m_vMessages.empty()) << c.name;
    } else {
      ASSERT_EQ(host.m_vMessages.size(), 1u) << c.name;
      // rfind with position 0 tests for a prefix, so the reason that follows the fixed words is
      // left open.
      EXPECT_EQ(host.m_vMessages[0].rfind(c.message, 0), 0u) << host.m_vMessages[0];
    }
  }
  // Without a photograph its brightness cannot serve.
  host.m_vMessages.clear();
  DepthMapFromPhotographCommand(*grid);
  EXPECT_FALSE(grid->m_pDepthMap);
  ASSERT_EQ(host.m_vMessages.size(), 1u);
  EXPECT_EQ(host.m_vMessages[0],
            "The photograph cannot serve as the depth map: no photograph is loaded.");
}
