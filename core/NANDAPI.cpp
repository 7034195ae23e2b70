// FPGA NAND controller access: construction, FPGA identification, control
// pins and the processor-path data-port primitives.
#include "core/NANDAPI.h"

#include <cstdio>
#include <new>

#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

// Binds an access object to the programmer's FPGA NAND controller and gives the NAND code its
// control pins and data port. CreateObj places the object in the module buffer. Initialize then
// sets up the register handles through the host and uses the FPGA version to decide which features
// are on, and InitPins works out the ALE and CLE bits that SetALE, SetCLE and AddrWriteSet depend
// on. Data moves through the gang port, either as plain runs or through count_compare, which
// counts bit errors per DUT. The destructor and RestoreHWDefaults share one list of steps that
// puts the hardware back.
const char kFile[] = "NANDAPI";

// Low 16 bits of a NAND-block register address are cleared to find its base.
constexpr uint32_t kBlockMask = 0xFFFF0000u;

// Byte offsets from the NAND block base. A page buffer of 2048 words takes 0x2000 bytes, so the
// first one ends exactly where the address RAM begins (0x10000 + 0x2000 = 0x12000); enlarging
// kPageBufWords would make the two windows overlap.
constexpr uint32_t kBram0Ofs = 0x10000;
constexpr uint32_t kAddrRamOfs = 0x12000;
constexpr uint32_t kBram1Ofs = 0x14000;
constexpr uint32_t kVqPageRamOfs = 0x18000;
constexpr uint32_t kPageBufWords = 2048;
constexpr uint32_t kAddrRamWords = 16;

constexpr uint32_t kVqCtrlAddr = 0xFA800218;
constexpr uint32_t kVqLen1Addr = 0xFA800228;
constexpr uint32_t kVqLen2Addr = 0xFA800240;
constexpr uint32_t kVqStreamBufAddr = 0xFA824000;

constexpr uint32_t kModeDutSpecificCE = 0x100;
constexpr uint32_t kNandCtrlDrive = 0x40;
constexpr uint32_t kPinCfgDrive = 0x40;

// Clears the lowest set bit on each pass, so the loop runs once per set bit: 0xC becomes 0x8, then
// 0, and the result is 2.
uint32_t popcount32(uint32_t v) {
    uint32_t n = 0;
    while (v != 0) {
        v &= v - 1;
        ++n;
    }
    return n;
}

}  // namespace

// Pin 178 gives 1 << 18 = 0x40000. InitPins treats the 0 result as an unsupported pin. The
// unsigned 1 keeps the shift by 31 for pin 191 well defined.
uint32_t GetAdxRegValue(PIN_NAME_E pin) {
    const int32_t p = static_cast<int32_t>(pin);
    if (p >= 160 && p <= 191) return 1u << (p - 160);
    return 0;
}

// Starts with no host, which is what the destructor checks before touching hardware. The initial
// version 12 matches neither the accelerated nor the streaming kind, so no special feature is
// reported before Initialize has read the real one.
NANDHardwareAPI::NANDHardwareAPI()
    : m_SM_Bram2Ofs(0),
      m_SM_Bram2Sel(0),
      m_SM_DataMask(0),
      m_SM_PinBits(0),
      m_SM_PinFlags(0),
      m_AleBit(0),
      m_CleBit(0),
      m_api_p(nullptr),
      m_pinCE(PIN_NONE),
      m_pinWE(PIN_NONE),
      m_pinOE(PIN_NONE),
      m_pinALE(PIN_NONE),
      m_pinCLE(PIN_NONE),
      m_FPGAVersion(12),
      m_FPGARevision(0),
      m_VQRevision(0),
      m_busWidth(8),
      m_bDutSpecificCE(false),
      m_bSpeedUp(false),
      m_bInterleavedVerify(false),
      m_SM_LastCompQ(0),
      m_SM_LastBitErr(0) {}

// The object lives in the module buffer, so it must be released with DeleteObj and not with
// delete. Returns null when the buffer refuses the request; the hardware is untouched until
// Initialize.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* p = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI), alignof(NANDHardwareAPI));
    if (p == nullptr) return nullptr;
    return new (p) NANDHardwareAPI();
}

