// Where the programmer's registers sit on the bus, as the host hands them to
// the module: the resource numbers and the fixed ports, all from the FPGA
// controller's address map.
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
inline uint32_t resource_address(int id) { return fpga::resource_addr(id).value(); }

}  // namespace host
