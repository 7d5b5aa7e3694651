// A stand-in for a core file that includes the toolkit and GL: the core's
// include guard must stop its compile (test core_include_guard).
#include <FL/Fl.H>
#include <GL/gl.h>
int main() { return 0; }
