// Nothing includes the tests.
#pragma once
#include "tests/support/Fake.h"
