// Reliability: every reader takes only a regular file of a bounded size,
// every save is safe (no planted link followed, permissions kept, nothing
// left behind on failure, write-protected and non-regular targets refused),
// nothing non-finite is written, and small hostile files are refused or
// bounded. Each fault is one row of a table, reproduced through the batch
// tool where that is how it showed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "io/RegularFile.h"
#include "solver/PointCstr.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Names in a folder, sorted (to show that nothing was left behind).
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lowers the file-size limit of the process while alive.
class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_Old);
    struct rlimit lim = m_Old;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~CFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_Old); }

 private:
  struct rlimit m_Old;
};

const char kVictim[] = "precious\n";

// The scene of the report: a position constraint of height 1e307.
const std::string kHugeScene =
    "0\t0\t100\t100\n0\t1\n50\t50\t1e307\t0\t0\t1\n0\t0\n0\t0\n\n\nL\n5\n7\n\nT\nN\n\nE\n";

// A scene whose solve runs past the height bound of a load.
const std::string kSteepScene =
    "0\t0\t1e-6\t1e-6\n0\t1\n0.5e-6\t0.5e-6\t1e30\t1e30\t-"
    "1e30\t3\n0\t0\n0\t0\n\n\nL\n5\n7\n\nT\nN\n\nE\n";

// A grid file of max level 1 with its heights and point order.
const std::string kLevel1 =
    "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\n\n\nL\n1\n1\n\nT\nN\n\nZ\n0.5\n0.25\n0\n0\n\n\nN\n"
    "(0, 0)\n(2, 0)\n(2, 2)\n(0, 2)\n\n\nE\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A closed fairness curve of four nodes around the middle of 0...100, every
// weight `weight`.
std::string Curve(int type, const std::string& weight) {
  std::string c = "1\t4\n";
  for (const char* xy : {"10\t10", "90\t10", "90\t90", "10\t90"})
    c += std::string(xy) + "\t0\t0\t0\t0\t" + weight + "\t" + weight + "\t" + weight + "\t" +
         weight + "\n";
  return c + "\n" + std::to_string(type) + "\n0\n0\n0\n5\n5\n";
}

// The report's generator: 8 closed curves of spacing 0.00033 on both sides.
std::string BumpBomb() {
  std::string c = "1\t4\n";
  for (const char* xy : {"10\t10", "90\t10", "90\t90", "10\t90"})
    c += std::string(xy) + "\t0\t0\t0\t0\t0\t0\t0\t0\n";
  c += "\n2\n3\n0\n0\n0.00033\n0.00033\n";
  std::string text = "0\t0\t100\t100\n0\t0\n0\t8\n";
  for (int k = 0; k < 8; ++k) text += c;
  return text + "0\t0\n\nL\n5\n7\nT\nN\nE\n";
}

// A fairness curve of `segments` segments zigzagging across the rectangle.
std::string Zigzag(const std::string& rect, int segments) {
  std::istringstream is(rect);
  double x0, y0, x1, y1;
  is >> x0 >> y0 >> x1 >> y1;
  std::ostringstream os;
  os << rect << "\n0\t0\n0\t1\n0\t" << segments + 1 << "\n";
  for (int k = 0; k <= segments; ++k)
    os << x0 + (x1 - x0) * k / segments << '\t' << (k % 2 ? y1 : y0)
       << "\t0\t0\t0\t0\t1\t1\t1\t1\n";
  os << "\n4\n0\n0\n0\n5\n5\n0\t0\n\nL\n5\n7\nT\nN\nE\n";
  return os.str();
}

