// One light source: the grid keeps five lights to remove from the photograph
// and five to add (index 4 of each is the ambient light).
#pragma once

enum { LIGHT_REMOVED = 1, LIGHT_ADDED = 2 };
enum { AMBIENT_LIGHT = 4 };
const int kNbLights = 5;

class CLightSource {
 public:
  int m_bActive = 0;
  int m_bDraw = 0;
  double m_adDir[4] = {0.0, 0.0, 1.0, 0.0};
  double m_adIntensity[3] = {1.0, 1.0, 1.0};
  double m_adColor[4] = {1.0, 1.0, 1.0, 0.0};
};
