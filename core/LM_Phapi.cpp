// The host-interface wrapper: board recognition, register helpers, the module
// object buffer, event-log posting and the per-socket fail status.
#include "core/LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/include/LoadModule.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {

// Binds one global wrapper object to the host interface, whose addresses and settings it reads
// once, and then drives the socket, oscillator and mode bits through those registers. A host
// pointer arrives by registration; most register calls first check for it and initialize on
// demand, and without it they return zero, false or do nothing. Separately, a fixed byte array
// serves as a stack of buffers, released in reverse order of allocation. Errors go to the host and
// to the debug output, and just the plain error function also throws. Text output takes the event
// log or the debug port, depending on a host setting read at initialization.
constexpr const char* kFile = "LM_Phapi";
constexpr uint32_t kEvtPiece = 85;
constexpr uint32_t kKvBufBytes = 1000;

alignas(16) uint8_t PsHeapBuff[kPsHeapBytes];
// Element boundaries as offsets into PsHeapBuff: start of each live element,
// then the end of the last.
uint32_t pPsElements[kPsMaxBoundaries];
// Count of live elements, and also the index in pPsElements of the current end offset; at zero the
// used size is 0 whatever the table holds.
uint32_t pPSCurPtrNum = 0;
uint32_t g_buf_get_calls = 0;
// Ordinal, counted from 1, of the AlignedBufGet call that is to fail; 0 refuses none.
uint32_t g_buf_refuse_call = 0;

void (*InitializeCallBacks[kMaxInitCallbacks])() = {};
uint32_t nNumInitCB = 0;

bool g_no_host_reported = false;

void print_error(uint32_t code, uint16_t line, const char* file, const char* text) {
    (void)code;
    if (text)
        dbgprintf("Error at %s line %d: %s\n", file ? file : "", line, text);
    else
        dbgprintf("Error at %s line %d\n", file ? file : "", line);
}

// Works for powers of two only, since a - 1 serves as the bit mask: round_up(13, 16) is 28 & ~15 =
// 16. The sum can wrap for v near the 32-bit limit, so callers must bound v themselves.
uint32_t round_up(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

}  // namespace

uint8_t LM_Phapi::m_initialized = 0;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;

LM_Phapi theLM_Phapi;

// Touches no hardware; the register members get their addresses in Initialize. Until then the fail
// entries read DEV_OP_IDCHECK, whereas a cleared entry reads DEV_OP_NONE.
LM_Phapi::LM_Phapi()
    : m_wait_states(8), m_board_type(0), m_debug_to_log(0), m_fail{}, m_clock_last(0), m_clock_wraps(0) {
    for (auto& f : m_fail) {
        f.op = AlgorithmTypes::DEV_OP_IDCHECK;
        f.address = 0;
    }
}

uint32_t lm_buffer_live_elements() { return LM_Phapi::LiveElements(); }

// Null is ignored, so a registered host cannot be removed this way. Once initialization has
// succeeded, a second host replaces the pointer, but the register addresses taken from the first
// one stay in use.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (!api) return;
    m_flashapi_p = api;
    if (!m_initialized) Initialize();
}

// Sets m_initialized only after the board is recognized; on an earlier return the flag stays 0,
// and the next call that needs the registers tries again.
void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (!api) {
        // Reported once, as callers may come here repeatedly before a host is registered.
        if (!g_no_host_reported) {
            g_no_host_reported = true;
            dbgprintf("LM_Phapi::Initialize: no host interface registered\n");
        }
        return;
    }
    const bus::BusAddr r6 = api->HWRegAddrGet(6);
    m_reg6 = bus::Reg16(r6);
    m_reg5 = bus::Reg16(api->HWRegAddrGet(5));
    m_reg26 = bus::Reg16(api->HWRegAddrGet(26));
    m_reg12 = bus::Reg32(api->HWRegAddrGet(12));
    // Shares the upper 16 address bits of register 6, at offset 0xC in that 64 KB range.
    m_scope = bus::Reg16((r6 & 0xFFFF0000u) + 0xC);
    m_single_base = api->SingleSktBaseAddrGet();
    m_gang_base = api->GangSktBaseAddrGet();
    m_cmp_data = api->CompareDataRegAddrGet();
    m_cmp_mask = api->CompareMaskRegAddrGet();
    m_reg8 = bus::Reg32(api->HWRegAddrGet(8));
    m_reg21 = bus::Reg32(api->HWRegAddrGet(21));

    // Only the upper half of the special register is the base of the controller's internal
    // registers. The board type follows from which bank, 3 or else 0, is based at 0xFA4xxxxx; bits
    // 4 to 7 of that bank's option register hold the wait states found at start.
    const bus::BusAddr immr(board::mfspr(638) & 0xFFFF0000u);
    if ((bus::read32(immr + board::kBR3) & 0xFFF00000u) == 0xFA400000u) {
        m_board_type = 1;
        m_wait_states = (bus::read32(immr + board::kOR3) >> 4) & 0xF;
    } else if ((bus::read32(immr + board::kBR0) & 0xFFF00000u) == 0xFA400000u) {
        m_board_type = 2;
        m_wait_states = (bus::read32(immr + board::kOR0) >> 4) & 0xF;
    } else {
        m_board_type = 0;
        ExceptionThrow(37, __LINE__, kFile, "unable to determine Controller Board type");
        return;
    }

    uint32_t v = 0;
    // The setting is applied only if the host knows it; otherwise the previous value stands.
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) m_debug_to_log = v != 0;

    SocketFailStatusClear();
    // Must precede the callbacks: one that uses this object would otherwise find it uninitialized
    // and enter Initialize again.
    m_initialized = 1;
    // The count is read anew on each pass, so a callback registered by another callback still runs
    // here.
    for (uint32_t i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", static_cast<int>(i));
        if (InitializeCallBacks[i]) InitializeCallBacks[i]();
    }
}

