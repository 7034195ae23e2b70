// Hynix H9LA1GG25LBMCR, FBGA137: 1024 blocks of 64 pages of 2048 + 64 bytes.
#include "core/DeviceTables.h"

DEVPARMS _parms = {
    1,                   // 0x00
    kAdapterThisDevice,  // adapterNum
    0x6400,              // 0x08
    0xAD,                // mfrId
    0xA1,                // devId
    8,                   // dataWidth
    0,                   // 0x0F
    2112,                // bytes per page with spare
    0,                   // 0x12
    1024,                // numSectors
    130,                 // 0x18
    180,                 // supply1Level
    800,                 // supply2Level
    170,                 // supply3Level
    0,                   // 0x20
    3000,                // eraseTimeout
    500,                 // busyTimeout
    3,                   // 0x2C
    0x8000,              // bbMarkDefault
    1,                   // cmdOptions
    0,                   // opOptions
    0,                   // devOptions
    {0, 0, 0, 0, 0},
};

namespace {
constexpr DEVPINS build_pins() {
    DEVPINS p{};
    for (auto& e : p.entry) e = {kDevPinEmpty, 0};
    struct Used {
        uint32_t index, pin, function;
    };
    constexpr Used used[] = {
        {2, 0xBB, 1},   {3, 0xBD, 1},   {4, 0x01, 10},  {5, 0x08, 1},   {6, 0x0A, 1},   {12, 0x0C, 1},
        {13, 0xBC, 1},  {14, 0x03, 11}, {104, 0x23, 4}, {105, 0x25, 4}, {107, 0x27, 4}, {110, 0x20, 4},
        {111, 0x21, 4}, {112, 0x22, 4}, {114, 0x01, 10}, {115, 0x26, 4}, {125, 0x03, 11}, {126, 0x24, 4},
    };
    for (const auto& u : used) p.entry[u.index] = {u.pin, u.function};
    return p;
}
}  // namespace

DEVPINS _pins = build_pins();

DEVSECTORS _sects = {{{0x00000000, 0x00020FFF}, {0x083DF000, 0x083FFFFF}}};

StdNandParamsPins alg_params = {
    1024,     // device blocks
    1024,     // image blocks
    64,       // pages per block
    20,       // maximum bad blocks
    2048,     // main words per page
    64,       // spare words per page
    2,        // address style
    300,      // read time-out (polls)
    500,      // reset time-out (polls)
    10,       // WE
    187,      // OE
    188,      // ALE
    189,      // CLE
    8,        // CE
    0,        // SE (none)
    nullptr,  // kSchemeSettingName
    0,        // sector offset
    0,        // state-machine wait states
};
