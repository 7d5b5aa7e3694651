// The conjugate-residual slice: it finds the constrained minimiser (against
// an exact dense solve of the same saddle-point system, and a plane for
// planar constraints), it keeps to its iteration budget, it stops on a
// vanishing residual, and a code posted in mid-slice ends the slice without
// spoiling the iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

const int kModes[3] = {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW};

// The world is one unit per grid step, the order of the default scene's
// cells. The energy's weights go with the inverse fourth power of the cell
// width: on a 100 units wide world an eight-step grid has weights near 1e-5
// against constraint rows near 10, and rounding alone then keeps any
// iteration some 1e-6 of the height range away from the exact solution.
struct GridShape {
  std::string name;
  int maxLevel, baseLevel;
  std::function<void(CSaveQuadT*)> refine;  // null: uniform
  double World() const { return 1 << maxLevel; }
};

std::vector<GridShape> Shapes() {
  auto adaptive = [](CSaveQuadT* root) {
    root->m_pChild[0]->subdiv();
    root->m_pChild[0]->m_pChild[2]->subdiv();
    root->m_pChild[3]->subdiv();
  };
  return {{"uniform level 3", 3, 3, nullptr}, {"adaptive", 4, 2, adaptive}};
}

// Dense Gaussian elimination with partial pivoting; A is row-major n x n.
std::vector<double> DenseSolve(std::vector<double> A, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(A[r * n + c]) > std::fabs(A[piv * n + c])) piv = r;
    for (int k = 0; k < n; ++k) std::swap(A[c * n + k], A[piv * n + k]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double f = A[r * n + c] / A[c * n + c];
      if (f == 0.0) continue;
      for (int k = c; k < n; ++k) A[r * n + k] -= f * A[c * n + k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= A[r * n + k] * x[k];
    x[r] = s / A[r * n + r];
  }
  return x;
}

class SolverTest : public ::testing::Test {
 protected:
  void Build(const GridShape& s) {
    g_iMaxLevel = s.maxLevel;
    g_iBaseLevel = s.baseLevel;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    world = s.World();
    grid->SetBoundingBox(0.0, world, 0.0, world);
    if (s.refine) {
      s.refine(grid->m_pSaveQuadT);
      grid->SetDiscMap();
    }
  }

  // Positions in fractions of the world's width.
  void AddPosition(double x, double y, double h) {
    AddPositionConstraint(*grid, x * world, y * world, h);
  }
  void AddNormal(double x, double y, double gx, double gy) {
    AddNormalConstraint(*grid, x * world, y * world, gx, gy);
  }

  // Assembles the energy and the constraint rows of the lists, sizes the
  // multipliers, and starts from small random coefficients.
  void Assemble(unsigned seed) {
    CConsoleCapture quiet;
    grid->m_iNbIter = -1;
    grid->SetSparseH();
    RandomStart(seed);
  }

  void RandomStart(unsigned seed) {
    srand(seed);
    for (int k = 0; k < grid->m_iNbAPoints; ++k) grid->m_pfWaveCoef[k] = (rand() % 1000) * 1e-4;
    grid->ResizeLambda();
    grid->m_iNbIter = 0;
  }

  // Runs slices until the solver stops itself or the budget is spent.
  void Solve(int maxIterations) {
    CConsoleCapture quiet;
    grid->m_iNbIterPerStep = 199;
    grid->m_bRunSolver = 1;
    while (grid->m_bRunSolver && grid->m_iNbIter < maxIterations) grid->IterateSolver();
    stopMessage = quiet.Text();
  }
  std::string stopMessage;  // what the last Solve wrote

  std::vector<double> Heights() const {
    std::vector<double> h(grid->m_pfWaveCoef.begin(),
                          grid->m_pfWaveCoef.begin() + grid->m_iNbAPoints);
    grid->invWTimes(h.data());
    return h;
  }

  double Energy(const std::vector<double>& h) const {
    double e = 0.0;
    for (int i = 0; i < grid->m_iNbAPoints; ++i) e += h[i] * grid->m_SparseH[i].Dot(h.data());
    return e;
  }

