// Defines CInterpCoefs and the CGrid members that keep the photograph's
// texture buffers and per-texel records: CGrid::SetPhotograph,
// InitializeCoordsTexels, ComputeCoefsTexels, ComputeNormalsOnly,
// TestTexelsInDiscontinuity and GetTexelNormal.
#include "illumination/InterpCoefs.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"

// Pads a photograph into power-of-two texture buffers and keeps one interpolation record per
// pixel, from which a unit surface normal is worked out. SetPhotograph must come first: it sizes
// the buffers, numbers the records and points g_pTexelGrid at the grid, through which the records
// reach the quadtree and the normal arrays. TestTexelsInDiscontinuity sets the flags that
// ComputeCoefsTexels consults, so it has to run before it. ComputeCoefsTexels finds each unflagged
// texel's cell and weights, and ComputeNormalsOnly blends again with those stored values.
CGrid* g_pTexelGrid = nullptr;

namespace {

// Grid coordinates of a texel's centre: the photograph covers the whole grid.
void TexelCentre(const CGrid& g, int x, int y, double* u, double* v) {
  // Grid coordinates run from 0 to m_iGridSize - 1. With a grid size of 101 and 200 pixels across,
  // x = 0 gives 0.25 and x = 199 gives 99.75, so a centre stays off the border.
  const double n1 = g.m_iGridSize - 1;
  *u = (x + 0.5) / g.m_iImageWidth * n1;
  *v = (y + 0.5) / g.m_iImageHeight * n1;
}

// Grid position index of point number k, or -1 when k has no stored position.
int PositionOfNumber(const CGrid& g, int k) {
  // Points are stored as u, v pairs. The sign is tested first because a negative k cast to size_t
  // would become huge.
  if (k < 0 || 2 * static_cast<size_t>(k) + 1 >= g.m_pfHPoints.size()) return -1;
  // floor sends -0.3 to -1, which is rejected below; a plain cast would turn it into 0 and accept
  // it.
  const int i = static_cast<int>(std::floor(g.m_pfHPoints[2 * k]));
  const int j = static_cast<int>(std::floor(g.m_pfHPoints[2 * k + 1]));
  if (i < 0 || j < 0 || i >= g.m_iGridSize || j >= g.m_iGridSize) return -1;
  return g.m_iGridSize * j + i;
}

// Gives the smallest power of two that is at least n: 600 becomes 1024, 512 stays, and 0 or 1
// gives 1. n must not exceed 2^30, the largest power of two an int can hold.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

size_t TexelCount(const CGrid& g) {
  return g.m_iImageWidth > 0 && g.m_iImageHeight > 0
             ? static_cast<size_t>(g.m_iImageWidth) * g.m_iImageHeight
             : 0;
}

// A photograph is held: its size and its gap flags, one per texel.
bool HavePhotograph(const CGrid& g) {
  const size_t n = TexelCount(g);
  return n > 0 && g.m_pbTexelInDisc.size() == n;
}

// Whether the texel records have been made for the photograph in force.
bool HaveRecords(const CGrid& g) {
  return HavePhotograph(g) && g.m_pTexels.size() == TexelCount(g);
}

}  // namespace

void CInterpCoefs::InterpolateNormal() {
  const CGrid& g = *g_pTexelGrid;
  double n[3] = {0.0, 0.0, 0.0};
  const size_t points = g.m_pfNormalGrid.size() / 3, cells = g.m_pfCellNormalGrid.size() / 3;
  for (int c = 0; c < 3; ++c) {
    if (m_iPosA >= 0 && static_cast<size_t>(m_iPosA) < points)
      n[c] += m_dCoefA * g.m_pfNormalGrid[3 * m_iPosA + c];
    if (m_iPosB >= 0 && static_cast<size_t>(m_iPosB) < points)
      n[c] += m_dCoefB * g.m_pfNormalGrid[3 * m_iPosB + c];
    if (m_iCellPos >= 0 && static_cast<size_t>(m_iCellPos) < cells)
      n[c] += m_dCoefC * g.m_pfCellNormalGrid[3 * m_iCellPos + c];
  }
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0 && std::isfinite(len)) {
    for (int c = 0; c < 3; ++c) m_adNormal[c] = n[c] / len;
  } else {
    // Normals that cancel out have no direction: face the viewer, as a cell
    // without an unmarked triangle does.
    m_adNormal[0] = 0.0;
    m_adNormal[1] = 0.0;
    m_adNormal[2] = 1.0;
  }
}

