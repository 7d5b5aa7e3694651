// Members of CImageView: the depth map drawn over the photograph. The map's
// heights become greys (white the highest), resampled onto a texture of at
// most 512 x 512 texels that is made again when the grid takes another map.
#include <FL/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "grid/Grid.h"
#include "solver/DepthMap.h"
#include "views/DrawingOptions.h"
#include "views/ImageView.h"

namespace {

constexpr int kMaxTextureSide = 512;
constexpr double kOpacity = 0.6;

int TextureSide(int samples) {
  int side = 1;
  while (side < samples && side < kMaxTextureSide) side *= 2;
  return side;
}

}  // namespace

void CImageView::DrawDepthMap() {
  if (!m_pGrid) return;
  const std::shared_ptr<const CDepthMap> map = m_pGrid->m_pDepthMap;
  if (!map || !map->HasSamples()) return;
  const int tw = TextureSide(map->m_iWidth), th = TextureSide(map->m_iHeight);
  if (m_uDepthTexture == 0 || m_wDepthTextureOf.lock() != map) {
    // White for the highest height, whichever grey the mapping gives it.
    double black = 0.0, white = 1.0;
    map->Heights(1.0, &black, &white);
    const bool flip = white < black;
    std::vector<unsigned char> rgb(static_cast<size_t>(3) * tw * th);
    for (int r = 0; r < th; ++r)
      for (int c = 0; c < tw; ++c) {
        const double g = map->GreyAt((c + 0.5) / tw, (r + 0.5) / th);
        const unsigned char v =
            static_cast<unsigned char>(std::clamp((flip ? 1.0 - g : g) * 255.0 + 0.5, 0.0, 255.0));
        unsigned char* p = &rgb[3 * (static_cast<size_t>(r) * tw + c)];
        p[0] = p[1] = p[2] = v;
      }
    if (m_uDepthTexture == 0) glGenTextures(1, &m_uDepthTexture);
    glBindTexture(GL_TEXTURE_2D, m_uDepthTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    m_wDepthTextureOf = map;
  }
  // Above the photograph, below the grid's lines.
  const double z = 0.5 * (g_dImageDepth2D + g_dDepth2D);
  const CGrid& g = *m_pGrid;
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m_uDepthTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4d(1.0, 1.0, 1.0, kOpacity);
  // The photograph's drawing leaves a texture matrix of its own behind.
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex3d(g.m_dXMin, g.m_dYMin, z);
  glTexCoord2d(1, 0);
  glVertex3d(g.m_dXMax, g.m_dYMin, z);
  glTexCoord2d(1, 1);
  glVertex3d(g.m_dXMax, g.m_dYMax, z);
  glTexCoord2d(0, 1);
  glVertex3d(g.m_dXMin, g.m_dYMax, z);
  glEnd();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}
