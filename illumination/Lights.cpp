// Defines the CGrid members of the light records and the diffuse map:
// GetLightSource and the field accessors, the angle conversions, the
// irradiance sums and GetKd, which divides the photograph by the light of
// the removed sources and multiplies it by the light of the added ones.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "illumination/LightAngles.h"
#include "illumination/LightSource.h"

namespace {

const double kPi = 3.1415926;
// Degrees to radians, the factor being 1/180. kPi falls short of pi by about 5.4e-8, so the sine
// of 180 degrees comes out near 5.4e-8, not 0.
const double kDegree = kPi * 0.005555555555555556;

// Adds the irradiance of the active records of one category at normal n.
bool SumLights(const CLightSource* lights, const double* n, double* s) {
  // Cleared before the null test, so the caller reads zeros even when the result is false.
  s[0] = s[1] = s[2] = 0.0;
  bool any = false;
  if (!lights) return false;
  for (int k = 0; k < kNbLights; ++k) {
    const CLightSource& l = lights[k];
    if (!l.m_bActive) continue;
    any = true;
    // The cosine weight needs unit vectors: with n = (0, 0, 1) a light at theta 60 counts half.
    // The ambient record has no direction and counts in full, even for a zero normal.
    const double f =
        k == AMBIENT_LIGHT ? 1.0 : n[0] * l.m_adDir[0] + n[1] * l.m_adDir[1] + n[2] * l.m_adDir[2];
    // Written as a negation so that NaN is skipped along with lights behind the surface. Such a
    // light has already set any, so true means an active record, not a nonzero sum.
    if (!(f > 0.0)) continue;
    for (int c = 0; c < 3; ++c) s[c] += f * l.m_adIntensity[c];
  }
  return any;
}

bool AnyActive(const CLightSource* lights, int count) {
  if (!lights) return false;
  for (int k = 0; k < count; ++k)
    if (lights[k].m_bActive) return true;
  return false;
}

// Theta within [0, 180], exactly at a pole when only the rounding of the
// degree conversions keeps it off (acos(-1) gives 180.000003 with the
// 3.1415926 used here; a light set to 180 reads back as 179.99999999), so
// that a light straight up or down shows "Phi angle" inactive.
double PoleSnapped(double theta) {
  // Must stay above the 3.1e-6 degrees by which acos(-1) overshoots 180 with this kPi.
  const double kPoleTolerance = 1e-5;
  if (theta < kPoleTolerance) return 0.0;
  if (theta > 180.0 - kPoleTolerance) return 180.0;
  return theta;
}

// Rounds down, then clamps: 126.9 gives 126 and 300 gives 255. The argument order of std::max
// turns NaN into 0 before the cast.
unsigned char ToByte(double x) {
  return static_cast<unsigned char>(std::min(255.0, std::max(0.0, std::floor(x))));
}

}  // namespace

// The accessors below all go through this lookup. On null the getters answer 0 and the setters do
// nothing; otherwise the pointer reaches the grid's own record, so writes take effect directly.
CLightSource* CGrid::GetLightSource(int index, int category) {
  if (index < 0 || index >= kNbLights) return nullptr;
  if (category == LIGHT_REMOVED) return m_pRemovedLights ? &m_pRemovedLights[index] : nullptr;
  if (category == LIGHT_ADDED) return m_pAddedLights ? &m_pAddedLights[index] : nullptr;
  std::cout << "Error CGrid::GetLightSource\t\t\t\tUnknown type" << std::endl;
  return nullptr;
}

int CGrid::GetLightActive(int index, int category) {
  const CLightSource* l = GetLightSource(index, category);
  return l ? l->m_bActive : 0;
}
void CGrid::SetLightActive(int index, int category) {
  if (CLightSource* l = GetLightSource(index, category)) l->m_bActive = 1;
}
void CGrid::ClearLightActive(int index, int category) {
  if (CLightSource* l = GetLightSource(index, category)) l->m_bActive = 0;
}
// The draw flag is independent of the active flag, and SumLights reads only the latter.
int CGrid::GetLightDraw(int index, int category) {
  const CLightSource* l = GetLightSource(index, category);
  return l ? l->m_bDraw : 0;
}
void CGrid::SetLightDraw(int index, int category) {
  if (CLightSource* l = GetLightSource(index, category)) l->m_bDraw = 1;
}
void CGrid::ClearLightDraw(int index, int category) {
  if (CLightSource* l = GetLightSource(index, category)) l->m_bDraw = 0;
}

// Theta is measured from +z and phi from +x towards +y, so (90, 90) gives about (0, 1, 0). The
// result has unit length, as SumLights needs, and dir must have room for four values.
void LightDirectionFromAngles(double theta, double phi, double* dir) {
  const double t = theta * kDegree, p = phi * kDegree;
  dir[0] = std::cos(p) * std::sin(t);
  dir[1] = std::sin(p) * std::sin(t);
  dir[2] = std::cos(t);
  dir[3] = 0.0;
}

// The vector need not have unit length; a zero vector reads as theta 0, phi 0.
void LightAnglesFromDirection(const double* dir, double* theta, double* phi) {
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // Round-off can put z/|d| just past 1; acos would answer NaN.
  const double cz = len > 0.0 ? std::max(-1.0, std::min(1.0, dir[2] / len)) : 1.0;
  *theta = PoleSnapped(std::acos(cz) * 180.0 / kPi);
  const double r = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  // On the z axis phi is undefined and reads as 0. A light set to theta 180 keeps its phi, because
  // its sine is not exactly 0.
  if (r == 0.0) {
    *phi = 0.0;
    return;
  }
  *phi = std::acos(std::max(-1.0, std::min(1.0, dir[0] / r))) * 180.0 / kPi;
  // acos covers only 0 to 180, so the sign of y selects the other half: (0, -1, 0) gives 90, then
  // 270.
  if (dir[1] < 0.0) *phi = 360.0 - *phi;
}

