// The surface mesh shared by the STL, OBJ and glTF exports; see SurfaceMesh.h.
#include "io/SurfaceMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "io/AtomicFile.h"
#include "io/ImageFile.h"

// Each leaf cell becomes a fan: its centre joined to every current sub-edge of its sides, so a
// side split by finer neighbours leaves no crack. Vertices are the cell centres in leaf order,
// then the grid points, which lets callers treat an index below iNbCells as a cell.
CSurfaceMesh BuildSurfaceMesh(CGrid& g, bool withGaps) {
  CSurfaceMesh m;
  std::vector<CQuadT*> leaves;
  g.m_pQuadTree->ForEachLeaf([&](CQuadT* c) { leaves.push_back(c); });
  // The samples span one step fewer than their number, so dividing by this takes the last sample
  // to texture coordinate 1.
  const double last = g.m_iGridSize - 1;
  m.iNbCells = static_cast<int>(leaves.size());
  for (const CQuadT* c : leaves) {
    // A finest cell from 3 to 4 has its centre at 3.5, between samples, hence GetHeightAt here and
    // GetHeight for the grid points below.
    const double u = (c->m_iI0 + c->m_iI1) / 2.0, v = (c->m_iJ0 + c->m_iJ1) / 2.0;
    m.vPositions.insert(m.vPositions.end(), {c->m_dX0 + c->m_dWidth / 2,
                                             c->m_dY0 + c->m_dHeight / 2, g.GetHeightAt(u, v)});
    m.vTexCoords.insert(m.vTexCoords.end(), {u / last, v / last});
  }
  for (int k = 0; k < g.m_iNbAPoints; ++k) {
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]),
              j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    m.vPositions.insert(m.vPositions.end(),
                        {g.m_dXMin + (g.m_dXMax - g.m_dXMin) * i / last,
                         g.m_dYMin + (g.m_dYMax - g.m_dYMin) * j / last, g.GetHeight(i, j)});
    m.vTexCoords.insert(m.vTexCoords.end(),
                        {g.m_pfHPoints[2 * k] / last, g.m_pfHPoints[2 * k + 1] / last});
  }
  // Grid points follow the cell centres in vPositions, so their number is shifted by the cell
  // count.
  auto vertex = [&](int i, int j) { return g.m_piHNumber[g.Index(i, j)] + m.iNbCells; };
  for (int c = 0; c < m.iNbCells; ++c) {
    const CQuadT* cell = leaves[c];
    for (int side = 0; side < 4; ++side) {
      // Mask bits 0 to 3 mark the sides that lie in a depth gap; without gaps their triangles are
      // left out and the mesh is open there.
      if (!withGaps && (cell->m_iMask & (1 << side))) continue;
      const bool reversed = side >= 2;  // top and left run end to start
      ForEachCurrentSubEdge(cell->m_pEdge[side], [&](const CEdge* e) {
        const int s = vertex(e->m_iX0, e->m_iY0), t = vertex(e->m_iX1, e->m_iY1);
        // The centre is always the third vertex, and vSides gets one entry per triangle;
        // BuildRenderMesh relies on both to find a face's cell and side.
        m.vTriangles.insert(m.vTriangles.end(), {reversed ? t : s, reversed ? s : t, c});
        m.vSides.push_back(static_cast<unsigned char>(side));
      });
    }
  }
  return m;
}

