// VRML 2.0 export of the current mesh, as the 3D view draws it: every leaf
// cell is a fan of triangles around its centre, following split sides,
// textured with picture.jpg beside the file. The triangles of depth gaps
// are left out (holes), or kept as walls when the gaps are to be closed.
#include <cfloat>
#include <iostream>
#include <string>
#include <vector>

#include "grid/Edge.h"
#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "io/AtomicFile.h"

namespace {

void WriteFaces(std::ostream& os, CGrid& g, const std::vector<CQuadT*>& leaves, bool closeGaps) {
  const int nCells = static_cast<int>(leaves.size());
  auto vertex = [&](int i, int j) { return g.m_piHNumber[g.Index(i, j)] + nCells; };
  for (int c = 0; c < nCells; ++c) {
    const CQuadT* cell = leaves[c];
    for (int side = 0; side < 4; ++side) {
      if (!closeGaps && (cell->m_iMask & (1 << side))) continue;  // a hole in the gap
      const bool reversed = side >= 2;                            // top and left run end to start
      ForEachCurrentSubEdge(cell->m_pEdge[side], [&](const CEdge* e) {
        const int s = vertex(e->m_iX0, e->m_iY0), t = vertex(e->m_iX1, e->m_iY1);
        os << "\t\t\t " << (reversed ? t : s) << ", " << (reversed ? s : t) << ", " << c
           << ", -1,\n";
      });
    }
  }
}

}  // namespace

bool CGrid::SaveVRML(const char* file, const char* /*texture*/, bool force, bool closeGaps) {
  std::vector<CQuadT*> leaves;
  m_pQuadTree->ForEachLeaf([&](CQuadT* c) { leaves.push_back(c); });
  const double last = m_iGridSize - 1;

  CAtomicFile out(file ? file : "", force);
  out.LimitNumbers(FLT_MAX);  // VRML's numbers are floats
  std::ostream& os = out.Stream();
  os << "#VRML V2.0 utf8\n\n";
  os << " Shape {\n";
  os << "\t appearance Appearance {\n";
  os << "\t\t material Material { }\n";
  os << "\t\t texture ImageTexture {\n";
  os << "\t\t\t url \"picture.jpg\"\n";
  os << "\t\t }\n";
  os << "\t }\n";
  os << "\t geometry IndexedFaceSet {\n";
  os << "\t\t coord Coordinate {\n";
  os << "\t\t\t point [\n";
  for (const CQuadT* c : leaves) {
    const double u = (c->m_iI0 + c->m_iI1) / 2.0, v = (c->m_iJ0 + c->m_iJ1) / 2.0;
    os << "\t\t\t\t " << c->m_dX0 + c->m_dWidth / 2 << ' ' << c->m_dY0 + c->m_dHeight / 2 << ' '
       << GetHeightAt(u, v) << ",\n";
  }
  for (int k = 0; k < m_iNbAPoints; ++k) {
    const int i = static_cast<int>(m_pfHPoints[2 * k]),
              j = static_cast<int>(m_pfHPoints[2 * k + 1]);
    os << "\t\t\t\t " << m_dXMin + (m_dXMax - m_dXMin) * i / last << ' '
       << m_dYMin + (m_dYMax - m_dYMin) * j / last << ' ' << GetHeight(i, j) << ",\n";
  }
  os << "\t\t\t ]\n";
  os << "\t\t }\n";
  os << "\t\t coordIndex [\n";
  WriteFaces(os, *this, leaves, closeGaps);
  os << "\t\t ]\n";
  os << "\t\t texCoord TextureCoordinate {\n";
  os << "\t\t\t point [\n";
  for (const CQuadT* c : leaves)
    os << "\t\t\t\t " << (c->m_iI0 + c->m_iI1) / 2.0 / last << ' '
       << (c->m_iJ0 + c->m_iJ1) / 2.0 / last << ",\n";
  for (int k = 0; k < m_iNbAPoints; ++k)
    os << "\t\t\t\t" << m_pfHPoints[2 * k] / last << ' ' << m_pfHPoints[2 * k + 1] / last << ",\n";
  os << "\t\t\t ]\n";
  os << "\t\t }\n";
  os << "\t\t texCoordIndex [\n";
  WriteFaces(os, *this, leaves, closeGaps);
  os << "\t\t ]\n";
  os << "\t\t solid FALSE\n";
  os << "\t }\n";
  os << "}\n";

  std::string error;
  if (!out.Commit(error)) {
    std::cout << "Error CGrid::SaveVRML\t\t" << error << std::endl;
    Host().Message(("The VRML file " + std::string(file) + " was not written: " + error).c_str());
    return false;
  }
  std::cout << "Saved succesfully" << std::endl;
  Host().RedrawImageView();
  Host().RedrawGridView();
  return true;
}
