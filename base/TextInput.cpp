/*
 * Reads single values from a stream, writing the result only on success, and counts what is left
 * by seeking.
 */
#include "base/TextInput.h"

#include <cctype>
#include <streambuf>
#include <string>

bool ReadValue(std::istream& is, double& value) {
  double v = 0.0;
  if (!(is >> v)) return false;
  value = v;
  return true;
}

bool ReadValue(std::istream& is, int& value) {
  int v = 0;
  if (!(is >> v)) return false;
  const int next = is.peek();
  if (next == std::char_traits<char>::eof()) {
    // At the end of the input peek() sets failbit although the number was good; eofbit stays.
    is.clear(is.rdstate() & ~std::ios_base::failbit);
  } else if (!std::isspace(static_cast<unsigned char>(next))) {
    return false;
  }
  value = v;
  return true;
}

long long RemainingChars(std::istream& is) {
  if (is.eof()) return 0;
  std::streambuf* sb = is.rdbuf();
  if (!sb || !is.good()) return -1;
  const std::streampos here = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here == std::streampos(-1)) return -1;
  const std::streampos end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  // The position is put back before the check below, so a failed count does not move the reader.
  sb->pubseekpos(here, std::ios_base::in);
  if (end == std::streampos(-1)) return -1;
  return static_cast<long long>(end - here);
}
