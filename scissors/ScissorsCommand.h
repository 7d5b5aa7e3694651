// Command-line form of the live wire, for the batch tool and for tests: the
// photograph is loaded as the scissors window loads it and one minimum path
// is printed.
#pragma once

#include <iostream>

#include <iosfwd>

// Loads the 24-bit BMP bmpPath with row 0 at the top of the picture, builds
// the link costs, computes the path tree from pixel (c0, r0) over the whole
// image and writes to out "path N" and then N lines "C R": the minimum path
// from pixel (c1, r1) back to the seed, both included. The search's trace
// goes to the console as in the scissors window.
// Returns 0 on success; 2, with a one-line message on standard error, when
// the image cannot be read or a point lies outside it.
// Refusals go to `err`, with the reader's reason.
int RunScissorsCommand(const char* bmpPath, int c0, int r0, int c1, int r1, std::ostream& out,
                       std::ostream& err = std::cerr);
