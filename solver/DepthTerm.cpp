// Members of CGrid for the depth map: taking and dropping a map, and the
// data term w * sum a_p t_p (h_p - d_p)^2 it adds to the energy.
//
// The trust t_p. A depth map estimated from a photograph is smooth where the
// scene has a depth jump: across an occlusion edge it passes through every
// height between the two sides over a band a few of its pixels wide. A [p]
// curve tells where such a jump is, and the discontinuity map already lets
// the surface break there; but points beside the curve that followed the map
// would be pulled towards those in-between heights and blur the jump again.
// So the map is trusted less near every [p] curve: t = 1 beyond a fade
// distance R from the nearest curve, falling smoothly (a smoothstep in the
// distance) to a small floor at R / 4 and below. Inside that band the points
// are held only by the smoothness energy, which continues each side's own
// surface, taken from where the map is trustworthy, up to the curve. R is a
// few steps of the finest grid, or of the map's pixels when they are
// coarser, since a map cannot be sharper than its pixels. The floor keeps
// every point tied to the map a little, so that a part of the surface cut
// off by curves never floats and the system stays definite.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "grid/Grid.h"
#include "solver/Contour.h"
#include "solver/DepthMap.h"

namespace {

// The fade distance in steps of the finest grid (or of map pixels).
constexpr double kFadeSteps = 8.0;
// Where the trust reaches its floor, as a fraction of the fade distance.
constexpr double kFadeInner = 0.25;
constexpr double kTrustFloor = 1e-3;
// The default weight balances the smoothness energy at this fraction of the
// rectangle's shorter side: features several times wider are followed
// within a percent of their height, pins and curves reach about as far.
constexpr double kBalanceFraction = 0.02;

struct CSeg {
  double ax, ay, bx, by;
};

double DistanceToSegment(double px, double py, const CSeg& s) {
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

double Trust(double d, double R) {
  if (!(R > 0.0) || d >= R) return 1.0;
  const double r0 = kFadeInner * R;
  if (d <= r0) return kTrustFloor;
  const double s = (d - r0) / (R - r0);
  return kTrustFloor + (1.0 - kTrustFloor) * s * s * (3.0 - 2.0 * s);
}

}  // namespace

double CGrid::DepthWeight() const {
  const double side = std::min(std::fabs(m_dXMax - m_dXMin), std::fabs(m_dYMax - m_dYMin));
  const double l = kBalanceFraction * side;
  const double relative = m_pDepthMap ? m_pDepthMap->m_Mapping.dWeight : 1.0;
  return l > 0.0 ? relative / (16.0 * l * l * l * l) : 0.0;
}

double CGrid::DepthFadeDistance() const {
  if (!m_pDepthMap || !m_pDepthMap->HasSamples()) return 0.0;
  const double w = std::fabs(m_dXMax - m_dXMin), h = std::fabs(m_dYMax - m_dYMin);
  double step = std::max(w, h) / (m_iGridSize - 1);
  const CDepthMap& map = *m_pDepthMap;
  if (map.m_iWidth > 1) step = std::max(step, w / (map.m_iWidth - 1));
  if (map.m_iHeight > 1) step = std::max(step, h / (map.m_iHeight - 1));
  return kFadeSteps * step;
}

void CGrid::ComputeDepthTrust(std::vector<double>& trust) const {
  trust.assign(static_cast<size_t>(m_iGridSize) * m_iGridSize, 1.0);
  const double R = DepthFadeDistance();
  if (!(R > 0.0)) return;
  std::vector<CSeg> segs;
  for (const auto& curve : m_lstCurves) {
    if (!(curve->m_iType & CURVE_POSITION)) continue;
    std::vector<std::pair<double, double>> p;
    for (const auto& node : curve->m_lstNodes) p.emplace_back(node->m_dX, node->m_dY);
    if (p.size() == 1) segs.push_back({p[0].first, p[0].second, p[0].first, p[0].second});
    for (size_t k = 0; k + 1 < p.size(); ++k)
      segs.push_back({p[k].first, p[k].second, p[k + 1].first, p[k + 1].second});
    if (curve->m_bClosed && p.size() > 2)
      segs.push_back({p.back().first, p.back().second, p[0].first, p[0].second});
  }
  // Each segment touches only the grid positions within R of it.
  const double du = (m_iGridSize - 1) / (m_dXMax - m_dXMin);
  const double dv = (m_iGridSize - 1) / (m_dYMax - m_dYMin);
  const int last = m_iGridSize - 1;
  auto clampIndex = [last](double v) {
    if (!(v > 0.0)) return 0;
    return v >= last ? last : static_cast<int>(v);
  };
  for (const CSeg& s : segs) {
    const double x0 = std::min(s.ax, s.bx) - R, x1 = std::max(s.ax, s.bx) + R;
    const double y0 = std::min(s.ay, s.by) - R, y1 = std::max(s.ay, s.by) + R;
    double ua = (x0 - m_dXMin) * du, ub = (x1 - m_dXMin) * du;
    double va = (y0 - m_dYMin) * dv, vb = (y1 - m_dYMin) * dv;
    if (ua > ub) std::swap(ua, ub);
    if (va > vb) std::swap(va, vb);
    if (ub < 0 || va > last || vb < 0 || ua > last) continue;
    const int i0 = clampIndex(std::floor(ua)), i1 = clampIndex(std::ceil(ub));
    const int j0 = clampIndex(std::floor(va)), j1 = clampIndex(std::ceil(vb));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        double& t = trust[Index(i, j)];
        if (t <= kTrustFloor) continue;
        t = std::min(t, Trust(DistanceToSegment(UToWorld(i), VToWorld(j), s), R));
      }
  }
}

