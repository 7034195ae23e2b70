#pragma once

#include "core/include/QSAlgorithm.h"

// Builds the algorithm object in the module object buffer; null on failure.
QSAlgorithm* AlgoCreate();
