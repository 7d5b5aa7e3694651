// photorelief: builds a 3D relief model from one photograph.
#include <FL/Fl.H>

#include <ctime>
#include <iostream>

#include "app/Startup.h"

int main(int argc, char** argv) {
  CCommandLine line;
  std::string error;
  // Checked before anything graphical starts, so usage errors and --help need no display.
  if (!ParseCommandLine(argc, argv, line, error)) {
    std::cerr << "photorelief: " << error << "\n" << g_pszUsage;
    return 2;
  }
  if (line.bHelp) {
    std::cout << g_pszUsage;
    return 0;
  }
  // The flag decides, not the value, so --seed 0 is a real seed.
  const unsigned seed = line.bSeed ? line.uSeed : static_cast<unsigned>(time(nullptr));
  std::unique_ptr<CApplication> app = StartApplication(seed);
  OpenCommandLineFiles(*app, line);
  for (;;) Fl::wait();
}
