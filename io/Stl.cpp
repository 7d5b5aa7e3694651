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

#include "grid/Grid.h"
#include "io/AtomicFile.h"
#include "io/SurfaceMesh.h"

namespace {

// Bytes are taken by shifting, lowest first, so the result is little-endian on any host: 1.0f,
// bits 0x3F800000, gives 00 00 80 3F.
void PutFloat(unsigned char* p, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(u >> (8 * b));
}

// The binary STL body, one facet at a time straight into the file: each
// triangle with its outward normal.
void WriteFacets(const CPrintSolid& solid, CAtomicFile& out) {
  // One facet record: 12 bytes of normal, 36 of vertices and 2 of attribute make 50.
  unsigned char rec[50];
  for (const auto& t : solid.vTriangles) {
    const auto& a = solid.vVertices[t[0]];
    const auto& b = solid.vVertices[t[1]];
    const auto& c = solid.vVertices[t[2]];
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    // The cross product of the two edges from a points outwards because the solid's triangles run
    // counter-clockwise seen from outside.
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area gets a zero normal rather than a division by zero.
    for (double& x : n) x = len > 0 ? x / len : 0.0;
    for (int k = 0; k < 3; ++k) PutFloat(rec + 4 * k, static_cast<float>(n[k]));
    for (int p = 0; p < 3; ++p) {
      const auto& q = solid.vVertices[t[p]];
      for (int k = 0; k < 3; ++k) PutFloat(rec + 12 + 12 * p + 4 * k, q[k]);
    }
    rec[48] = rec[49] = 0;
    out.Write(rec, sizeof rec);
  }
}

}  // namespace

bool ExportSTL(CGrid& grid, const char* file, const CStlSize& size, bool force,
               std::string* error) {
  const char* who = "ExportSTL";
  const std::string name = file ? file : "";
  CPrintSolid solid;
  std::string why;
  // The solid is built before the output file object exists, so refused sizes or a surface that is
  // not finite never reach the target.
  if (!BuildPrintSolid(grid, size, solid, why))
    return RefuseExport(grid, who, "STL file", name, why, error);

  CAtomicFile out(name, force);
  char header[80];
  // Spaces fill what the title leaves free, and the copy below is cut at 80 bytes and adds no
  // terminating zero.
  std::memset(header, ' ', sizeof header);
  const std::string title = "photorelief relief " + std::to_string(solid.dWidthMM) + " x " +
                            std::to_string(solid.dLengthMM) + " mm";
  std::memcpy(header, title.data(), std::min(title.size(), sizeof header));
  out.Write(header, sizeof header);
  unsigned char count[4];
  // The count precedes the facets and has to match the records WriteFacets emits; both come from
  // vTriangles.
  const uint32_t facets = static_cast<uint32_t>(solid.vTriangles.size());
  for (int b = 0; b < 4; ++b) count[b] = static_cast<unsigned char>(facets >> (8 * b));
  out.Write(count, 4);
  WriteFacets(solid, out);
  // The success line is printed only after the commit has gone through.
  if (!CommitExport(grid, out, who, "STL file", name, error)) return false;
  std::cout << "ExportSTL\t\t" << facets << " facets, " << solid.dWidthMM << " x "
            << solid.dLengthMM << " x " << solid.dHeightMM << " mm" << std::endl;
  return true;
}
