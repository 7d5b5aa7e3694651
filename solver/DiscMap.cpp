#include <iostream>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"

void CGrid::SetDiscMap() {
  std::cout << std::endl << "CGrid::SetDiscMap()" << std::endl;
  m_pQuadTree->BuildFromSaveQuadT();
  m_iNbIter = -1;
  SetSparseH();
  ShowCounts();
}
