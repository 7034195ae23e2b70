// The conformance executables count the module's heap allocations.
#include "tests/support/HeapCountHooks.h"
