// The depth map commands; see DepthMapCommands.h.
#include "io/DepthMapCommands.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "io/DepthMapFile.h"

namespace {

double ShorterSide(const CGrid& g) {
  return std::min(std::fabs(g.m_dXMax - g.m_dXMin), std::fabs(g.m_dYMax - g.m_dYMin));
}

// Asks for the new map's mapping (starting from the one in use, if any),
// then makes it the grid's map as one step. False when the user cancels or
// the values are refused (the user is told why).
bool TakeMap(CGrid& grid, std::unique_ptr<CDepthMap> map) {
  if (grid.m_pDepthMap) map->m_Mapping = grid.m_pDepthMap->m_Mapping;
  // The heights without a range of its own, before any inversion.
  CDepthMap plain = CDepthMap();
  plain.m_bOwnHeights = map->m_bOwnHeights;
  plain.m_dOwnMin = map->m_dOwnMin;
  plain.m_dOwnMax = map->m_dOwnMax;
  double black = 0.0, white = 0.0;
  plain.Heights(ShorterSide(grid), &black, &white);
  CDepthMapping mapping = map->m_Mapping;
  if (!grid.Host().AskDepthMapping(mapping, black, white)) return false;
  if (const char* why = DepthMappingRefusal(mapping)) {
    grid.Host().Message((std::string("The depth map was not taken: ") + why + ".").c_str());
    return false;
  }
  map->m_Mapping = mapping;
  map->Heights(ShorterSide(grid), &black, &white);
  std::cout << "Depth map\t\t"
            << (map->m_bFromPhoto ? std::string("the photograph's brightness") : map->m_sFile)
            << ": " << map->m_iWidth << " x " << map->m_iHeight << " samples, black " << black
            << ", white " << white << ", weight " << mapping.dWeight << std::endl;
  grid.BeginStep(grid.m_pDepthMap ? "replace depth map" : "load depth map");
  grid.SetDepthMap(std::move(map));
  return true;
}

// Runs a depth map change between a pause and a resume of the solver; a
// solver that had converged starts again on the new system.
template <class F>
void RunDepthCommand(CGrid& grid, F&& change) {
  PauseSolver(grid);
  const bool changed = change();
  ResumeSolverIfPaused(grid);
  if (changed) {
    ResumeSolverIfConverged(grid);
    grid.Host().RedrawImageView();
    grid.Host().RedrawGridView();
  }
}

}  // namespace

void LoadDepthMapCommand(CGrid& grid) {
  RunDepthCommand(grid, [&grid] {
    const std::string name =
        grid.Host().ChooseFile("please input depth map file name", "*.{png,jpg,jpeg,bmp}");
    if (name.empty()) return false;
    auto map = std::make_unique<CDepthMap>();
    std::string why;
    if (!ReadDepthMapFile(name, *map, why)) {
      std::cout << "Error LoadDepthMap\t\t" << name << ": " << why << std::endl;
      grid.Host().Message(("The depth map " + name + " cannot be read: " + why + ".").c_str());
      return false;
    }
    return TakeMap(grid, std::move(map));
  });
}

void DepthMapFromPhotographCommand(CGrid& grid) {
  RunDepthCommand(grid, [&grid] {
    auto map = std::make_unique<CDepthMap>();
    std::string why;
    if (!DepthMapFromPhotograph(grid, *map, why)) {
      grid.Host().Message(("The photograph cannot serve as the depth map: " + why + ".").c_str());
      return false;
    }
    return TakeMap(grid, std::move(map));
  });
}

void RemoveDepthMapCommand(CGrid& grid) {
  RunDepthCommand(grid, [&grid] {
    if (!grid.m_pDepthMap) return false;
    grid.BeginStep("remove depth map");
    grid.RemoveDepthMap();
    std::cout << "Depth map\t\tremoved" << std::endl;
    return true;
  });
}
