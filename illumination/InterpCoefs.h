// One record per photograph pixel (texel) that ties it to the surface: the
// leaf triangle that holds its centre, that triangle's interpolation weights
// and the normal interpolated with them. Locating is costly and done on
// demand; re-interpolating the normal from the stored weights is cheap.
#pragma once

class CGrid;

// The grid whose arrays the texel records read (set when a photograph is
// given to a grid); record operations do nothing while it is null.
extern CGrid* g_pTexelGrid;

class CInterpCoefs {
 public:
  int m_iXt = 0;          // texel column, 0 ... w - 1
  int m_iYt = 0;          // texel row, 0 ... h - 1, row 0 the bottom row of the picture
  double m_dCoefA = 0.0;  // weight of the sub-edge end point A
  double m_dCoefB = 0.0;  // weight of the sub-edge end point B
  double m_dCoefC = 0.0;  // weight of the leaf's centre (its cell normal)
  int m_iPosA = -1;       // grid position index N*j + i of A (-1: not located)
  int m_iPosB = -1;       // grid position index of B
  int m_iCellPos = -1;    // cell position index (N - 1)*j0 + i0 of the leaf
  double m_adNormal[3] = {0.0, 0.0, 0.0};  // the texel's unit normal

  // Locates the texel's centre in the quad tree of g_pTexelGrid, stores the
  // weights and indices and interpolates the normal. Returns m_adNormal, or
  // null when there is no grid or the centre lies in no leaf (the normal is
  // then zero).
  double* GetNormalTexPoint();
  // Interpolates the normal again from the stored weights and indices (a
  // texel never located keeps the zero normal). Null without a grid.
  double* GetNormalOnly();

 private:
  void InterpolateNormal();
};
