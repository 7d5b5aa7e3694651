// Solver benchmark: on the default grid (max level 7, base level 5, world
// 0..100) and on the fully refined one (level 7, the high resolution's
// subdivision), with 10 and 100 random point constraints (half position,
// half normal), each basis mode iterates from the start-up scene's small
// random values until the constraint rows are met to 1e-6 of the height
// range and the heights are within 1e-6 of the height range of the exact
// solution. It prints the iterations (in slices of 10, as the GUI ticks run
// them) and the time of the slices alone (the convergence test between
// slices is not timed), and the time of an
// exact sparse direct solve (Eigen's SparseLU on the same saddle-point
// system) when Eigen was found at configure time. Last, it ticks the default
// start-up scene (no constraints) and tells when "|r_rr| is too small " fires.
//
// Usage: bench_solver [MAX_ITERATIONS [MAX_TICKS]]   (20000 and 20000)
//        bench_solver direct [iterate [M]]   the direct mode at max levels 6-8:
//            first solve, re-solve after a value change and after a move,
//            memory, SparseLU, and (with "iterate") WAVE_NEW to 1e-6
//        bench_solver hash   a hash of the assembled systems of 12 scenes
//        bench_solver tick   one WAVE_NEW tick at max levels 6-8
//        bench_solver rebuild [M]   SetDiscMap and SetSparseH at max levels 6-8
//            (or at M alone)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef PHOTORELIEF_HAVE_EIGEN
#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#endif

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "solver/Contour.h"
#include "solver/DirectSolver.h"
#include "solver/PointCstr.h"

#ifdef PHOTORELIEF_HAVE_CHOLMOD
#include <cholmod.h>

#include <Eigen/SparseCore>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Silences the model's console trace while alive.
class CQuiet {
 public:
  CQuiet() : m_pOld(std::cout.rdbuf(m_Sink.rdbuf())) {}
  ~CQuiet() { std::cout.rdbuf(m_pOld); }
  std::string Text() const { return m_Sink.str(); }

 private:
  std::ostringstream m_Sink;
  std::streambuf* m_pOld;
};

double Uniform(double lo, double hi) { return lo + (hi - lo) * (rand() / (RAND_MAX + 1.0)); }

// A grid in the start-up state with `count` random constraints, the system
// assembled, the multipliers sized and the iteration about to restart.
std::unique_ptr<CGrid> MakeScene(int baseLevel, int count, unsigned seed, int maxLevel = 7) {
  CQuiet quiet;
  g_iMaxLevel = maxLevel;
  g_iBaseLevel = baseLevel;
  srand(seed);
  auto grid = std::make_unique<CGrid>();
  grid->Reset();
  for (int k = 0; k < count; ++k) {
    auto r = std::make_unique<CPointCstr>();
    r->m_dX = Uniform(5.0, 95.0);
    r->m_dY = Uniform(5.0, 95.0);
    if (k % 2 == 0) {
      r->m_iFlags = CSTR_POSITION;
      r->m_dHeight = Uniform(0.0, 20.0);
    } else {
      r->m_iFlags = CSTR_NORMAL;
      r->m_dGradX = Uniform(-0.3, 0.3);
      r->m_dGradY = Uniform(-0.3, 0.3);
    }
    grid->m_lstPointCstr.push_back(std::move(r));
  }
  grid->Next_Operation = OP_NONE;  // the rebuild Reset posts is done here
  grid->SetDiscMap();
  grid->ResizeLambda();
  grid->m_iNbIter = 0;
  return grid;
}

struct CExact {
  std::vector<double> heights;
  double seconds = -1.0;  // < 0: no exact solve available
};

