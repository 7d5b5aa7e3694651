// Text form of a light record as the grid file stores it: four lines, the
// two flags, the direction group, the intensity and the colour group.
#pragma once

#include <iosfwd>
#include <string>

class CLightSource;

// "active drawn\n", then the 4 direction values, the 3 intensities and the 4
// colour values, each followed by one blank, one group per line.
void WriteLightSource(std::ostream& os, const CLightSource& light);

// Reads the two flags and the eleven numbers in that order. On failure
// returns false, leaves `light` untouched and says in `error` which value
// was missing or not a number.
bool ReadLightSource(std::istream& is, CLightSource& light, std::string& error);
