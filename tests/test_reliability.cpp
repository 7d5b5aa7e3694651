// Reliability: every reader takes only a regular file of a bounded size,
// every save is safe (no planted link followed, permissions kept, nothing
// left behind on failure, write-protected and non-regular targets refused),
// nothing non-finite is written, and small hostile files are refused or
// bounded. Each fault is one row of a table, reproduced through the batch
// tool where that is how it showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/AtomicFile.h"
#include "io/Bmp.h"
#include "io/RegularFile.h"
#include "tests/support/TestSupport.h"
#include "tools/Batch.h"

namespace fs = std::filesystem;

namespace {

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

// One fault: a set-up in a fresh folder that returns the batch arguments,
// the exit status and a text the error output must hold, and a check of the
// folder afterwards.
struct CFault {
  const char* name;
  std::function<std::vector<std::string>(CTempDir&)> setup;
  int rc;
  const char* err;  // "" when the run must succeed
  std::function<void(CTempDir&, const CRun&)> check;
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
       [](CTempDir&) { return std::vector<std::string>{"--load", "/dev/zero"}; }, 2,
       "not a regular file", nullptr},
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
       2, "format is not 24bit uncompressed bitmap", nullptr},
      {"a link planted at the old temporary name is not followed",
       [](CTempDir& d) {
         WriteFile(d.File("victim.txt"), kVictim);
         fs::create_symlink(d.File("victim.txt"),
                            d.File("out.grid.tmp" + std::to_string(::getpid())));
         return std::vector<std::string>{"--level", "1", "--ticks", "1", "--save",
                                         d.File("out.grid")};
       },
       0, "",
       [](CTempDir& d, const CRun&) {
         EXPECT_EQ(ReadFile(d.File("victim.txt")), kVictim);
         EXPECT_TRUE(S_ISREG(ModeOf(d.File("out.grid"))));
       }},
      {"a save past the file-size limit fails with the system's reason and leaves nothing",
       [](CTempDir& d) {
         WriteFile(d.File("old.grid"), "old");
         return std::vector<std::string>{"--level", "5", "--save", d.File("old.grid")};
       },
       2, "File too large",
       [](CTempDir& d, const CRun&) {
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
       [](CTempDir& d, const CRun&) {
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
       [](CTempDir& d, const CRun&) { EXPECT_EQ(ReadFile(d.File("ro.wrl")), "old"); }},
      {"--force overwrites a write-protected target, which stays write-protected",
       [](CTempDir& d) {
         WriteFile(d.File("ro.txt"), "old");
         ::chmod(d.File("ro.txt").c_str(), 0444);
         return std::vector<std::string>{"--level", "1", "--force", "--heightfield",
                                         d.File("ro.txt"), "2", "2"};
       },
       0, "",
       [](CTempDir& d, const CRun&) {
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
       [](CTempDir& d, const CRun&) {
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
       [](CTempDir& d, const CRun&) { EXPECT_TRUE(S_ISFIFO(ModeOf(d.File("out.grid")))); }},
  };
  for (const CFault& f : faults) {
    SCOPED_TRACE(f.name);
    CTempDir dir;
    const std::vector<std::string> args = f.setup(dir);
    CRun r;
    {
      // The file-size row is the only one that writes more than 4 KiB.
      const bool limited = std::string(f.name).find("file-size limit") != std::string::npos;
      std::unique_ptr<CFileSizeLimit> limit;
      if (limited) limit = std::make_unique<CFileSizeLimit>(4096);
      r = Batch(args);
    }
    EXPECT_EQ(r.rc, f.rc) << r.err;
    if (*f.err) EXPECT_NE(r.err.find(f.err), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");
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
      fs::create_symlink(victim, dir.File(".scene.grid.n" + std::to_string(k)));
    }
    const std::vector<std::string> before = Listing(dir.Path());
    g_iNextName = 0;
    const CRun r = Batch({"--level", "1", "--save", target});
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
    if (ok) EXPECT_EQ(data, "12345");
    else EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