// Exact heights of [H G'; G 0] [h; mu] = [0; b].
CExact ExactSolve(const CGrid& g) {
  CExact r;
#ifdef PHOTORELIEF_HAVE_EIGEN
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints, N = n + m;
  const auto t0 = Clock::now();
  std::vector<Eigen::Triplet<double>> t;
  for (int i = 0; i < n; ++i)
    for (const CSparseEntry& e : g.m_SparseH[i]) t.emplace_back(i, e.m_iColumn, e.m_dValue);
  Eigen::VectorXd b = Eigen::VectorXd::Zero(N);
  for (int k = 0; k < m; ++k) {
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries) {
      t.emplace_back(n + k, e.m_iColumn, e.m_dValue);
      t.emplace_back(e.m_iColumn, n + k, e.m_dValue);
    }
    b[n + k] = g.m_pfCstrValues[k];
  }
  Eigen::SparseMatrix<double> A(N, N);
  A.setFromTriplets(t.begin(), t.end());
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
  lu.compute(A);
  const Eigen::VectorXd x = lu.solve(b);
  r.seconds = Seconds(t0, Clock::now());
  if (lu.info() != Eigen::Success) {
    r.seconds = -1.0;
    return r;
  }
  r.heights.assign(x.data(), x.data() + n);
#else
  (void)g;
#endif
  return r;
}

double Range(const std::vector<double>& h) {
  const auto mm = std::minmax_element(h.begin(), h.end());
  return std::max(*mm.second - *mm.first, 1e-300);
}

struct CRun {
  int iterations = 0;
  double seconds = 0.0;
  double cstrError = 0.0, heightError = 0.0;  // relative to the height range
  bool met = false;
  std::string stop;  // the solver's own stop message, if any
};

CRun Iterate(CGrid& g, const CExact& exact, int maxIterations) {
  CRun run;
  const int n = g.m_iNbAPoints, m = g.m_iNbConstraints;
  std::vector<double> h(n);
  // Slices of the default budget (10 iterations), as the GUI ticks run them;
  // the test between slices is not timed, so counts are multiples of 10.
  g.m_iNbIterPerStep = 9;
  g.m_bRunSolver = 1;
  CQuiet quiet;
  while (g.m_iNbIter < maxIterations) {
    const auto t0 = Clock::now();
    g.IterateSolver();
    run.seconds += Seconds(t0, Clock::now());
    run.iterations = g.m_iNbIter;
    std::copy(g.m_pfWaveCoef.begin(), g.m_pfWaveCoef.begin() + n, h.begin());
    g.invWTimes(h.data());
    const double range = Range(exact.heights.empty() ? h : exact.heights);
    run.cstrError = 0.0;
    for (int k = 0; k < m; ++k)
      run.cstrError =
          std::max(run.cstrError,
                   std::fabs(g.m_SparseC[k].Dot(h.data()) - g.m_pfCstrValues[k]) / g.m_dCstrScale);
    run.cstrError /= range;
    run.heightError = 0.0;
    for (size_t i = 0; i < exact.heights.size(); ++i)
      run.heightError = std::max(run.heightError, std::fabs(h[i] - exact.heights[i]));
    run.heightError /= range;
    run.met = run.cstrError <= 1e-6 && (exact.heights.empty() || run.heightError <= 1e-6);
    if (run.met || !g.m_bRunSolver) break;
  }
  run.stop = quiet.Text();
  if (!run.stop.empty() && run.stop.back() == '\n') run.stop.pop_back();
  return run;
}

const char* ModeName(int mode) {
  return mode == WAVE_NONE ? "WAVE_NONE" : mode == WAVE_SIMPLE ? "WAVE_SIMPLE" : "WAVE_NEW";
}