namespace {

// Sets of face corners shaded as one (union by the smaller index, so that
// a set's representative is its first corner).
class CCornerSets {
 public:
  explicit CCornerSets(size_t n) : m_vParent(n) {
    for (size_t k = 0; k < n; ++k) m_vParent[k] = static_cast<int>(k);
  }
  // Halves the path on the way up by pointing each visited corner at its grandparent, so later
  // searches are shorter.
  int Find(int a) {
    while (m_vParent[a] != a) a = m_vParent[a] = m_vParent[m_vParent[a]];
    return a;
  }
  void Join(int a, int b) {
    a = Find(a);
    b = Find(b);
    // A parent's index never exceeds its child's, so no cycle can form and the root is the
    // smallest corner of the set.
    if (a != b) m_vParent[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<int> m_vParent;
};

struct CVec3 {
  double x, y, z;
  CVec3 operator-(const CVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  CVec3 operator+(const CVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  CVec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(const CVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  CVec3 Cross(const CVec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  double Length() const { return std::sqrt(Dot(*this)); }
};

// Has to run before WithinBound: a NaN compares false with any bound and would pass there.
bool AllFinite(const std::vector<double>& values, std::string& why) {
  for (double v : values)
    if (!std::isfinite(v)) {
      why = "the surface holds a height or position that is not a finite number";
      return false;
    }
  return true;
}

// Whether every position (x, y, height triples) lies within `bound` and
// the heights' range is a finite number.
bool WithinBound(const std::vector<double>& positions, double bound, std::string& why) {
  double lo = 0.0, hi = 0.0;
  for (size_t k = 0; k < positions.size(); ++k) {
    const double v = positions[k];
    if (std::fabs(v) > bound) {
      char text[64], limit[64];
      std::snprintf(text, sizeof text, "%.17g", v);
      std::snprintf(limit, sizeof limit, "%.17g", bound);
      why = std::string("the surface holds the ") + (k % 3 == 2 ? "height " : "coordinate ") +
            text + ", beyond the " + limit + " that the format holds";
      return false;
    }
    if (k % 3 == 2) {
      // The first height, at k = 2, starts the range, so the initial zeros never widen it.
      lo = k == 2 ? v : std::min(lo, v);
      hi = k == 2 ? v : std::max(hi, v);
    }
  }
  // Heights of -1e308 and 1e308 are each finite, yet their difference overflows to infinity.
  if (!std::isfinite(hi - lo)) {
    why = "the surface's heights span more than a double holds";
    return false;
  }
  return true;
}

}  // namespace

bool IsFiniteMesh(const CSurfaceMesh& mesh, std::string& why, double bound) {
  return AllFinite(mesh.vPositions, why) && WithinBound(mesh.vPositions, bound, why);
}

bool IsFiniteMesh(const CRenderMesh& mesh, std::string& why, double bound) {
  return AllFinite(mesh.vPositions, why) && AllFinite(mesh.vNormals, why) &&
         WithinBound(mesh.vPositions, bound, why);
}

bool HasFaces(const CRenderMesh& mesh, std::string& why) {
  if (mesh.TriangleCount() > 0) return true;
  why = "every triangle of the surface lies in a depth gap (close the gaps to export it)";
  return false;
}

bool SurfaceHasGaps(CGrid& grid) {
  bool gaps = false;
  // 15 covers the four side bits only; bits 16 and 32 of the same mask concern the diagonals and
  // are no gaps.
  grid.m_pQuadTree->ForEachLeaf([&](CQuadT* c) { gaps = gaps || (c->m_iMask & 15) != 0; });
  return gaps;
}

CRenderMesh BuildRenderMesh(CGrid& g, const CRenderOptions& options) {
  CSurfaceMesh s = BuildSurfaceMesh(g, options.bCloseGaps);
  // Collected in the same traversal order as in BuildSurfaceMesh, so vertex v below nCells is the
  // centre of leaves[v]. The tree must not change between the two walks.
  std::vector<const CQuadT*> leaves;
  g.m_pQuadTree->ForEachLeaf([&](CQuadT* c) { leaves.push_back(c); });
  const int nCells = s.iNbCells, nTriangles = s.TriangleCount();
  // A face rests on a side of the cell whose centre is its third vertex.
  std::vector<bool> wall(nTriangles);
  // Must come before the mirroring swap below, which moves the cell's centre out of third place.
  // With the gaps left open no face is a wall.
  for (int t = 0; t < nTriangles; ++t)
    wall[t] = (leaves[s.vTriangles[3 * t + 2]]->m_iMask & (1 << s.vSides[t])) != 0;
  // A mirrored rectangle turns the grid's counter-clockwise faces clockwise
  // in the world.
  if ((g.m_dXMax - g.m_dXMin) * (g.m_dYMax - g.m_dYMin) < 0)
    for (int t = 0; t < nTriangles; ++t)
      std::swap(s.vTriangles[3 * t + 1], s.vTriangles[3 * t + 2]);

  // Only for vertices from nCells on; a cell centre has no entry in m_pfHPoints.
  auto gridPoint = [&](int v, int& i, int& j) {
    i = static_cast<int>(g.m_pfHPoints[2 * (v - nCells)]);
    j = static_cast<int>(g.m_pfHPoints[2 * (v - nCells) + 1]);
  };
  auto onCurve = [&](int i, int j) { return (g.m_piPointMask[g.Index(i, j)] & 1) != 0; };
  // Whether the mesh edge between vertices a and b runs along a
  // normal-discontinuity curve: a grid side between two consecutive points
  // of the curve, or half of a finest cell's diagonal that lies on it.
  auto crease = [&](int a, int b) {
    // After the swap a cell centre, if the edge has one, is a. Two centres never form an edge of a
    // face.
    if (a > b) std::swap(a, b);
    if (b < nCells) return false;
    int bi = 0, bj = 0;
    gridPoint(b, bi, bj);
    if (a < nCells) {
      const CQuadT* c = leaves[a];
      // Only a cell one step wide can have a curve along its diagonal, so edges from the centres
      // of larger cells are never creases.
      if (c->m_iI1 - c->m_iI0 != 1) return false;
      const bool mainDiagonal =
          (bi == c->m_iI0 && bj == c->m_iJ0) || (bi == c->m_iI1 && bj == c->m_iJ1);
      // For a cell from (4,7) to (5,8), the corners (4,7) and (5,8) lie on the main diagonal, bit
      // 16, and the other two on the second, bit 32.
      return (c->m_iMask & (mainDiagonal ? 16 : 32)) != 0;
    }
    int ai = 0, aj = 0;
    gridPoint(a, ai, aj);
    // Both ends on the curve is not enough: they must also be direct grid neighbours, one step
    // apart along a single axis.
    return std::abs(ai - bi) + std::abs(aj - bj) == 1 && onCurve(ai, aj) && onCurve(bi, bj);
  };

  // Corners of two faces that share an edge are shaded as one at each end
  // of that edge, unless the edge is a crease or only one face is a wall.
  std::vector<std::pair<uint64_t, int>> edges;
  edges.reserve(3 * static_cast<size_t>(nTriangles));
  for (int t = 0; t < nTriangles; ++t)
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = s.vTriangles[3 * t + k], b = s.vTriangles[3 * t + (k + 1) % 3];
      // The smaller vertex fills the high half, so 7 to 3 and 3 to 7 get the same key. The second
      // value is the corner where the edge starts; divided by 3 it gives the face.
      edges.push_back({uint64_t(std::min(a, b)) << 32 | std::max(a, b), 3 * t + k});
    }
  // Brings equal keys side by side, so the faces sharing an edge are found by comparing
  // neighbours.
  std::sort(edges.begin(), edges.end());
  CCornerSets sets(3 * static_cast<size_t>(nTriangles));
  auto cornerAt = [&](int t, int v) {
    for (int k = 0; k < 3; ++k)
      if (s.vTriangles[3 * t + k] == v) return 3 * t + k;
    return -1;
  };
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    if (edges[e].first != edges[e + 1].first) continue;
    // Only an edge shared by exactly two faces joins them.
    if ((e + 2 < edges.size() && edges[e + 2].first == edges[e].first) ||
        (e > 0 && edges[e - 1].first == edges[e].first))
      continue;
    const int t1 = edges[e].second / 3, t2 = edges[e + 1].second / 3;
    const int a = static_cast<int>(edges[e].first >> 32),
              b = static_cast<int>(edges[e].first & 0xffffffffu);
    if (wall[t1] != wall[t2] || crease(a, b)) continue;
    // Joining edge by edge links all the faces around a vertex into one smooth set; where creases
    // or wall borders cut the ring, separate sets remain and the vertex gets several normals.
    sets.Join(cornerAt(t1, a), cornerAt(t2, a));
    sets.Join(cornerAt(t1, b), cornerAt(t2, b));
  }

  std::vector<std::pair<uint64_t, int>>().swap(edges);  // its memory is not needed any more

  CRenderMesh m;
  // -1 marks a vertex no face uses, such as one left over when gap triangles are dropped; the
  // others get 0 first and then their new number, in the old order.
  std::vector<int> vertexIndex(s.VertexCount(), -1);
  for (int v : s.vTriangles) vertexIndex[v] = 0;
  for (int v = 0, next = 0; v < s.VertexCount(); ++v) {
    if (vertexIndex[v] < 0) continue;  // no face uses it
    vertexIndex[v] = next++;
    for (int k = 0; k < 3; ++k) m.vPositions.push_back(s.vPositions[3 * v + k] * options.dScale);
    m.vTexCoords.insert(m.vTexCoords.end(), {s.vTexCoords[2 * v], s.vTexCoords[2 * v + 1]});
  }
  // One normal per set, numbered in the order of the sets' first corners.
  {
    // Indexed by a set's representative corner, so most entries stay -1 when many corners are
    // shared.
    std::vector<int> normalOfSet(3 * static_cast<size_t>(nTriangles), -1);
    m.vCornerNormals.resize(3 * static_cast<size_t>(nTriangles));
    m.vTriangles.resize(3 * static_cast<size_t>(nTriangles));
    for (int corner = 0; corner < 3 * nTriangles; ++corner) {
      const int set = sets.Find(corner), vertex = vertexIndex[s.vTriangles[corner]];
      m.vTriangles[corner] = vertex;
      // The representative is the smallest corner of its set, so it is met first and opens the
      // normal. Join only links corners of the same vertex, so one vertex per normal is enough.
      if (normalOfSet[set] < 0) {
        normalOfSet[set] = m.NormalCount();
        m.vNormalVertex.push_back(vertex);
      }
      m.vCornerNormals[corner] = normalOfSet[set];
    }
  }

  // Each normal: its faces' normals weighted by their angles at the
  // vertex, so that the fans of split cells do not pull it their way.
  auto position = [&](int v) {
    // The unscaled positions serve here, since directions and angles do not depend on dScale.
    return CVec3{s.vPositions[3 * v], s.vPositions[3 * v + 1], s.vPositions[3 * v + 2]};
  };
  std::vector<CVec3> sums(m.NormalCount(), CVec3{0, 0, 0});
  for (int t = 0; t < nTriangles; ++t) {
    const CVec3 p[3] = {position(s.vTriangles[3 * t]), position(s.vTriangles[3 * t + 1]),
                        position(s.vTriangles[3 * t + 2])};
    const CVec3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
    const double len = n.Length();
    if (!(len > 0)) continue;  // a degenerate face has no direction to give
    for (int k = 0; k < 3; ++k) {
      const CVec3 u = p[(k + 1) % 3] - p[k], w = p[(k + 2) % 3] - p[k];
      const double lu = u.Length(), lw = w.Length();
      // Rounding can push the cosine just past 1, where acos would give NaN, hence the clamp. A
      // zero-length side counts as angle 0 and adds nothing.
      const double c = lu > 0 && lw > 0 ? std::clamp(u.Dot(w) / (lu * lw), -1.0, 1.0) : 1.0;
      CVec3& sum = sums[m.vCornerNormals[3 * t + k]];
      // Dividing by len makes the face normal a unit vector, so only the angle weighs. A square
      // corner adds pi/2 whether one face fills it or two faces of 45 degrees share it.
      sum = sum + n * (std::acos(c) / len);
    }
  }
  m.vNormals.reserve(3 * sums.size());
  for (const CVec3& sum : sums) {
    const double len = sum.Length();
    // Normals that cancel out, or a set of degenerate faces only, leave no direction; straight up
    // is used so that every normal has unit length.
    const CVec3 n = len > 1e-300 ? sum * (1 / len) : CVec3{0, 0, 1};
    m.vNormals.insert(m.vNormals.end(), {n.x, n.y, n.z});
  }
  return m;
}

std::string BaseName(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// "out/relief.obj" with ".mtl" gives "out/relief.mtl". A dot in a folder name, or one that starts
// the name after a slash, is not taken for an extension, and the suffix is then appended to the
// whole name.
std::string SiblingFile(const std::string& file, const std::string& suffix) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? file.substr(0, dot) : file) + suffix;
}

bool PhotoOfGrid(const CGrid& g, Global::CPhoto& photo) {
  // Negative sizes become 0 before the conversion to size_t, where they would turn into huge
  // values.
  const size_t w = g.m_iImageWidth > 0 ? g.m_iImageWidth : 0,
               h = g.m_iImageHeight > 0 ? g.m_iImageHeight : 0;
  const size_t tw = g.m_iTexWidth > 0 ? g.m_iTexWidth : 0;
  // These tests keep the row copies below inside the texture: each row is at least as wide as the
  // image, and h full rows are present.
  if (w == 0 || h == 0 || tw < w || g.m_pucTexOriginal.size() < 3 * tw * h) return false;
  photo.width = static_cast<int>(w);
  photo.height = static_cast<int>(h);
  photo.rgb.resize(3 * w * h);
  // Copied row by row because the texture may be wider than the image: with widths 1024 and 1000,
  // 3000 of every 3072 bytes are taken.
  for (size_t r = 0; r < h; ++r)
    std::memcpy(&photo.rgb[3 * w * r], &g.m_pucTexOriginal[3 * tw * r], 3 * w);
  photo.jpeg = g.m_sPhotoJpeg;
  return true;
}

// Always returns false, so that an exporter can report and leave in one return statement; error
// may be null.
bool RefuseExport(CGrid& grid, const char* who, const std::string& what, const std::string& file,
                  const std::string& why, std::string* error) {
  std::cout << "Error " << who << "\t\t" << why << std::endl;
  grid.Host().Message(("The " + what + " " + file + " was not written: " + why).c_str());
  if (error) *error = why;
  return false;
}

bool CommitExport(CGrid& grid, CAtomicFile& out, const char* who, const std::string& what,
                  const std::string& file, std::string* error) {
  std::string why;
  // A failed commit goes through RefuseExport, so it is reported in the same form as a refused
  // surface.
  if (!out.Commit(why)) return RefuseExport(grid, who, what, file, why, error);
  return true;
}
