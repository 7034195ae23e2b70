// The module's wrapper around the host interface and the controller board:
// the module object buffer, event-log posting, the error path, socket masks
// and the per-socket fail status.
#pragma once

#include <cstdint>

#include "core/include/FlashProgAPI.h"
#include "platform/board/bus.h"

class BadBlockMgr;

constexpr uint32_t kPsHeapBytes = 14336;
constexpr uint32_t kPsMaxBoundaries = 14;
constexpr uint32_t kMaxInitCallbacks = 10;
constexpr int MAX_SOCKET_NUM = 4;

class LM_Phapi {
public:
    LM_Phapi();

    static uint8_t m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;

    void LMRegisterAPI(FlashProgAPI* api);
    void Initialize();
    void SetFPGAAccessWS(int ws);

    // Next element of the module object buffer; null when refused.
    static void* AlignedBufGet(uint32_t size, uint32_t align = 4);
    // Releases the most recent element; the argument is not looked at.
    static void AlignedBufFree(void* p);
    static uint32_t LiveElements();
    // Test seams of the buffer, never called by the module: where it starts,
    // the bytes its live elements span, a fill of the bytes no element
    // holds, the AlignedBufGet calls so far, and one call (1-based, 0 = none)
    // answered as if the buffer were full.
    static const uint8_t* BufferBase();
    static uint32_t BufferUsedBytes();
    static void BufferFillFree(uint8_t value);
    static uint32_t BufferGetCalls();
    static void BufferRefuseCall(uint32_t nth);

    // Raises through the host; without a host prints and returns.
    static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

    uint16_t ActiveDUTMaskGet();
    uint16_t ActiveSocketMaskGet();
    bool ActiveReadDUTGet(uint16_t* dut);
    bool ActiveReadSocketGet(uint16_t* socket);
    void SetGangSktMode(uint16_t mask);
    void SetSingleSktMode(uint16_t n);
    void SetNandLegacyMode(bool on);
    void EnableHWByteSwap(bool on);
    void SetGNGWSBit(bool on);
    void ScopePinSet(bool on);
    void EnableAddressShift(bool on);
    void Set32BitAddressShift(int a);
    void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f);
    uint16_t FPGAVerGet();
    bus::BusAddr SingleSktBaseAddrGet();
    bus::BusAddr GangSktBaseAddrGet();
    uint32_t ClockMS();
    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address);
    void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, uint64_t& address);
    void SocketFailStatusClear();
    void InitCallbackSet(void (*cb)());

    uint32_t BoardTypeGet() const { return m_board_type; }
    uint32_t WaitStatesGet() const { return m_wait_states; }
    bool DebugToLog() const { return m_debug_to_log != 0; }

private:
    bool EnsureInitialized();

    uint32_t m_wait_states;
    uint32_t m_board_type;
    bus::Reg16 m_reg6;
    bus::Reg16 m_reg5;
    bus::Reg16 m_reg26;
    bus::Reg32 m_reg12;
    bus::Reg16 m_scope;
    bus::BusAddr m_single_base;
    bus::BusAddr m_gang_base;
    bus::BusAddr m_cmp_data;
    bus::BusAddr m_cmp_mask;
    bus::Reg32 m_reg8;
    bus::Reg32 m_reg21;
    uint8_t m_debug_to_log;
    struct FailStatus {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t address;
    } m_fail[MAX_SOCKET_NUM];
    uint32_t m_clock_last;
    uint32_t m_clock_wraps;
};

extern LM_Phapi theLM_Phapi;

// Plain functions; each initialises theLM_Phapi first when needed.
uint16_t ActiveSocketMaskGet();
uint16_t ActiveDUTMaskGet();
void ScopePinSet(bool on);
bus::BusAddr SingleSktBaseAddrGet();
bus::BusAddr GangSktBaseAddrGet();
int SysEvtChk();
// Raises through the host; never returns (without a host prints and throws).
[[noreturn]] void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text);
void Post2EvtLog(const char* text);
void kv_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug allocation records.
void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
