// Measures the re-lighting of a 1024 x 768 photograph on the default grid
// (max level 7, base level 5, a bumpy surface): locating every texel, the
// normal-only refresh, and GetKd with two removed and two added lights.
// Prints the median of several runs of each step; never fails on time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "illumination/LightSource.h"

namespace {

template <class F>
double MedianMs(int runs, F f) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  const int w = 1024, h = 768;
  std::ostringstream quiet;
  std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
  CGrid grid;
  std::vector<unsigned char> rows(3 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rows[3 * (y * w + x) + c] = static_cast<unsigned char>((x * (c + 1) + y) & 255);
  grid.SetPhotograph(rows.data(), w, h, 3 * w);
  for (int j = 0; j < grid.m_iGridSize; ++j)
    for (int i = 0; i < grid.m_iGridSize; ++i)
      grid.m_pfHeightGrid[grid.Index(i, j)] = 10 * std::sin(i * 0.1) * std::cos(j * 0.07);
  grid.m_pQuadTree->ComputeNormals();
  grid.SetLightActive(0, LIGHT_REMOVED);
  grid.SetLightAngles(0, LIGHT_REMOVED, 30, 45);
  grid.SetLightActive(AMBIENT_LIGHT, LIGHT_REMOVED);
  grid.SetLightActive(1, LIGHT_ADDED);
  grid.SetLightAngles(1, LIGHT_ADDED, 60, 200);
  grid.SetLightActive(AMBIENT_LIGHT, LIGHT_ADDED);

  const double locate = MedianMs(5, [&] { grid.ComputeCoefsTexels(); });
  const double normals = MedianMs(5, [&] { grid.ComputeNormalsOnly(); });
  const double kd = MedianMs(7, [&] { grid.GetKd(); });
  std::cout.rdbuf(old);
  std::printf("relight %dx%d on N=%d: locate texels %.1f ms, normals only %.1f ms, GetKd %.1f ms\n",
              w, h, grid.m_iGridSize, locate, normals, kd);
  return 0;
}
