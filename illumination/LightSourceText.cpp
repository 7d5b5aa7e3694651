/*
 * Writes a light record as text and reads it back in the same field order. The reader works on a
 * temporary record, which replaces the caller's only after the last value has parsed. Numbers are
 * written with whatever precision the stream has.
 */
#include "illumination/LightSourceText.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "illumination/LightSource.h"

void WriteLightSource(std::ostream& os, const CLightSource& light) {
  os << light.m_bActive << ' ' << light.m_bDraw << '\n';
  for (double d : light.m_adDir) os << d << ' ';
  os << '\n';
  for (double d : light.m_adIntensity) os << d << ' ';
  os << '\n';
  for (double d : light.m_adColor) os << d << ' ';
  os << '\n';
}

namespace {

bool ReadDoubles(std::istream& is, double* out, int n, const char* what, std::string& error) {
  for (int k = 0; k < n; ++k) {
    // The finite check turns away infinities and NaN that a stream might accept, since they would
    // spread into the lighting sums.
    if (!(is >> out[k]) || !std::isfinite(out[k])) {
      error = std::string("the ") + what + " of a light is missing or not a number";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadLightSource(std::istream& is, CLightSource& light, std::string& error) {
  CLightSource read;
  if (!(is >> read.m_bActive >> read.m_bDraw)) {
    error = "the flags of a light are missing or not integers";
    return false;
  }
  if (!ReadDoubles(is, read.m_adDir, 4, "direction", error) ||
      !ReadDoubles(is, read.m_adIntensity, 3, "intensity", error) ||
      !ReadDoubles(is, read.m_adColor, 4, "colour", error))
    return false;
  light = read;
  return true;
}
