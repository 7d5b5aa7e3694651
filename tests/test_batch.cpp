// photorelief-batch: the start-up and new-grid counts, a scene with a
// position-discontinuity curve solved to convergence and probed against the
// planes it must give, the exports, and the refusals with exit status 2.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "io/Bmp.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kScene = std::string(PHOTORELIEF_TEST_DATA) + "/scene_pcurve.grid";

// The value H of the line "probe X Y H".
double Probe(const std::string& out, const std::string& xy) {
  const std::string key = "probe " + xy + " ";
  const size_t at = out.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 1e300 : std::stod(out.substr(at + key.size()));
}

TEST(BatchTest, StartUpGridAndNewGridCounts) {
  CBatchRun r = Batch({"--seed", "1", "--ticks", "1", "--stats"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("stats points=1089 cells=1024 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ticks=1 converged=0\n"), std::string::npos) << r.out;
  // The model's trace goes to standard output as in the program.
  EXPECT_NE(r.console.find("Reset the grid\n"), std::string::npos);

  r = Batch({"--level", "1", "--stats"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("stats points=9 cells=4 "), std::string::npos) << r.out;
}

TEST(BatchTest, OptionsRunInTheirFixedOrderWhateverTheirOrderOnTheLine) {
  const CBatchRun a =
      Batch({"--seed", "3", "--level", "2", "--ticks", "4", "--probe", "30", "40", "--stats"});
  const CBatchRun b =
      Batch({"--stats", "--probe", "30", "40", "--ticks", "4", "--level", "2", "--seed", "3"});
  EXPECT_EQ(a.rc, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.console, b.console);
}

// The scene: a [p] curve across the whole grid at y = 47 cuts it in two.
// Below it a position constraint h(20, 20) = 10 and a normal constraint of
// slopes (0.1, 0) give the plane h = 10 + 0.1 (x - 20); above it
// h(50, 80) = -5 and slopes (0, 0.2) give h = -5 + 0.2 (y - 80). Planes have
// no energy, so each side takes its own plane exactly.
TEST(BatchTest, SceneWithAPositionGapConvergesToAPlaneOnEachSide) {
  const CBatchRun r =
      Batch({"--seed",  "1",  "--load", kScene,    "--converge", "5000", "--probe", "20", "20",
             "--probe", "80", "10",     "--probe", "50",         "30",   "--probe", "50", "80",
             "--probe", "20", "90",     "--probe", "35",         "60",   "--stats"});
  ASSERT_EQ(r.rc, 0) << r.err;
  struct Expected {
    const char* xy;
    double h;
  } probes[] = {{"20 20", 10.0}, {"80 10", 16.0}, {"50 30", 13.0},
                {"50 80", -5.0}, {"20 90", -3.0}, {"35 60", -9.0}};
  for (const Expected& p : probes) EXPECT_NEAR(Probe(r.out, p.xy), p.h, 1e-3) << p.xy;
  EXPECT_NE(r.out.find("stats points=81 cells=64 constraints=6 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" converged=1\n"), std::string::npos) << r.out;
  // Another seed starts elsewhere and ends on the same planes.
  const CBatchRun again = Batch({"--seed", "7", "--load", kScene, "--converge", "5000", "--probe",
                                 "80", "10", "--probe", "20", "90"});
  EXPECT_NEAR(Probe(again.out, "80 10"), 16.0, 1e-3);
  EXPECT_NEAR(Probe(again.out, "20 90"), -3.0, 1e-3);
}

// Tree text of the uniform subdivision at `level`.
std::string UniformTree(int level) {
  if (level == 0) return "N";
  const std::string c = UniformTree(level - 1);
  return "b" + c + "v" + c + "v" + c + "v" + c + "e";
}

// Sum of squared second differences of the probe values in order.
double Bending(const std::vector<double>& h) {
  double sum = 0;
  for (size_t k = 1; k + 1 < h.size(); ++k) sum += std::pow(h[k - 1] - 2 * h[k] + h[k + 1], 2);
  return sum;
}

std::vector<std::string> ProbeArgs(const std::vector<std::pair<double, double>>& points) {
  std::vector<std::string> args;
  for (const auto& p : points) {
    std::ostringstream x, y;
    x << p.first;
    y << p.second;
    args.insert(args.end(), {"--probe", x.str(), y.str()});
  }
  return args;
}

std::vector<double> Probes(const CBatchRun& r,
                           const std::vector<std::pair<double, double>>& points) {
  std::vector<double> h;
  for (size_t k = 0; k < points.size(); ++k) {
    std::ostringstream xy;
    xy << points[k].first << ' ' << points[k].second;
    h.push_back(Probe(r.out, xy.str()));
  }
  return h;
}

CBatchRun Scene(const std::vector<std::string>& script,
                const std::vector<std::pair<double, double>>& probes) {
  std::vector<std::string> args = {"--seed", "1", "--level", "3"};
  args.insert(args.end(), script.begin(), script.end());
  args.insert(args.end(), {"--converge", "5000", "--stats"});
  const std::vector<std::string> p = ProbeArgs(probes);
  args.insert(args.end(), p.begin(), p.end());
  return Batch(args);
}

// Scripted scenes whose surfaces are known: each side of a [p] curve takes
// the plane of its own pinned slope, an [n] curve lets two planes meet in a
// ridge, and planes have no energy, so the solver reaches them exactly.
TEST(BatchTest, ScriptedScenesGiveTheirSurfaces) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::pair<double, double>> probes;
    std::vector<double> heights;
  } cases[] = {
      {"[p] step across a pinned slope",
       {"--pin-slope", "25", "50", "0", "0.1", "0", "--pin-slope", "75", "50", "20", "0.1", "0",
        "--curve", "p", "47", "0", "47", "100"},
       {{10, 50}, {40, 20}, {60, 80}, {90, 10}},
       {-1.5, 1.5, 18.5, 21.5}},
      {"[n] roof",
       {"--pin", "0",  "0",       "0",     "--pin", "0",   "100", "0",     "--pin",
        "100",   "0",  "0",       "--pin", "100",   "100", "0",   "--pin", "50",
        "50",    "20", "--curve", "n",     "50",    "0",   "50",  "100"},
       {{25, 50}, {75, 20}, {10, 90}, {50, 5}},
       {10, 10, 4, 20}},
      {"[pn] step as a gap, closed curve",
       {"--slope", "10", "10",    "0",  "0",  "--pin", "10",
        "10",      "3",  "--pin", "50", "50", "8",     "--closed-curve",
        "pn",      "30", "30",    "70", "30", "70",    "70",
        "30",      "70"},
       {{5, 5}, {90, 90}, {50, 50}, {40, 60}},
       {3, 3, 8, 8}},
  };
  for (const Case& c : cases) {
    const CBatchRun r = Scene(c.script, c.probes);
    ASSERT_EQ(r.rc, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find(" converged=1\n"), std::string::npos) << c.name << r.out;
    const std::vector<double> h = Probes(r, c.probes);
    for (size_t k = 0; k < h.size(); ++k)
      EXPECT_NEAR(h[k], c.heights[k], 1e-4) << c.name << " " << k;
  }
}

// The same five pins given on the command line and in a grid file converge
// to the same surface.
TEST(BatchTest, PinnedTentMatchesTheSameConstraintsInAGridFile) {
  CTempDir dir;
  const std::string file = dir.File("tent.grid");
  {
    // Scripted pins go to the front of the list: the file lists them in the
    // reverse order of the command line.
    std::ofstream os(file);
    os << "0\t0\t100\t100\n0\t5\n"
       << "50\t50\t10\t0\t0\t1\n100\t100\t0\t0\t0\t1\n100\t0\t0\t0\t0\t1\n"
       << "0\t100\t0\t0\t0\t1\n0\t0\t0\t0\t0\t1\n"
       << "0\t0\n0\t0\n\n\n\nL\n5\n7\n\nT\n"
       << UniformTree(3) << "\n\nE\n";
  }
  const std::vector<std::pair<double, double>> probes = {{25, 25}, {50, 10}, {80, 60}, {50, 50}};
  const CBatchRun scripted =
      Scene({"--pin", "0", "0",     "0",   "--pin", "0", "100",   "0",  "--pin", "100",
             "0",     "0", "--pin", "100", "100",   "0", "--pin", "50", "50",    "10"},
            probes);
  std::vector<std::string> args = {"--seed", "2", "--load", file, "--converge", "5000", "--stats"};
  const std::vector<std::string> p = ProbeArgs(probes);
  args.insert(args.end(), p.begin(), p.end());
  const CBatchRun loaded = Batch(args);
  ASSERT_EQ(scripted.rc, 0) << scripted.err;
  ASSERT_EQ(loaded.rc, 0) << loaded.err;
  EXPECT_NE(scripted.out.find("stats points=81 cells=64 constraints=5 "), std::string::npos);
  EXPECT_NE(loaded.out.find("stats points=81 cells=64 constraints=5 "), std::string::npos);
  const std::vector<double> a = Probes(scripted, probes), b = Probes(loaded, probes);
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-5) << k;
  EXPECT_NEAR(a[3], 10.0, 1e-6);
  EXPECT_GT(a[0], 1.0);  // a tent, not a flat sheet
}

// A fairness curve (weights 1000 by default) makes the height profile along
// it smoother than the same pins give without it; --weight 0 takes it away.
TEST(BatchTest, FairnessCurveReducesBendingAlongIt) {
  std::vector<std::pair<double, double>> line;
  for (int x = 10; x <= 90; x += 5) line.emplace_back(x, 50);
  const std::vector<std::string> pins = {"--pin", "20", "50", "0",   "--pin", "50", "30", "10",
                                         "--pin", "50", "70", "-10", "--pin", "80", "50", "5"};
  // One segment: the fairness energy does not reach across a node's turn.
  const std::vector<std::string> curve = {"--curve", "f", "10", "50", "90", "50"};
  std::vector<std::string> with = pins, zero = pins;
  with.insert(with.end(), curve.begin(), curve.end());
  zero.insert(zero.end(), {"--weight", "0"});
  zero.insert(zero.end(), curve.begin(), curve.end());
  const double plain = Bending(Probes(Scene(pins, line), line));
  const double fair = Bending(Probes(Scene(with, line), line));
  const double none = Bending(Probes(Scene(zero, line), line));
  EXPECT_LT(fair, 0.01 * plain) << fair << " vs " << plain;
  EXPECT_NEAR(none, plain, 1e-6 * plain);
}

TEST(BatchTest, ProbesPrintRoundTripDigitsOrOutside) {
  const CBatchRun r =
      Batch({"--seed", "1",       "--level", "2",     "--ticks", "3",       "--probe",
             "33.3",   "41",      "--probe", "100.5", "3",       "--probe", "nan",
             "3",      "--probe", "5",       "-inf",  "--probe", "0",       "0"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("probe 100.5 3 outside\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe nan 3 outside\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe 5 -inf outside\n"), std::string::npos) << r.out;
  // The printed text reads back as a double that prints the same, with more
  // than the stream's 6 digits (random start heights are never round).
  const size_t at = r.out.find("probe 33.3 41 ") + 14;
  const std::string text = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_GT(text.size(), 9u) << text;
  char buf[64];
  const double v = std::stod(text);
  EXPECT_EQ(std::string(buf, std::to_chars(buf, buf + 64, v).ptr), text);
}

TEST(BatchTest, ExportsWriteTheirFiles) {
  CTempDir dir;
  const std::string grid = dir.File("out.grid"), wrl = dir.File("out.wrl"), hf = dir.File("hf.txt");
  const CBatchRun r = Batch({"--seed", "1", "--level", "1", "--save", grid, "--save-lights",
                             "--vrml", wrl, "--heightfield", hf, "3", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(ReadFile(grid).find("\n\nI\n"), std::string::npos);
  EXPECT_EQ(ReadFile(wrl).rfind("#VRML V2.0 utf8\n\n", 0), 0u);
  EXPECT_NE(r.console.find("can't save as VRML without texture file\n"), std::string::npos);
  const std::string field = ReadFile(hf);
  EXPECT_EQ(std::count(field.begin(), field.end(), '\n'), 2);
  EXPECT_EQ(std::count(field.begin(), field.end(), ' '), 6);

  // Without --save-lights the lights question is answered no; the saved
  // file loads again.
  const CBatchRun plain = Batch({"--seed", "1", "--load", kScene, "--save", grid});
  ASSERT_EQ(plain.rc, 0) << plain.err;
  EXPECT_EQ(ReadFile(grid).substr(ReadFile(grid).size() - 4), "\n\nE\n");
  EXPECT_EQ(Batch({"--load", grid, "--stats"}).rc, 0);
}

TEST(BatchTest, ImageAndScissors) {
  CTempDir dir;
  const std::string bmp = dir.File("photo.bmp");
  // A 4 x 3 image: dark with a bright middle row.
  std::vector<unsigned char> pixels(4 * 3 * 3, 20);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) pixels[(1 * 4 + c) * 3 + k] = 240;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::SaveBMP(bmp.c_str(), pixels.data(), 4, 3, 1));
  }
  CBatchRun r =
      Batch({"--seed", "1", "--level", "1", "--image", bmp, "--scissors", bmp, "0", "1", "3", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("path ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n3 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n0 1\n"), std::string::npos) << r.out;
}

TEST(BatchTest, BadCommandLinesAndFilesExitWithStatusTwoAndOneLine) {
  CTempDir dir;
  const std::string missing = dir.File("missing.grid");
  const std::string nowhere = dir.File("no/dir/out.grid");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--ticks"}, "missing value for --ticks"},
      {{"--ticks", "many"}, "bad value for --ticks: many"},
      {{"--probe", "1"}, "missing value for --probe"},
      {{"--basis", "fancy"}, "bad value for --basis"},
      {{"--level", "0"}, "bad value for --level"},
      {{"--level", "8"}, "the level must lie between 1 and 7"},  // deeper than the tree
      {{"--ticks", "1", "--converge", "2"}, "exclude each other"},
      {{"--load", missing}, "cannot load " + missing},
      {{"--level", "1", "--image", missing}, "cannot read the image"},
      {{"--level", "1", "--save", nowhere}, "cannot write " + nowhere},
      {{"--level", "1", "--vrml", nowhere}, "cannot write " + nowhere},
      {{"--level", "1", "--heightfield", nowhere, "2", "2"}, "cannot write " + nowhere},
      {{"--heightfield", "f", "16385", "2"}, "bad value for --heightfield: 16385"},
      {{"--heightfield", "f", "16384", "1025"}, "samples exceed"},
      {{"--pin", "1", "2"}, "missing value for --pin"},
      {{"--pin", "1", "2", "x"}, "bad value for --pin: x"},
      {{"--pin", "nan", "2", "3"}, "bad value for --pin: not a finite number"},
      {{"--pin", "101", "2", "3"}, "--pin: the point 101 2 lies outside the world rectangle"},
      {{"--slope", "1", "-0.5", "1", "1"}, "--slope: the point 1 -0.5 lies outside"},
      {{"--pin-slope", "1", "2", "3", "4"}, "missing value for --pin-slope"},
      {{"--curve", "q", "1", "2", "3", "4"}, "bad value for --curve: q"},
      {{"--curve", "pp", "1", "2", "3", "4"}, "bad value for --curve: pp"},
      {{"--curve", "p", "1", "2"}, "--curve: a curve needs at least two points"},
      {{"--closed-curve", "f", "1", "2", "3"}, "--closed-curve: an odd number of coordinates"},
      {{"--curve", "n", "1", "2", "3", "200"}, "--curve: the point 3 200 lies outside"},
      {{"--weight", "-1"}, "bad value for --weight"},
      {{"--probe", "x", "1"}, "bad value for --probe: x 1"},
  };
  for (const Case& c : cases) {
    const CBatchRun r = Batch(c.args);
    EXPECT_EQ(r.rc, 2) << c.args[0];
    EXPECT_EQ(r.err.rfind("photorelief-batch: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A height field that fails part-way (here at a 64 KiB file-size limit)
// exits with status 2 and leaves neither the file nor a temporary behind.
TEST(BatchTest, HeightFieldCutShortLeavesNoFileBehind) {
  CTempDir dir;
  const std::string hf = dir.File("field.txt");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const CBatchRun r = Batch({"--seed", "1", "--level", "2", "--heightfield", hf, "400", "400"});
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("cannot write " + hf), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "files left in " << dir.Path();
}

TEST(BatchTest, HelpListsEveryOption) {
  const CBatchRun r = Batch({"--help"});
  EXPECT_EQ(r.rc, 0);
  for (const char* opt :
       {"--seed",        "--level",        "--load",         "--image",           "--basis",
        "--hr",          "--ticks",        "--converge",     "--probe",           "--save ",
        "--save-lights", "--vrml",         "--heightfield",  "--scissors",        "--stats",
        "--pin ",        "--slope",        "--pin-slope",    "--curve",           "--closed-curve",
        "--weight",      "--texture",      "--stl",          "--width-mm",        "--depth-mm",
        "--base-mm",     "--obj",          "--glb",          "--png16",           "--depth ",
        "--depth-range", "--depth-invert", "--depth-weight", "--depth-from-photo"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(BatchTest, TheProgramPrintsTheStartUpCounts) {
  const std::string exe = std::string(PHOTORELIEF_BUILD_DIR) + "/tools/photorelief-batch";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
  FILE* p = popen((exe + " --seed 1 --ticks 1 --stats 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(out.find("\nstats points=1089 cells=1024 "), std::string::npos) << out;
}

}  // namespace