bool LM_Phapi::EnsureInitialized() {
    if (!m_initialized) Initialize();
    return m_initialized != 0;
}

// Accepts 0 to 15, or -1 for the count read from the board at initialization. Without a host just
// the range is checked.
void LM_Phapi::SetFPGAAccessWS(int ws) {
    if (!m_flashapi_p) {
        if (ws < -1 || ws > 15) ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    if (!EnsureInitialized()) return;
    if (m_board_type == 0) {
        ExceptionThrow(37, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    if (ws == -1) ws = static_cast<int>(m_wait_states);
    if (ws < 0 || ws > 15) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    const bus::BusAddr immr(board::mfspr(638) & 0xFFFF0000u);
    const bus::BusAddr or_addr = immr + (m_board_type == 1 ? board::kOR3 : board::kOR0);
    bus::Reg32 or_reg(or_addr);
    uint32_t v = or_reg.read();
    // Replaces bits 4 to 7 and keeps the rest: ws = 3 turns a low byte of 0xF8 into 0x38.
    v = (v & ~0xF0u) | (static_cast<uint32_t>(ws) << 4);
    or_reg.write(v);
    if (m_board_type == 1 && (or_reg.read() & 0x8000u)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        or_reg.clear(0x8000u);
    }
}

// Places the element after the last one, at an offset rounded up to align, which must be a power
// of two. The offset is what gets aligned; the array itself is guaranteed 16 bytes. Returns null
// after reporting when the table or the array is full. With 12 bytes in use, 5 bytes aligned to 16
// start at 16, take 8 and move the end to 24.
void* LM_Phapi::AlignedBufGet(uint32_t size, uint32_t align) {
    // Counted before the other checks, so failed requests advance the ordinal too.
    const bool refused = ++g_buf_get_calls == g_buf_refuse_call && g_buf_refuse_call != 0;
    // One slot is held back because n elements need n + 1 boundaries.
    if (pPSCurPtrNum >= kPsMaxBoundaries - 1) {
        ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    if (align < 4) align = 4;
    const uint32_t end = pPSCurPtrNum == 0 ? 0 : pPsElements[pPSCurPtrNum];
    const uint32_t start = round_up(end, align);
    // An empty request still takes 4 bytes, so two live elements cannot share an address.
    const uint32_t bytes = round_up(size == 0 ? 1 : size, 4);
    // Compare against the room left so a huge size cannot wrap the sum.
    if (refused || start > kPsHeapBytes || size > kPsHeapBytes || bytes > kPsHeapBytes - start) {
        char text[64];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
        ExceptionThrow(31, __LINE__, kFile, text);
        return nullptr;
    }
    // Keeps the end from before the alignment, so releasing this element gives back its padding as
    // well: in the example above the end returns from 24 to 12.
    pPsElements[pPSCurPtrNum] = end;
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = start + bytes;
    return PsHeapBuff + start;
}

// The pointer is not looked at: the newest element is the one released, so callers must free in
// the reverse order of their allocations.
void LM_Phapi::AlignedBufFree(void*) {
    if (pPSCurPtrNum == 0) {
        dbgprintf("LM_Phapi::AlignedBufFree: no element to release\n");
        return;
    }
    --pPSCurPtrNum;
}

uint32_t LM_Phapi::LiveElements() { return pPSCurPtrNum; }

const uint8_t* LM_Phapi::BufferBase() { return PsHeapBuff; }

uint32_t LM_Phapi::BufferUsedBytes() { return pPSCurPtrNum == 0 ? 0 : pPsElements[pPSCurPtrNum]; }

// Overwrites from the current end to the end of the array; live elements keep their contents.
void LM_Phapi::BufferFillFree(uint8_t value) {
    const uint32_t used = BufferUsedBytes();
    std::memset(PsHeapBuff + used, value, kPsHeapBytes - used);
}

uint32_t LM_Phapi::BufferGetCalls() { return g_buf_get_calls; }

void LM_Phapi::BufferRefuseCall(uint32_t nth) { g_buf_refuse_call = nth; }

// Reports and does not itself throw, so code after a call here needs its own return; ExcErrorMsg
// is the variant that throws.
void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
    print_error(code, line, file, text);
}

uint16_t LM_Phapi::ActiveDUTMaskGet() {
    if (!m_flashapi_p || !EnsureInitialized()) return 0;
    return static_cast<uint16_t>(m_reg6.read() >> 12);
}

// Sockets are numbered opposite to DUTs: bit 0 becomes bit 3, so DUT mask 0x3 gives socket mask
// 0xC.
uint16_t LM_Phapi::ActiveSocketMaskGet() {
    const uint16_t duts = ActiveDUTMaskGet();
    uint16_t sockets = 0;
    for (int n = 0; n < 4; ++n)
        if (duts & (1u << n)) sockets |= static_cast<uint16_t>(1u << (3 - n));
    return sockets;
}

// Returns whether single-socket mode is on. The DUT number, 1 to 4, is written in gang mode too,
// but left untouched when the registers are unavailable.
bool LM_Phapi::ActiveReadDUTGet(uint16_t* dut) {
    if (!m_flashapi_p || !EnsureInitialized()) return false;
    if (dut) *dut = static_cast<uint16_t>(((m_reg6.read() >> 8) & 3) + 1);
    return (m_reg5.read() & (1u << 9)) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* socket) {
    uint16_t dut = 0;
    if (!m_flashapi_p || !EnsureInitialized()) return false;
    const bool single = ActiveReadDUTGet(&dut);
    // The same reversal as in ActiveSocketMaskGet, on numbers from 1: DUT 1 is socket 4.
    if (socket) *socket = static_cast<uint16_t>(5 - dut);
    return single;
}

// Bit n of the mask enables DUT n + 1 through bits 12 to 15 of register 6. The range is checked
// before the host, so a bad mask is reported even without one.
void LM_Phapi::SetGangSktMode(uint16_t mask) {
    if (mask >= 16) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    if (!m_flashapi_p || !EnsureInitialized()) return;
    m_reg5.clear(1u << 9);
    m_reg6.write(static_cast<uint16_t>((m_reg6.read() & 0x0FFFu) | (mask << 12)));
}

void LM_Phapi::SetSingleSktMode(uint16_t n) {
    if (n > 4) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    if (!m_flashapi_p || !EnsureInitialized()) return;
    m_reg5.set(1u << 9);
    // Clears the enable bits and the read-DUT field in bits 8 and 9, keeping bit 11, the byte
    // swap. For n = 3 the bits added are 0x0200 | 0x4000; n = 0 leaves no DUT enabled.
    uint16_t v = static_cast<uint16_t>(m_reg6.read() & 0x0CFFu);
    if (n > 0) v = static_cast<uint16_t>(v | ((n - 1) << 8) | (1u << (12 + n - 1)));
    m_reg6.write(v);
}

namespace {
void set_bit(bus::Reg16& r, uint16_t bit, bool on) {
    if (on)
        r.set(bit);
    else
        r.clear(bit);
}
}  // namespace

void LM_Phapi::SetNandLegacyMode(bool on) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    set_bit(m_reg26, 1u << 4, on);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    set_bit(m_reg6, 1u << 11, on);
}

void LM_Phapi::SetGNGWSBit(bool on) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    set_bit(m_reg5, 1u << 7, on);
}

void LM_Phapi::ScopePinSet(bool on) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    set_bit(m_scope, 1u << 7, on);
}

