// Random draws for the small initial values of heights, coefficients and
// multipliers. Their scales assume draws in 0 ... 32767; this C library's
// rand() goes up to 2^31 - 1, so the draw is brought into that range.
#pragma once

#include <cstdlib>

// A rand() draw mapped onto 0 ... 32767 (uniform, from the high bits).
inline int Rand15() {
  return static_cast<int>(static_cast<double>(rand()) / (static_cast<double>(RAND_MAX) + 1.0) *
                          32768.0);
}
