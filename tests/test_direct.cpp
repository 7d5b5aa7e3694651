// The direct solve mode and the iteration's stop: on a table of scenes the
// direct surface is the iterative modes' converged surface, a plane stays a
// plane to rounding, re-solves after a value change or a move reuse the
// factorisation, and after a height edit or a move the iterative modes stop
// only when they are within 1e-6 of the height range of an exact solve.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "solver/Contour.h"
#include "solver/DirectSolver.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

// The constrained minimum of the grid's system by a dense LU of the whole
// bordered matrix [H G'; G 0]: a reference that shares nothing with the
// direct solver.
std::vector<double> DenseSolve(const CGrid& g) {
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n + m, n + m);
  Eigen::VectorXd b = Eigen::VectorXd::Zero(n + m);
  for (int i = 0; i < n; ++i)
    for (const CSparseEntry& e : g.m_SparseH[i]) K(i, e.m_iColumn) += e.m_dValue;
  for (int k = 0; k < m; ++k) {
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries) {
      K(n + k, e.m_iColumn) += e.m_dValue;
      K(e.m_iColumn, n + k) += e.m_dValue;
    }
    b[n + k] = g.m_pfCstrValues[k];
  }
  const Eigen::VectorXd x = K.fullPivLu().solve(b);
  return std::vector<double>(x.data(), x.data() + n);
}

const int kIterativeModes[] = {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW};

std::string ModeName(int mode) {
  switch (mode) {
    case WAVE_NONE:
      return "WAVE_NONE";
    case WAVE_SIMPLE:
      return "WAVE_SIMPLE";
    case WAVE_NEW:
      return "WAVE_NEW";
    default:
      return "WAVE_DIRECT";
  }
}

// A scene on a 17 x 17 grid over 0..width: constraints and curves in
// fractions of the width, heights in world units.
struct CScene {
  std::string name;
  std::function<void(class DirectTest&)> make;
};