void Table(int maxIterations) {
  std::printf("%-22s %5s %6s %6s %-11s %10s %10s %9s %9s  %s\n", "grid", "cstr", "rows", "points",
              "mode", "iterations", "time [s]", "cstr err", "h err", "exact [s] / stop");
  for (int baseLevel : {5, 7})
    for (int count : {10, 100}) {
      const unsigned seed = 1000u + static_cast<unsigned>(baseLevel * 1000 + count);
      std::unique_ptr<CGrid> probe = MakeScene(baseLevel, count, seed);
      const CExact exact = ExactSolve(*probe);
      probe.reset();
      for (int mode : {WAVE_NONE, WAVE_SIMPLE, WAVE_NEW}) {
        std::unique_ptr<CGrid> g = MakeScene(baseLevel, count, seed);
        {
          CQuiet quiet;
          g->SetBasisMode(mode);
        }
        const CRun r = Iterate(*g, exact, maxIterations);
        char label[64];
        std::snprintf(label, sizeof label, "M=7 level %d%s", baseLevel,
                      baseLevel == 7 ? " (full)" : "");
        char tail[160];
        if (!r.met)
          std::snprintf(tail, sizeof tail, "NOT MET%s%s", r.stop.empty() ? "" : ": ",
                        r.stop.c_str());
        else if (exact.seconds >= 0)
          std::snprintf(tail, sizeof tail, "%.4f", exact.seconds);
        else
          std::snprintf(tail, sizeof tail, "no exact solve (Eigen not found)");
        std::printf("%-22s %5d %6d %6d %-11s %10d %10.4f %9.2e %9.2e  %s\n", label, count,
                    g->m_iNbConstraints, g->m_iNbAPoints, ModeName(mode), r.iterations, r.seconds,
                    r.cstrError, r.heightError, tail);
        std::fflush(stdout);
      }
    }
}

// The default start-up scene: a grid made with the defaults, Reset(), then
// ticks until the solver stops itself.
void StartupTicks(int maxTicks, unsigned seed) {
  g_iMaxLevel = 7;
  g_iBaseLevel = 5;
  srand(seed);
  std::unique_ptr<CGrid> grid;
  std::ostringstream console;
  std::streambuf* old = std::cout.rdbuf(console.rdbuf());
  grid = std::make_unique<CGrid>();
  grid->Reset();
  int ticks = 0;
  const auto t0 = Clock::now();
  while (ticks < maxTicks && grid->m_bRunSolver) {
    grid->UpdateGrid();
    ++ticks;
  }
  const double s = Seconds(t0, Clock::now());
  std::cout.rdbuf(old);
  const std::string text = console.str();
  const size_t at = text.find("|r_rr| is too small ");
  const size_t pp = text.find("|pp_pp| is too small ");
  std::printf("start-up scene, seed %u: %d ticks in %.2f s, %d iterations, height range %.3g:\n",
              seed, ticks, s, grid->m_iNbIter, grid->m_dMaxHeight - grid->m_dMinHeight);
  if (at != std::string::npos)
    std::printf("  \"%s\" after %d ticks\n", text.substr(at, text.find('\n', at) - at).c_str(),
                ticks);
  else if (pp != std::string::npos)
    std::printf("  \"|r_rr| is too small \" never fired; \"%s\" stopped it after %d ticks\n",
                text.substr(pp, text.find('\n', pp) - pp).c_str(), ticks);
  else
    std::printf("  \"|r_rr| is too small \" did not fire within %d ticks (m_dRAR = %g)\n", ticks,
                grid->m_dRAR);
}

// --- the direct mode against SparseLU, and the cost of one iteration ----------

long PeakKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// Median of `reps` runs of f, in seconds.
template <class F>
double Median(int reps, F f) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
    f();
    t.push_back(Seconds(t0, Clock::now()));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The reference of the first solve: CHOLMOD alone analysing and
