// The README's command lines, run as a reader would paste them: every
// fenced block marked `sh` is one shell script, run with bash -e in a
// scratch folder that stands for the repository's root (a link to each of
// its top-level entries, and `build` to this build), so that the files the
// examples write land in the scratch folder. Blocks run in the README's
// order. Two commands are special: `./scripts/test.sh` is the command that
// runs this test, so its block is not run again from here; a block that
// starts the program (`./scripts/run.sh`) passes once the program's window
// is on the screen, and is then ended. A failing block is reported with its
// text and the end of its output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(PHOTORELIEF_TEST_DATA).parent_path().parent_path();

// The `sh` blocks of a Markdown text, each as written (lines joined with
// their line ends).
std::vector<std::string> ShellBlocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  std::istringstream in(markdown);
  std::string line, block;
  bool inside = false, shell = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (inside && shell) blocks.push_back(block);
      shell = !inside && line == "```sh";
      inside = !inside;
      block.clear();
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

std::string Tail(const std::string& text, size_t n = 3000) {
  return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

TEST(ReadmeTest, TheBlocksAreFoundAndEveryCommandIsInOne) {
  const std::vector<std::string> blocks =
      ShellBlocks("text\n```sh\na \\\n  b\n```\n```text\nsynopsis\n```\n```sh\nc\nd\n```\n");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], "a \\\n  b\n");
  EXPECT_EQ(blocks[1], "c\nd\n");
  // The README's two commands are among its blocks.
  const std::vector<std::string> readme = ShellBlocks(ReadFile((kSource / "README.md").string()));
  int run = 0, test = 0;
  for (const std::string& b : readme) {
    run += b == "./scripts/run.sh\n";
    test += b == "./scripts/test.sh\n";
  }
  EXPECT_EQ(run, 1);
  EXPECT_EQ(test, 1);
  // A command in an indented block would not be run: commands stand in
  // fenced blocks, `sh` to be run, `text` for synopses and shortened ones.
  std::istringstream lines(ReadFile((kSource / "README.md").string()));
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced) continue;
    for (const char* start : {"    build/", "    ./scripts/", "    scripts/", "    photorelief"})
      EXPECT_NE(line.rfind(start, 0), 0u) << "a command outside a fenced block: " << line;
  }
}

TEST(ReadmeTest, EveryQuotedCommandRunsAsWritten) {
  const std::vector<std::string> blocks = ShellBlocks(ReadFile((kSource / "README.md").string()));
  ASSERT_FALSE(blocks.empty());
  CPrivateDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "Xvfb could not start";
  CTempDir scratch;
  for (const fs::directory_entry& e : fs::directory_iterator(kSource)) {
    const std::string name = e.path().filename().string();
    if (name == "build" || name == ".git") continue;
    fs::create_symlink(e.path(), scratch.Path() / name);
  }
  fs::create_symlink(PHOTORELIEF_BUILD_DIR, scratch.Path() / "build");
  fs::create_directories(scratch.Path() / "home");
  const std::string env = "cd '" + scratch.Path().string() + "' && HOME='" +
                          (scratch.Path() / "home").string() + "' DISPLAY=" + display.Name() + " ";

  for (size_t k = 0; k < blocks.size(); ++k) {
    const std::string& block = blocks[k];
    if (block == "./scripts/test.sh\n") continue;  // the command that runs this test
    const std::string script = scratch.File("block" + std::to_string(k) + ".sh"),
                      log = scratch.File("block" + std::to_string(k) + ".log");
    std::ofstream(script) << block;
    if (block.find("./scripts/run.sh") != std::string::npos) {
      // The program stays open: the block passes when its window shows.
      const std::string pidFile = scratch.File("run.pid");
      ASSERT_EQ(
          std::system((env + "setsid bash -c 'echo $$ > \"" + pidFile + "\"; exec bash -e \"" +
                       script + "\"' > '" + log + "' 2>&1 < /dev/null &")
                          .c_str()),
          0);
      int pid = 0;
      for (int tries = 0; tries < 100 && pid <= 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(pidFile) >> pid;
      }
      ASSERT_GT(pid, 0);
      bool shown = false;
      for (int tries = 0; tries < 600 && !shown; ++tries) {
        shown = display.Run("xdotool search --onlyvisible --name '^Image View$' >/dev/null") == 0;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
      kill(-pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(-pid, SIGKILL);
      EXPECT_TRUE(shown) << "the program's window did not show:\n" << block << Tail(ReadFile(log));
      continue;
    }
    const int status = std::system(
        (env + "timeout 600 bash -e -o pipefail '" + script + "' > '" + log + "' 2>&1 < /dev/null")
            .c_str());
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(rc, 0) << "README block " << k << " no longer runs as written:\n"
                     << block << "its output:\n"
                     << Tail(ReadFile(log));
  }
}

}  // namespace