void LM_Phapi::EnableAddressShift(bool on) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    // The sense of the bit flips while byte swap is on, and it is evaluated only here. Call
    // EnableHWByteSwap first, or repeat this call after changing it.
    if (m_reg6.read() & (1u << 11)) on = !on;
    set_bit(m_reg26, 1u << 1, on);
}

// The two shift bits exclude each other, so both are cleared first: 1 selects bit 10, 0 selects
// bit 1, and other values leave both off. Byte swap is not considered here.
void LM_Phapi::Set32BitAddressShift(int a) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    m_reg26.clear((1u << 1) | (1u << 10));
    if (a == 1)
        m_reg26.set(1u << 10);
    else if (a == 0)
        m_reg26.set(1u << 1);
}

// The frequency is written before bit 12 of register 5 is set; switching off undoes the two enable
// steps in reverse order and leaves the frequency field as it was.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f) {
    if (!m_flashapi_p || !EnsureInitialized()) return;
    if (on) {
        m_reg8.clear(1u << 31);
        m_reg21.write((m_reg21.read() & ~0x00FF0000u) | ((static_cast<uint32_t>(f) & 0xFF) << 16));
        m_reg5.set(1u << 12);
    } else {
        m_reg5.clear(1u << 12);
        m_reg8.set(1u << 31);
    }
}