// The destructor has to run first because it still needs the register handles held in this memory.
// AlignedBufFree releases the newest element whatever pointer it gets, so this object must be the
// most recent live element when DeleteObj is called.
void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::~NANDHardwareAPI() noexcept {
    // An object that never met a host has no registers to restore.
    if (m_api_p == nullptr) return;
    // Runs outside any host operation (at the algorithm's destruction), so a
    // raise here would have nobody to end; print it and restore the rest.
    for (int step = 0; step < kRestoreSteps; ++step) {
        try {
            RestoreStep(step);
        } catch (const FlashProgError& e) {
            if (e.has_text)
                kv_printf("Error at %s line %d: %s\n", e.file.c_str(), e.line, e.text.c_str());
            else
                kv_printf("Error at %s line %d\n", e.file.c_str(), e.line);
        }
    }
}

// Each case is one independent restore action, and both callers count from 0 to kRestoreSteps - 1.
// A new case must come with a higher kRestoreSteps, or it is not reached. The state machine is
// reset only when m_bSpeedUp says that a usable one was found.
void NANDHardwareAPI::RestoreStep(int step) {
    switch (step) {
        case 0:
            theLM_Phapi.SetNandLegacyMode(false);
            break;
        case 1:
            theLM_Phapi.SetFPGAAccessWS(-1);
            break;
        case 2:
            m_api_p->AccessTimeSet(0);
            break;
        case 3:
            m_ModeCtrl_p.clear(kModeDutSpecificCE);
            break;
        case 4:
            if (m_bSpeedUp) {
                SM_ResetSwitchMask();
                SM_Clear();
            }
            break;
        default:
            break;
    }
}

// Runs the same steps as the destructor but lets an exception through to the caller, in which case
// the remaining steps are skipped.
void NANDHardwareAPI::RestoreHWDefaults() {
    if (m_api_p == nullptr) return;
    for (int step = 0; step < kRestoreSteps; ++step) RestoreStep(step);
}

