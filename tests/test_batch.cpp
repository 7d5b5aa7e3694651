// photorelief-batch: the start-up and new-grid counts, a scene with a
// position-discontinuity curve solved to convergence and probed against the
// planes it must give, the exports, and the refusals with exit status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "io/Bmp.h"
#include "tests/support/TestSupport.h"
#include "tools/Batch.h"

namespace {

const std::string kScene = std::string(PHOTORELIEF_TEST_DATA) + "/scene_pcurve.grid";

struct CRun {
  int rc = -1;
  std::string out, err, console;
};

CRun Batch(std::vector<std::string> args) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  args.insert(args.begin(), "photorelief-batch");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  CRun r;
  r.rc = RunBatch(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  r.console = console.Text();
  return r;
}

// The value H of the line "probe X Y H".
double Probe(const std::string& out, const std::string& xy) {
  const std::string key = "probe " + xy + " ";
  const size_t at = out.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 1e300 : std::stod(out.substr(at + key.size()));
}

TEST(BatchTest, StartUpGridAndNewGridCounts) {
  CRun r = Batch({"--seed", "1", "--ticks", "1", "--stats"});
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
  const CRun a = Batch({"--seed", "3", "--level", "2", "--ticks", "4", "--probe", "30", "40", "--stats"});
  const CRun b = Batch({"--stats", "--probe", "30", "40", "--ticks", "4", "--level", "2", "--seed", "3"});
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
  const CRun r = Batch({"--seed", "1", "--load", kScene, "--converge", "5000", "--probe", "20",
                        "20", "--probe", "80", "10", "--probe", "50", "30", "--probe", "50", "80",
                        "--probe", "20", "90", "--probe", "35", "60", "--stats"});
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
  const CRun again = Batch({"--seed", "7", "--load", kScene, "--converge", "5000", "--probe", "80",
                            "10", "--probe", "20", "90"});
  EXPECT_NEAR(Probe(again.out, "80 10"), 16.0, 1e-3);
  EXPECT_NEAR(Probe(again.out, "20 90"), -3.0, 1e-3);
}

TEST(BatchTest, ExportsWriteTheirFiles) {
  CTempDir dir;
  const std::string grid = dir.File("out.grid"), wrl = dir.File("out.wrl"), hf = dir.File("hf.txt");
  const CRun r = Batch({"--seed", "1", "--level", "1", "--save", grid, "--save-lights", "--vrml",
                        wrl, "--heightfield", hf, "3", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(ReadFile(grid).find("\n\nI\n"), std::string::npos);
  EXPECT_EQ(ReadFile(wrl).rfind("#VRML V2.0 utf8\n\n", 0), 0u);
  EXPECT_NE(r.console.find("can't save as VRML without texture file\n"), std::string::npos);
  const std::string field = ReadFile(hf);
  EXPECT_EQ(std::count(field.begin(), field.end(), '\n'), 2);
  EXPECT_EQ(std::count(field.begin(), field.end(), ' '), 6);

  // Without --save-lights the lights question is answered no; the saved
  // file loads again.
  const CRun plain = Batch({"--seed", "1", "--load", kScene, "--save", grid});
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
  CRun r = Batch({"--seed", "1", "--level", "1", "--image", bmp, "--scissors", bmp, "0", "1", "3",
                  "1"});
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
  };
  for (const Case& c : cases) {
    const CRun r = Batch(c.args);
    EXPECT_EQ(r.rc, 2) << c.args[0];
    EXPECT_EQ(r.err.rfind("photorelief-batch: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(BatchTest, HelpListsEveryOption) {
  const CRun r = Batch({"--help"});
  EXPECT_EQ(r.rc, 0);
  for (const char* opt : {"--seed", "--level", "--load", "--image", "--basis", "--hr", "--ticks",
                          "--converge", "--probe", "--save ", "--save-lights", "--vrml",
                          "--heightfield", "--scissors", "--stats"})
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