  // The nodal heights of the exact solution of [H G'; G 0] [h; mu] = [0; b].
  std::vector<double> ExactHeights() const {
    const int n = grid->m_iNbAPoints, m = grid->m_iNbConstraints, N = n + m;
    std::vector<double> A(static_cast<size_t>(N) * N, 0.0), rhs(N, 0.0);
    for (int i = 0; i < n; ++i)
      for (const CSparseEntry& e : grid->m_SparseH[i]) A[i * N + e.m_iColumn] += e.m_dValue;
    for (int k = 0; k < m; ++k) {
      for (const CSparseEntry& e : grid->m_SparseC[k].m_vEntries) {
        A[(n + k) * N + e.m_iColumn] += e.m_dValue;
        A[e.m_iColumn * N + n + k] += e.m_dValue;
      }
      rhs[n + k] = grid->m_pfCstrValues[k];
    }
    std::vector<double> x = DenseSolve(A, rhs);
    x.resize(n);
    return x;
  }

  int Pos(int k) const {
    return grid->Index(static_cast<int>(grid->m_pfHPoints[2 * k]),
                       static_cast<int>(grid->m_pfHPoints[2 * k + 1]));
  }

  // A system made by hand, independent of the energy's assembly: H is the
  // graph Laplacian of the leaf sides (constants are its null space) and two
  // rows fix weighted sums of a few points.
  void HandMadeSystem() {
    const int n = grid->m_iNbAPoints;
    std::vector<CSparseRow> H(n);
    auto link = [&](int i0, int j0, int i1, int j1) {
      const int a = grid->m_piHNumber[grid->Index(i0, j0)],
                b = grid->m_piHNumber[grid->Index(i1, j1)];
      H[a].Add(a, 1.0);
      H[b].Add(b, 1.0);
      H[a].Add(b, -1.0);
      H[b].Add(a, -1.0);
    };
    grid->m_pQuadTree->ForEachLeaf([&](CQuadT* c) {
      link(c->m_iI0, c->m_iJ0, c->m_iI1, c->m_iJ0);
      link(c->m_iI0, c->m_iJ1, c->m_iI1, c->m_iJ1);
      link(c->m_iI0, c->m_iJ0, c->m_iI0, c->m_iJ1);
      link(c->m_iI1, c->m_iJ0, c->m_iI1, c->m_iJ1);
    });
    grid->m_SparseH.Assign(H.data(), n);
    grid->m_SparseC.assign(2, CSparseRow());
    grid->m_pfCstrValues.assign(2, 0.0);
    grid->m_SparseC[0].Add(0, 10.0);
    grid->m_SparseC[0].Add(n - 1, 5.0);
    grid->m_pfCstrValues[0] = 30.0;
    grid->m_SparseC[1].Add(n / 2, -10.0);
    grid->m_SparseC[1].Add(n / 3, 10.0);
    grid->m_pfCstrValues[1] = 7.0;
    grid->m_iNbConstraints = 2;
  }

