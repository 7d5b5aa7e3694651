// The printed solid; see PrintSolid.h.
#include "io/PrintSolid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "grid/Grid.h"
#include "io/SurfaceMesh.h"

namespace {

uint64_t EdgeKey(int a, int b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }

}  // namespace

bool CheckStlSize(const CStlSize& s, std::string& why) {
  auto bad = [&](double v, bool zeroAllowed) {
    return !std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0) || v > STL_MAX_MM;
  };
  if (bad(s.dWidthMM, false))
    why = "the width must lie above 0 and at most 100000 mm";
  else if (!s.bTrueScale && bad(s.dDepthMM, true))
    why = "the relief depth must lie between 0 and 100000 mm";
  else if (bad(s.dBaseMM, false))
    why = "the base must lie above 0 and at most 100000 mm";
  else
    return true;
  return false;
}

bool BuildPrintSolid(CGrid& grid, const CStlSize& size, CPrintSolid& solid, std::string& why) {
  solid = CPrintSolid();
  if (!CheckStlSize(size, why)) return false;
  const CSurfaceMesh mesh = BuildSurfaceMesh(grid, true);
  if (!IsFiniteMesh(mesh, why)) return false;

  // World to millimetres: x over the width, y with the same scale, heights
  // from the lowest (the top of the base) over the depth, or with the scale
  // of x and y for a true-scale relief.
  const double dx = grid.m_dXMax - grid.m_dXMin, dy = grid.m_dYMax - grid.m_dYMin;
  const double lengthMM = size.dWidthMM * std::fabs(dy / dx);
  double hmin = mesh.vPositions[2], hmax = hmin;
  for (size_t k = 2; k < mesh.vPositions.size(); k += 3) {
    hmin = std::min(hmin, mesh.vPositions[k]);
    hmax = std::max(hmax, mesh.vPositions[k]);
  }
  const double depthMM =
      size.bTrueScale ? (hmax - hmin) * size.dWidthMM / std::fabs(dx) : size.dDepthMM;
  if (!std::isfinite(depthMM) || depthMM > STL_MAX_MM) {
    why = "the true-scale relief would be deeper than 100000 mm";
    return false;
  }
  const int n = mesh.VertexCount();
  solid.vVertices.resize(2 * static_cast<size_t>(n) + 1);
  // Vertices 0 ... n-1 the surface, n ... 2n-1 the same points on the base,
  // 2n the base's centre (the apex of its fan).
  for (int v = 0; v < n; ++v) {
    const double* p = &mesh.vPositions[3 * v];
    const double z = size.dBaseMM + (hmax > hmin ? (p[2] - hmin) / (hmax - hmin) * depthMM : 0.0);
    const float x = float((p[0] - grid.m_dXMin) / dx * size.dWidthMM);
    const float y = float((p[1] - grid.m_dYMin) / dy * lengthMM);
    solid.vVertices[v] = {x, y, float(z)};
    solid.vVertices[n + v] = {x, y, 0.0f};
  }
  const int centre = 2 * n;
  solid.vVertices[centre] = {float(size.dWidthMM / 2), float(lengthMM / 2), 0.0f};

  // A rectangle given from its far corner mirrors the mesh: keep the faces
  // counter-clockwise seen from above.
  const bool mirrored = dx * dy < 0;
  const int surface = mesh.TriangleCount();
  solid.vTriangles.reserve(static_cast<size_t>(surface) + 64);
  for (int t = 0; t < surface; ++t) {
    std::array<int, 3> f = {mesh.vTriangles[3 * t], mesh.vTriangles[3 * t + 1],
                            mesh.vTriangles[3 * t + 2]};
    if (mirrored) std::swap(f[1], f[2]);
    solid.vTriangles.push_back(f);
  }
  // The border: the directed edges whose reverse no triangle has. The
  // inside lies on their left, so walls and base face away from it.
  std::unordered_set<uint64_t> edges;
  for (int t = 0; t < surface; ++t) {
    const auto& f = solid.vTriangles[t];
    for (int k = 0; k < 3; ++k) edges.insert(EdgeKey(f[k], f[(k + 1) % 3]));
  }
  for (int t = 0; t < surface; ++t) {
    const std::array<int, 3> f = solid.vTriangles[t];
    for (int k = 0; k < 3; ++k) {
      const int a = f[k], b = f[(k + 1) % 3];
      if (edges.count(EdgeKey(b, a))) continue;
      solid.vTriangles.push_back({a, n + a, n + b});
      solid.vTriangles.push_back({a, n + b, b});
      solid.vTriangles.push_back({centre, n + b, n + a});
    }
  }
  solid.dWidthMM = size.dWidthMM;
  solid.dLengthMM = lengthMM;
  solid.dHeightMM = size.dBaseMM + depthMM;
  return true;
}