class DirectTest : public ::testing::Test {
 public:
  void Build(int baseLevel, int mode, double width = 100.0) {
    g_iMaxLevel = 4;
    g_iBaseLevel = baseLevel;
    world = width;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    grid->SetBoundingBox(0.0, width, 0.0, width);
    grid->m_iWaveMode = mode;
  }
  CPointCstr& AddPosition(double x, double y, double h) {
    return AddPositionConstraint(*grid, x * world, y * world, h);
  }
  void AddNormal(double x, double y, double gx, double gy) {
    AddNormalConstraint(*grid, x * world, y * world, gx, gy);
  }
  CCntrCtrl& AddCurve(int type, const std::vector<std::pair<double, double>>& nodes) {
    auto curve = std::make_unique<CCntrCtrl>();
    curve->m_iType = type;
    for (const auto& p : nodes) {
      auto n = std::make_unique<CCntrNode>();
      n->m_dX = p.first * world;
      n->m_dY = p.second * world;
      curve->m_lstNodes.push_back(std::move(n));
    }
    grid->m_lstCurves.push_back(std::move(curve));
    return *grid->m_lstCurves.back();
  }
  // The map and the system rebuilt, every coefficient 0 and the
  // multipliers drawn as the tick draws them.
  void Assemble() {
    CConsoleCapture quiet;
    grid->Next_Operation = OP_NONE;  // the rebuild the reset posted is done here
    std::fill(grid->m_pfWaveCoefGrid.begin(), grid->m_pfWaveCoefGrid.end(), 0.0);
    grid->SetDiscMap();
    std::fill(grid->m_pfWaveCoef.begin(), grid->m_pfWaveCoef.end(), 0.0);
    grid->ResizeLambda();
    grid->m_iNbIter = 0;
  }
  // Ticks until the solver stops itself; false when the cap comes first.
  bool Run(int maxTicks = 20000) {
    CConsoleCapture console;
    grid->m_bRunSolver = 1;
    g_iSolverState = SOLVER_RUNNING;
    for (int t = 0; t < maxTicks && grid->m_bRunSolver; ++t) grid->UpdateGrid();
    log = console.Text();
    return grid->m_bRunSolver == 0;
  }
  std::vector<double> Heights() const {
    return std::vector<double>(grid->m_pfHeights.begin(),
                               grid->m_pfHeights.begin() + grid->m_iNbAPoints);
  }
  // The exact nodal heights of the system as it stands, by a fresh solver.
  std::vector<double> Exact() const {
    CDirectSolver solver;
    EXPECT_TRUE(solver.Prepare(grid->m_SparseH, grid->m_SparseC.data(), grid->m_iNbConstraints));
    std::vector<double> h(grid->m_iNbAPoints, 0.0), mu(grid->m_iNbConstraints);
    EXPECT_TRUE(solver.Solve(nullptr, grid->m_pfCstrValues.data(), h.data(), mu.data()));
    return h;
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  double world = 100.0;
  std::string log;
};

double Range(const std::vector<double>& h) {
  const auto mm = std::minmax_element(h.begin(), h.end());
  return *mm.second - *mm.first;
}

double MaxDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

double Plane(double x, double y) { return 2.0 + 3.0 * x - 1.5 * y; }

std::vector<CScene> Scenes() {
  return {
      {"plane",
       [](DirectTest& t) {
         t.AddPosition(0.2, 0.15, Plane(0.2, 0.15));
         t.AddPosition(0.8, 0.3, Plane(0.8, 0.3));
         t.AddPosition(0.4, 0.85, Plane(0.4, 0.85));
       }},
      {"tent",
       [](DirectTest& t) {
         t.AddPosition(0.5, 0.5, 20.0);
         for (auto xy : {std::make_pair(0.1, 0.1), {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}})
           t.AddPosition(xy.first, xy.second, 0.0);
       }},
      {"[p] step",
       [](DirectTest& t) {
         for (auto xy : {std::make_pair(0.25, 0.25), {0.75, 0.25}, {0.5, 0.375}})
           t.AddPosition(xy.first, xy.second, 0.0);
         for (auto xy : {std::make_pair(0.25, 0.75), {0.75, 0.75}, {0.5, 0.625}})
           t.AddPosition(xy.first, xy.second, 20.0);
         t.AddCurve(CURVE_POSITION, {{-0.1, 0.53125}, {1.1, 0.53125}});
       }},
      {"[n] roof",
       [](DirectTest& t) {
         for (auto xy : {std::make_pair(0.125, 0.125), {0.375, 0.125}, {0.25, 0.75}})
           t.AddPosition(xy.first, xy.second, 50 * xy.first);
         for (auto xy : {std::make_pair(0.625, 0.125), {0.875, 0.125}, {0.75, 0.75}})
           t.AddPosition(xy.first, xy.second, 50 * (1 - xy.first));
         t.AddCurve(CURVE_NORMAL, {{0.5, 0.0}, {0.5, 1.0}});
       }},
      {"[f] fairness",
       [](DirectTest& t) {
         t.AddPosition(0.5, 0.5, 20.0);
         for (auto xy :
              {std::make_pair(0.125, 0.125), {0.875, 0.125}, {0.125, 0.875}, {0.875, 0.875}})
           t.AddPosition(xy.first, xy.second, 0.0);
         CCntrCtrl& c = t.AddCurve(CURVE_FAIRNESS, {{0.0625, 0.5}, {0.9375, 0.5}});
         for (auto& n : c.m_lstNodes) n->m_dCurvLeft = n->m_dCurvRight = 1000.0;
       }},
      {"normals",
       [](DirectTest& t) {
         t.AddPosition(0.2, 0.2, 5.0);
         t.AddPosition(0.75, 0.25, -3.0);
         t.AddPosition(0.5, 0.8, 8.0);
         t.AddNormal(0.3, 0.6, 0.04, -0.02);
         t.AddNormal(0.7, 0.6, -0.03, 0.05);
       }},
      // Fewer constraints than the planes need: from a zero start both the
      // iteration and the direct solve keep what the rows leave free at
      // its smallest, here the flat surface.
      {"one constraint", [](DirectTest& t) { t.AddPosition(0.5, 0.5, 7.0); }},
      {"none", [](DirectTest&) {}},
  };
}

// Determined scenes: the direct surface is the converged one, whatever the
// start. The last two leave planes free; the minimum is then a family, and
// the direct solve started from the iteration's converged surface keeps it.
TEST_F(DirectTest, TheDirectSurfaceIsTheIterativeModesConvergedSurface) {
  const std::vector<CScene> scenes = Scenes();
  for (size_t s = 0; s < scenes.size(); ++s)
    for (int baseLevel : {2, 4}) {
      const bool determined = s + 2 < scenes.size();
      Build(baseLevel, WAVE_DIRECT);
      scenes[s].make(*this);
      Assemble();
      ASSERT_TRUE(Run(3));
      EXPECT_EQ(g_iSolverState, SOLVER_CONVERGED);
      EXPECT_EQ(grid->m_iNbIter, 1);
      const std::vector<double> direct = Heights();
      const double scale = std::max(Range(direct), 1.0);
      for (int mode : kIterativeModes) {
        SCOPED_TRACE(scenes[s].name + ", base level " + std::to_string(baseLevel) + ", " +
                     ModeName(mode));
        Build(baseLevel, mode);
        scenes[s].make(*this);
        Assemble();
        // Where planes are free, rounding moves the iteration along them,
        // which may hold it short of the tolerance: it then runs on (and
        // would stop, saying so); 600 ticks bring it to that level.
        if (determined) {
          ASSERT_TRUE(Run()) << log;
        } else {
          Run(600);
        }
        const std::vector<double> iterated = Heights();
        if (determined) {
          EXPECT_EQ(g_iSolverState, SOLVER_CONVERGED) << log;
          EXPECT_LT(MaxDiff(iterated, direct), 1e-6 * scale) << log;
        }
        {
          CConsoleCapture quiet;
          grid->SetBasisMode(WAVE_DIRECT);
        }
        ASSERT_TRUE(Run(3));
        EXPECT_LT(MaxDiff(Heights(), iterated), 1e-6 * std::max(Range(iterated), 1.0));
      }
    }
}

// Planar targets, with and without normal constraints of the plane's
// slopes, on a coarse and a refined grid: the direct mode gives the plane
// to rounding.
TEST_F(DirectTest, APlaneStaysAPlane) {
  for (int withNormals = 0; withNormals < 2; ++withNormals)
    for (int baseLevel : {2, 4}) {
      SCOPED_TRACE(std::to_string(baseLevel) + (withNormals ? ", normals" : ""));
      Build(baseLevel, WAVE_DIRECT);
      Scenes()[0].make(*this);
      if (withNormals) {
        AddNormal(0.6, 0.6, 3.0 / world, -1.5 / world);
        AddNormal(0.125, 0.7, 3.0 / world, -1.5 / world);
      }
      Assemble();
      ASSERT_TRUE(Run(3));
      const std::vector<double> h = Heights();
      double worst = 0.0;
      for (int k = 0; k < grid->m_iNbAPoints; ++k) {
        const double x = grid->UToWorld(grid->m_pfHPoints[2 * k]) / world;
        const double y = grid->VToWorld(grid->m_pfHPoints[2 * k + 1]) / world;
        worst = std::max(worst, std::fabs(h[k] - Plane(x, y)));
      }
      EXPECT_LT(worst, 1e-11 * Range(h));
    }
}

// After the first solve, a new height and a moved constraint are answered
// without a new factorisation, and each answer is the exact one.
TEST_F(DirectTest, ReSolvesReuseTheFactorisation) {
  Build(4, WAVE_DIRECT);
  Scenes()[5].make(*this);
  Assemble();
  ASSERT_TRUE(Run(3));
  ASSERT_EQ(grid->Direct().Factorisations(), 1);
  CPointCstr& c = *grid->m_lstPointCstr.front();
  c.m_iSelect = 2;
  struct Edit {
    std::string name;
    std::function<void()> apply;
  };
  const std::vector<Edit> edits = {
      {"height", [&] { grid->SetSelectedHeight(9.0); }},
      {"move", [&] { grid->MoveSelectedPointCstr(7.3, -4.1); }},
      {"move again", [&] { grid->MoveSelectedPointCstr(-2.0, 11.0); }}};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.apply();
    ASSERT_TRUE(Run(3));
    EXPECT_EQ(grid->Direct().Factorisations(), 1);
    const std::vector<double> h = Heights(), exact = Exact();
    EXPECT_LT(MaxDiff(h, exact), 1e-9 * Range(exact));
    EXPECT_NEAR(grid->SurfaceHeightAt(c.m_dX, c.m_dY), c.m_dHeight, 1e-9 * Range(exact));
  }
}

