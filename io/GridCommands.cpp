#include "grid/Grid.h"

void CGrid::LoadGridCommand() {}
void CGrid::NewGridCommand() {}
void CGrid::SaveGridCommand() {}