// The 54 header bytes of a 24-bit bottom-up BMP of this size.
std::string BmpHeader(uint32_t w, uint32_t h) {
  unsigned char b[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// One fault: a set-up in a fresh folder that returns the batch arguments,
// the exit status and a text the error output must hold, and a check of the
// folder afterwards.
struct CFault {
  const char* name;
  std::function<std::vector<std::string>(CTempDir&)> setup;
  int rc;
  const char* err;  // "" when the run must succeed
  std::function<void(CTempDir&, const CBatchRun&)> check;
};

TEST(ReliabilityTest, EachFaultIsMended) {
  const std::vector<CFault> faults = {
      {"a folder given as the grid file is refused, no exception escapes",
       [](CTempDir& d) {
         fs::create_directory(d.File("dir.grid"));
         return std::vector<std::string>{"--load", d.File("dir.grid")};
       },
       2, "Is a directory", nullptr},
      {"/dev/zero given as the grid file is refused at once",
       [](CTempDir&) {
         return std::vector<std::string>{"--load", "/dev/zero"};
       },
       2, "not a regular file", nullptr},
      {"a FIFO given as the grid file is refused without waiting for a writer",
       [](CTempDir& d) {
         ::mkfifo(d.File("pipe.grid").c_str(), 0600);
         return std::vector<std::string>{"--load", d.File("pipe.grid")};
       },
       2, "not a regular file", nullptr},
      {"a folder given as the image is refused with the reason on standard error",
       [](CTempDir& d) {
         fs::create_directory(d.File("dir.bmp"));
         return std::vector<std::string>{"--level", "1", "--image", d.File("dir.bmp")};
       },
       2, "Is a directory", nullptr},
      {"a truncated image is refused with the reason on standard error",
       [](CTempDir& d) {
         std::vector<unsigned char> px(3 * 4 * 4, 7);
         Global::SaveBMP(d.File("t.bmp").c_str(), px.data(), 4, 4, 1);
         fs::resize_file(d.File("t.bmp"), 60);
         return std::vector<std::string>{"--level", "1", "--image", d.File("t.bmp")};
       },
       2, "the file ends at byte 60, before the 102 bytes its pixel rows need", nullptr},
      {"a link planted at the old temporary name is not followed",
       [](CTempDir& d) {
         WriteFile(d.File("victim.txt"), kVictim);
         fs::create_symlink(d.File("victim.txt"),
                            d.File("out.grid.tmp" + std::to_string(::getpid())));
         return std::vector<std::string>{"--level", "1",      "--ticks",
                                         "1",       "--save", d.File("out.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ReadFile(d.File("victim.txt")), kVictim);
         EXPECT_TRUE(S_ISREG(ModeOf(d.File("out.grid"))));
       }},
      {"a save past the file-size limit fails with the system's reason and leaves nothing",
       [](CTempDir& d) {
         WriteFile(d.File("old.grid"), "old");
         return std::vector<std::string>{"--level", "5", "--save", d.File("old.grid")};
       },
       2, "File too large",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ReadFile(d.File("old.grid")), "old");
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"old.grid"});
       }},
      {"a save keeps the target's permissions",
       [](CTempDir& d) {
         WriteFile(d.File("p.grid"), "old");
         ::chmod(d.File("p.grid").c_str(), 0600);
         return std::vector<std::string>{"--level", "1", "--save", d.File("p.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ModeOf(d.File("p.grid")) & 07777, 0600u);
         EXPECT_NE(ReadFile(d.File("p.grid")), "old");
       }},
      {"a write-protected target is refused and kept",
       [](CTempDir& d) {
         WriteFile(d.File("ro.wrl"), "old");
         ::chmod(d.File("ro.wrl").c_str(), 0444);
         return std::vector<std::string>{"--level", "1", "--vrml", d.File("ro.wrl")};
       },
       2, "write-protected",
       [](CTempDir& d, const CBatchRun&) { EXPECT_EQ(ReadFile(d.File("ro.wrl")), "old"); }},
      {"--force overwrites a write-protected target, which stays write-protected",
       [](CTempDir& d) {
         WriteFile(d.File("ro.txt"), "old");
         ::chmod(d.File("ro.txt").c_str(), 0444);
         return std::vector<std::string>{"--level",        "1", "--force", "--heightfield",
                                         d.File("ro.txt"), "2", "2"};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_NE(ReadFile(d.File("ro.txt")), "old");
         EXPECT_EQ(ModeOf(d.File("ro.txt")) & 07777, 0444u);
       }},
      {"a save to a symlink writes the file it names and keeps the link",
       [](CTempDir& d) {
         fs::create_directory(d.File("real"));
         WriteFile(d.File("real/scene.grid"), "old");
         fs::create_symlink("real/scene.grid", d.File("link.grid"));
         return std::vector<std::string>{"--level", "1", "--save", d.File("link.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_TRUE(S_ISLNK(ModeOf(d.File("link.grid"))));
         EXPECT_EQ(ReadFile(d.File("real/scene.grid")).rfind("0\t0\t100\t100\n", 0), 0u);
         EXPECT_EQ(Listing(d.Path() / "real"), std::vector<std::string>{"scene.grid"});
       }},
      {"a FIFO target is refused and stays a FIFO",
       [](CTempDir& d) {
         ::mkfifo(d.File("out.grid").c_str(), 0600);
         return std::vector<std::string>{"--level", "1", "--save", d.File("out.grid")};
       },
       2, "not a regular file",
       [](CTempDir& d, const CBatchRun&) { EXPECT_TRUE(S_ISFIFO(ModeOf(d.File("out.grid")))); }},
      {"a finite but huge constraint height is refused at load, so no NaN reaches a save",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"), kHugeScene);
         return std::vector<std::string>{"--load", d.File("s.grid"), "--converge",
                                         "200",    "--save",         d.File("s.grid")};
       },
       2, "the height 1e+307 is beyond the bound",
       [](CTempDir& d, const CBatchRun&) { EXPECT_EQ(ReadFile(d.File("s.grid")), kHugeScene); }},
      {"a world rectangle of extent 1e-78 is refused at load",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"), Replace(kLevel1, "0\t0\t100\t100\n", "0\t0\t1e-78\t1e-78\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "extent 1e-78 is too small", nullptr},
      {"a height of 1e200 in the height section is refused at load",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"), Replace(kLevel1, "Z\n0.5\n", "Z\n1e200\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "(heights): height 1: the height 1e+200 is beyond the bound", nullptr},
      {"a slope of 1e308 is refused at load",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"), Replace(kLevel1, "0\t0\n", "0\t1\n50\t50\t0\t1e308\t0\t2\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "the slope dh/dx 1e+308 is beyond the bound", nullptr},
      {"a curve weight of 1e308 is refused at load",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"),
                   Replace(kLevel1, "0\t0\n0\t0\n", "0\t0\n0\t1\n" + Curve(4, "1e308")));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "curve 1: node 1: the weight 1e+308 is beyond the bound", nullptr},
      {"a rectangle that 6 digits would collapse is saved with the digits it needs",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"),
                   Replace(kLevel1, "0\t0\t100\t100\n", "1000000\t0\t1000000.1\t100\n"));
         return std::vector<std::string>{"--load", d.File("s.grid"), "--save", d.File("t.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ReadFile(d.File("t.grid")).rfind("1e+06\t0\t1000000.1\t100\n", 0), 0u);
         // The reload saves the same bytes.
         const CBatchRun again = Batch({"--load", d.File("t.grid"), "--save", d.File("u.grid")});
         EXPECT_EQ(again.rc, 0) << again.err;
         EXPECT_EQ(ReadFile(d.File("u.grid")), ReadFile(d.File("t.grid")));
       }},
      {"curves of tiny bump spacing generate no more constraints than the grid has points",
       [](CTempDir& d) {
         WriteFile(d.File("bomb.grid"), BumpBomb());
         return std::vector<std::string>{"--load", d.File("bomb.grid"), "--ticks", "1", "--stats"};
       },
       0, "",
       [](CTempDir&, const CBatchRun& r) {
         EXPECT_NE(r.console.find("more than the 16641 the grid allows; it adds none"),
                   std::string::npos);
         EXPECT_NE(r.out.find(" constraints=0 "), std::string::npos) << r.out;
       }},
      {"a fairness curve of 1000 zigzag segments over a long thin rectangle is bounded",
       [](CTempDir& d) {
         WriteFile(d.File("z.grid"), Zigzag("0\t0\t1e6\t1", 1000));
         return std::vector<std::string>{"--load", d.File("z.grid"), "--ticks", "1", "--stats"};
       },
       0, "", nullptr},
      {"a rectangle 1e12 times longer than wide is refused at load",
       [](CTempDir& d) {
         WriteFile(d.File("z.grid"), Zigzag("0\t0\t1e6\t1e-6", 1000));
         return std::vector<std::string>{"--load", d.File("z.grid")};
       },
       2, "times longer than wide", nullptr},
      {"a truncated image for the live wire is refused with the reason on standard error",
       [](CTempDir& d) {
         std::vector<unsigned char> px(3 * 8 * 8, 7);
         Global::SaveBMP(d.File("t.bmp").c_str(), px.data(), 8, 8, 1);
         fs::resize_file(d.File("t.bmp"), 100);
         return std::vector<std::string>{"--scissors", d.File("t.bmp"), "0", "0", "1", "1"};
       },
       2, "the file ends at byte 100, before the 246 bytes its pixel rows need", nullptr},
      {"an image beyond the live wire's bound is refused before its search is made",
       [](CTempDir& d) {
         // 16384 x 4097 pixels in a sparse file of a few kilobytes.
         WriteFile(d.File("big.bmp"), BmpHeader(16384, 4097));
         fs::resize_file(d.File("big.bmp"), 54 + 3ull * 16384 * 4097);
         return std::vector<std::string>{"--scissors", d.File("big.bmp"), "0", "0", "1", "1"};
       },
       2, "larger than the live-wire search takes", nullptr},
      {"a BMP photograph beyond the model's bound is refused for re-lighting, with the reason",
       [](CTempDir& d) {
         // 16384 x 4097 pixels in a sparse file: each would cost a texel record.
         WriteFile(d.File("big.bmp"), BmpHeader(16384, 4097));
         fs::resize_file(d.File("big.bmp"), 54 + 3ull * 16384 * 4097);
         return std::vector<std::string>{"--level",         "1",    "--image",
                                         d.File("big.bmp"), "--kd", d.File("kd.bmp")};
       },
       2, "a 16384 x 4097 photograph has more than the 67108864 pixels the model takes",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"big.bmp"});
       }},
      {"an empty file name for a save is refused, not taken as no save",
       [](CTempDir&) {
         return std::vector<std::string>{"--level", "1", "--save", ""};
       },
       2, "empty value for --save", nullptr},
      {"a target whose name is as long as the folder takes is saved",
       [](CTempDir& d) {
         return std::vector<std::string>{"--level", "1", "--save",
                                         d.File(std::string(250, 'a') + ".grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{std::string(250, 'a') + ".grid"});
       }},
      {"an OBJ export through a symlink puts its material file beside the file the link names",
       [](CTempDir& d) {
         fs::create_directory(d.File("real"));
         fs::create_symlink("real/m.obj", d.File("link.obj"));
         return std::vector<std::string>{"--level", "1", "--obj", d.File("link.obj")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), (std::vector<std::string>{"link.obj", "real"}));
         EXPECT_EQ(Listing(d.Path() / "real"), (std::vector<std::string>{"m.mtl", "m.obj"}));
         EXPECT_NE(ReadFile(d.File("real/m.obj")).find("\nmtllib m.mtl\n"), std::string::npos);
       }},
      {"an OBJ export to a folder leaves no material file beside it",
       [](CTempDir& d) {
         fs::create_directory(d.File("out.obj"));
         return std::vector<std::string>{"--level", "1", "--obj", d.File("out.obj")};
       },
       2, "it is a folder",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"out.obj"});
       }},
      {"an OBJ export past the file-size limit leaves none of its three files",
       [](CTempDir& d) {
         std::vector<unsigned char> px(3 * 16 * 16, 7);
         Global::SaveBMP(d.File("p.bmp").c_str(), px.data(), 16, 16, 1);
         return std::vector<std::string>{"--level",       "6",     "--image",
                                         d.File("p.bmp"), "--obj", d.File("out.obj")};
       },
       2, "File too large",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"p.bmp"});
       }},
      {"a solve that runs beyond the height bound is not saved over the scene",
       [](CTempDir& d) {
         // Slopes of 1e30 on a rectangle of 1e-6 drive the heights past 1e30.
         WriteFile(d.File("s.grid"), kSteepScene);
         return std::vector<std::string>{"--seed",     "1",   "--load", d.File("s.grid"),
                                         "--converge", "100", "--save", d.File("s.grid")};
       },
       -1, "",
       [](CTempDir& d, const CBatchRun& r) {
         // Whatever the solve reaches, what is on disk loads.
         if (r.rc != 0) {
           EXPECT_NE(r.err.find("is beyond the bound 1e+30, and the file could not be read back"),
                     std::string::npos)
               << r.err;
           EXPECT_EQ(ReadFile(d.File("s.grid")), kSteepScene);
         }
         const CBatchRun again = Batch({"--load", d.File("s.grid")});
         EXPECT_EQ(again.rc, 0) << again.err;
       }},
  };
  for (const CFault& f : faults) {
    SCOPED_TRACE(f.name);
    CTempDir dir;
    const std::vector<std::string> args = f.setup(dir);
    CBatchRun r;
    {
      // The file-size row is the only one that writes more than 4 KiB.
      const bool limited = std::string(f.name).find("file-size limit") != std::string::npos;
      std::unique_ptr<CFileSizeLimit> limit;
      if (limited) limit = std::make_unique<CFileSizeLimit>(4096);
      r = Batch(args);
    }
    if (f.rc >= 0) {  // -1: the check judges the outcome
      EXPECT_EQ(r.rc, f.rc) << r.err;
      if (*f.err)
        EXPECT_NE(r.err.find(f.err), std::string::npos) << r.err;
      else
        EXPECT_EQ(r.err, "");
    }
    if (f.check) f.check(dir, r);
  }
}

