// Reliability: every reader takes only a regular file of a bounded size,
// every save is safe (no planted link followed, permissions kept, nothing
// left behind on failure, write-protected and non-regular targets refused),
// nothing non-finite is written, and small hostile files are refused or
// bounded. Each fault is one row of a table, reproduced through the batch
// tool where that is how it showed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Uses lstat, so a symbolic link is reported as a link and not as the file it names. A path that
// cannot be examined gives 0, for which S_ISREG, S_ISLNK and S_ISFIFO are all false. The value
// holds the type bits as well as the permissions, so a check of permissions masks it with 07777.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Names in a folder, sorted (to show that nothing was left behind).
std::vector<std::string> Listing(const fs::path& dir) {
  // The directory iterator gives names in no set order, hence the sort before a comparison with a
  // literal list. Names that start with a dot are included, which matters because the temporaries
  // of a save are such names. Subfolders are listed by name but not entered.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lowers the file-size limit of the process while alive.
class CFileSizeLimit {
 public:
  // Going over this limit makes a write fail with EFBIG, "File too large", provided SIGXFSZ does
  // not end the process first. The limit belongs to the whole process, so files written by the
  // test itself while the object lives are bounded too.
  explicit CFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_Old);
    struct rlimit lim = m_Old;
    // Lowers the soft limit and leaves the hard one. An unprivileged process may raise its soft
    // limit up to the hard limit again, which the destructor depends on.
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~CFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_Old); }

 private:
  struct rlimit m_Old;
};

// Content of the files that planted links point to. Reading it back unchanged shows that a save
// did not write through the link.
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

// Replaces the first occurrence alone. In kLevel1 the first "0\t0\n" is the line after the
// rectangle, the count of point constraints, since the rectangle's own "0\t0" is followed by a
// tab. A pattern that is not found fails the test, so a row cannot pass by running the unmodified
// scene.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A closed fairness curve of four nodes around the middle of 0...100, every
// weight `weight`.
std::string Curve(int type, const std::string& weight) {
  // The header is the closed flag and the number of nodes, and it must agree with the four node
  // lines that follow. A node line has ten fields: x, y, four zeros and the weight four times.
  std::string c = "1\t4\n";
  for (const char* xy : {"10\t10", "90\t10", "90\t90", "10\t90"})
    c += std::string(xy) + "\t0\t0\t0\t0\t" + weight + "\t" + weight + "\t" + weight + "\t" +
         weight + "\n";
  // After the nodes come the curve's type and five more values, of which the last two are the bump
  // spacings on its two sides. BumpBomb writes the same layout with tiny spacings.
  return c + "\n" + std::to_string(type) + "\n0\n0\n0\n5\n5\n";
}

// The report's generator: 8 closed curves of spacing 0.00033 on both sides.
std::string BumpBomb() {
  // The square through the four nodes has sides of 80, so its outline is 320 long. At a spacing of
  // 0.00033 that makes about 970,000 steps along one side of one curve, far more than a grid of
  // max level 7 has points.
  std::string c = "1\t4\n";
  for (const char* xy : {"10\t10", "90\t10", "90\t90", "10\t90"})
    c += std::string(xy) + "\t0\t0\t0\t0\t0\t0\t0\t0\n";
  c += "\n2\n3\n0\n0\n0.00033\n0.00033\n";
  // The 8 in the third line announces the number of curves and must match the loop below that
  // appends them.
  std::string text = "0\t0\t100\t100\n0\t0\n0\t8\n";
  for (int k = 0; k < 8; ++k) text += c;
  return text + "0\t0\n\nL\n5\n7\nT\nN\nE\n";
}

// A fairness curve of `segments` segments zigzagging across the rectangle.
std::string Zigzag(const std::string& rect, int segments) {
  // The rectangle is parsed for its corners but written to the file as the text given, so the
  // first line of the scene is exactly what the caller asked for.
  std::istringstream is(rect);
  double x0, y0, x1, y1;
  is >> x0 >> y0 >> x1 >> y1;
  std::ostringstream os;
  // A curve of n segments has n + 1 nodes. The leading 0 marks it as open.
  os << rect << "\n0\t0\n0\t1\n0\t" << segments + 1 << "\n";
  // Nodes step evenly in x and alternate between the bottom and the top edge. For "0 0 1e6 1" and
  // 1000 segments, node 1 is (1000, 1), node 2 is (2000, 0) and the last is (1e6, 0). The product
  // is formed in double before the division, so no step is lost to integer division, and the
  // stream's six digits are enough for these multiples of 1000.
  for (int k = 0; k <= segments; ++k)
    os << x0 + (x1 - x0) * k / segments << '\t' << (k % 2 ? y1 : y0)
       << "\t0\t0\t0\t0\t1\t1\t1\t1\n";
  os << "\n4\n0\n0\n0\n5\n5\n0\t0\n\nL\n5\n7\nT\nN\nE\n";
  return os.str();
}

