// libFuzzer target for the grid-file reader: every input is loaded into one
// small grid. A file that is refused must leave the model as it was; one
// that is accepted must give a model whose save loads again with the same
// constraint and curve node coordinates (the same doubles), and saves to
// the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "io/GridFile.h"
#include "io/RegularFile.h"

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

// The scratch file of this process's saves, removed when it exits.
struct CScratch {
  const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_gridfile_" + std::to_string(getpid()) +
           ".grid";
  }();
  ~CScratch() { std::remove(path.c_str()); }
};

std::string SaveText(CGrid& grid, const std::string& path) {
  std::string text, error;
  if (!grid.Save(path.c_str()) || !ReadRegularFile(path.c_str(), kGridFileMaxBytes, text, error))
    std::abort();  // an accepted model must save
  return text;
}

// The coordinates of the point constraints and curve nodes, in list order.
std::vector<double> Coordinates(const CGrid& grid) {
  std::vector<double> xy;
  for (const auto& p : grid.m_lstPointCstr) xy.insert(xy.end(), {p->m_dX, p->m_dY});
  for (const auto& c : grid.m_lstCurves)
    for (const auto& n : c->m_lstNodes) xy.insert(xy.end(), {n->m_dX, n->m_dY});
  return xy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CScratch scratch;
  CGrid& grid = FuzzGrid();
  const char* text = reinterpret_cast<const char*>(data);

  // Files that ask for a large grid are only parsed: making a grid of max
  // level 5 or more per input would stall the search.
  {
    CGridFileContent content;
    std::string error;
    if (ParseGridFile(text, size, g_iMaxLevel, content, error) && content.iMaxLevel > 4) return 0;
  }

  const int points = grid.m_iNbAPoints;
  const double x1 = grid.m_dXMax;
  const size_t curves = grid.m_lstCurves.size();
  if (!grid.LoadFromMemory(text, size, "fuzz.grid")) {
    if (grid.m_iNbAPoints != points || grid.m_dXMax != x1 || grid.m_lstCurves.size() != curves)
      std::abort();  // a refused file changed the model
    return 0;
  }
  // Accepted: its save loads again with the same coordinates, and that
  // load saves the same bytes; the file is a fixed point from its first save.
  const std::vector<double> xy = Coordinates(grid);
  const std::string first = SaveText(grid, scratch.path);
  if (!grid.LoadFromMemory(first.data(), first.size(), "fuzz-save.grid")) std::abort();
  if (Coordinates(grid) != xy) std::abort();
  const std::string second = SaveText(grid, scratch.path);
  if (second != first) std::abort();
  return 0;
}