// factorising the augmented energy H + rho G'G (rho the mean diagonal of H
// over the mean squared row length, as the direct solver forms it) of the
// same scene, the matrix built before the clock starts. Seconds; < 0 when
// CHOLMOD is not linked or the factorisation fails.
double CholmodAlone(const CCsrMatrix& H, const CGrid& g) {
#ifdef PHOTORELIEF_HAVE_CHOLMOD
  const int n = H.Rows(), m = g.m_iNbConstraints;
  double diag = 0.0, rows = 0.0;
  for (int r = 0; r < n; ++r)
    for (int e = H.m_viStart[r]; e < H.m_viStart[r + 1]; ++e)
      if (H.m_viColumn[e] == r) diag += std::fabs(H.m_vdValue[e]);
  for (int k = 0; k < m; ++k)
    for (const CSparseEntry& e : g.m_SparseC[k].m_vEntries) rows += e.m_dValue * e.m_dValue;
  const double rho = m ? (diag / n) / (rows / m) : 0.0;
  std::vector<Eigen::Triplet<double>> t;
  for (int r = 0; r < n; ++r)
    for (int e = H.m_viStart[r]; e < H.m_viStart[r + 1]; ++e)
      if (H.m_viColumn[e] >= r) t.emplace_back(H.m_viColumn[e], r, H.m_vdValue[e]);
  for (int k = 0; k < m; ++k)
    for (const CSparseEntry& a : g.m_SparseC[k].m_vEntries)
      for (const CSparseEntry& b : g.m_SparseC[k].m_vEntries)
        if (a.m_iColumn >= b.m_iColumn)
          t.emplace_back(a.m_iColumn, b.m_iColumn, rho * a.m_dValue * b.m_dValue);
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> A(n, n);
  A.setFromTriplets(t.begin(), t.end());
  A.makeCompressed();
  cholmod_common cm;
  cholmod_start(&cm);
  cm.print = 0;
  cholmod_sparse cs{};
  cs.nrow = cs.ncol = n;
  cs.nzmax = A.nonZeros();
  cs.p = A.outerIndexPtr();
  cs.i = A.innerIndexPtr();
  cs.x = A.valuePtr();
  cs.stype = -1;
  cs.itype = CHOLMOD_INT;
  cs.xtype = CHOLMOD_REAL;
  cs.dtype = CHOLMOD_DOUBLE;
  cs.sorted = 1;
  cs.packed = 1;
  const auto t0 = Clock::now();
  cholmod_factor* L = cholmod_analyze(&cs, &cm);
  const bool ok = L && cholmod_factorize(&cs, L, &cm) && cm.status == CHOLMOD_OK;
  const double s = Seconds(t0, Clock::now());
  if (L) cholmod_free_factor(&L, &cm);
  cholmod_finish(&cm);
  return ok ? s : -1.0;
#else
  (void)H;
  (void)g;
  return -1.0;
#endif
}