// The iterative modes after an edit: they stop by themselves, reporting
// convergence, and only within 1e-6 of the range of the exact solution, in
// world units of different sizes.
TEST_F(DirectTest, AfterAnEditTheIterationStopsOnlyWhenItIsWithinTheTolerance) {
  const std::vector<CScene> scenes = Scenes();
  for (double width : {100.0, 1.0})
    for (int s : {1, 5})
      for (int mode : kIterativeModes)
        for (int edit = 0; edit < 2; ++edit) {
          SCOPED_TRACE(scenes[s].name + ", width " + std::to_string(width) + ", " + ModeName(mode) +
                       (edit ? ", move" : ", height"));
          Build(4, mode, width);
          scenes[s].make(*this);
          Assemble();
          ASSERT_TRUE(Run());
          CPointCstr& c = *grid->m_lstPointCstr.front();
          c.m_iSelect = 2;
          if (edit)
            grid->MoveSelectedPointCstr(0.07 * width, 0.04 * width);
          else
            grid->SetSelectedHeight(c.m_dHeight + 3.0);
          ASSERT_TRUE(Run()) << log;
          EXPECT_EQ(g_iSolverState, SOLVER_CONVERGED) << log;
          const std::vector<double> exact = Exact();
          EXPECT_LE(MaxDiff(Heights(), exact), 1e-6 * Range(exact)) << log;
        }
}

