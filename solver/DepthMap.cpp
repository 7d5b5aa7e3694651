// The depth map's sampling and mapping; see DepthMap.h.
#include "solver/DepthMap.h"

#include <algorithm>
#include <cmath>

// Turns a grey picture into heights over a rectangle: HeightAt blends linearly between the two
// heights that Heights picks for black and white, weighted by the interpolated sample from GreyAt.
// SetFromPicture replaces the samples those lookups read and leaves the mapping as it was.
const char* DepthMappingRefusal(const CDepthMapping& m) {
  if (!std::isfinite(m.dWeight) || !(m.dWeight > 0.0) || m.dWeight > kDepthMaxWeight)
    return "the weight must be a number above 0 and at most 1000000";
  // The ends are checked only when the range is in use; dZ0 may exceed dZ1.
  if (m.bRange && (!std::isfinite(m.dZ0) || !std::isfinite(m.dZ1) ||
                   std::fabs(m.dZ0) > kDepthMaxHeight || std::fabs(m.dZ1) > kDepthMaxHeight))
    return "each end of the range must be a number within -1e9 ... 1e9";
  return nullptr;
}

void CDepthMap::Heights(double side, double* black, double* white) const {
  double z0 = 0.0, z1 = kDepthDefaultRangeFraction * side;
  // An explicit range wins over the map's own heights; with neither, a side of 10 gives 0 to 2.
  if (m_Mapping.bRange) {
    z0 = m_Mapping.dZ0;
    z1 = m_Mapping.dZ1;
  } else if (m_bOwnHeights) {
    z0 = m_dOwnMin;
    z1 = m_dOwnMax;
  }
  if (m_Mapping.bInvert) std::swap(z0, z1);
  *black = z0;
  *white = z1;
}

double CDepthMap::GreyAt(double fx, double fy) const {
  if (!HasSamples()) return 0.0;
  // NaN and both infinities become 0, so the casts to int below stay defined.
  fx = std::clamp(std::isfinite(fx) ? fx : 0.0, 0.0, 1.0);
  fy = std::clamp(std::isfinite(fy) ? fy : 0.0, 0.0, 1.0);
  // Column from the left edge, row from the top edge.
  const double u = fx * (m_iWidth - 1), v = (1.0 - fy) * (m_iHeight - 1);
  const int c0 = std::min(static_cast<int>(u), m_iWidth - 1);
  const int r0 = std::min(static_cast<int>(v), m_iHeight - 1);
  // On the last column or row the neighbour is the sample itself, which keeps the index inside
  // m_vGrey.
  const int c1 = std::min(c0 + 1, m_iWidth - 1), r1 = std::min(r0 + 1, m_iHeight - 1);
  const double a = u - c0, b = v - r0;
  auto at = [this](int c, int r) {
    return m_vGrey[static_cast<size_t>(r) * m_iWidth + c] / 65535.0;
  };
  return (1 - b) * ((1 - a) * at(c0, r0) + a * at(c1, r0)) +
         b * ((1 - a) * at(c0, r1) + a * at(c1, r1));
}

void CDepthMap::SetFromPicture(const unsigned char* rows, int width, int height, size_t rowBytes) {
  m_vGrey.resize(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    // The input is bottom-up, so r = 0 reads its last row.
    const unsigned char* in = rows + rowBytes * (height - 1 - r);
    for (int c = 0; c < width; ++c) {
      const unsigned char* p = in + 3 * c;
      const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      // 257 takes 255 exactly to 65535; the min stops rounding from exceeding uint16_t.
      m_vGrey[static_cast<size_t>(r) * width + c] =
          static_cast<uint16_t>(std::lround(std::min(255.0, y) * 257.0));
    }
  }
  m_iWidth = width;
  m_iHeight = height;
  m_bOwnHeights = false;
  m_bFromPhoto = true;
  m_sFile.clear();
}

double CDepthMap::HeightAt(double fx, double fy, double side) const {
  double black, white;
  Heights(side, &black, &white);
  // Without samples the grey is 0, giving black's height.
  return black + (white - black) * GreyAt(fx, fy);
}
