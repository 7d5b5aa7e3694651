// libFuzzer target for the grid-file reader: every input is loaded into one
// small grid. A file that is refused must leave the model as it was; one
// that is accepted must give a model whose save loads again and saves to
// the same bytes (up to the shown heights of normal records, see SameSave).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

// Whether two constraint lines "x y height dh/dx dh/dy flags" differ only in
// the height of a normal-only record, which shows the surface height there
// and is recomputed from the heights at every load.
bool OnlyShownHeightDiffers(const std::string& a, const std::string& b) {
  auto fields = [](const std::string& line) {
    std::vector<std::string> f;
    std::istringstream is(line);
    for (std::string t; std::getline(is, t, '\t');) f.push_back(t);
    return f;
  };
  const std::vector<std::string> fa = fields(a), fb = fields(b);
  if (fa.size() != 6 || fb.size() != 6) return false;
  const int flags = std::atoi(fa[5].c_str());
  if (!(flags & 2) || (flags & 1)) return false;
  for (size_t k = 0; k < 6; ++k)
    if (k != 2 && fa[k] != fb[k]) return false;
  return true;
}

// The save of a model loaded from a save is the same file. Heights keep 6
// digits, so a file whose heights had more gives, on its first save, shown
// heights of normal records computed from the finer heights: those, and
// only those, may differ once.
bool SameSave(const std::string& first, const std::string& second) {
  if (first == second) return true;
  const std::vector<std::string> a = Lines(first), b = Lines(second);
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k] && !OnlyShownHeightDiffers(a[k], b[k])) return false;
  return true;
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
  // Accepted: its save loads again, and that load saves the same bytes
  // (see SameSave); from then on the file is a fixed point.
  const std::string first = SaveText(grid, scratch.path);
  if (!grid.LoadFromMemory(first.data(), first.size(), "fuzz-save.grid")) std::abort();
  const std::string second = SaveText(grid, scratch.path);
  if (!SameSave(first, second)) std::abort();
  if (second != first) {
    if (!grid.LoadFromMemory(second.data(), second.size(), "fuzz-save.grid")) std::abort();
    if (SaveText(grid, scratch.path) != second) std::abort();
  }
  return 0;
}