// Finite numbers the model cannot compute with (a target of 1e307 on a
// world a thousandth wide makes the energy overflow) stop the solver with a
// message; the surface stays finite.
TEST_F(DirectTest, AnOverflowStopsTheSolverAndKeepsAFiniteSurface) {
  for (int mode : {WAVE_NEW, WAVE_DIRECT}) {
    SCOPED_TRACE(ModeName(mode));
    Build(2, mode, 1e-3);
    AddPosition(0.5, 0.5, 1e307);
    AddPosition(0.2, 0.2, 0.0);
    Assemble();
    Run(200);
    EXPECT_EQ(grid->m_bRunSolver, 0);
    EXPECT_NE(g_iSolverState, SOLVER_CONVERGED) << log;
    EXPECT_NE(log.find("finite"), std::string::npos) << log;
    for (int k = 0; k < grid->m_iNbAPoints; ++k)
      ASSERT_TRUE(std::isfinite(grid->m_pfHeights[k])) << k;
    for (double l : grid->m_pfLambda) ASSERT_TRUE(std::isfinite(l));
  }
}

// Many constraint rows, as a user's scene holds them: the first solve, a
// move of one constraint, the removal of another and a new one each give
// the dense reference's surface, on a coarse and on a refined grid.
TEST_F(DirectTest, ManyConstraintsGiveTheDenseSolution) {
  for (int baseLevel : {3, 4}) {
    SCOPED_TRACE("base level " + std::to_string(baseLevel));
    Build(baseLevel, WAVE_DIRECT);
    for (int k = 0; k < 40; ++k) {
      const double x = 0.05 + 0.9 * ((k * 37) % 41) / 41.0, y = 0.05 + 0.9 * ((k * 11) % 43) / 43.0;
      if (k % 3 == 2)
        AddNormal(x, y, 0.01 * (k % 5) - 0.02, 0.015 * (k % 4) - 0.02);
      else
        AddPosition(x, y, 10.0 * std::sin(0.7 * k));
    }
    Assemble();
    ASSERT_TRUE(Run(3));
    ASSERT_GE(grid->m_iNbConstraints, 40);
    struct Edit {
      std::string name;
      std::function<void()> apply;
    };
    const std::vector<Edit> edits = {{"first solve", [] {}},
                                     {"move", [&] { grid->MoveSelectedPointCstr(3.1, -2.3); }},
                                     {"remove", [&] { grid->DeleteSelectedPointCstr(); }},
                                     {"add", [&] { AddPosition(0.52, 0.47, -6.0); }}};
    grid->m_lstPointCstr.front()->m_iSelect = 2;
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.name);
      e.apply();
      ASSERT_TRUE(Run(3));
      const std::vector<double> dense = DenseSolve(*grid);
      EXPECT_LT(MaxDiff(Heights(), dense), 1e-9 * std::max(Range(dense), 1.0));
    }
    EXPECT_EQ(grid->Direct().Factorisations(), 1);
  }
}