uint16_t LM_Phapi::FPGAVerGet() {
    if (!m_flashapi_p || !EnsureInitialized()) return 0;
    return static_cast<uint16_t>(m_reg12.read() & 0xFFFF);
}

bus::BusAddr LM_Phapi::SingleSktBaseAddrGet() {
    if (!m_flashapi_p || !EnsureInitialized()) return bus::BusAddr();
    return m_single_base;
}

bus::BusAddr LM_Phapi::GangSktBaseAddrGet() {
    if (!m_flashapi_p || !EnsureInitialized()) return bus::BusAddr();
    return m_gang_base;
}

// Extends the 32-bit microsecond clock, which wraps after about 71.6 minutes. A wrap shows as a
// reading below the last one, so this must be called at least once per period to count it. Each
// wrap adds 4294967 ms: a reading of 5000 after one wrap gives 4294972.
uint32_t LM_Phapi::ClockMS() {
    const uint32_t now = clock_us();
    if (now < m_clock_last) ++m_clock_wraps;
    m_clock_last = now;
    return now / 1000 + 4294967u * m_clock_wraps;
}

// A later failure of the same DUT overwrites the earlier one.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address) {
    // Only DUTs 0-3 have entries; bits 4-7 (time-out bits) name the same DUTs.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (dutMask & (1u << i)) {
            m_fail[i].op = op;
            m_fail[i].address = address;
        }
    }
}

// Takes the DUT as an index from 0, unlike ActiveReadDUTGet, which counts from 1. A bad index is
// reported and still leaves both outputs defined.
void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, uint64_t& address) {
    if (dut < 0 || dut >= MAX_SOCKET_NUM) {
        ExceptionThrow(32, __LINE__, kFile, dut < 0 ? "assert failed: nDUT>=0" : "assert failed: nDUT<MAX_SOCKET_NUM");
        op = AlgorithmTypes::DEV_OP_NONE;
        address = 0;
        return;
    }
    op = m_fail[dut].op;
    address = m_fail[dut].address;
}

void LM_Phapi::SocketFailStatusClear() {
    for (auto& f : m_fail) {
        f.op = AlgorithmTypes::DEV_OP_NONE;
        f.address = 0;
    }
}

// Callbacks run during a successful Initialize; one added after that is stored but not called. A
// null entry takes up a slot and is skipped.
void LM_Phapi::InitCallbackSet(void (*cb)()) {
    if (nNumInitCB >= kMaxInitCallbacks) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;
    }
    InitializeCallBacks[nNumInitCB++] = cb;
}

// ---- plain functions ----

uint16_t ActiveSocketMaskGet() { return theLM_Phapi.ActiveSocketMaskGet(); }
uint16_t ActiveDUTMaskGet() { return theLM_Phapi.ActiveDUTMaskGet(); }
void ScopePinSet(bool on) { theLM_Phapi.ScopePinSet(on); }
bus::BusAddr SingleSktBaseAddrGet() { return theLM_Phapi.SingleSktBaseAddrGet(); }
bus::BusAddr GangSktBaseAddrGet() { return theLM_Phapi.GangSktBaseAddrGet(); }

int SysEvtChk() {
    FlashProgAPI* api = LM_Phapi::m_flashapi_p;
    if (!api) return 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return api->SysEvtChk();
}

// Does not return: the host and the debug output are served first, then the same details travel in
// the exception. has_text keeps a null text apart from an empty one.
void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text) {
    FlashProgAPI* api = LM_Phapi::m_flashapi_p;
    if (api) api->ExceptionThrow(code, line, file, text);
    print_error(code, line, file, text);
    FlashProgError e;
    e.code = code;
    e.line = line;
    e.file = file ? file : "";
    e.text = text ? text : "";
    e.has_text = text != nullptr;
    throw e;
}

