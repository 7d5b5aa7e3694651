// The solver reads text through base/, never through io/.
#include "base/Text.h"
#include "io/Text.h"
#include "grid/Grid.h"