// The host call is expected to raise. If there is no host, or its call returns, ExcErrorMsg ends
// the path, which keeps the noreturn promise that callers rely on when they have no return after
// this call.
void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text) {
    if (m_api_p != nullptr) m_api_p->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

// Needs a host, so it is usable only once Initialize has stored m_api_p.
void NANDHardwareAPI::PostLine(const char* text) {
    // The debug print itself: kv_printf would send it to the event log a
    // second time when debug messages go there.
    dbgprintf("%s", text);
    m_api_p->EvtLogPost(text);
}

// Returns 1 without a host and 0 on success; an FPGA that is too old raises instead. The handles
// come first because the version is read through one of them, and the version then decides the
// features and the buffer layout.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool dutSpecificCE) {
    m_bDutSpecificCE = dutSpecificCE;
    m_api_p = api;
    if (api == nullptr) return 1;

    m_SingleSktData_p = bus::Reg16(api->SingleSktBaseAddrGet());
    m_GangSktData_p = bus::Reg16(api->GangSktBaseAddrGet());
    m_CompareData_p = bus::Reg16(api->CompareDataRegAddrGet());

    const bus::BusAddr nandCtrl = api->HWRegAddrGet(4);
    m_NandCtrl_p = bus::Reg32(nandCtrl);
    for (int i = 0; i < 4; ++i) m_DutData_p[i] = bus::Reg16(api->HWRegAddrGet(i));
    for (int i = 0; i < 4; ++i) m_DutRead_p[i] = bus::Reg16(api->HWRegAddrGet(13 + i));
    m_DutDataSel_p = bus::Reg16(api->HWRegAddrGet(7));
    m_ModeCtrl_p = bus::Reg16(api->HWRegAddrGet(26));
    m_PinFunc_p = bus::Reg16(api->HWRegAddrGet(21));
    m_PinCfg_p = bus::Reg32(api->HWRegAddrGet(8));
    m_PinCfg2_p = bus::Reg16(api->HWRegAddrGet(9));
    m_ExtPinCaps_p = bus::Reg16(api->HWRegAddrGet(5));
    const bus::Reg32 version(api->HWRegAddrGet(12));

    // The registers and RAMs below are found by offset from this base, whereas the VQ control,
    // length and stream buffer handles use fixed bus addresses.
    const bus::BusAddr b = nandCtrl & kBlockMask;
    m_ExtPin_p = bus::Reg32(b + 0xA8);
    m_FPGA_BRAM_p = bus::Ram32(b + kBram0Ofs, kPageBufWords);
    m_SM_ADDR_RAM_p = bus::Ram32(b + kAddrRamOfs, kAddrRamWords);
    m_FPGA_BRAM3_p = bus::Ram32(b + kBram1Ofs, kPageBufWords);
    m_SM_CTRL_REG = bus::Reg32(b + 0x80);
    SM_COUNT_REG = bus::Reg32(b + 0x84);
    m_SM_START_ADDR_REG = bus::Reg32(b + 0x88);
    SM_COMP_Q_REG = bus::Reg32(b + 0x8C);
    m_SM_SW_DATA_REG = bus::Reg32(b + 0x90);
    m_SM_SW_PIN_REG = bus::Reg32(b + 0x94);
    m_SM_SW_FLAG_REG = bus::Reg32(b + 0x98);
    m_SM_PINCFG_REG = bus::Reg32(b + 0xA0);
    m_SM_BITERR_REG = bus::Reg32(b + 0xA4);
    m_SM_BUSYWAIT_REG = bus::Reg32(b + 0xAC);
    m_VQ_BRAM_OFS_REG = bus::Reg32(b + 0xB0);
    m_VQ_BRAM_ADDR_REG = bus::Reg32(b + 0x250);
    m_VQ_CTRL_REG = bus::Reg32(bus::BusAddr(kVqCtrlAddr));
    m_VQ_LEN1_REG = bus::Reg32(bus::BusAddr(kVqLen1Addr));
    m_VQ_LEN2_REG = bus::Reg32(bus::BusAddr(kVqLen2Addr));
    m_VQ_StreamBuf_p = bus::Ram32(bus::BusAddr(kVqStreamBufAddr), VQ_PAGE_RAM_SIZE / 4);

    // The low 16 bits are the version and the top 8 the revision: a register value of 0x0300F110
    // gives version 0xF110, revision 3.
    m_FPGAVersion = static_cast<uint16_t>(version.read() & 0xFFFF);
    m_FPGARevision = static_cast<uint8_t>(version.read() >> 24);
    m_VQRevision = 0;
    // Stays off until a kind with a state machine is recognised, so a repeated Initialize does not
    // inherit the earlier answer.
    m_bSpeedUp = false;

    char line[160];
    std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", m_FPGAVersion,
                  m_FPGARevision);
    PostLine(line);

    // A zero top nibble marks the standard kind, for example 0xC. A version that matches none of
    // the branches carries on with speed-up off.
    if ((m_FPGAVersion & 0xF000) == 0) {
        if (m_FPGAVersion < 8) {
            std::snprintf(line, sizeof line,
                          "I expect to see a standard FPGA version 8 or higher, but this is "
                          "version 0x%X\n",
                          m_FPGAVersion);
            m_api_p->EvtLogPost(line);
            ExceptionThrow(553, __LINE__, kFile, "wrong FPGA version");
        }
        std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", m_FPGAVersion);
        m_api_p->EvtLogPost(line);
    } else if (m_FPGAVersion == 0xF019) {
        std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", m_FPGAVersion);
        m_api_p->EvtLogPost(line);
    } else if (IsAcceleratedFPGA()) {
        std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n",
                      m_FPGAVersion, m_FPGARevision);
        m_api_p->EvtLogPost(line);
        m_bSpeedUp = true;
        if (m_FPGARevision < 3) {
            std::snprintf(line, sizeof line, "obsolete FPGA revision 0x%X", m_FPGARevision);
            kv_printf("%s\n", line);
            m_bSpeedUp = false;
            ExceptionThrow(32, __LINE__, kFile, line);
        }
    } else if (IsStreamingFPGA()) {
        // On this kind the revision number belongs to the streaming engine. Zeroing m_FPGARevision
        // makes IsDUTSpecificCESupported answer false here, while IsVQSupported looks at
        // m_VQRevision.
        m_VQRevision = m_FPGARevision;
        m_FPGARevision = 0;
        std::snprintf(line, sizeof line, "Using Nand-VQ FPGA (0x%X; revision %d)\n",
                      m_FPGAVersion, m_VQRevision);
        m_api_p->EvtLogPost(line);
        m_bSpeedUp = true;
        if (m_VQRevision < 2) {
            std::snprintf(line, sizeof line, "obsolete FPGA revision 0x%X", m_VQRevision);
            kv_printf("%s\n", line);
            // A refused FPGA must not have its state machine driven later
            // (power-down, destruction).
            m_bSpeedUp = false;
            ExceptionThrow(32, __LINE__, kFile, line);
        }
        // Replaces the two separate page buffers with one RAM of 0x4800 bytes. The first handle
        // spans all 0x1200 words and the second only the upper half, so word 0x900 of the first is
        // word 0 of the second.
        m_FPGA_BRAM_p = bus::Ram32(b + kVqPageRamOfs, VQ_PAGE_RAM_SIZE / 4);
        m_FPGA_BRAM3_p =
            bus::Ram32(b + kVqPageRamOfs + VQ_PAGE_RAM_SIZE / 2, VQ_PAGE_RAM_SIZE / 2 / 4);
        if (m_FPGA_BRAM3_p.base() - m_FPGA_BRAM_p.base() != VQ_PAGE_RAM_SIZE / 2)
            ExceptionThrow(32, __LINE__, kFile,
                           "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == "
                           "VQ_PAGE_RAM_SIZE/2");
    }

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.SetFPGAAccessWS(-1);

    if (m_bSpeedUp) FPGARegisterTest();
    return 0;
}

