// A virtual X display of a test's own, for end-to-end tests that drive the
// real program with xdotool or take screenshots: ctest runs suites side by
// side, and windows of two tests on one screen would cover each other and
// steal each other's keys.
#pragma once

#include <string>

#include <sys/types.h>

class CPrivateDisplay {
 public:
  // Starts Xvfb on a free display number (Xvfb picks it: -displayfd) with
  // one screen of the given size at 24 bits. Ok() is false when Xvfb is
  // missing or does not come up within 30 seconds (a loaded machine is slow).
  explicit CPrivateDisplay(int width = 1280, int height = 1024);
  ~CPrivateDisplay();
  CPrivateDisplay(const CPrivateDisplay&) = delete;
  CPrivateDisplay& operator=(const CPrivateDisplay&) = delete;

  bool Ok() const { return !m_strName.empty(); }
  // The DISPLAY value, for example ":7".
  const std::string& Name() const { return m_strName; }
  // Runs a shell command with DISPLAY set to this display; returns its
  // exit status (-1 when it could not run or was killed).
  int Run(const std::string& command) const;
  // Saves the whole screen as a PNG (ImageMagick's import); true on success.
  bool Screenshot(const std::string& pngPath) const;

 private:
  pid_t m_pid = -1;
  std::string m_strName;
};