// The 54 header bytes of a 24-bit bottom-up BMP of this size.
std::string BmpHeader(uint32_t w, uint32_t h) {
  // Bytes not set below stay zero, among them the file-size field at byte 2.
  unsigned char b[54] = {'B', 'M'};
  // Stores the low byte first by shifting, so the header comes out little-endian whatever the byte
  // order of the machine.
  auto put = [&](int at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  // A positive height is what marks the rows as stored bottom-up.
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // The length is passed because the header holds zero bytes, at which a string built from the
  // pointer alone would end.
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// One fault: a set-up in a fresh folder that returns the batch arguments,
// the exit status and a text the error output must hold, and a check of the
// folder afterwards.
struct CFault {
  const char* name;
  std::function<std::vector<std::string>(CTempDir&)> setup;
  // 0 for a run that succeeds, 2 for one that is refused, -1 where either may happen. Only the
  // loop of EachFaultIsMended treats -1 specially; the loop of the second table compares the
  // status as it stands.
  int rc;
  const char* err;  // "" when the run must succeed
  // Null where the exit status and the error text are enough. It runs after the batch run, in the
  // same folder, and may start further runs there.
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
         // The device never reports an end of file, so a reader that reads until the end would not
         // return.
         return std::vector<std::string>{"--load", "/dev/zero"};
       },
       2, "not a regular file", nullptr},
      {"a FIFO given as the grid file is refused without waiting for a writer",
       [](CTempDir& d) {
         ::mkfifo(d.File("pipe.grid").c_str(), 0600);
         // Opening a FIFO for reading normally blocks until something opens it for writing.
         // Nothing does here, so a reader that opened it that way would hang the test instead of
         // failing it.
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
         // A row of 4 pixels is 12 bytes and needs no padding, so the whole file is 54 + 4 x 12 =
         // 102 bytes. Cutting it to 60 keeps the header and 6 bytes of pixels, which leads to the
         // two numbers in the expected message.
         std::vector<unsigned char> px(3 * 4 * 4, 7);
         Global::SaveBMP(d.File("t.bmp").c_str(), px.data(), 4, 4, 1);
         fs::resize_file(d.File("t.bmp"), 60);
         return std::vector<std::string>{"--level", "1", "--image", d.File("t.bmp")};
       },
       2, "the file ends at byte 60, before the 102 bytes its pixel rows need", nullptr},
      {"a link planted at the old temporary name is not followed",
       [](CTempDir& d) {
         WriteFile(d.File("victim.txt"), kVictim);
         // The name carries this process's id, so the row has its effect when the batch run saves
         // under that same id.
         fs::create_symlink(d.File("victim.txt"),
                            d.File("out.grid.tmp" + std::to_string(::getpid())));
         return std::vector<std::string>{"--level", "1",      "--ticks",
                                         "1",       "--save", d.File("out.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ReadFile(d.File("victim.txt")), kVictim);
         // ModeOf does not follow links, so this also fails if the planted link itself was moved
         // to the target's name.
         EXPECT_TRUE(S_ISREG(ModeOf(d.File("out.grid"))));
       }},
      {"a save past the file-size limit fails with the system's reason and leaves nothing",
       [](CTempDir& d) {
         WriteFile(d.File("old.grid"), "old");
         // Level 5 is there to make the file larger than the 4096 bytes the loop below allows for
         // this row. The three bytes of the existing target are written before the limit is
         // lowered.
         return std::vector<std::string>{"--level", "5", "--save", d.File("old.grid")};
       },
       2, "File too large",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(ReadFile(d.File("old.grid")), "old");
         // The single name shows that the partly written temporary was removed, and the content
         // check above that the target was not truncated.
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
         // Without this the permission check would also pass for a run that saved nothing.
         EXPECT_NE(ReadFile(d.File("p.grid")), "old");
       }},
      {"a write-protected target is refused and kept",
       [](CTempDir& d) {
         WriteFile(d.File("ro.wrl"), "old");
         ::chmod(d.File("ro.wrl").c_str(), 0444);
         // Replacing a file by a rename needs write permission on the folder and not on the file,
         // so the system alone would let such a save through. The refusal has to come from a check
         // of the target's mode.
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
         // The link's text is relative and resolves against the folder the link is in. The new
         // content has to arrive in "real", and the listing of that folder in the check shows that
         // no temporary stayed there.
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
         // Source and target are the same file, so a load that failed without stopping the run
         // would end with the scene overwritten. The check compares the file byte for byte.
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
         // The count of point constraints becomes 1 and one record follows it: x, y, height,
         // dh/dx, dh/dy and flags. The fourth field is the one the message names.
         WriteFile(d.File("s.grid"), Replace(kLevel1, "0\t0\n", "0\t1\n50\t50\t0\t1e308\t0\t2\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "the slope dh/dx 1e+308 is beyond the bound", nullptr},
      {"a curve weight of 1e308 is refused at load",
       [](CTempDir& d) {
         // The pattern spans two count lines. The first keeps its 0 and the second becomes a count
         // of one curve, directly followed by that curve's text.
         WriteFile(d.File("s.grid"),
                   Replace(kLevel1, "0\t0\n0\t0\n", "0\t0\n0\t1\n" + Curve(4, "1e308")));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "curve 1: node 1: the weight 1e+308 is beyond the bound", nullptr},
      {"a rectangle that 6 digits would collapse is saved with the digits it needs",
       [](CTempDir& d) {
         // With six digits 1000000.1 would be written as 1e+06, the same text as the left edge,
         // and the rectangle would have no width.
         WriteFile(d.File("s.grid"),
                   Replace(kLevel1, "0\t0\t100\t100\n", "1000000\t0\t1000000.1\t100\n"));
         return std::vector<std::string>{"--load", d.File("s.grid"), "--save", d.File("t.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         // A number gets more digits only where it needs them: the left edge is still 1e+06 while
         // the right edge keeps its eight digits. Comparing with position 0 from a search that
         // starts at 0 is a test for a prefix.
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
         // 16641 is 129 x 129, the points of a full grid at max level 7, where a side has 2^7 + 1
         // of them.
         EXPECT_NE(r.console.find("more than the 16641 the grid allows; it adds none"),
                   std::string::npos);
         // A curve over the limit contributes nothing at all, rather than as many constraints as
         // would fit, so the count is zero.
         EXPECT_NE(r.out.find(" constraints=0 "), std::string::npos) << r.out;
       }},
      {"a fairness curve of 1000 zigzag segments over a long thin rectangle is bounded",
       [](CTempDir& d) {
         // A ratio of 1e6 to 1 is accepted, unlike the 1e12 of the next row. The row asks for a
         // run that ends with status 0 and an empty error output; a run that took very long would
         // show only as a slow test.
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
         // A row of 8 pixels is 24 bytes, so the file needs 54 + 8 x 24 = 246 bytes and 100 of
         // them are left.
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
         // The size matches the header exactly, since a row of 16384 x 3 bytes is a multiple of
         // four and has no padding. The file is therefore refused for its dimensions and not as
         // truncated.
         fs::resize_file(d.File("big.bmp"), 54 + 3ull * 16384 * 4097);
         return std::vector<std::string>{"--scissors", d.File("big.bmp"), "0", "0", "1", "1"};
       },
       2, "larger than the live-wire search takes", nullptr},
      {"a BMP photograph beyond the model's bound is refused for re-lighting, with the reason",
       [](CTempDir& d) {
         // 16384 x 4097 pixels in a sparse file: each would cost a texel record.
         WriteFile(d.File("big.bmp"), BmpHeader(16384, 4097));
         fs::resize_file(d.File("big.bmp"), 54 + 3ull * 16384 * 4097);
         // The bound in the message, 67108864, is 16384 x 4096, so this picture is over it by a
         // single row of pixels.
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
         // 250 letters and ".grid" make 255 characters, the usual longest name in a folder. A
         // temporary name that wrapped the whole target name in a dot, a process id and a suffix
         // would be too long to create.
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
         // The link dangles until the export, because "real" starts out empty. The export has to
         // create the file the link names and take the material file's name from it: m.mtl, not
         // link.mtl.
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
         // The material file is a file of its own, so the folder at the OBJ's name has to be
         // noticed before out.mtl is left in place.
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"out.obj"});
       }},
      {"an OBJ export past the file-size limit leaves none of its three files",
       [](CTempDir& d) {
         // The photograph gives the export a texture, which makes three files together with the
         // OBJ and the MTL. A failure in one of them must take the others away as well.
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
           // The save was refused, so the scene has to be the one that was loaded. If the save
           // went through instead, the reload below is what judges the file.
           EXPECT_NE(r.err.find("is beyond the bound 1e+30, and the file could not be read back"),
                     std::string::npos)
               << r.err;
           EXPECT_EQ(ReadFile(d.File("s.grid")), kSteepScene);
         }
         const CBatchRun again = Batch({"--load", d.File("s.grid")});
         EXPECT_EQ(again.rc, 0) << again.err;
       }},
  };
  // A row runs in a folder of its own, so the listings in the checks contain just what its set-up
  // and its run made. The set-up comes first, outside the file-size limit.
  for (const CFault& f : faults) {
    SCOPED_TRACE(f.name);
    CTempDir dir;
    const std::vector<std::string> args = f.setup(dir);
    CBatchRun r;
    {
      // The file-size row is the only one that writes more than 4 KiB.
      const bool limited = std::string(f.name).find("file-size limit") != std::string::npos;
      // The limit is chosen by the words "file-size limit" in the row's name, so renaming such a
      // row switches it off. The block ends before the checks, which may write files and must do
      // so under the normal limit.
      std::unique_ptr<CFileSizeLimit> limit;
      if (limited) limit = std::make_unique<CFileSizeLimit>(4096);
      r = Batch(args);
    }
    if (f.rc >= 0) {  // -1: the check judges the outcome
      EXPECT_EQ(r.rc, f.rc) << r.err;
      // An expected text must appear somewhere in the error output. An empty one demands that
      // nothing was printed there, so a warning from a successful run fails the row.
      if (*f.err)
        EXPECT_NE(r.err.find(f.err), std::string::npos) << r.err;
      else
        EXPECT_EQ(r.err, "");
    }
    if (f.check) f.check(dir, r);
  }
}

// --- files that read back as written, solves that reach the exact surface ---

// A grid file of a rectangle and a uniform subdivision `depth` levels deep,
// without constraints or heights.
std::string UniformScene(const std::string& rect, int depth) {
  // Depth 0 is the leaf "N". A split is "b", four subtrees separated by "v", and "e": depth 1
  // gives "bNvNvNvNe", and depth 4 has 4^4 = 256 leaves. The lambda is held in a std::function so
  // that it can call itself by name.
  std::function<std::string(int)> tree = [&](int d) -> std::string {
    if (d == 0) return "N";
    std::string t = "b";
    for (int k = 0; k < 4; ++k) t += tree(d - 1) + (k < 3 ? "v" : "e");
    return t;
  };
  return rect + "\n0\t0\n0\t0\n0\t0\n\n\nL\n5\n7\n\nT\n" + tree(depth) + "\n\nE\n";
}

// Rectangles a millionth and two billion wide, each with three pins of up
// to 1e30 (not on one line: the minimum, a plane, is then unique) and a
// probe at a corner, where the exact surface is about 2e30.
struct CSteep {
  const char* rect;
  // Flat option lists that SteepArgs copies into the command line as they are: a pin takes x, y
  // and height, a probe x and y.
  std::vector<std::string> pins;
  std::vector<std::string> probe;
};
// The plane through these pins is 0 at the middle, falls by 4e36 per unit in x and by 1.2e36 per
// unit in y. At the probe (0, 0) that gives 2e30 + 6e29 = 2.6e30, which is above the 1e30 a grid
// file may hold although no pin is.
const CSteep kSmall = {"0\t0\t1e-6\t1e-6",
                       {"--pin", "2.5e-7", "5e-7", "1e30", "--pin", "7.5e-7", "5e-7", "-1e30",
                        "--pin", "5e-7", "2.5e-7", "3e29"},
                       {"--probe", "0", "0"}};
// Here the plane falls by 2e21 per unit in x and rises by 6e20 per unit in y, so at the probe
// corner it is 2e30 - 6e29 = 1.4e30.
const CSteep kLarge = {
    "-1e9\t-1e9\t1e9\t1e9",
    {"--pin", "-5e8", "0", "1e30", "--pin", "5e8", "0", "-1e30", "--pin", "0", "5e8", "3e29"},
    {"--probe", "-1e9", "-1e9"}};

// Writes s.grid into the folder again at each call, so runs with different bases start from the
// same scene. Callers may append further options, because the probe's two values are complete at
// the end of the list.
std::vector<std::string> SteepArgs(CTempDir& d, const CSteep& s, const char* basis) {
  WriteFile(d.File("s.grid"), UniformScene(s.rect, 4));
  std::vector<std::string> args = {"--seed", "1", "--load", d.File("s.grid")};
  args.insert(args.end(), s.pins.begin(), s.pins.end());
  args.insert(args.end(), {"--basis", basis, "--converge", "3000", "--stats"});
  args.insert(args.end(), s.probe.begin(), s.probe.end());
  return args;
}

// The height of the first "probe X Y H" line of a run (NaN without one).
double ProbeOf(const CBatchRun& r) {
  // If there is no probe line, find gives npos and the minimum turns it into the length, so substr
  // yields an empty text instead of throwing. The first extraction then fails and the later ones
  // leave h at NaN.
  std::istringstream is(r.out.substr(std::min(r.out.find("probe "), r.out.size())));
  std::string word, x, y;
  double h = std::nan("");
  is >> word >> x >> y >> h;
  return h;
}

// Every iterative basis reaches the direct solve's surface within 1e-6 of
// its range (about 4e30: -2e30 ... 2e30) and says it converged.
void ExpectEveryBasisReachesTheDirectSurface(CTempDir& d, const CSteep& s,
                                             const CBatchRun& direct) {
  const double exact = ProbeOf(direct);
  // Stops the comparison when the reference is flat or missing: a NaN fails this test too.
  // Otherwise an iterative solve that stayed near zero could agree with a direct one that did the
  // same.
  ASSERT_TRUE(std::fabs(exact) > 1e29) << direct.out;
  for (const char* basis : {"none", "simple", "new"}) {
    SCOPED_TRACE(basis);
    const CBatchRun r = Batch(SteepArgs(d, s, basis));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find(" converged=1"), std::string::npos) << r.out;
    // The allowed difference is 4e24.
    EXPECT_NEAR(ProbeOf(r), exact, 1e-6 * 4e30) << r.out;
  }
}

// The steep scene of kLarge with a slope of 1e30: its heights reach 1e39,
// beyond the float of the glb, OBJ, VRML and height field.
std::vector<std::string> BeyondFloat(CTempDir& d, std::vector<std::string> exportArgs) {
  // The rectangle reaches 1e9 from its middle, where the slope is set, so the height at the edge
  // is about 1e30 x 1e9 = 1e39. The largest float is about 3.4e38. The heights are still ordinary
  // doubles, so the solve itself is not what fails.
  WriteFile(d.File("s.grid"), UniformScene(kLarge.rect, 3));
  std::vector<std::string> args = {"--seed", "1", "--load",  d.File("s.grid"), "--slope", "0", "0",
                                   "1e30",   "0", "--basis", "direct",         "--ticks", "1"};
  args.insert(args.end(), exportArgs.begin(), exportArgs.end());
  return args;
}

// Has the signature of CFault's check so that rows can name it directly. The run is not looked at,
// since the loop has judged its status and message already.
void ExpectOnlyTheScene(CTempDir& d, const CBatchRun&) {
  EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{"s.grid"});
}

// A process id no process has: a child that has already exited.
long DeadPid() {
  // The child leaves through _exit, which skips the exit handlers and stream buffers it inherited
  // from the test. The parent must wait for it: until then the child is a zombie and its id still
  // counts as existing.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<long>(child);
}

// An 8-bit BMP with RLE8 compression as a common editor writes it: a
// 256-colour palette before the pixels (data at byte 1078), a 2 x 1 picture.
std::string Rle8Bmp() {
  // The pixel data starts at 1078 = 54 header bytes + 256 palette entries of 4 bytes. The last 6
  // bytes are the compressed pixels, the size that is also stored at byte 34.
  std::string b(1078 + 6, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 1078, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 1, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);
  put(34, 6, 4);
  put(46, 256, 4);
  // The explicit length of 6 is needed because the data contains zero bytes.
  b.replace(1078, 6, std::string("\x02\x01\x00\x00\x00\x01", 6));
  return b;
}

// Each fault of a trial of hostile scenes, files and kills: the scene that
// showed it, run as the batch tool runs it.
TEST(ReliabilityTest, FilesReadBackAsWrittenAndSolvesReachTheExactSurface) {
  // Two owners for temporary names: a process that has ended, and this test, which is certainly
  // still running while the save looks at the folder.
  const std::string dead = std::to_string(DeadPid()), live = std::to_string(::getpid());
  const std::string far = "999999\t0\t1000000\t1\n0\t0\n0\t0\n0\t0\n\n\nL\n5\n7\n\nT\nN\n\nE\n";
  // Makes a set-up that draws a curve and saves it with no --ticks or --converge in between, so
  // the save sees the curve before a solve step has run. The returned lambda copies the option
  // list, because the parameter is gone by the time the loop calls it.
  auto curveBeforeAnyTick = [](std::vector<std::string> curve) {
    return [curve](CTempDir& d) {
      std::vector<std::string> args = {"--seed", "1", "--level", "3"};
      args.insert(args.end(), curve.begin(), curve.end());
      args.insert(args.end(), {"--save", d.File("c.grid")});
      return args;
    };
  };
  // Expects the run to have left c.grid. Loading and saving it once more must give the same bytes,
  // which is stricter than loading without an error: a value that changed slightly on the way
  // would show.
  auto loadsBack = [](CTempDir& d, const CBatchRun&) {
    const CBatchRun again = Batch({"--load", d.File("c.grid"), "--save", d.File("d.grid")});
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_EQ(ReadFile(d.File("d.grid")), ReadFile(d.File("c.grid")));
  };
  const std::vector<CFault> faults = {
      {"a scene with a p curve saved before any tick loads back",
       curveBeforeAnyTick({"--curve", "p", "10", "50", "90", "50"}), 0, "", loadsBack},
      {"a scene with an n curve saved before any tick loads back",
       curveBeforeAnyTick({"--curve", "n", "10", "50", "90", "50"}), 0, "", loadsBack},
      {"a scene with a closed p curve saved before any tick loads back",
       curveBeforeAnyTick({"--closed-curve", "p", "10", "10", "90", "10", "50", "90"}), 0, "",
       loadsBack},
      {"pins at a far offset keep their positions through a save",
       [&](CTempDir& d) {
         WriteFile(d.File("far.grid"), far);
         return std::vector<std::string>{
             "--load", d.File("far.grid"), "--pin", "999999.1", "0.5",    "1",
             "--pin",  "999999.4",         "0.5",   "2",        "--save", d.File("t.grid")};
       },
       0, "",
       [](CTempDir& d, const CBatchRun&) {
         const std::string t = ReadFile(d.File("t.grid"));
         // The record of the second pin comes first in the file. At six digits both x values would
         // be written as 999999, which is the left edge, and the two pins would fall together.
         EXPECT_NE(t.find("\n999999.4\t0.5\t2\t0\t0\t1\n999999.1\t0.5\t1\t0\t0\t1\n"),
                   std::string::npos)
             << t;
         const CBatchRun again = Batch({"--load", d.File("t.grid"), "--save", d.File("u.grid")});
         EXPECT_EQ(again.rc, 0) << again.err;
         EXPECT_EQ(ReadFile(d.File("u.grid")), t);
       }},
      {"a rectangle 1e-6 wide with pins of +-1e30 converges in every basis (it ran to 1e45)",
       [](CTempDir& d) { return SteepArgs(d, kSmall, "direct"); }, 0, "",
       [](CTempDir& d, const CBatchRun& r) {
         // The row's own run used the direct basis, and its result serves as the reference for the
         // iterative runs made here in the same folder.
         ExpectEveryBasisReachesTheDirectSurface(d, kSmall, r);
       }},
      {"a rectangle 2e9 wide with pins of +-1e30 converges in every basis (it stopped flat)",
       [](CTempDir& d) { return SteepArgs(d, kLarge, "direct"); }, 0, "",
       [](CTempDir& d, const CBatchRun& r) {
         ExpectEveryBasisReachesTheDirectSurface(d, kLarge, r);
       }},
      {"a steep scene whose surface stays within the bounds is saved and loads back",
       [](CTempDir& d) {
         // The pins are a quarter of those in kSmall, so the plane at the corner is 2.6e30 / 4 =
         // 6.5e29 and stays under the bound of 1e30.
         const CSteep within = {kSmall.rect,
                                {"--pin", "2.5e-7", "5e-7", "2.5e29", "--pin", "7.5e-7", "5e-7",
                                 "-2.5e29", "--pin", "5e-7", "2.5e-7", "7.5e28"},
                                kSmall.probe};
         std::vector<std::string> args = SteepArgs(d, within, "new");
         args.insert(args.end(), {"--save", d.File("c.grid")});
         return args;
       },
       0, "", loadsBack},
      {"a solved surface beyond the grid file's bound is refused, and nothing written",
       [](CTempDir& d) {
         // The pins are within the bound, but the solved corner of about 2.6e30 is not, so the
         // refusal can come only when the solved heights are saved.
         std::vector<std::string> args = SteepArgs(d, kSmall, "new");
         args.insert(args.end(), {"--save", d.File("out.grid")});
         return args;
       },
       2, "is beyond the bound 1e+30, and the file could not be read back", ExpectOnlyTheScene},
      {"a glb beyond the float range is refused (it held inf and \"max\": [null])",
       [](CTempDir& d) {
         return BeyondFloat(d, {"--glb", d.File("out.glb")});
       },
       2, "beyond the 3.4028234663852886e+38 that the format holds", ExpectOnlyTheScene},
      {"an OBJ beyond the float range is refused",
       [](CTempDir& d) {
         return BeyondFloat(d, {"--obj", d.File("out.obj")});
       },
       2, "beyond the 3.4028234663852886e+38 that the format holds", ExpectOnlyTheScene},
      {"a VRML file beyond the float range is refused",
       [](CTempDir& d) {
         return BeyondFloat(d, {"--vrml", d.File("out.wrl")});
       },
       2, "beyond the 3.4028234663852886e+38 that the format holds", ExpectOnlyTheScene},
      {"a height field beyond the float range is refused",
       [](CTempDir& d) {
         return BeyondFloat(d, {"--heightfield", d.File("out.txt"), "3", "3"});
       },
       2, "beyond the 3.4028234663852886e+38 that the format holds", ExpectOnlyTheScene},
      {"an OBJ name with a line end cannot inject lines into the OBJ",
       [](CTempDir& d) {
         // The OBJ names its material file on a mtllib line. Written raw, this name would end that
         // line early and go on with "v 1 2 3", which a reader takes for a vertex. The message
         // shows the line end as an escape, so it stays on one line itself.
         return std::vector<std::string>{"--level", "1", "--obj", d.File("n\nv 1 2 3.obj")};
       },
       2, "the name n\\nv 1 2 3.mtl holds a tab, a line end or another control character",
       [](CTempDir& d, const CBatchRun&) {
         EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{});
       }},
      {"a save removes the temporaries a killed save of the same file left, and nothing else",
       [&](CTempDir& d) {
         WriteFile(d.File("s.grid"), "old");
         // The one file that has to go: it carries the target's name and an owner that no longer
         // runs. The files below each miss one condition, by a running owner, no owner in the
         // name, another target, or being a link instead of a regular file.
         WriteFile(d.File(".s.grid." + dead + ".Ab3xYz"), "left by a killed save");
         WriteFile(d.File(".s.grid." + live + ".Ab3xYz"), "a save still running");
         WriteFile(d.File(".s.grid.Ab3xYz"), "no owner named");
         WriteFile(d.File(".t.grid." + dead + ".Ab3xYz"), "another file's");
         WriteFile(d.File("victim"), kVictim);
         fs::create_symlink(d.File("victim"), d.File(".s.grid." + dead + ".link00"));
         return std::vector<std::string>{"--level", "1", "--save", d.File("s.grid")};
       },
       0, "",
       [&](CTempDir& d, const CBatchRun&) {
         // The process ids are part of the names, so their order is not known in advance and the
         // expected list is sorted like the listing.
         std::vector<std::string> kept = {".s.grid." + live + ".Ab3xYz",
                                          ".s.grid." + dead + ".link00",
                                          ".s.grid.Ab3xYz",
                                          ".t.grid." + dead + ".Ab3xYz",
                                          "s.grid",
                                          "victim"};
         std::sort(kept.begin(), kept.end());
         EXPECT_EQ(Listing(d.Path()), kept);
         EXPECT_EQ(ReadFile(d.File("victim")), kVictim);
       }},
      {"a point constraint outside the rectangle in a grid file is refused (it was kept)",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"),
                   Replace(kLevel1, "0\t0\n0\t0\n", "0\t1\n150\t50\t1\t0\t0\t1\n0\t0\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "constraint 1: the point 150 50 lies outside the rectangle 0 0 100 100", nullptr},
      {"an inverted rectangle in a grid file is refused (it was accepted)",
       [](CTempDir& d) {
         WriteFile(d.File("s.grid"), Replace(kLevel1, "0\t0\t100\t100\n", "100\t100\t0\t0\n"));
         return std::vector<std::string>{"--load", d.File("s.grid")};
       },
       2, "the rectangle 100 100 0 0 is inverted or empty", nullptr},
      {"a closed curve of two points is refused",
       [](CTempDir&) {
         // Two points are enough for an open curve, as the --curve rows above show; it is closing
         // the curve that needs a third.
         return std::vector<std::string>{"--level", "1", "--closed-curve", "p", "10", "10",
                                         "90",      "90"};
       },
       2, "a closed curve needs at least three points", nullptr},
      {"a pin beyond the grid file's height bound is refused (the scene could not be saved)",
       [](CTempDir&) {
         // The run has no --save, so the height is refused when the option is read, before a model
         // that could not be saved exists.
         return std::vector<std::string>{"--level", "1", "--pin", "50", "50", "1e31"};
       },
       2, "bad value for --pin: the height 1e+31 is beyond the bound 1e+30", nullptr},
      {"-- ends the options",
       [](CTempDir&) {
         return std::vector<std::string>{"--level", "1", "--stats", "--"};
       },
       0, "",
       [](CTempDir&, const CBatchRun& r) {
         // Nine points are the 3 x 3 of level 1, which shows that the options before the "--" took
         // effect.
         EXPECT_NE(r.out.find("stats points=9 "), std::string::npos) << r.out;
       }},
      {"an argument after -- is refused: the tool takes its files through options",
       [](CTempDir&) {
         return std::vector<std::string>{"--level", "1", "--", "-dash.grid"};
       },
       2, "unexpected argument -dash.grid", nullptr},
      {"an 8-bit RLE BMP is refused with the reason and the byte position",
       [](CTempDir& d) {
         WriteFile(d.File("rle.bmp"), Rle8Bmp());
         return std::vector<std::string>{"--image", d.File("rle.bmp")};
       },
       2, "Error Global::LoadBMP()  ",
       [](CTempDir&, const CBatchRun& r) {
         // The table's error text covers just the start of the message; the reason and the byte
         // positions are checked here.
         EXPECT_NE(r.err.find("the pixel data starts at byte 1078 (the offset at byte 10), not at "
                              "byte 54: an 8-bit BMP with RLE8 compression"),
                   std::string::npos)
             << r.err;
       }},
      {"a PNG that cannot be opened is reported by the photograph reader, not the BMP reader",
       [](CTempDir& d) {
         return std::vector<std::string>{"--image", d.File("missing.png")};
       },
       2, "Error Global::LoadImageFile()  cannot open", nullptr},
      {"a normal constraint's height reads back from the first save",
       [](CTempDir& d) {
         return std::vector<std::string>{
             "--load",
             std::string(PHOTORELIEF_TEST_DATA) +
                 "/../../fuzz/corpus_gridfile/normal_record_fine_heights.grid",
             "--save", d.File("c.grid")};
       },
       0, "", loadsBack},
      {"a normal constraint of a file without heights shows the surface from the first save",
       [](CTempDir& d) {
         return std::vector<std::string>{
             "--load",
             std::string(PHOTORELIEF_TEST_DATA) +
                 "/../../fuzz/corpus_gridfile/normal_record_without_heights.grid",
             "--save", d.File("c.grid")};
       },
       0, "", loadsBack},
  };
  // Unlike the loop of the first table, this one sets no file-size limit and has no special case
  // for a status of -1.
  for (const CFault& f : faults) {
    SCOPED_TRACE(f.name);
    CTempDir dir;
    const CBatchRun r = Batch(f.setup(dir));
    EXPECT_EQ(r.rc, f.rc) << r.err;
    if (*f.err)
      EXPECT_NE(r.err.find(f.err), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    if (f.check) f.check(dir, r);
  }
}

// The names an OBJ export is given: the OBJ's and MTL's lines end at a line
// end and separate names by blanks, with no quoting, so a name that would
// read back as another name or another line is refused; one that reads back
// as itself is written.
TEST(ReliabilityTest, AnObjNameIsWrittenAsItIsOrRefused) {
  // The name is used for three things: the OBJ itself, the MTL named on its mtllib line and the
  // texture named in the MTL. That is why the run is given a photograph, without which there would
  // be no texture to name.
  struct Case {
    const char* name;
    const char* refusal;  // null: written
  };
  const Case cases[] = {
      {"a b", "holds a blank"},
      {"a\tb", "holds a tab, a line end or another control character"},
      {"a\nv 1 2 3", "holds a tab, a line end or another control character"},
      {"a#b", "holds a '#'"},
      {"a\\b", "holds a backslash"},
      {"a'b", nullptr},
      {"a\"b", nullptr},
      {"r\xc3\xa9lief", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    std::vector<unsigned char> px(3 * 4 * 4, 7);
    Global::SaveBMP(dir.File("p.bmp").c_str(), px.data(), 4, 4, 1);
    const std::string obj = dir.File(std::string(c.name) + ".obj");
    const CBatchRun r = Batch({"--image", dir.File("p.bmp"), "--level", "1", "--obj", obj});
    if (c.refusal) {
      EXPECT_EQ(r.rc, 2);
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\t'), std::string::npos) << r.err;  // one line, names escaped
      // The first line end is also the last character, so the whole message is one line even when
      // the refused name contains a line end.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"p.bmp"});
    } else {
      ASSERT_EQ(r.rc, 0) << r.err;
      EXPECT_NE(ReadFile(obj).find("\nmtllib " + std::string(c.name) + ".mtl\n"),
                std::string::npos);
      EXPECT_NE(ReadFile(dir.File(std::string(c.name) + ".mtl"))
                    .find("\nmap_Kd " + std::string(c.name) + "_texture.png\n"),
                std::string::npos);
    }
  }
}

// A save that fails at any of its steps leaves the file that was there
// whole and no temporary; a save that succeeds goes through every step, the
// folder's sync last.
std::vector<int> g_vSteps;
// Step to fail, or -1 for none; -1 equals no step that is reported.
int g_iFailAt = -1;
// The step is recorded before the decision, so a failing step is in the list too. A nonzero result
// is the error number the step is to fail with, and 0 lets it go on.
int FailAtStep(CAtomicFile::Step step) {
  g_vSteps.push_back(step);
  return step == g_iFailAt ? EIO : 0;
}

// Runs a save against a folder with and without an earlier file. The seam is shared by the whole
// process, so it is taken out again at the end; the body uses only EXPECT checks, which do not
// return early and so cannot skip that.
TEST(ReliabilityTest, ASaveFailingAtAnyStepKeepsTheOldFileWhole) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CAtomicFile::SetFailureSeam(FailAtStep);
  const int steps[] = {CAtomicFile::STEP_WRITE, CAtomicFile::STEP_SYNC, CAtomicFile::STEP_RENAME,
                       CAtomicFile::STEP_FOLDER_SYNC, -1};  // -1: none fails
  for (const int step : steps) {
    SCOPED_TRACE(step);
    for (const bool existed : {true, false}) {
      CTempDir dir;
      const std::string target = dir.File("s.grid");
      if (existed) WriteFile(target, "old");
      g_iFailAt = step;
      g_vSteps.clear();
      CGrid grid;
      const bool saved = grid.Save(target.c_str());
      EXPECT_EQ(saved, step < 0);
      if (step >= 0) {
        // The folder's sync comes after the rename, when the new content is already at the
        // target's name. For that step, passing means the save went back: the old file is at its
        // name again, or the name is gone if there was no file before.
        EXPECT_EQ(Listing(dir.Path()),
                  existed ? std::vector<std::string>{"s.grid"} : std::vector<std::string>{});
        if (existed) {
          EXPECT_EQ(ReadFile(target), "old");
        }
        // The failing step is the last one recorded, so the save did not carry on after the error.
        EXPECT_EQ(g_vSteps.back(), step);
      } else {
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"s.grid"});
        EXPECT_EQ(g_vSteps,
                  (std::vector<int>{CAtomicFile::STEP_WRITE, CAtomicFile::STEP_SYNC,
                                    CAtomicFile::STEP_RENAME, CAtomicFile::STEP_FOLDER_SYNC}));
      }
    }
  }
  CAtomicFile::SetFailureSeam(nullptr);
}

// A steep scene inside every bound exports a glb the Khronos validator
// finds no fault in.
TEST(ReliabilityTest, AnInBoundsSteepSceneExportsAValidGlb) {
  // The validator is looked for under this folder; without the variable it is the build folder.
  // Without node or the package the test is skipped, not failed.
  const std::string prefix = std::getenv("PHOTORELIEF_THREE_PREFIX")
                                 ? std::getenv("PHOTORELIEF_THREE_PREFIX")
                                 : PHOTORELIEF_BUILD_DIR;
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  if (!std::ifstream(prefix + "/node_modules/gltf-validator/package.json"))
    GTEST_SKIP() << "gltf-validator is not installed (npm install --prefix " << prefix
                 << " gltf-validator)";
  CTempDir dir;
  // The heights reach about 2.6e30, too much for a grid file but well inside a float, and the run
  // writes no grid file.
  std::vector<std::string> args = SteepArgs(dir, kSmall, "new");
  args.insert(args.end(), {"--glb", dir.File("s.glb")});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before node is started.
  std::ofstream(dir.File("v.js")) << R"JS(
const v = require(process.argv[2] + '/node_modules/gltf-validator');
v.validateBytes(new Uint8Array(require('fs').readFileSync(process.argv[3]))).then((r) => {
  console.log(`errors=${r.issues.numErrors}`);
  for (const m of r.issues.messages) if (m.severity == 0) console.log(m.code, m.message);
}, (e) => console.log('failed ' + e));
)JS";
  const std::string cmd = "node '" + dir.File("v.js") + "' '" + prefix + "' '" + dir.File("s.glb") +
                          "' > '" + dir.File("report.txt") + "' 2>&1";
  // A status of 0 says only that the script ran: it handles a rejected file by printing a line
  // that starts with "failed". The verdict is in the report, which has to begin with zero errors.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string report = ReadFile(dir.File("report.txt"));
  EXPECT_EQ(report.rfind("errors=0\n", 0), 0u) << report;
}

// Every name a save will try for its temporary file is a planted link to a
// file of its own: the save takes the one free name, or, with none left,
// fails; either way no other file changes and nothing is left behind.
int g_iNextName = 0;
// Makes the names predictable: n0, n1, n2 and so on in the order the save asks for them. The
// counter is set back before each run so that the first name tried is the first one planted.
std::string CountingSuffix() { return "n" + std::to_string(g_iNextName++); }

TEST(ReliabilityTest, PlantedLinksAtEveryTemporaryNameChangeNoOtherFile) {
  CAtomicFile::SetTempSuffixSource(CountingSuffix);
  // With one link fewer than the number of attempts, the names n0 onwards are taken and the last
  // attempt finds a free one. With as many links as attempts, none is left.
  for (const int planted : {CAtomicFile::kTempAttempts - 1, CAtomicFile::kTempAttempts}) {
    SCOPED_TRACE(planted);
    CTempDir dir;
    const std::string target = dir.File("scene.grid");
    WriteFile(target, "old");
    for (int k = 0; k < planted; ++k) {
      const std::string victim = dir.File("victim" + std::to_string(k));
      WriteFile(victim, kVictim);
      // This has to be the exact form a save uses: a dot, the target's name, the process id and
      // the suffix. If that form changes, the links here are no longer in the way and the case
      // with none left fails.
      fs::create_symlink(
          victim, dir.File(".scene.grid." + std::to_string(::getpid()) + ".n" + std::to_string(k)));
    }
    const std::vector<std::string> before = Listing(dir.Path());
    g_iNextName = 0;
    const CBatchRun r = Batch({"--level", "1", "--save", target});
    for (int k = 0; k < planted; ++k)
      EXPECT_EQ(ReadFile(dir.File("victim" + std::to_string(k))), kVictim) << k;
    // Holds for both outcomes: a successful save replaces the target under its own name, and a
    // failed one adds nothing.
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
  // The suffix source is shared by the process, and later saves would go on with the counted names
  // if it stayed.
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
    // m_pfHPoints holds an x and a y for each point, in grid coordinates, and Index turns such a
    // pair into a position in m_pfHeightGrid.
    const int at = grid.Index(static_cast<int>(grid.m_pfHPoints[2 * k]),
                              static_cast<int>(grid.m_pfHPoints[2 * k + 1]));
    // The value goes into both the height grid and the list of heights by point, so a writer meets
    // it whichever of the two it reads.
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
      // Exactly one message is expected, which is why the list is cleared before each writer.
      ASSERT_EQ(host.m_vMessages.size(), 1u);
      EXPECT_NE(host.m_vMessages[0].find("is not a finite number"), std::string::npos)
          << host.m_vMessages[0];
    }
    // Makes the model finite again so that the next round tests its own value alone.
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
           // The grid takes ownership of the constraint. Taking the value out clears the whole
           // list, which is right because this is the only constraint the test adds.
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
    // The value is removed before the checks, so the save further down works on the same model
    // without it and the next case starts with nothing left over.
    c.set(false);
    EXPECT_EQ(ReadFile(dir.File("s.grid")), "old");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"s.grid"});
    ASSERT_EQ(host.m_vMessages.size(), 1u);
    EXPECT_NE(host.m_vMessages[0].find(c.why), std::string::npos) << host.m_vMessages[0];
    // Without it the same model saves, and the file loads.
    EXPECT_TRUE(grid.Save(dir.File("s.grid").c_str()));
    // A second grid reads the file, so the load cannot succeed on what the first one still holds.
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
  // The tree splits the root and then its second quarter, so it is two levels deep and 2 is the
  // smallest max level tried below.
  const std::string old = "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\nQ\nbNvbNvNvNvNevNvNe\n";
  for (int inForce : {2, 3, 7}) {
    SCOPED_TRACE("max level in force " + std::to_string(inForce));
    CGlobalsGuard guard;
    CConsoleCapture console;
    CTempDir dir;
    WriteFile(dir.File("old.grid"), old);
    // Set before the grid is made and the file read, since the file itself gives no level to use.
    g_iMaxLevel = inForce;
    CGrid grid;
    ASSERT_TRUE(grid.Load(dir.File("old.grid").c_str()));
    ASSERT_EQ(grid.m_iMaxLevel, inForce);
    ASSERT_TRUE(grid.Save(dir.File("s.grid").c_str()));
    CGrid again;
    ASSERT_TRUE(again.Load(dir.File("s.grid").c_str()));
    EXPECT_EQ(again.m_iMaxLevel, grid.m_iMaxLevel);
    // Stops here on a difference, because the loop below indexes both arrays with one count. Point
    // coordinates run up to 2^max level (2 at level 1), so a file that stated another max level
    // would come back with other coordinates even if the tree had the same shape.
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
  // The names carry the endings of image files on purpose: the reason has to come from trying to
  // open the file and not from its ending. Only the last case opens as a regular file, and only it
  // may be called an unknown kind.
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
    // A refused read must leave the photograph empty, so that a caller cannot go on with part of a
    // picture.
    EXPECT_TRUE(photo.Empty());
  }
}

// The one helper every reader opens its file with.
TEST(ReliabilityTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  CTempDir dir;
  // Five bytes, to test both sides of the bound: a limit of 5 takes the file, a limit of 4 refuses
  // it.
  WriteFile(dir.File("small"), "12345");
  ::mkfifo(dir.File("fifo").c_str(), 0600);
  // Links are followed when reading, so this must give the same bytes as the file it names. It is
  // what the link leads to that has to be a regular file.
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
    // The read succeeds exactly where no error text is expected; otherwise the reason returned
    // must contain the text of the row.
    EXPECT_EQ(ok, !*c.error);
    if (ok)
      EXPECT_EQ(data, "12345");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