double* CInterpCoefs::GetNormalTexPoint(int x, int y) {
  if (!g_pTexelGrid) return nullptr;
  CGrid& g = *g_pTexelGrid;
  m_adNormal[0] = m_adNormal[1] = m_adNormal[2] = 0.0;
  double u, v;
  TexelCentre(g, x, y, &u, &v);
  int numberA = -1, numberB = -1;
  CQuadT* leaf = g.m_pQuadTree ? g.m_pQuadTree->GetBilinearInterpolation2(
                                     u, v, &numberA, &numberB, &m_dCoefA, &m_dCoefB, &m_dCoefC)
                               : nullptr;
  if (!leaf) {
    std::cout << "CInterpCoefs::GetNormalTexPoint()\t\tcell == NULL" << std::endl;
    std::cout << "\t\t\txg = " << u << ", yg = " << v << std::endl;
    return nullptr;
  }
  m_iPosA = PositionOfNumber(g, numberA);
  m_iPosB = PositionOfNumber(g, numberB);
  m_iCellPos = (g.m_iGridSize - 1) * leaf->m_iJ0 + leaf->m_iI0;
  InterpolateNormal();
  return m_adNormal;
}

// Skips the quadtree, so it is right only while the positions and weights from GetNormalTexPoint
// still hold. A negative cell position leaves the normal at zero.
double* CInterpCoefs::GetNormalOnly() {
  if (!g_pTexelGrid) return nullptr;
  m_adNormal[0] = m_adNormal[1] = m_adNormal[2] = 0.0;
  if (m_iCellPos >= 0) InterpolateNormal();
  return m_adNormal;
}

bool CGrid::SetPhotograph(const unsigned char* rows, int width, int height, int rowBytes,
                          std::string* why) {
  if (!rows || width <= 0 || height <= 0 || rowBytes < 3 * width) return false;
  // A BMP is bounded only by its file size, which a sparse file makes free.
  if (static_cast<long long>(width) * height > kMaxPhotographTexels) {
    const std::string reason = "a " + std::to_string(width) + " x " + std::to_string(height) +
                               " photograph has more than the " +
                               std::to_string(kMaxPhotographTexels) + " pixels the model takes";
    std::cout << "Error CGrid::SetPhotograph\t\t" << reason << std::endl;
    if (why) *why = reason;
    return false;
  }
  const int tw = NextPowerOfTwo(width), th = NextPowerOfTwo(height);
  const size_t texBytes = static_cast<size_t>(tw) * th * 3;
  const size_t texels = static_cast<size_t>(width) * height;

  // The padded texture: white, with the photograph in its lower-left corner.
  // It is the one copy of the photograph the model keeps; the diffuse map,
  // its two textures and the texel records are made when re-lighting first
  // needs them (a photograph that is only shown costs 3 bytes a texture
  // pixel and the byte of its gap flag).
  std::vector<unsigned char> texture(texBytes, 255);
  for (int r = 0; r < height; ++r)
    std::memcpy(&texture[3 * static_cast<size_t>(tw) * r], rows + static_cast<size_t>(rowBytes) * r,
                3 * static_cast<size_t>(width));
  std::vector<unsigned char> inDisc(texels, 0);
  m_pucTexOriginal.swap(texture);
  m_pbTexelInDisc.swap(inDisc);
  // The previous photograph's derived buffers go before anything new is
  // made for this one.
  std::vector<unsigned char>().swap(m_pucTexKd);
  std::vector<unsigned char>().swap(m_pucTexIllum);
  std::vector<double>().swap(m_pfKd);
  std::vector<CInterpCoefs>().swap(m_pTexels);
  std::string().swap(m_sPhotoJpeg);

  m_iImageWidth = width;
  m_iImageHeight = height;
  m_iTexWidth = tw;
  m_iTexHeight = th;
  g_pTexelGrid = this;
  InitializeCoordsTexels();
  RetakeDepthFromPhotograph();
  return true;
}

bool CGrid::HasDiffuseMap() const {
  const size_t n = TexelCount(*this);
  return n > 0 && m_pfKd.size() == 3 * n && !m_pucTexKd.empty() &&
         m_pucTexKd.size() == m_pucTexOriginal.size() &&
         m_pucTexIllum.size() == m_pucTexOriginal.size();
}

