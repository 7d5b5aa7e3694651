/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The name stays
 * empty unless a full line arrives, and Ok(), Run and Screenshot all hang on that name. The
 * destructor stops the child even when start-up failed after the fork.
 */
#include "tests/support/PrivateDisplay.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

CPrivateDisplay::CPrivateDisplay(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  m_pid = fork();
  if (m_pid == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, read sees the end of the pipe if Xvfb dies, and the loop
  // stops early.
  close(fds[1]);
  if (m_pid < 0) {
    close(fds[0]);
    return;
  }
  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // The short timeout lets the deadline be checked while Xvfb is silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      if (!number.empty()) m_strName = ":" + number;
      break;
    }
    number += c;
  }
  close(fds[0]);
}

CPrivateDisplay::~CPrivateDisplay() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int k = 0; k < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the loop already reaped the child, waitpid gives -1 here, not 0, and no second signal is
    // sent.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
  }
}

int CPrivateDisplay::Run(const std::string& command) const {
  if (!Ok()) return -1;
  const std::string line = "DISPLAY=" + m_strName + " " + command;
  const int status = std::system(line.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// import picks the format from the file name's extension, so a .ppm path gives a PPM.
bool CPrivateDisplay::Screenshot(const std::string& pngPath) const {
  return Run("import -window root '" + pngPath + "' 2>/dev/null") == 0;
}