// Splits text at line breaks and then into pieces of at most 85 characters, so a line of 200 is
// posted as 85, 85 and 30. Runs of breaks are skipped, so blank lines post nothing. Without a host
// the pieces go to the debug output.
void Post2EvtLog(const char* text) {
    if (!text) return;
    FlashProgAPI* api = LM_Phapi::m_flashapi_p;
    if (api && !LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const size_t len = std::strlen(text);
    size_t pos = 0;
    char piece[kEvtPiece + 1];
    while (pos < len) {
        const char* rest = text + pos;
        const size_t rest_len = len - pos;
        const char* lf = static_cast<const char*>(std::memchr(rest, '\n', rest_len));
        // A carriage return is a cut point only when no line feed remains in the rest of the text.
        const char* cut = lf ? lf : static_cast<const char*>(std::memchr(rest, '\r', rest_len));
        const size_t line_len = cut ? static_cast<size_t>(cut - rest) : rest_len;
        for (size_t off = 0; off < line_len; off += kEvtPiece) {
            const size_t n = line_len - off < kEvtPiece ? line_len - off : kEvtPiece;
            std::memcpy(piece, rest + off, n);
            piece[n] = 0;
            if (api)
                api->EvtLogPost(piece);
            else
                dbgprintf("%s\n", piece);
        }
        pos += line_len;
        while (pos < len && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    }
}

void kv_printf(const char* format, ...) {
    static char buf[kKvBufBytes];
    // Needed before the choice below, as DebugToLog depends on a setting fetched by Initialize.
    if (LM_Phapi::m_flashapi_p && !LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    va_list ap;
    va_start(ap, format);
    // Output is cut to 999 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (LM_Phapi::m_initialized && theLM_Phapi.DebugToLog())
        Post2EvtLog(buf);
    else
        dbgwrite(buf);
}

// ---- debug allocation records ----

namespace {
struct MallocRecord {
    void* p;
    int line;
    char file[101];
};
MallocRecord* g_malloc_info = nullptr;
uint16_t g_malloc_count = 0;
uint16_t g_malloc_capacity = 0;

// Frees the table at program exit and resets the counters, so a later call finds an empty table
// and not a dangling pointer.
struct MallocInfoOwner {
    ~MallocInfoOwner() {
        delete[] g_malloc_info;
        g_malloc_info = nullptr;
        g_malloc_count = 0;
        g_malloc_capacity = 0;
    }
} g_malloc_owner;
}  // namespace

// Records are a debugging aid: if the table cannot grow, the allocation goes unrecorded without an
// error. File names are cut to 100 characters.
void AddMallocInfo(void* p, int line, const char* file) {
    if (g_malloc_count == g_malloc_capacity) {
        if (g_malloc_capacity == 0xFFFF) return;
        // Doubles from 8 up to 32768, then takes 65535, since doubling again would not fit 16
        // bits.
        const uint16_t cap = static_cast<uint16_t>(g_malloc_capacity ? (g_malloc_capacity > 0x7FFF ? 0xFFFF : g_malloc_capacity * 2) : 8);
        MallocRecord* grown = new (std::nothrow) MallocRecord[cap];
        if (!grown) return;
        for (uint16_t i = 0; i < g_malloc_count; ++i) grown[i] = g_malloc_info[i];
        delete[] g_malloc_info;
        g_malloc_info = grown;
        g_malloc_capacity = cap;
    }
    MallocRecord& r = g_malloc_info[g_malloc_count++];
    r.p = p;
    r.line = line;
    std::snprintf(r.file, sizeof r.file, "%s", file ? file : "");
}

// Drops the first record with this pointer and closes the gap, which keeps the rest in order of
// allocation. An unknown pointer changes nothing.
void RemoveMallocInfo(void* p) {
    for (uint16_t i = 0; i < g_malloc_count; ++i) {
        if (g_malloc_info[i].p == p) {
            for (uint16_t j = i; j + 1 < g_malloc_count; ++j) g_malloc_info[j] = g_malloc_info[j + 1];
            --g_malloc_count;
            return;
        }
    }
}

// Prints the low 32 bits of each pointer, so on a 64-bit host the addresses are shortened.
void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (uint16_t i = 0; i < g_malloc_count; ++i)
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_malloc_info[i].p)), g_malloc_info[i].file,
                  g_malloc_info[i].line);
}
