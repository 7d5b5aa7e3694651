// A header the model holds must not lead back into it.
#pragma once
#include "grid/Grid.h"
