// The base includes nothing of the layers above it.
#pragma once
#include "grid/Grid.h"
