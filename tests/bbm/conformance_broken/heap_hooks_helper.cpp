// The checks of the heap need the allocation count here too.
#include "tests/support/HeapCountHooks.h"
