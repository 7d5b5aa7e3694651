// Normal-map export; see NormalMap.h.
#include "io/NormalMap.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "io/AtomicFile.h"
#include "io/Png.h"
#include "io/SurfaceMesh.h"

unsigned char NormalComponentByte(double n) {
  const double t = std::clamp((n + 1.0) / 2.0, 0.0, 1.0);
  return static_cast<unsigned char>(std::lround(t * 255.0));
}

bool ExportNormalMap(CGrid& grid, const char* file, int w, int h, bool force, std::string* error) {
  const char* who = "ExportNormalMap";
  const std::string name = file ? file : "";
  if (w < 1 || h < 1 || w > NORMAL_MAP_MAX_SIDE || h > NORMAL_MAP_MAX_SIDE ||
      static_cast<long>(w) * h > NORMAL_MAP_MAX_SAMPLES)
    return RefuseExport(grid, who, "normal map", name,
                        "a raster of " + std::to_string(w) + " x " + std::to_string(h) +
                            " samples (each side 1 ... 16384, at most 16777216 samples)",
                        error);
  if (!grid.m_pQuadTree)
    return RefuseExport(grid, who, "normal map", name, "the grid has no surface", error);
  for (int k = 0; k < grid.m_iNbAPoints; ++k)
    if (!std::isfinite(
            grid.GetHeight(int(grid.m_pfHPoints[2 * k]), int(grid.m_pfHPoints[2 * k + 1]))))
      return RefuseExport(grid, who, "normal map", name,
                          "the surface holds a height that is not a finite number", error);
  // Triangle, cell and point normals of the current heights, in world units:
  // a slope of 1 in the world is 45 degrees in the map.
  grid.m_pQuadTree->ComputeNormals();
  // A rectangle given from its far corner runs against the picture's axes.
  const double sx = grid.m_dXMax >= grid.m_dXMin ? 1.0 : -1.0;
  const double sy = grid.m_dYMax >= grid.m_dYMin ? 1.0 : -1.0;
  const double last = grid.m_iGridSize - 1;
  auto at = [last](int k, int n) { return n > 1 ? k / static_cast<double>(n - 1) * last : 0.0; };
  // Rows bottom-up, as the PNG writer takes them: row r is the raster's r-th
  // row from the rectangle's ymin edge.
  std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 3);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      double n[3] = {0.0, 0.0, 1.0};
      grid.m_pQuadTree->GetNormal(at(c, w), at(r, h), &n[0], &n[1], &n[2]);
      // A height field's normal points up; one of a rectangle mirrored on a
      // single axis comes out of the cross products downwards.
      if (n[2] < 0)
        for (double& x : n) x = -x;
      unsigned char* px = &rows[(static_cast<size_t>(r) * w + c) * 3];
      px[0] = NormalComponentByte(sx * n[0]);
      px[1] = NormalComponentByte(sy * n[1]);
      px[2] = NormalComponentByte(n[2]);
    }
  std::vector<unsigned char> png;
  std::string why;
  if (!Global::EncodePNG_RGB8(rows.data(), w, h, png, why))
    return RefuseExport(grid, who, "normal map", name, why, error);
  CAtomicFile out(name, force);
  out.Write(png.data(), png.size());
  if (!CommitExport(grid, out, who, "normal map", name, error)) return false;
  std::cout << "ExportNormalMap\t\t" << w << " x " << h << " samples" << std::endl;
  return true;
}
