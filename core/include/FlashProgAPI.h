// The host programmer interface as the module sees it, the shared algorithm
// enumerations and the device table record types. The host implements
// FlashProgAPI; the module reaches it only through these virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/board/bus.h"

namespace AlgorithmTypes {

enum DEV_OP_E : uint32_t {
    DEV_OP_IDCHECK = 0,
    DEV_OP_BLANKCHECK = 1,
    DEV_OP_ERASE = 2,
    DEV_OP_PROGRAM = 3,
    DEV_OP_PROTECT = 4,
    DEV_OP_VERIFY = 5,
    DEV_OP_BBM = 6,
    DEV_OP_BBDETECT = 7,
    DEV_OP_NONE = 23,
};

enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_QSALGORITHM = 1,
    ALGO_TYPE_FLASHALG = 2,
    ALGO_TYPE_STDNAND = 5,
    ALGO_TYPE_IN_MODULE_BUFFER = 0x80000000u,
};

enum ALG_SUPPORT_QUERY_E : uint32_t {
    ALG_SUPPORT_BASIC = 0,
    ALG_SUPPORT_QUERY_1 = 1,
    ALG_SUPPORT_STREAMING = 2,
};

enum OSC_FREQ_E : uint32_t {
    OSC_FREQ_DEFAULT = 0,
};

}  // namespace AlgorithmTypes

enum PROG_API_TYPE_E : uint32_t {
    PROG_API_PLAIN = 1,
    PROG_API_FLASH = 2,
};

// Pin codes are the adapter's numbering; levels 0 low, 1 high.
enum PIN_NAME_E : int32_t { PIN_NONE = 0 };
enum PIN_LEVEL_E : int32_t { PIN_LOW = 0, PIN_HIGH = 1 };

// The one error type the host's ExceptionThrow throws. Deliberately not
// derived from std::exception.
class FlashProgError final {
public:
    uint32_t code = 0;
    uint16_t line = 0;
    std::string file;  // "" when the module passed null
    std::string text;  // "" when the module passed null
    bool has_text = false;
};

// The host's image window for Program, Verify and Read.
struct ImagePageInfo {
    uint8_t* beg_data_p;     // first byte of the window
    uint8_t* end_data_p;     // last valid byte (inclusive)
    uint32_t beg_offset_lo;  // image offset of beg_data_p, low word
    uint32_t start_blk;      // first logical block of the request
    uint32_t num_blks;       // number of logical blocks
    uint8_t rsvd_14;
    uint8_t rsvd_15;
    uint16_t rsvd_16;
    uint16_t rsvd_18;
    uint8_t rsvd_1a;
    uint32_t beg_offset_hi;
    uint32_t data_kind;  // 4: the image comes through the FPGA image stream
    uint32_t rsvd_24;
    uint32_t img_offset_hi;  // all ones: not given
    uint32_t img_offset_lo;
};

constexpr uint32_t kDataKindMemory = 1;
constexpr uint32_t kDataKindStream = 4;

// Device parameter record (84 bytes on the controller).
struct DEVPARMS {
    uint32_t rsvd_00;
    uint32_t adapterNum;
    uint16_t rsvd_08;
    uint16_t mfrId;
    uint16_t devId;
    uint8_t dataWidth;
    uint8_t rsvd_0f;
    uint16_t rsvd_10;
    uint16_t rsvd_12;
    uint32_t numSectors;
    uint16_t rsvd_18;
    uint16_t supply1Level;
    uint16_t supply2Level;
    uint16_t supply3Level;
    uint32_t rsvd_20;
    uint32_t eraseTimeout;
    uint32_t busyTimeout;
    uint32_t rsvd_2c;
    uint32_t bbMarkDefault;
    uint32_t cmdOptions;
    uint32_t opOptions;
    uint32_t devOptions;
    uint32_t rsvd_40[5];
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, mfrId) == 0x0A, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, dataWidth) == 0x0E, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, numSectors) == 0x14, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, supply1Level) == 0x1A, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, eraseTimeout) == 0x24, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, bbMarkDefault) == 0x30, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, devOptions) == 0x3C, "DEVPARMS layout");

