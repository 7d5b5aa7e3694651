#include <algorithm>
#include <iostream>

#include "grid/Grid.h"
#include "grid/QuadT.h"

void CGrid::BuildHNumerotation() {
  const int n = m_iGridSize;
  std::fill(m_piHLevelCode.begin(), m_piHLevelCode.end(), 0);
  std::fill(m_piHNumber.begin(), m_piHNumber.end(), -1);
  const int corners[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};
  for (int k = 0; k < 4; ++k) {
    const int p = Index(corners[k][0], corners[k][1]);
    m_piHLevelCode[p] = 1;
    m_piHNumber[p] = k;
  }
  int counter = 4;
  int code = 2;
  for (int L = m_iMaxLevel; L >= 1; --L) {
    counter = m_pQuadTree->NumberLevel(L, counter, code);
    counter = m_pQuadTree->NumberLevel(L, counter, code + 1);
    code += 2;
  }
  m_iNbAPoints = counter;
  std::cout << counter << " points" << std::endl;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int p = Index(i, j);
      if (!(m_piPointMask[p] & 8)) continue;
      const int num = m_piHNumber[p];
      if (num < 0) continue;
      m_pfWaveCoef[num] = m_pfWaveCoefGrid[p];
      m_pfHPoints[2 * num] = i;
      m_pfHPoints[2 * num + 1] = j;
    }
  m_dCstrScale = 10.0;
  m_iNbCells = m_pQuadTree->CountLeaves();
}

void CGrid::SetSparseH() {
  if (m_iNbIter == -1) {
    std::cout << "*** SetSparseH ***" << std::endl;
    BuildHNumerotation();
    m_iNbIter = 0;
  }
}
