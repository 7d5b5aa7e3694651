#include "grid/Grid.h"

void CGrid::IterateSolver() {}

void CGrid::invWTimes(double* /*v*/) {}