// Every name a save will try for its temporary file is a planted link to a
// file of its own: the save takes the one free name, or, with none left,
// fails; either way no other file changes and nothing is left behind.
int g_iNextName = 0;
std::string CountingSuffix() { return "n" + std::to_string(g_iNextName++); }

TEST(ReliabilityTest, PlantedLinksAtEveryTemporaryNameChangeNoOtherFile) {
  CAtomicFile::SetTempSuffixSource(CountingSuffix);
  for (const int planted : {CAtomicFile::kTempAttempts - 1, CAtomicFile::kTempAttempts}) {
    SCOPED_TRACE(planted);
    CTempDir dir;
    const std::string target = dir.File("scene.grid");
    WriteFile(target, "old");
    for (int k = 0; k < planted; ++k) {
      const std::string victim = dir.File("victim" + std::to_string(k));
      WriteFile(victim, kVictim);
      fs::create_symlink(
          victim, dir.File(".scene.grid." + std::to_string(::getpid()) + ".n" + std::to_string(k)));
    }
    const std::vector<std::string> before = Listing(dir.Path());
    g_iNextName = 0;
    const CBatchRun r = Batch({"--level", "1", "--save", target});
    for (int k = 0; k < planted; ++k)
      EXPECT_EQ(ReadFile(dir.File("victim" + std::to_string(k))), kVictim) << k;
    EXPECT_EQ(Listing(dir.Path()), before);
    if (planted < CAtomicFile::kTempAttempts) {
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(ReadFile(target).rfind("0\t0\t100\t100\n", 0), 0u);
    } else {
      EXPECT_EQ(r.rc, 2);
      EXPECT_NE(r.err.find("cannot create a temporary file in"), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(target), "old");
    }
  }
  CAtomicFile::SetTempSuffixSource(nullptr);
}