// ---------------------------------------------------------------- pins

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle) {
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    // The branches below OR bits into these two, so bits from an earlier pin setup would otherwise
    // remain.
    m_SM_PinBits = 0;
    m_SM_PinFlags = 0;
    m_SM_PINCFG_REG.write(0);
    m_api_p->PinsInit(16);

    const int32_t pWE = static_cast<int32_t>(we);
    const int32_t pOE = static_cast<int32_t>(oe);
    const int32_t pALE = static_cast<int32_t>(ale);
    const int32_t pCLE = static_cast<int32_t>(cle);

    if (m_bDutSpecificCE) {
        // This mode works with one fixed set of pins. Their bits follow pin - 160: CLE 164 is
        // 0x10, ALE 165 is 0x20, and with WE 166 and OE 167 the four make up the 0xF0 stored in
        // m_SM_PinBits.
        if (pWE != 166 || pOE != 167 || pALE != 165 || pCLE != 164)
            ExceptionThrow(32, __LINE__, kFile, nullptr);
        theLM_Phapi.SetNandLegacyMode(true);
        m_PinCfg_p.set(0xF);
        m_PinCfg_p.set(0x30);
        m_PinCfg_p.clear(0xC0);
        m_PinCfg2_p.clear(3);
        m_CleBit = 0x10;
        m_AleBit = 0x20;
        m_ModeCtrl_p.set(kModeDutSpecificCE);
        m_SM_PinBits = 0xF0;
        m_SM_PinFlags = 0;
    } else {
        // OE must be handled before WE. The OE step clears the low 12 bits of m_PinFunc_p, which
        // would wipe the 0x100 set for WE, while the WE step clears only the low 10 bits and
        // leaves the 0x800 set for OE.
        if (pOE == 5 || pOE == 9) {
            m_SM_PinFlags |= 1;
        } else if (pOE == 187) {
            m_PinFunc_p.write(static_cast<uint16_t>((m_PinFunc_p.read() & 0xF000) | 0x800));
            m_SM_PinBits |= 0x8000000;
            m_SM_PINCFG_REG.set(0x400000);
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for OE pin");
        }

        if (pWE == 6 || pWE == 10) {
            m_SM_PinFlags |= 2;
        } else if (pWE == 186) {
            m_PinFunc_p.write(static_cast<uint16_t>((m_PinFunc_p.read() & 0xFC00) | 0x100));
            m_SM_PinBits |= 0x4000000;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for WE pin");
        }

        // Without the state machine, ALE and CLE may be any pin from 160 to 191. With it, only the
        // pins listed below are accepted, since some also need their own bits in m_SM_PINCFG_REG.
        // The constants still equal 1 << (pin - 160), for example 188 gives 0x10000000.
        if (!m_bSpeedUp) {
            m_AleBit = GetAdxRegValue(ale);
            if (m_AleBit == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            m_CleBit = GetAdxRegValue(cle);
            if (m_CleBit == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
        } else {
            if (pALE == 178) {
                m_AleBit = 0x40000;
            } else if (pALE == 188) {
                m_AleBit = 0x10000000;
                m_SM_PINCFG_REG.set(0x2000000);
            } else if (pALE == 190) {
                m_AleBit = 0x40000000;
                m_SM_PINCFG_REG.set(0x20000000);
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            }
            m_SM_PinBits |= m_AleBit;

            if (pCLE == 177) {
                m_CleBit = 0x20000;
            } else if (pCLE == 189) {
                m_CleBit = 0x20000000;
                m_SM_PINCFG_REG.set(0xC000000);
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
            }
            m_SM_PinBits |= m_CleBit;
        }

        // Idle levels: both latch enables low, and CE, WE and OE high.
        m_api_p->PinModeSet(ale, 1, PIN_LOW);
        m_api_p->PinModeSet(cle, 1, PIN_LOW);
        m_api_p->PinModeSet(ce, 1, PIN_HIGH);
        m_api_p->PinModeSet(we, 4, PIN_HIGH);
        m_api_p->PinModeSet(oe, 4, PIN_HIGH);
    }

    m_NandCtrl_p.clear(m_CleBit);
    m_NandCtrl_p.clear(m_AleBit);
}

// With DUT-specific CE, pin 8 is four bits in m_NandCtrl_p. Low reaches only the active DUTs (mask
// 0x5 clears bits 0 and 2), while high deselects all four, including any that have dropped out of
// the mask since.
void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    if (m_bDutSpecificCE && static_cast<int32_t>(pin) == 8) {
        if (level == PIN_LOW)
            m_NandCtrl_p.clear(ActiveDUTMaskGet() & 0xFu);
        else if (level == PIN_HIGH)
            m_NandCtrl_p.set(0xF);
        else
            ExceptionThrow(553, __LINE__, kFile, nullptr);
        return;
    }
    m_api_p->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts) {
    if (!IsDUTSpecificCESupported())
        ExceptionThrow(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    // Each pin owns a four-bit field: pin 26 with duts 0x3 touches bits 0x300000.
    uint32_t shift = 0;
    switch (static_cast<int32_t>(pin)) {
        case 225: shift = 0; break;
        case 226: shift = 4; break;
        case 227: shift = 8; break;
        case 228: shift = 12; break;
        case 4:
        case 8: shift = 16; break;
        case 26: shift = 20; break;
        default: ExceptionThrow(39, __LINE__, kFile, nullptr);
    }
    // The field holds one bit per DUT; other bits would reach the next pin.
    const uint32_t bits = (uint32_t{duts} & 0xFu) << shift;
    if (level == PIN_HIGH)
        m_ExtPin_p.set(bits);
    else if (level == PIN_LOW)
        m_ExtPin_p.clear(bits);
    else
        ExceptionThrow(39, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported())
        ExceptionThrow(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        m_ExtPinCaps_p.clear(0x4000);
        return;
    }
    // Each capability bit found turns on the whole four-DUT field of one pin, laid out as in
    // ExtPinSet. Caps of 0xC give 0xF000F.
    const uint16_t caps = m_ExtPinCaps_p.read();
    uint32_t v = 0;
    if (caps & 0x8) v |= 0xFu << 0;
    if (caps & 0x10) v |= 0xFu << 4;
    if (caps & 0x20) v |= 0xFu << 8;
    if (caps & 0x40) v |= 0xFu << 12;
    if (caps & 0x4) v |= 0xFu << 16;
    if (caps & 0x8000) v |= 0xFu << 20;
    // The levels are written before bit 0x4000 goes on, so the pins start high and not at whatever
    // the register held.
    m_ExtPin_p.write(v);
    m_ExtPinCaps_p.set(0x4000);
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
    if (!m_bDutSpecificCE) return;
    // This bit is still set on return, whereas the one in m_PinCfg_p is held only around the
    // access. With drive false the value read is dropped; only the bus access matters.
    m_NandCtrl_p.set(kNandCtrlDrive);
    m_PinCfg_p.set(kPinCfgDrive);
    if (drive)
        m_GangSktData_p.write(value);
    else
        (void)m_GangSktData_p.read();
    m_PinCfg_p.clear(kPinCfgDrive);
}

// Relies on InitPins: until it has run, m_CleBit is 0 and the call changes no bit. The same goes
// for SetALE.
void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        m_NandCtrl_p.set(m_CleBit);
    else
        m_NandCtrl_p.clear(m_CleBit);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        m_NandCtrl_p.set(m_AleBit);
    else
        m_NandCtrl_p.clear(m_AleBit);
}

// ---------------------------------------------------------------- data port

void NANDHardwareAPI::AddrWriteSet(const uint16_t addr[4]) {
    for (int i = 0; i < 4; ++i) m_DutData_p[i].write(addr[i]);
    // Saved so that the caller's selection is back in place after the address cycle.
    const uint16_t sel = m_DutDataSel_p.read();
    m_DutDataSel_p.write(0xFFFF);
    SetALE(true);
    // This write only produces the cycle while ALE is high. The 0 is not the address; each DUT
    // takes the value loaded into its own m_DutData_p register.
    m_GangSktData_p.write(0);
    SetALE(false);
    m_DutDataSel_p.write(sel);
    for (int i = 0; i < 4; ++i) m_DutData_p[i].write(0);
}

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* buf, uint32_t bytes) { m_GangSktData_p.write_run(buf, bytes, 1); }

