// photorelief: builds a 3D relief model from one photograph.
#include <FL/Fl.H>

#include <ctime>

#include "app/Startup.h"

int main() {
  std::unique_ptr<CApplication> app = StartApplication(static_cast<unsigned>(time(nullptr)));
  for (;;) Fl::wait();
}
