// Where the programmer's registers sit on the bus, as the host hands them to
// the module: the resource numbers and the fixed ports. The places come from
// the FPGA controller's address map; the resource table is kept here so the
// host answers without the controller being built.
#pragma once

#include <cstdint>

#include "platform/fpga/AddressMap.h"

namespace host {

constexpr uint32_t kNandBlockBase = fpga::kNandBase;     // B
constexpr uint32_t kSocketCtrlBase = fpga::kSocketBase;  // S
constexpr uint32_t kSocketCtrlBytes = fpga::kSocketPageBytes;
constexpr uint32_t kNandRegsBytes = fpga::kNandRegBytes;

constexpr uint32_t kGangDataAddr = kNandBlockBase + fpga::kGangData;
constexpr uint32_t kSingleDataAddr = kNandBlockBase + fpga::kSingleData;
constexpr uint32_t kCompareDataAddr = kNandBlockBase + fpga::kCompareData;
constexpr uint32_t kCompareMaskAddr = kNandBlockBase + fpga::kCompareMask;

constexpr uint32_t kReg6Addr = kSocketCtrlBase + fpga::kRegDutCtrl;
constexpr uint32_t kReg5Addr = kSocketCtrlBase + fpga::kRegMode;
constexpr uint32_t kReg12Addr = kSocketCtrlBase + fpga::kRegVersion;

// Address of programmer resource `id`; 0 for an id the programmer lacks.
constexpr uint32_t resource_address(int id) {
    switch (id) {
    case 0: case 1: case 2: case 3:
        return kNandBlockBase + fpga::kDutData0 + 4u * static_cast<uint32_t>(id);
    case 4: return kNandBlockBase + fpga::kNandCtrl;
    case 5: return kSocketCtrlBase + fpga::kRegMode;
    case 6: return kSocketCtrlBase + fpga::kRegDutCtrl;
    case 7: return kNandBlockBase + fpga::kDutDataSel;
    case 8: return kSocketCtrlBase + fpga::kRegPinCfg;
    case 9: return kSocketCtrlBase + fpga::kRegPinCfg2;
    case 12: return kSocketCtrlBase + fpga::kRegVersion;
    case 13: case 14: case 15: case 16:
        return kNandBlockBase + fpga::kDutRead0 + 4u * static_cast<uint32_t>(id - 13);
    case 21: return kSocketCtrlBase + fpga::kRegPinFunc;
    case 26: return kSocketCtrlBase + fpga::kRegModeCtrl;
    default: return 0;
    }
}

}  // namespace host