void CGrid::SetLightAngles(int index, int category, double theta, double phi) {
  if (CLightSource* l = GetLightSource(index, category))
    LightDirectionFromAngles(theta, phi, l->m_adDir);
}

void CGrid::GetLightAngles(int index, int category, double* theta, double* phi) {
  *theta = *phi = 0.0;
  if (const CLightSource* l = GetLightSource(index, category))
    LightAnglesFromDirection(l->m_adDir, theta, phi);
}

void CGrid::GetLightIntensity(int index, int category, double* rgb) {
  const CLightSource* l = GetLightSource(index, category);
  for (int c = 0; c < 3; ++c) rgb[c] = l ? l->m_adIntensity[c] : 0.0;
}
void CGrid::SetLightIntensity(int index, int category, const double* rgb) {
  if (CLightSource* l = GetLightSource(index, category))
    for (int c = 0; c < 3; ++c) l->m_adIntensity[c] = rgb[c];
}
// The colour is stored apart from the intensity, and only the intensity enters the irradiance
// sums.
void CGrid::GetLightColor(int index, int category, unsigned char* rgb) {
  const CLightSource* l = GetLightSource(index, category);
  for (int c = 0; c < 3; ++c) rgb[c] = l ? ToByte(l->m_adColor[c] * 255.0) : 0;
}
void CGrid::SetLightColor(int index, int category, const unsigned char* rgb) {
  if (CLightSource* l = GetLightSource(index, category))
    for (int c = 0; c < 3; ++c) l->m_adColor[c] = rgb[c] * (1.0 / 255.0);
}

bool CGrid::AnyRemovedLightActive() const { return AnyActive(m_pRemovedLights, kNbLights); }
bool CGrid::AnyAddedLightActive() const { return AnyActive(m_pAddedLights, kNbLights); }
// The count stops before the ambient index, so an active ambient record alone gives false here,
// though it satisfies the two tests above.
bool CGrid::AnyLightActive() const {
  return AnyActive(m_pRemovedLights, AMBIENT_LIGHT) || AnyActive(m_pAddedLights, AMBIENT_LIGHT);
}

bool CGrid::SumRemovedLights(const double* normal, double* s) const {
  return SumLights(m_pRemovedLights, normal, s);
}
bool CGrid::SumAddedLights(const double* normal, double* s) const {
  return SumLights(m_pAddedLights, normal, s);
}

bool CGrid::ComputeKd() {
  std::cout << "CGrid::GetKd\t\t\t\tGetKd..." << std::endl;
  const size_t w = m_iImageWidth > 0 ? m_iImageWidth : 0,
               h = m_iImageHeight > 0 ? m_iImageHeight : 0;
  const size_t tw = m_iTexWidth > 0 ? m_iTexWidth : 0, th = m_iTexHeight > 0 ? m_iTexHeight : 0;
  // These size checks keep the indexing below in bounds and ensure that GetTexelNormal does not
  // return null for a texel of the photograph.
  if (w == 0 || h == 0 || m_pbTexelInDisc.size() != w * h || tw < w || th < h ||
      m_pucTexOriginal.size() != 3 * tw * th) {
    std::cout << "Error CGrid::GetKd\t\tNo texture loaded" << std::endl;
    return false;
  }
  if (!AnyRemovedLightActive()) {
    std::cout << "CGrid::GetKd\t\tNo lights to be removed" << std::endl;
    return false;
  }
  const bool added = AnyAddedLightActive();
  if (!added)
    std::cout << "CGrid::GetKd\t\tNo light to be added ; the system will only show the Kd map"
              << std::endl;
  std::cout << "CGrid::GetKd\t\twidth : " << w << "; height : " << h << std::endl;
  std::cout << "CGrid::GetKd\t\tnew_width : " << tw << "; new_height : " << th << std::endl;
  // The first computation makes the map and its textures.
  MakeDiffuseMap();
  for (size_t x = 0; x < w; ++x)
    for (size_t y = 0; y < h; ++y) {
      const double* n = GetTexelNormal(static_cast<int>(x), static_cast<int>(y));
      double s1[3], s2[3] = {0.0, 0.0, 0.0};
      SumRemovedLights(n, s1);
      if (added) SumAddedLights(n, s2);
      for (int c = 0; c < 3; ++c) {
        // Texture rows are tw texels long but m_pfKd rows only w: with w = 300 and tw = 512, row 1
        // starts at 1536 here and at 900 there.
        const size_t t = 3 * (y * tw + x) + c;
        // Byte 101 under a removed sum of 0.8 gives kd 0.495 and Kd byte 126; an added sum of 0.5
        // then gives 63. A channel without removed light gets 0 instead of a division by zero.
        const double kd = s1[c] > 0.0 ? m_pucTexOriginal[t] / 255.0 / s1[c] : 0.0;
        // Kept unclamped, so a coefficient above 1 survives here while its texture byte stops at
        // 255.
        m_pfKd[3 * (y * w + x) + c] = kd;
        m_pucTexKd[t] = ToByte(255.0 * kd);
        m_pucTexIllum[t] = ToByte(255.0 * kd * s2[c]);
      }
    }
  return true;
}

void CGrid::GetKd() {
  if (!ComputeKd()) return;
  Host().UploadIlluminationTextures();
  std::cout << "CGrid::GetKd\t\t\t\t...GetKd\tdone" << std::endl;
}
