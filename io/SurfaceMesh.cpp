// The surface mesh shared by the STL, OBJ and glTF exports; see SurfaceMesh.h.
#include "io/SurfaceMesh.h"

#include <cmath>
#include <cstring>
#include <iostream>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "io/AtomicFile.h"
#include "io/ImageFile.h"

CSurfaceMesh BuildSurfaceMesh(CGrid& g, bool withGaps) {
  CSurfaceMesh m;
  std::vector<CQuadT*> leaves;
  g.m_pQuadTree->ForEachLeaf([&](CQuadT* c) { leaves.push_back(c); });
  const double last = g.m_iGridSize - 1;
  m.iNbCells = static_cast<int>(leaves.size());
  for (const CQuadT* c : leaves) {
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
  auto vertex = [&](int i, int j) { return g.m_piHNumber[g.Index(i, j)] + m.iNbCells; };
  for (int c = 0; c < m.iNbCells; ++c) {
    const CQuadT* cell = leaves[c];
    for (int side = 0; side < 4; ++side) {
      if (!withGaps && (cell->m_iMask & (1 << side))) continue;
      const bool reversed = side >= 2;  // top and left run end to start
      ForEachCurrentSubEdge(cell->m_pEdge[side], [&](const CEdge* e) {
        const int s = vertex(e->m_iX0, e->m_iY0), t = vertex(e->m_iX1, e->m_iY1);
        m.vTriangles.insert(m.vTriangles.end(), {reversed ? t : s, reversed ? s : t, c});
      });
    }
  }
  return m;
}

bool IsFiniteMesh(const CSurfaceMesh& mesh, std::string& why) {
  for (double v : mesh.vPositions)
    if (!std::isfinite(v)) {
      why = "the surface holds a height or position that is not a finite number";
      return false;
    }
  return true;
}

std::string BaseName(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string SiblingFile(const std::string& file, const std::string& suffix) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? file.substr(0, dot) : file) + suffix;
}

bool PhotoOfGrid(const CGrid& g, Global::CPhoto& photo) {
  const size_t w = g.m_iImageWidth > 0 ? g.m_iImageWidth : 0,
               h = g.m_iImageHeight > 0 ? g.m_iImageHeight : 0;
  const size_t tw = g.m_iTexWidth > 0 ? g.m_iTexWidth : 0;
  if (w == 0 || h == 0 || tw < w || g.m_pucTexOriginal.size() < 3 * tw * h) return false;
  photo.width = static_cast<int>(w);
  photo.height = static_cast<int>(h);
  photo.rgb.resize(3 * w * h);
  for (size_t r = 0; r < h; ++r)
    std::memcpy(&photo.rgb[3 * w * r], &g.m_pucTexOriginal[3 * tw * r], 3 * w);
  return true;
}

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
  if (!out.Commit(why)) return RefuseExport(grid, who, what, file, why, error);
  return true;
}
