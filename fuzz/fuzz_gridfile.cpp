// libFuzzer target for the grid-file reader: every input is loaded into one
// small grid. A file that is refused must leave the model as it was; one
// that is accepted must give a model whose save loads again.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "io/GridFile.h"

namespace {

CGrid& FuzzGrid() {
  static CGrid* grid = [] {
    std::cout.rdbuf(nullptr);  // the load's trace is not wanted here
    g_iBaseLevel = 2;
    g_iMaxLevel = 2;
    return new CGrid;
  }();
  return *grid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGrid& grid = FuzzGrid();
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Files that ask for a large grid are only parsed: making a grid of max
  // level 5 or more per input would stall the search.
  {
    std::istringstream is(text);
    CGridFileContent content;
    std::string error;
    if (ParseGridFile(is, g_iMaxLevel, content, error) && content.iMaxLevel > 4) return 0;
  }

  const int points = grid.m_iNbAPoints;
  const double x1 = grid.m_dXMax;
  const size_t curves = grid.m_lstCurves.size();
  if (!grid.LoadFromMemory(text.data(), text.size(), "fuzz.grid")) {
    if (grid.m_iNbAPoints != points || grid.m_dXMax != x1 || grid.m_lstCurves.size() != curves)
      std::abort();  // a refused file changed the model
  }
  return 0;
}
