// One record per photograph pixel (texel) that ties it to the surface: the
// leaf triangle that holds its centre, that triangle's interpolation weights
// and the normal interpolated with them. Locating is costly and done on
// demand; re-interpolating the normal from the stored weights is cheap. The
// records are made by the first location (a photograph that is only shown
// needs none) and hold no coordinates: record y * w + x is texel (x, y).
#pragma once

class CGrid;

// The grid whose arrays the texel records read (set when a photograph is
// given to a grid); record operations do nothing while it is null.
extern CGrid* g_pTexelGrid;

class CInterpCoefs {
 public:
  double m_dCoefA = 0.0;                   // weight of the sub-edge end point A
  double m_dCoefB = 0.0;                   // weight of the sub-edge end point B
  double m_dCoefC = 0.0;                   // weight of the leaf's centre (its cell normal)
  int m_iPosA = -1;                        // grid position index N*j + i of A (-1: not located)
  int m_iPosB = -1;                        // grid position index of B
  int m_iCellPos = -1;                     // cell position index (N - 1)*j0 + i0 of the leaf
  double m_adNormal[3] = {0.0, 0.0, 0.0};  // the texel's unit normal

  // Locates the centre of texel (x, y) (column x, row y counted from the
  // bottom row of the picture) in the quad tree of g_pTexelGrid, stores the
  // weights and indices and interpolates the normal. Returns m_adNormal, or
  // null when there is no grid or the centre lies in no leaf (the normal is
  // then zero).
  double* GetNormalTexPoint(int x, int y);
  // Interpolates the normal again from the stored weights and indices (a
  // texel never located keeps the zero normal). Null without a grid.
  double* GetNormalOnly();

 private:
  void InterpolateNormal();
};
