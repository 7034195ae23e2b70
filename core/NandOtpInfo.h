// The device-table record of a part's one-time-programmable area: the vendor
// command sequence that opens it and, per OTP page, the host sector it is
// mapped to and where it sits on the device.
#pragma once

#include <cstdint>

struct NAND_OTP_Page {
    uint32_t sector;  // host sector number
    uint32_t block;   // device block
    uint32_t page;    // page in the block
    uint32_t column;  // first column
};

// Pages one record can describe in this build.
constexpr uint32_t kNandOtpMaxPages = 16;

constexpr uint8_t kOtpFlagReadConfirm = 0x01;     // read confirm byte after the address
constexpr uint8_t kOtpFlagProgramConfirm = 0x02;  // program confirm byte after the data

struct NAND_OTP_Info {
    uint32_t count;          // pages described
    uint8_t commandCount;    // opening command bytes
    uint8_t commands[14];    // sent in order as command cycles
    uint8_t flags;           // kOtpFlag...
    uint8_t readConfirm;
    uint8_t programConfirm;
    uint8_t rsvd_16[14];
    NAND_OTP_Page pages[kNandOtpMaxPages];
};
