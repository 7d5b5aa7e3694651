#include "grid/Grid.h"

void CGrid::RunContourAttributes() {}
