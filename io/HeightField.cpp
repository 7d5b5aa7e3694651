// Height-field export: the interpolated surface sampled on a regular W x H
// raster, one text line per row from m_dYMin up.
#include <cfloat>
#include <iostream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "io/AtomicFile.h"
#include "io/GridFile.h"

void CGrid::SaveHeightField(int w, int h) {
  const std::string name = Host().ChooseFile("please input Height-Field file name", nullptr);
  if (name.empty()) return;
  WriteHeightField(name.c_str(), w, h, MayOverwrite(*this, name));
}

bool CGrid::WriteHeightField(const char* file, int w, int h, bool force) {
  CAtomicFile out(file ? file : "", force);
  out.LimitNumbers(FLT_MAX);  // the readers of height fields take floats
  std::ostream& os = out.Stream();
  const double last = m_iGridSize - 1;
  // A raster one sample wide or high takes the first column or row.
  auto at = [last](int k, int n) { return n > 1 ? k / static_cast<double>(n - 1) * last : 0.0; };
  // A write that failed (disk full, size limit) stops at the row it reached.
  for (int r = 0; r < h && os; ++r) {
    for (int c = 0; c < w; ++c) os << GetHeightAt(at(c, w), at(r, h)) << ' ';
    os << '\n';
  }
  std::string error;
  if (!out.Commit(error)) {
    std::cout << "Error CGrid::SaveHeightField\t\t" << error << std::endl;
    Host().Message(
        ("The height field " + std::string(file) + " was not written: " + error).c_str());
    return false;
  }
  return true;
}