// A model that holds a NaN (or an infinity) is never written: each writer
// refuses with a message and the file that was there stays.
TEST(ReliabilityTest, NoWriterWritesANonFiniteNumber) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
  };
  const Writer writers[] = {
      {"grid file", [&](const std::string& f) { return grid.Save(f.c_str()); }},
      {"VRML", [&](const std::string& f) { return grid.SaveVRML(f.c_str(), ""); }},
      {"height field",
       [&](const std::string& f) { return grid.WriteHeightField(f.c_str(), 3, 3); }},
  };
  for (const double bad : {std::nan(""), HUGE_VAL}) {
    const int k = 0;  // point number 0 is the corner (0, 0), written by every writer
    const int at = grid.Index(static_cast<int>(grid.m_pfHPoints[2 * k]),
                              static_cast<int>(grid.m_pfHPoints[2 * k + 1]));
    grid.m_pfHeightGrid[at] = bad;
    grid.m_pfHeights[k] = bad;
    for (const Writer& w : writers) {
      SCOPED_TRACE(std::string(w.name) + " with " + std::to_string(bad));
      CTempDir dir;
      WriteFile(dir.File("out"), "old");
      host.m_vMessages.clear();
      EXPECT_FALSE(w.write(dir.File("out")));
      EXPECT_EQ(ReadFile(dir.File("out")), "old");
      EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out"});
      ASSERT_EQ(host.m_vMessages.size(), 1u);
      EXPECT_NE(host.m_vMessages[0].find("is not a finite number"), std::string::npos)
          << host.m_vMessages[0];
    }
    grid.m_pfHeightGrid[at] = 0.0;
    grid.m_pfHeights[k] = 0.0;
  }
  grid.SetHost(nullptr);
}