double CGrid::DepthTargetAt(int i, int j) const {
  if (!m_pDepthMap) return 0.0;
  const double side = std::min(std::fabs(m_dXMax - m_dXMin), std::fabs(m_dYMax - m_dYMin));
  const double f = static_cast<double>(m_iGridSize - 1);
  return m_pDepthMap->HeightAt(i / f, j / f, side);
}

void CGrid::AddDepthTerm(std::vector<double>* diagonal) {
  m_pfDepthRhs.clear();
  diagonal->clear();
  if (!m_pDepthMap || !m_pDepthMap->HasSamples()) return;
  ++m_iSystemVersion;
  const double w = DepthWeight();
  std::vector<double> trust;
  ComputeDepthTrust(trust);
  m_pfDepthRhs.assign(m_iNbAPoints, 0.0);
  diagonal->assign(m_iNbAPoints, 0.0);
  for (int k = 0; k < m_iNbAPoints; ++k) {
    const int i = static_cast<int>(m_pfHPoints[2 * k]),
              j = static_cast<int>(m_pfHPoints[2 * k + 1]);
    const int p = Index(i, j);
    const double wk = w * m_pfPointArea[p] * trust[p];
    if (!(wk > 0.0)) continue;
    (*diagonal)[k] = wk;
    m_pfDepthRhs[k] = wk * DepthTargetAt(i, j);
  }
}

void CGrid::SetDepthMap(std::shared_ptr<const CDepthMap> map) {
  m_pDepthMap = std::move(map);
  m_iNbIter = -1;
}

void CGrid::RetakeDepthFromPhotograph() {
  if (!m_pDepthMap || !m_pDepthMap->m_bFromPhoto || m_pucTexOriginal.empty() ||
      m_iImageWidth <= 0 || m_iImageHeight <= 0)
    return;
  auto map = std::make_shared<CDepthMap>();
  map->m_Mapping = m_pDepthMap->m_Mapping;
  map->SetFromPicture(m_pucTexOriginal.data(), m_iImageWidth, m_iImageHeight,
                      static_cast<size_t>(3) * m_iTexWidth);
  SetDepthMap(std::move(map));
}

void CGrid::RemoveDepthMap() {
  if (!m_pDepthMap) return;
  m_pDepthMap.reset();
  m_iNbIter = -1;
}