  double Range(const std::vector<double>& h) const {
    const auto mm = std::minmax_element(h.begin(), h.end());
    return std::max(*mm.second - *mm.first, 1e-300);
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
  double world = 100.0;
};

double MaxDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

TEST_F(SolverTest, NoConstraintsAndZeroCoefficientsStopAtTheFirstIteration) {
  Build(Shapes()[0]);
  {
    CConsoleCapture quiet;
    grid->m_iNbIter = -1;
    grid->SetSparseH();
  }
  grid->m_lstPointCstr.clear();
  grid->m_iNbConstraints = 0;
  grid->ResizeLambda();
  std::fill(grid->m_pfWaveCoef.begin(), grid->m_pfWaveCoef.end(), 0.0);
  grid->m_iNbIter = 0;
  grid->m_bRunSolver = 1;
  g_iSolverState = SOLVER_RUNNING;
  CConsoleCapture console;
  grid->IterateSolver();
  EXPECT_EQ(console.Text(), "|r_rr| is too small 0\n");
  EXPECT_EQ(grid->m_iNbIter, 1);
  EXPECT_EQ(grid->m_bRunSolver, 0);
  EXPECT_EQ(g_iSolverState, SOLVER_CONVERGED);
}

TEST_F(SolverTest, OneCallKeepsToItsIterationBudget) {
  Build(Shapes()[0]);
  HandMadeSystem();
  RandomStart(1);
  CConsoleCapture quiet;
  grid->IterateSolver();
  EXPECT_EQ(grid->m_iNbIter, 10);  // the default budget of 9 gives 10
  grid->m_iNbIterPerStep = 2;
  grid->IterateSolver();
  EXPECT_EQ(grid->m_iNbIter, 13);
  // A negative budget does nothing but the restart.
  grid->m_iNbIterPerStep = -1;
  grid->m_iNbIter = 0;
  grid->IterateSolver();
  EXPECT_EQ(grid->m_iNbIter, 0);
  EXPECT_EQ(grid->m_bRunSolver, 1);
}

TEST_F(SolverTest, AHandMadeSystemIsSolvedExactly) {
  for (const GridShape& s : Shapes())
    for (int mode : kModes) {
      SCOPED_TRACE(s.name + ", mode " + std::to_string(mode));
      Build(s);
      grid->m_iWaveMode = mode;
      HandMadeSystem();
      RandomStart(2);
      Solve(20000);
      const std::vector<double> exact = ExactHeights(), h = Heights();
      EXPECT_LT(MaxDiff(h, exact), 1e-6 * Range(exact));
    }
}

// A code posted during a slice ends it after the current iteration; the
// next tick carries the code out and continues the same iteration, which
// then matches a run that was never interrupted.
TEST_F(SolverTest, ACodePostedInMidSliceEndsItWithoutSpoilingTheIteration) {
  struct Run {
    std::vector<double> coef, lambda;
    int iter;
  };
  auto run = [&](bool disturb) {
    Build(Shapes()[1]);
    HandMadeSystem();
    RandomStart(3);
    g_bUINotReady = 0;
    struct Hook {
      CGrid* grid;
      int fired;
    } hook{grid.get(), 0};
    if (disturb) {
      host.m_pOnCheckData = &hook;
      host.m_pfnOnCheck = [](void* d) {
        Hook* h = static_cast<Hook*>(d);
        if (h->grid->m_iNbIter == 4 && !h->fired) {
          h->fired = 1;
          h->grid->Post(OP_LOAD_IMAGE);
        }
      };
    }
    CConsoleCapture quiet;
    // One iteration first, so that the ticks continue the hand-made system
    // instead of rebuilding the constraint rows from the lists.
    grid->m_iNbIterPerStep = 0;
    grid->IterateSolver();
    grid->m_iNbIterPerStep = 9;
    grid->UpdateGrid();
    if (disturb) {
      EXPECT_EQ(grid->m_iNbIter, 4);
      EXPECT_EQ(grid->Next_Operation, OP_LOAD_IMAGE);
    } else {
      EXPECT_EQ(grid->m_iNbIter, 11);
      grid->m_iNbIterPerStep = 2;
    }
    grid->UpdateGrid();
    EXPECT_EQ(grid->Next_Operation, OP_NONE);
    host.m_pfnOnCheck = nullptr;
    Run r{std::vector<double>(grid->m_pfWaveCoef.begin(),
                              grid->m_pfWaveCoef.begin() + grid->m_iNbAPoints),
          grid->m_pfLambda, grid->m_iNbIter};
    g_bUINotReady = 1;
    return r;
  };
  const Run disturbed = run(true);
  const Run plain = run(false);
  EXPECT_EQ(disturbed.iter, 14);
  EXPECT_EQ(plain.iter, 14);
  EXPECT_EQ(disturbed.coef, plain.coef);
  EXPECT_EQ(disturbed.lambda, plain.lambda);
}

// A basis change from an event handler re-expresses the coefficients: the
// slice must stop rather than go on with search vectors of the old basis.
TEST_F(SolverTest, ABasisChangeInMidSliceRestartsTheIteration) {
  Build(Shapes()[1]);
  AddPosition(0.2, 0.2, 5.0);
  AddPosition(0.75, 0.25, -3.0);
  AddPosition(0.5, 0.8, 8.0);
  Assemble(6);
  g_bUINotReady = 0;
  host.m_pOnCheckData = grid.get();
  host.m_pfnOnCheck = [](void* d) {
    CGrid* g = static_cast<CGrid*>(d);
    if (g->m_iNbIter == 3 && g->m_iWaveMode == WAVE_NEW) g->SetBasisMode(WAVE_SIMPLE);
  };
  {
    CConsoleCapture quiet;
    grid->IterateSolver();
  }
  host.m_pfnOnCheck = nullptr;
  EXPECT_EQ(grid->m_iWaveMode, WAVE_SIMPLE);
  EXPECT_EQ(grid->m_iNbIter, 0);
  Solve(20000);
  const std::vector<double> exact = ExactHeights(), h = Heights();
  EXPECT_LT(MaxDiff(h, exact), 1e-6 * Range(exact));
}

// Position constraints on one plane, with and without normal constraints of
// its slopes: the minimiser is that plane, whose energy is zero.
TEST_F(SolverTest, PlanarConstraintsGiveThePlane) {
  for (int withNormals = 0; withNormals < 2; ++withNormals)
    for (const GridShape& s : Shapes())
      for (int mode : kModes) {
        SCOPED_TRACE(s.name + ", mode " + std::to_string(mode) + (withNormals ? ", normals" : ""));
        Build(s);
        grid->m_iWaveMode = mode;
        // h = a + b x + c y in world units
        const double a = 2.0, b = 3.0 / world, c = -1.5 / world;
        auto plane = [&](double x, double y) { return a + b * x * world + c * y * world; };
        AddPosition(0.2, 0.15, plane(0.2, 0.15));
        AddPosition(0.8, 0.3, plane(0.8, 0.3));
        AddPosition(0.4, 0.85, plane(0.4, 0.85));
        if (withNormals) {
          AddNormal(0.6, 0.6, b, c);
          AddNormal(0.125, 0.7, b, c);
        }
        Assemble(4);
        ASSERT_EQ(grid->m_iNbConstraints, withNormals ? 7 : 3);
        Solve(20000);
        const std::vector<double> h = Heights();
        std::vector<double> target(h.size());
        for (size_t k = 0; k < h.size(); ++k)
          target[k] = plane(grid->UToWorld(grid->m_pfHPoints[2 * k]) / world,
                            grid->VToWorld(grid->m_pfHPoints[2 * k + 1]) / world);
        const double range = Range(target);
        EXPECT_LT(MaxDiff(h, target), 1e-6 * range);
        EXPECT_LT(std::fabs(Energy(h)), 1e-6 * range * range);
      }
}

// Constraints no plane meets: the heights are those of an exact dense solve
// of the same saddle-point system.
TEST_F(SolverTest, NonPlanarConstraintsMatchAnExactSolve) {
  for (const GridShape& s : Shapes())
    for (int mode : kModes) {
      SCOPED_TRACE(s.name + ", mode " + std::to_string(mode));
      Build(s);
      grid->m_iWaveMode = mode;
      AddPosition(0.2, 0.2, 5.0);
      AddPosition(0.75, 0.25, -3.0);
      AddPosition(0.5, 0.8, 8.0);
      AddPosition(0.55, 0.45, 12.0);
      AddNormal(0.3, 0.6, 4.0 / world, -2.0 / world);
      Assemble(5);
      ASSERT_EQ(grid->m_iNbConstraints, 6);
      Solve(20000);
      const std::vector<double> exact = ExactHeights(), h = Heights();
      EXPECT_LT(MaxDiff(h, exact), 1e-6 * Range(exact))
          << grid->m_iNbIter << " iterations; " << stopMessage;
    }
}

}  // namespace