// A model holding a value beyond the bounds of a load (a height, a
// constraint's height) is not saved as a grid file: the file could not be
// read back. The old file stays, and the message says which value.
TEST(ReliabilityTest, NoGridFileIsSavedThatCannotBeLoadedBack) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  const int at =
      grid.Index(static_cast<int>(grid.m_pfHPoints[0]), static_cast<int>(grid.m_pfHPoints[1]));
  struct Case {
    const char* name;
    std::function<void(bool)> set;  // puts the value in (true) or takes it out (false)
    const char* why;
  };
  const Case cases[] = {
      {"a height", [&](bool on) { grid.m_pfHeightGrid[at] = on ? -2e30 : 0.0; },
       "(heights): height 1: the height -2e+30 is beyond the bound 1e+30"},
      {"a constraint's height",
       [&](bool on) {
         if (on) {
           auto c = std::make_unique<CPointCstr>();
           c->m_dX = c->m_dY = 50;
           c->m_dHeight = 5e31;
           c->m_iFlags = CSTR_NORMAL;
           grid.m_lstPointCstr.push_back(std::move(c));
         } else {
           grid.m_lstPointCstr.clear();
         }
       },
       "(point constraints): constraint 1: the height 5e+31 is beyond the bound 1e+30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    WriteFile(dir.File("s.grid"), "old");
    c.set(true);
    host.m_vMessages.clear();
    EXPECT_FALSE(grid.Save(dir.File("s.grid").c_str()));
    c.set(false);
    EXPECT_EQ(ReadFile(dir.File("s.grid")), "old");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"s.grid"});
    ASSERT_EQ(host.m_vMessages.size(), 1u);
    EXPECT_NE(host.m_vMessages[0].find(c.why), std::string::npos) << host.m_vMessages[0];
    // Without it the same model saves, and the file loads.
    EXPECT_TRUE(grid.Save(dir.File("s.grid").c_str()));
    CGrid again;
    EXPECT_TRUE(again.Load(dir.File("s.grid").c_str()));
  }
  grid.SetHost(nullptr);
}

