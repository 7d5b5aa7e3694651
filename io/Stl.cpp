// Binary STL export; see Stl.h. Layout: an 80-byte header, the facet count
// (32-bit little-endian), then per facet its normal and three vertices as
// 32-bit floats and a 16-bit attribute word (0).
#include "io/Stl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <unordered_set>
#include <vector>

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/SurfaceMesh.h"

namespace {

using Vec = std::array<float, 3>;

void PutFloat(unsigned char* p, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(u >> (8 * b));
}

// The facets of the solid, three vertices each, counter-clockwise seen from
// outside.
class CSolid {
 public:
  void Add(const Vec& a, const Vec& b, const Vec& c) { m_vFacets.push_back({a, b, c}); }
  size_t Count() const { return m_vFacets.size(); }
  // The binary STL body: the facets with their outward normals.
  void Write(CAtomicFile& out) const {
    unsigned char rec[50];
    for (const auto& f : m_vFacets) {
      const Vec& a = f[0];
      const Vec& b = f[1];
      const Vec& c = f[2];
      const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
      const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
      double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                     u[0] * v[1] - u[1] * v[0]};
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (double& x : n) x = len > 0 ? x / len : 0.0;
      for (int k = 0; k < 3; ++k) PutFloat(rec + 4 * k, static_cast<float>(n[k]));
      for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k) PutFloat(rec + 12 + 12 * p + 4 * k, f[p][k]);
      rec[48] = rec[49] = 0;
      out.Write(rec, sizeof rec);
    }
  }

 private:
  std::vector<std::array<Vec, 3>> m_vFacets;
};

uint64_t EdgeKey(int a, int b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }

}  // namespace

bool CheckStlSize(const CStlSize& s, std::string& why) {
  auto bad = [&](double v, bool zeroAllowed) {
    return !std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0) || v > STL_MAX_MM;
  };
  if (bad(s.dWidthMM, false))
    why = "the width must lie above 0 and at most 100000 mm";
  else if (bad(s.dDepthMM, true))
    why = "the relief depth must lie between 0 and 100000 mm";
  else if (bad(s.dBaseMM, false))
    why = "the base must lie above 0 and at most 100000 mm";
  else
    return true;
  return false;
}

bool ExportSTL(CGrid& grid, const char* file, const CStlSize& size, bool force,
               std::string* error) {
  const char* who = "ExportSTL";
  const std::string name = file ? file : "";
  std::string why;
  if (!CheckStlSize(size, why)) return RefuseExport(grid, who, "STL file", name, why, error);
  const CSurfaceMesh mesh = BuildSurfaceMesh(grid, true);
  if (!IsFiniteMesh(mesh, why)) return RefuseExport(grid, who, "STL file", name, why, error);

  // World to millimetres: x over the width, y with the same scale, heights
  // from the lowest (the top of the base) over the depth.
  const double dx = grid.m_dXMax - grid.m_dXMin, dy = grid.m_dYMax - grid.m_dYMin;
  const double lengthMM = size.dWidthMM * std::fabs(dy / dx);
  double hmin = mesh.vPositions[2], hmax = hmin;
  for (size_t k = 2; k < mesh.vPositions.size(); k += 3) {
    hmin = std::min(hmin, mesh.vPositions[k]);
    hmax = std::max(hmax, mesh.vPositions[k]);
  }
  const int n = mesh.VertexCount();
  std::vector<Vec> top(n), bottom(n);
  for (int v = 0; v < n; ++v) {
    const double* p = &mesh.vPositions[3 * v];
    const double z =
        size.dBaseMM + (hmax > hmin ? (p[2] - hmin) / (hmax - hmin) * size.dDepthMM : 0.0);
    top[v] = {float((p[0] - grid.m_dXMin) / dx * size.dWidthMM),
              float((p[1] - grid.m_dYMin) / dy * lengthMM), float(z)};
    bottom[v] = {top[v][0], top[v][1], 0.0f};
  }
  // A rectangle given from its far corner mirrors the mesh: keep the faces
  // counter-clockwise seen from above.
  const bool mirrored = dx * dy < 0;
  CSolid solid;
  std::vector<std::array<int, 3>> tris;
  for (int t = 0; t < mesh.TriangleCount(); ++t) {
    std::array<int, 3> f = {mesh.vTriangles[3 * t], mesh.vTriangles[3 * t + 1],
                            mesh.vTriangles[3 * t + 2]};
    if (mirrored) std::swap(f[1], f[2]);
    tris.push_back(f);
    solid.Add(top[f[0]], top[f[1]], top[f[2]]);
  }
  // The border: the directed edges whose reverse no triangle has. The
  // inside lies on their left, so walls and base face away from it.
  std::unordered_set<uint64_t> edges;
  for (const auto& f : tris)
    for (int k = 0; k < 3; ++k) edges.insert(EdgeKey(f[k], f[(k + 1) % 3]));
  const Vec centre = {float(size.dWidthMM / 2), float(lengthMM / 2), 0.0f};
  for (const auto& f : tris)
    for (int k = 0; k < 3; ++k) {
      const int a = f[k], b = f[(k + 1) % 3];
      if (edges.count(EdgeKey(b, a))) continue;
      solid.Add(top[a], bottom[a], bottom[b]);
      solid.Add(top[a], bottom[b], top[b]);
      solid.Add(centre, bottom[b], bottom[a]);
    }

  CAtomicFile out(name, force);
  char header[80];
  std::memset(header, ' ', sizeof header);
  const std::string title = "photorelief relief " + std::to_string(size.dWidthMM) + " x " +
                            std::to_string(lengthMM) + " mm";
  std::memcpy(header, title.data(), std::min(title.size(), sizeof header));
  out.Write(header, sizeof header);
  unsigned char count[4];
  const uint32_t facets = static_cast<uint32_t>(solid.Count());
  for (int b = 0; b < 4; ++b) count[b] = static_cast<unsigned char>(facets >> (8 * b));
  out.Write(count, 4);
  solid.Write(out);
  if (!CommitExport(grid, out, who, "STL file", name, error)) return false;
  std::cout << "ExportSTL\t\t" << facets << " facets, " << size.dWidthMM << " x " << lengthMM
            << " x " << size.dBaseMM + size.dDepthMM << " mm" << std::endl;
  return true;
}