// The count is in words, so 2 * words bytes are read from buf.
void NANDHardwareAPI::DataWriteBuff16(const uint8_t* buf, uint32_t words) { m_GangSktData_p.write_run(buf, words, 2); }

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t bytes) {
    return m_GangSktData_p.compare_run(m_CompareData_p, buf, bytes, 1);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* buf, uint32_t words) {
    return m_GangSktData_p.compare_run(m_CompareData_p, buf, words, 2);
}

namespace {

// Shared body of the two counting compares; width 8 counts the low byte only.
template <typename Load>
uint16_t count_compare(NANDHardwareAPI& api, uint32_t n, int allowance, uint32_t out[4],
                       uint32_t bitMask, Load load) {
    // Traced for width 8 and allowance 1: if DUT 2 returns 0xFC for 0xFF at k = 5, diff is 0x03,
    // the count becomes 2, out[2] is 0x02000005 and the result is 0x4. The packing needs k below
    // 0x1000000 and a count below 256. One word can add 16 errors, so the allowance must not
    // exceed 239.
    int32_t count[4] = {0, 0, 0, 0};
    uint32_t last[4] = {0, 0, 0, 0};
    if (out != nullptr)
        for (int i = 0; i < 4; ++i) out[i] = 0;
    for (uint32_t k = 0; k < n; ++k) {
        // The expected value has to be in place before the gang read, whose result flags the DUTs
        // that differ from it, one bit each.
        api.m_CompareData_p.write(load(k));
        const uint16_t m = api.m_GangSktData_p.read();
        for (int i = 0; i < 4; ++i) {
            // A DUT past its allowance is no longer counted, which freezes its count and keeps
            // out[i] at the element where the limit was passed.
            if ((m & (1u << i)) == 0 || count[i] > allowance) continue;
            const uint32_t diff = (uint32_t{api.m_CompareData_p.read()} ^
                                   uint32_t{api.m_DutRead_p[i].read()}) & bitMask;
            // A flagged DUT can still have nothing to count: at width 8 a difference of 0x0100 is
            // masked to 0.
            if (diff == 0) continue;
            count[i] += static_cast<int32_t>(popcount32(diff));
            last[i] = k;
            if (out != nullptr && count[i] > allowance)
                out[i] = k | static_cast<uint32_t>(count[i]) << 24;
        }
    }
    uint16_t over = 0;
    for (int i = 0; i < 4; ++i) {
        if (count[i] > allowance)
            over = static_cast<uint16_t>(over | (1u << i));
        else if (out != nullptr && count[i] > 0)
            // Errors within the allowance still count against the block.
            out[i] = last[i] | static_cast<uint32_t>(count[i]) << 24;
    }
    return over;
}

}  // namespace

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t bytes, int allowance,
                                           uint32_t out[4]) {
    return count_compare(*this, bytes, allowance, out, 0xFF,
                         [buf](uint32_t k) { return static_cast<uint16_t>(buf[k]); });
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* buf, uint32_t words, int allowance,
                                            uint32_t out[4]) {
    // The index reported in out is a word index, so the byte position in buf is twice that. Bytes
    // 0x12, 0x34 are compared as 0x1234.
    return count_compare(*this, words, allowance, out, 0xFFFF,
                         [buf](uint32_t k) { return load_be16(buf + 2 * k); });
}