struct DEVPIN_ENTRY {
    uint32_t pin;
    uint32_t function;
};
constexpr uint32_t kDevPinEntries = 130;
constexpr uint32_t kDevPinEmpty = 0x1F;
struct DEVPINS {
    DEVPIN_ENTRY entry[kDevPinEntries];
};
static_assert(sizeof(DEVPINS) == 1040, "DEVPINS layout");

struct DEVSECTOR_RANGE {
    uint32_t start;  // first byte address
    uint32_t end;    // last byte address (inclusive)
};
struct DEVSECTORS {
    DEVSECTOR_RANGE range[2];
};
static_assert(sizeof(DEVSECTORS) == 16, "DEVSECTORS layout");

// 64-bit family tables; this device uses none.
// One group of equal sectors (addresses and sizes in device words); a table
// of groups ends at a group whose count or size is 0.
struct DEVSECTORGROUPS {
    uint64_t start;  // first address of the group's first sector
    uint64_t size;   // words per sector
    uint64_t count;  // sectors in the group
};
// The 64-bit family's device record; only the host reads its fields.
struct DEVPARMS_64 {
    uint32_t words[32];
};

// What the QSAlgorithm layer calls through a plain ProgAPI*.
class ProgAPI {
public:
    virtual ~ProgAPI() = default;
    virtual void Supply1LevelSet(uint16_t level, bool apply) = 0;
    virtual void Supply2LevelSet(uint16_t level, bool apply) = 0;
    virtual void Supply3LevelSet(uint16_t level, bool apply) = 0;
    virtual uint32_t BaseAddrGet() = 0;
    virtual bus::BusAddr GangSktBaseAddrGet() = 0;
    virtual bus::BusAddr SingleSktBaseAddrGet() = 0;
    virtual bus::BusAddr CompareDataRegAddrGet() = 0;
    virtual bus::BusAddr CompareMaskRegAddrGet() = 0;
};

class FlashProgAPI : public ProgAPI {
public:
    virtual void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) = 0;
    virtual int SysEvtChk() = 0;
    virtual void PinModeSet(PIN_NAME_E pin, int mode, PIN_LEVEL_E level) = 0;
    virtual void Delay(uint32_t us) = 0;
    virtual void ShortDelay(uint32_t units) = 0;
    virtual const char* InfoStringGet(int index) = 0;
    virtual bool OptionGet(int id) = 0;
    virtual void PinsInit(int count) = 0;
    virtual uint8_t MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address,
                               uint16_t data) = 0;
    virtual bool SectorEnableGet(int group, uint32_t block) = 0;
    virtual void SectorEnableSet(int group, uint32_t block, bool on) = 0;
    virtual void SectorEnableCommit() = 0;
    virtual void AccessTimeSet(int t) = 0;
    virtual void* MemAlloc(uint32_t bytes) = 0;
    virtual void MemFree(void* p) = 0;
    virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
    virtual bool SFStringGet(const char* name, char** text) = 0;
    virtual void EvtLogPost(const char* text) = 0;
    virtual bool PinAvailable(PIN_NAME_E pin) = 0;
    [[noreturn]] virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                             const char* text) = 0;
    virtual void SocketStateSet(int state, uint16_t socket) = 0;
    virtual int SocketStateGet(uint16_t socket) = 0;
    virtual uint32_t* CurrentOpGet() = 0;
    virtual uint32_t WorkSpaceGet(void** buf) = 0;
    virtual uint32_t ImageBufGet(uint32_t offset, uint8_t** data, uint32_t length) = 0;
    virtual void ReadPhaseSet(int phase) = 0;
    virtual bus::BusAddr HWRegAddrGet(int id) = 0;
    virtual void ScanFailSet(int state) = 0;
    virtual void EnableDrivers(bool on) = 0;
    virtual int JobTypeGet() = 0;
    virtual bool VQ_ImageStreamCtrl(int cmd, uint64_t* a, uint64_t* position, uint64_t* c) = 0;
};

// Socket states of SocketStateSet/SocketStateGet.
constexpr int kSocketEmpty = 0;
constexpr int kSocketActive = 1;
constexpr int kSocketFailed = 2;
constexpr int kSocketSetAside = 4;
