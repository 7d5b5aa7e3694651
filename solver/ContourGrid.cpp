#include "grid/Grid.h"

void CGrid::RunContourAttributes() {}

void CGrid::DeselectCurves(int /*typeMask*/) {}

void CGrid::UpdateAllNormals() {}

void CGrid::UpdateConstraintsFormCurves() {}
