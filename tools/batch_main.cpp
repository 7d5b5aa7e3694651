// photorelief-batch: solves and exports a scene without a window (see --help).
#include <iostream>

#include "tools/Batch.h"

int main(int argc, char** argv) { return RunBatch(argc, argv, std::cout, std::cerr); }
