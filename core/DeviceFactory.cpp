// The device factory: the NAND algorithm built from this device's tables.
#include "core/DeviceFactory.h"

#include "core/DeviceTables.h"
#include "core/stdnand.h"

QSAlgorithm* AlgoCreate() {
    StdNand* alg = StdNand::CreateObj(&_parms, &_pins, &_sects, &alg_params, 0, 0, 0, 0, 0, false);
    if (!alg) return nullptr;
    return static_cast<FlashAlg*>(alg);
}