// An old-format file has no level section: it is read at the max level in
// force and the settings then say 5 and 7. Its save must still describe the
// tree it holds, so that it loads back to the same model and saves the same
// bytes, whatever max level was in force.
TEST(ReliabilityTest, AnOldFormatFileSavesWhatLoadsBackAtAnyMaxLevelInForce) {
  const std::string old = "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\nQ\nbNvbNvNvNvNevNvNe\n";
  for (int inForce : {2, 3, 7}) {
    SCOPED_TRACE("max level in force " + std::to_string(inForce));
    CGlobalsGuard guard;
    CConsoleCapture console;
    CTempDir dir;
    WriteFile(dir.File("old.grid"), old);
    g_iMaxLevel = inForce;
    CGrid grid;
    ASSERT_TRUE(grid.Load(dir.File("old.grid").c_str()));
    ASSERT_EQ(grid.m_iMaxLevel, inForce);
    ASSERT_TRUE(grid.Save(dir.File("s.grid").c_str()));
    CGrid again;
    ASSERT_TRUE(again.Load(dir.File("s.grid").c_str()));
    EXPECT_EQ(again.m_iMaxLevel, grid.m_iMaxLevel);
    ASSERT_EQ(again.m_iNbAPoints, grid.m_iNbAPoints);
    for (int k = 0; k < 2 * grid.m_iNbAPoints; ++k)
      EXPECT_EQ(again.m_pfHPoints[k], grid.m_pfHPoints[k]) << "point " << k / 2;
    ASSERT_TRUE(again.Save(dir.File("t.grid").c_str()));
    EXPECT_EQ(ReadFile(dir.File("t.grid")), ReadFile(dir.File("s.grid")));
  }
}