void CGrid::MakeDiffuseMap() {
  if (HasDiffuseMap() || !HavePhotograph(*this)) return;
  // Until the first computation both textures are copies of the photograph
  // and every diffuse coefficient is 0.
  m_pfKd.assign(3 * TexelCount(*this), 0.0);
  m_pucTexKd = m_pucTexOriginal;
  m_pucTexIllum = m_pucTexOriginal;
}

const unsigned char* CGrid::KdTexture() const {
  return HasDiffuseMap() ? m_pucTexKd.data() : m_pucTexOriginal.data();
}
const unsigned char* CGrid::IllumTexture() const {
  return HasDiffuseMap() ? m_pucTexIllum.data() : m_pucTexOriginal.data();
}
double CGrid::KdAt(int x, int y, int channel) const {
  if (!HasDiffuseMap() || x < 0 || y < 0 || x >= m_iImageWidth || y >= m_iImageHeight ||
      channel < 0 || channel > 2)
    return 0.0;
  return m_pfKd[3 * (static_cast<size_t>(y) * m_iImageWidth + x) + channel];
}

void CGrid::InitializeCoordsTexels() {
  // A record's texel is its index, so there is nothing to set; what is left
  // is the check every record operation makes.
  if (!HavePhotograph(*this))
    std::cout << "Error CGrid::InitializeCoordsTexels()\tNo texture loaded" << std::endl;
}

void CGrid::ComputeCoefsTexels() {
  std::cout << "CGrid::ComputeCoefsTexels()\t\t\tComputeCoefsTexels..." << std::endl;
  if (!HavePhotograph(*this)) {
    std::cout << "Error CGrid::ComputeCoefsTexels()\tNo texture loaded" << std::endl;
    return;
  }
  // The first location makes the records: weights 0, indices -1, normal 0.
  if (!HaveRecords(*this)) m_pTexels.assign(TexelCount(*this), CInterpCoefs());
  for (int x = 0; x < m_iImageWidth; ++x)
    for (int y = 0; y < m_iImageHeight; ++y) {
      const size_t k = static_cast<size_t>(y) * m_iImageWidth + x;
      if (m_pbTexelInDisc[k] == 0) m_pTexels[k].GetNormalTexPoint(x, y);
    }
  std::cout << "CGrid::ComputeCoefsTexels()\t\t\t...ComputeCoefsTexels\t\tdone" << std::endl;
}

void CGrid::ComputeNormalsOnly() {
  std::cout << "CGrid::ComputeCoefsTexels()\t\t\tComputeNormalsOnly..." << std::endl;
  if (!HavePhotograph(*this)) {
    std::cout << "Error CGrid::ComputeNormalsOnly()\tNo texture loaded" << std::endl;
    return;
  }
  // Without records no texel has been located: every normal stays zero.
  if (HaveRecords(*this))
    for (int x = 0; x < m_iImageWidth; ++x)
      for (int y = 0; y < m_iImageHeight; ++y)
        m_pTexels[static_cast<size_t>(y) * m_iImageWidth + x].GetNormalOnly();
  std::cout << "CGrid::ComputeCoefsTexels()\t\t\t...ComputeNormalsOnly\t\tdone" << std::endl;
}

void CGrid::TestTexelsInDiscontinuity() {
  if (!HavePhotograph(*this) || !m_pQuadTree) return;
  for (int x = 0; x < m_iImageWidth; ++x)
    for (int y = 0; y < m_iImageHeight; ++y) {
      double u, v;
      TexelCentre(*this, x, y, &u, &v);
      m_pbTexelInDisc[static_cast<size_t>(y) * m_iImageWidth + x] =
          m_pQuadTree->IsPointInsideDiscontinuity(u, v) ? 1 : 0;
    }
  std::cout << "CGrid::TestTexelsInDiscontinuity()\t\t\t...done" << std::endl;
}

const double* CGrid::GetTexelNormal(int x, int y) const {
  if (!HavePhotograph(*this) || x < 0 || y < 0 || x >= m_iImageWidth || y >= m_iImageHeight)
    return nullptr;
  // Before the first location there are no records, and every normal is 0.
  static const double kZero[3] = {0.0, 0.0, 0.0};
  if (!HaveRecords(*this)) return kZero;
  return m_pTexels[static_cast<size_t>(y) * m_iImageWidth + x].m_adNormal;
}
