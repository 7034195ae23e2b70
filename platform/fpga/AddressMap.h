// Where the FPGA NAND controller's registers and block RAMs sit on the bus.
// Two pages: the NAND block at B and the socket-control page at S, whose base
// is also the chip-select base the board profile of type 1 uses.
#pragma once

#include <cstdint>

#include "platform/board/bus.h"

namespace fpga {

constexpr uint32_t kNandBase = 0xFA800000;    // B
constexpr uint32_t kSocketBase = 0xFA400000;  // S

// ---- socket-control page, offsets from S ----
constexpr uint32_t kRegDutCtrl = 0x00;   // register 6: active-DUT mask bits 12-15, read DUT bits 8-9
constexpr uint32_t kRegMode = 0x04;      // register 5: single-socket mode bit 9, external pins
constexpr uint32_t kRegModeCtrl = 0x08;  // register 26: 0x100 DUT-specific CE, 0x8 per-DUT compare
constexpr uint32_t kRegScope = 0x0C;
constexpr uint32_t kRegVersion = 0x10;   // register 12, 32 bits: version 0-15, revision 24-31
constexpr uint32_t kRegPinCfg = 0x14;    // register 8, 32 bits
constexpr uint32_t kRegPinFunc = 0x18;   // register 21, 32 bits (16-bit view = bits 16-31)
constexpr uint32_t kRegPinCfg2 = 0x1C;   // register 9, bits 0-7 implemented
constexpr uint32_t kSocketPageBytes = 0x20;

// ---- NAND block, offsets from B ----
constexpr uint32_t kGangData = 0x0000;
constexpr uint32_t kSingleData = 0x0004;
constexpr uint32_t kCompareData = 0x0008;
constexpr uint32_t kCompareMask = 0x000C;
constexpr uint32_t kDutData0 = 0x0010;  // + 4 * dut
constexpr uint32_t kDutRead0 = 0x0020;  // + 4 * dut
constexpr uint32_t kDutDataSel = 0x0030;
constexpr uint32_t kNandCtrl = 0x0040;
constexpr uint32_t kSmCtrl = 0x0080;
constexpr uint32_t kSmCount = 0x0084;
constexpr uint32_t kSmStartAddr = 0x0088;
constexpr uint32_t kSmCompQ = 0x008C;
constexpr uint32_t kSwitchData = 0x0090;
constexpr uint32_t kSwitchPin = 0x0094;
constexpr uint32_t kSwitchFlag = 0x0098;
constexpr uint32_t kSmPinCfg = 0x00A0;
constexpr uint32_t kBitErr = 0x00A4;
constexpr uint32_t kExtPin = 0x00A8;
constexpr uint32_t kSmBusyWait = 0x00AC;
constexpr uint32_t kVqBramOfs = 0x00B0;
constexpr uint32_t kVqCtrl = 0x0218;
constexpr uint32_t kVqLen1 = 0x0228;
constexpr uint32_t kVqLen2 = 0x0240;
constexpr uint32_t kVqBramAddr = 0x0250;
constexpr uint32_t kNandRegBytes = 0x0260;  // register window B .. B + 0x25F

constexpr uint32_t kPageBuf0 = 0x10000;
constexpr uint32_t kPageBufBytes = 0x2000;
constexpr uint32_t kAddrRam = 0x12000;
constexpr uint32_t kAddrRamBytes = 0x40;
constexpr uint32_t kPageBuf1 = 0x14000;
constexpr uint32_t kVqPageRam = 0x18000;
constexpr uint32_t kVqRamBytes = 0x4800;
constexpr uint32_t kStreamBuf = 0x24000;

// NAND-control bits of the normal (pin-decoded) mode and of DUT-specific CE mode.
constexpr uint32_t kCleBit = 0x20000000;
constexpr uint32_t kAleBit = 0x10000000;
constexpr uint32_t kCleBitDutCe = 0x10;
constexpr uint32_t kAleBitDutCe = 0x20;
constexpr uint32_t kDataDriveBit = 0x40;

// State-machine control bits.
constexpr uint32_t kSmStartProgram = 0x100;
constexpr uint32_t kSmStartCompare1 = 0x200;
constexpr uint32_t kSmStartCompare0 = 0x400;
constexpr uint32_t kSmReset = 0x10000;
constexpr uint32_t kSmDataInput = 0x20000;

// Streaming control bits.
constexpr uint32_t kVqLoadStart = 0x20000;
constexpr uint32_t kVqHalf = 0x4000;
constexpr uint32_t kVqBusy = 0x400;
constexpr uint32_t kVqErrOverrun = 0x800;
constexpr uint32_t kVqErrSource = 0x1000;
constexpr uint32_t kVqErrEnd = 0x2000;
constexpr uint32_t kVqWrap = 0x800000;

constexpr bus::BusAddr nand_addr(uint32_t off) { return bus::BusAddr(kNandBase + off); }
constexpr bus::BusAddr socket_addr(uint32_t off) { return bus::BusAddr(kSocketBase + off); }

// Host resource number -> register address, as HWRegAddrGet answers it:
// 0-3 per-DUT data, 4 NAND control, 5 mode, 6 DUT control, 7 data select,
// 8 pin configuration, 9 pin configuration 2, 12 version, 13-16 read-back,
// 21 pin function, 26 mode control; any other id answers 0.
bus::BusAddr resource_addr(int id);

}  // namespace fpga