// The window's host: the exact solves (the direct mode, the iteration's
// convergence measure) run on a worker thread while the ticks go on.
class CBackgroundHost : public CRecordingHost {
 public:
  bool SolveInBackground() override { return true; }
};

// A worker thread changes no result: the direct surface is the same, and
// the iteration stops within the tolerance of the same minimum, before and
// after an edit (a constraint's new height).
TEST_F(DirectTest, SolvesOnAWorkerThreadGiveTheSameSurfaces) {
  const std::vector<CScene> scenes = Scenes();
  CBackgroundHost background;
  for (int s : {1, 5})
    for (int mode : {WAVE_NEW, WAVE_DIRECT}) {
      SCOPED_TRACE(scenes[s].name + ", " + ModeName(mode));
      std::vector<double> surfaces[2][2];  // [worker][before, after the edit]
      for (int worker = 0; worker < 2; ++worker) {
        Build(4, mode);
        if (worker) grid->SetHost(&background);
        scenes[s].make(*this);
        Assemble();
        for (int edit = 0; edit < 2; ++edit) {
          if (edit) {
            CPointCstr& c = *grid->m_lstPointCstr.front();
            c.m_iSelect = 2;
            grid->SetSelectedHeight(c.m_dHeight + 3.0);
          }
          // Ticks go on while the worker solves: the cap is on the clock.
          CConsoleCapture console;
          grid->m_bRunSolver = 1;
          g_iSolverState = SOLVER_RUNNING;
          const auto t0 = std::chrono::steady_clock::now();
          while (grid->m_bRunSolver &&
                 std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
            grid->UpdateGrid();
          ASSERT_EQ(g_iSolverState, SOLVER_CONVERGED) << console.Text();
          surfaces[worker][edit] = Heights();
        }
        EXPECT_FALSE(grid->m_SolverJob.Busy());
      }
      for (int edit = 0; edit < 2; ++edit) {
        const double range = std::max(Range(surfaces[0][edit]), 1.0);
        const double tolerance = mode == WAVE_DIRECT ? 1e-9 : 2e-6;
        EXPECT_LT(MaxDiff(surfaces[1][edit], surfaces[0][edit]), tolerance * range)
            << (edit ? "after the edit" : "first");
      }
      grid->SetHost(&host);
    }
}

}  // namespace
