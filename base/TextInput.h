// Token readers shared by the text forms of the grid file. They never
// consume more than the token they read and report a bad token as false.
#pragma once

#include <istream>

// Reads a double; false on a non-number (value unchanged).
bool ReadValue(std::istream& is, double& value);
// Reads an integer that ends at white space or at the end of the input, so
// that "1.5" is refused rather than split into two values (value unchanged
// on failure).
bool ReadValue(std::istream& is, int& value);
// Characters left in the stream, or -1 when the stream cannot tell. A count
// read from a file is checked against this before anything is allocated.
long long RemainingChars(std::istream& is);
