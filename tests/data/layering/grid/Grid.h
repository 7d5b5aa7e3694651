// The model may hold the listed type headers of upper layers, no others.
#pragma once
#include <vector>
#include "solver/SparseRow.h"
#include "solver/Assembly.h"