// An image that cannot be opened is refused with the reason the system
// gives, not as an unknown kind of image.
TEST(ReliabilityTest, AnImageThatCannotBeOpenedSaysWhy) {
  CConsoleCapture console;
  CTempDir dir;
  fs::create_directory(dir.File("dir.png"));
  ::mkfifo(dir.File("fifo.jpg").c_str(), 0600);
  WriteFile(dir.File("text.bmp"), "not an image at all");
  const std::pair<std::string, const char*> cases[] = {
      {dir.File("dir.png"), "Is a directory"},
      {dir.File("fifo.jpg"), "it is not a regular file"},
      {dir.File("missing.bmp"), "No such file or directory"},
      {"/dev/zero", "it is not a regular file"},
      {dir.File("text.bmp"), "not a BMP of the accepted kind, a PNG or a JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Global::CPhoto photo;
    std::string error;
    EXPECT_FALSE(Global::ReadPhoto(c.first.c_str(), photo, &error));
    EXPECT_NE(error.find(c.second), std::string::npos) << error;
    EXPECT_TRUE(photo.Empty());
  }
}

// The one helper every reader opens its file with.
TEST(ReliabilityTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  CTempDir dir;
  WriteFile(dir.File("small"), "12345");
  ::mkfifo(dir.File("fifo").c_str(), 0600);
  fs::create_symlink(dir.File("small"), dir.File("link"));
  struct Case {
    std::string path;
    uint64_t max;
    const char* error;  // "" when the read succeeds
  };
  const Case cases[] = {
      {dir.File("small"), 5, ""},
      {dir.File("link"), 5, ""},
      {dir.File("small"), 4, "it has 5 bytes, more than the 4 this reader takes"},
      {dir.Path().string(), 100, "Is a directory"},
      {"/dev/zero", 100, "it is not a regular file"},
      {dir.File("fifo"), 100, "it is not a regular file"},
      {dir.File("missing"), 100, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string data, error;
    const bool ok = ReadRegularFile(c.path.c_str(), c.max, data, error);
    EXPECT_EQ(ok, !*c.error);
    if (ok)
      EXPECT_EQ(data, "12345");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