void DirectTable(bool iterate, int onlyM) {
  std::printf("%-4s %-6s %5s %5s %6s %10s %10s %6s %10s %10s %9s %10s %10s %12s\n", "M", "level",
              "cstr", "rows", "points", "first[ms]", "chol[ms]", "ratio", "value[ms]", "move[ms]",
              "MB", "LU[ms]", "err/range", "iter to 1e-6");
  for (int M : {6, 7, 8})
    for (int base : {5, M})
      for (int count : {10, 100}) {
        if (onlyM && M != onlyM) continue;
        const unsigned seed = 1000u + static_cast<unsigned>(base * 1000 + count);
        std::unique_ptr<CGrid> g = MakeScene(base, count, seed, M);
        CGrid& G = *g;
        const int n = G.m_iNbAPoints;
        const CCsrMatrix& H = G.m_SparseH;
        std::vector<double> h(n), mu;
        auto first = [&] {
          CDirectSolver d;
          d.Prepare(H, G.m_SparseC.data(), G.m_iNbConstraints);
          std::fill(h.begin(), h.end(), 0.0);
          mu.assign(G.m_iNbConstraints, 0.0);
          d.Solve(nullptr, G.m_pfCstrValues.data(), h.data(), mu.data());
        };
        // Interleaved, so that both see the same load.
        std::vector<double> tf, tc;
        for (int r = 0; r < 5; ++r) {
          tf.push_back(Median(1, first));
          tc.push_back(CholmodAlone(H, G));
        }
        std::sort(tf.begin(), tf.end());
        std::sort(tc.begin(), tc.end());
        const double tFirst = tf[2], tChol = tc[2];
        CDirectSolver d;
        d.Prepare(H, G.m_SparseC.data(), G.m_iNbConstraints);
        mu.assign(G.m_iNbConstraints, 0.0);
        d.Solve(nullptr, G.m_pfCstrValues.data(), h.data(), mu.data());
        const size_t bytes = d.Bytes();
        // A value change: one position target moves up.
        CPointCstr& c = *G.m_lstPointCstr.front();
        double bump = 0.0;
        const double tValue = Median(5, [&] {
          c.m_dHeight += (bump += 0.5);
          CQuiet q;
          G.ClearConstraintRows();
          G.SetConstraintRows();
          d.Prepare(H, G.m_SparseC.data(), G.m_iNbConstraints);
          d.Solve(nullptr, G.m_pfCstrValues.data(), h.data(), mu.data());
        });
        // A move: the same constraint, a little further each time.
        const double tMove = Median(5, [&] {
          c.m_dX += 0.37;
          c.m_dY -= 0.21;
          CQuiet q;
          G.ClearConstraintRows();
          G.SetConstraintRows();
          d.Prepare(H, G.m_SparseC.data(), G.m_iNbConstraints);
          d.Solve(nullptr, G.m_pfCstrValues.data(), h.data(), mu.data());
        });
        const CExact exact = ExactSolve(G);
        double err = 0.0;
        for (int i = 0; i < n; ++i) err = std::max(err, std::fabs(h[i] - exact.heights[i]));
        err /= Range(exact.heights);
        char iter[32] = "-";
        if (iterate && M <= 7) {
          std::unique_ptr<CGrid> gi = MakeScene(base, count, seed, M);
          // the same moved constraint, so that both solve one system
          CPointCstr& ci = *gi->m_lstPointCstr.front();
          ci.m_dX = c.m_dX;
          ci.m_dY = c.m_dY;
          ci.m_dHeight = c.m_dHeight;
          {
            CQuiet q;
            gi->ClearConstraintRows();
            gi->SetConstraintRows();
          }
          const CRun r = Iterate(*gi, exact, 20000);
          std::snprintf(iter, sizeof iter, "%d in %.2f s", r.iterations, r.seconds);
        }
        std::printf(
            "%-4d %-6d %5d %5d %6d %10.2f %10.2f %6.2f %10.2f %10.2f %9.1f %10.2f %10.1e %12s\n", M,
            base, count, G.m_iNbConstraints, n, 1e3 * tFirst, 1e3 * tChol,
            tChol > 0.0 ? tFirst / tChol : 0.0, 1e3 * tValue, 1e3 * tMove, bytes / 1048576.0,
            1e3 * exact.seconds, err, iter);
        std::fflush(stdout);
      }
  std::printf("peak resident memory of the run: %.0f MB\n", PeakKiB() / 1024.0);
  double load[3];
  if (getloadavg(load, 3) == 3)
    std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// One tick (10 iterations) of WAVE_NEW after the restart, fully refined,
// 10 constraints: median wall time of 20 ticks.
void TickTable() {
  std::printf("%-4s %6s %12s %14s\n", "M", "points", "tick [ms]", "iteration/pt [ns]");
  for (int M : {6, 7, 8}) {
    std::unique_ptr<CGrid> g = MakeScene(M, 10, 77u, M);
    g->m_iNbIterPerStep = 9;
    g->m_bRunSolver = 1;
    CQuiet q;
    g->IterateSolver();  // the restart and the tables
    const double t = Median(21, [&] { g->IterateSolver(); });
    std::printf("%-4d %6d %12.3f %14.1f\n", M, g->m_iNbAPoints, 1e3 * t,
                1e9 * t / 10 / g->m_iNbAPoints);
    std::fflush(stdout);
  }
}

// The rebuild after an edit at max levels 6-8 fully refined, 10 constraints:
// SetDiscMap (map, refinement, numbering, energy, rows) and SetSparseH with a
// renumbering, median of 5.
void RebuildTable(int only) {
  std::printf("%-4s %6s %14s %14s\n", "M", "points", "SetDiscMap[ms]", "SetSparseH[ms]");
  for (int M : {6, 7, 8}) {
    if (only && M != only) continue;
    std::unique_ptr<CGrid> g = MakeScene(M, 10, 77u, M);
    CQuiet q;
    const double disc = Median(5, [&] { g->SetDiscMap(); });
    const double sparse = Median(5, [&] {
      g->m_iNbIter = -1;
      g->SetSparseH();
    });
    std::printf("%-4d %6d %14.2f %14.2f\n", M, g->m_iNbAPoints, 1e3 * disc, 1e3 * sparse);
    std::fflush(stdout);
  }
}
// A hash over every (row, column, value bits) of the energy matrix and the
// constraint rows, in entry order, on 12 random adaptive scenes with
// position, normal and fairness curves and point constraints: a check that
// a change to the assembly leaves the system bit-identical.
void HashTable() {
  unsigned long long hash = 1469598103934665603ull;
  long long entries = 0;
  auto mix = [&hash](unsigned long long v) {
    for (int b = 0; b < 8; ++b) {
      hash ^= (v >> (8 * b)) & 0xff;
      hash *= 1099511628211ull;
    }
  };
  auto mixRows = [&](const auto& rows, int count) {
    for (int r = 0; r < count; ++r)
      for (const CSparseEntry& e : rows[r]) {
        unsigned long long bits;
        std::memcpy(&bits, &e.m_dValue, sizeof bits);
        mix(static_cast<unsigned long long>(r));
        mix(static_cast<unsigned long long>(e.m_iColumn));
        mix(bits);
        ++entries;
      }
  };
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::unique_ptr<CGrid> g = MakeScene(3 + seed % 3, 6, 1000u + seed, 7);
    CQuiet q;
    for (int type : {CURVE_POSITION, CURVE_NORMAL, CURVE_FAIRNESS}) {
      auto curve = std::make_unique<CCntrCtrl>();
      curve->m_iType = type;
      const int nodes = 2 + rand() % 4;
      for (int k = 0; k < nodes; ++k) {
        auto n = std::make_unique<CCntrNode>();
        n->m_dX = Uniform(2.0, 98.0);
        n->m_dY = Uniform(2.0, 98.0);
        n->m_dHeight = Uniform(0.0, 20.0);
        n->m_dCurvLeft = n->m_dCurvRight = Uniform(0.5, 2.0);
        curve->m_lstNodes.push_back(std::move(n));
      }
      curve->m_bClosed = rand() % 2;
      g->m_lstCurves.push_back(std::move(curve));
    }
    g->SetDiscMap();
    mixRows(g->m_SparseH, g->m_iNbAPoints);
    mixRows(g->m_SparseC, g->m_iNbConstraints);
  }
  std::printf("%lld entries, hash %016llx\n", entries, hash);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "hash") {
    HashTable();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "direct") {
    DirectTable(argc > 2 && std::string(argv[2]) == "iterate", argc > 3 ? std::atoi(argv[3]) : 0);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "rebuild") {
    RebuildTable(argc > 2 ? std::atoi(argv[2]) : 0);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "tick") {
    TickTable();
    return 0;
  }
  const int maxIterations = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int maxTicks = argc > 2 ? std::atoi(argv[2]) : 20000;
  Table(maxIterations);
  std::printf("\nthe start-up scene: defaults (M=7, level 5, no constraints), Reset(), ticks\n");
  for (unsigned seed = 1; seed <= 5; ++seed) StartupTicks(maxTicks, seed);
  return 0;
}
