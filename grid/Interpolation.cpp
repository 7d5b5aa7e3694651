#include "grid/Grid.h"

double CGrid::GetHeightAt(double /*u*/, double /*v*/) { return 0.0; }
