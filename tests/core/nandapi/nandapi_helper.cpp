/*
 * Backs the NANDHardwareAPI bench with register pages, RAMs and a host double that record what is
 * done to them. Bench maps the regions an FPGA version and revision call for, registers the host,
 * and only then lets make() create and initialise the object. Bus accesses arrive at read() and
 * write(), where counts, logs and injected faults apply. A host call that raises an error throws
 * FlashProgError, which make() either hands back or lets through.
 */
#include <cstdlib>
#include <cstring>

#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"
#include "nandapi_rig.h"
#include "platform/board/board.h"
#include "platform/host/HostResources.h"
#include "platform/ose/shell.h"

namespace rig {

// ---- RegBank ----

uint32_t RegBank::raw(uint32_t off, unsigned width) const {
    // The caller keeps off + width inside mem_, and a width other than 1 or 2 is taken as 4.
    const uint8_t* p = mem_.data() + off;
    return width == 1 ? p[0] : width == 2 ? load_be16(p) : load_be32(p);
}

void RegBank::store(uint32_t off, unsigned width, uint32_t v) {
    uint8_t* p = mem_.data() + off;
    if (width == 1)
        p[0] = static_cast<uint8_t>(v);
    else if (width == 2)
        store_be16(p, static_cast<uint16_t>(v));
    else
        store_be32(p, v);
}

uint32_t RegBank::read(uint32_t off, unsigned width) {
    ++reads_[off];
    uint32_t v = raw(off, width);
    auto s = stuck_.find(off);
    // Faults change only the returned value, never mem_. With mask 0x0F and value 0x05, a stored
    // 0xFF reads as 0xF5.
    if (s != stuck_.end()) v = (v & ~s->second.mask) | (s->second.value & s->second.mask);
    // The count is ORed in, so it shows only where stored bits 0-2 are clear. Stored 0x40 with no
    // xor gives 0x40, 0x41, 0x42 and so on, wrapping after 0x47.
    if (off == counter_off_) v = (v | (counter_++ & 7u)) ^ counter_xor_;
    if (log_on_) ops_.push_back(Op{false, off, v});
    return v;
}

void RegBank::write(uint32_t off, unsigned width, uint32_t value) {
    ++writes_[off];
    // Counting and logging come before the read-only check, so a write that is dropped still
    // appears in writes() and written().
    if (log_on_) ops_.push_back(Op{true, off, value});
    if (ro_.count(off) != 0) return;
    store(off, width, value);
}

uint64_t RegBank::writes(uint32_t off) const {
    auto it = writes_.find(off);
    return it == writes_.end() ? 0 : it->second;
}

uint64_t RegBank::reads(uint32_t off) const {
    auto it = reads_.find(off);
    return it == reads_.end() ? 0 : it->second;
}

// Depends on log(true) having been set before the writes, whereas writes() counts regardless.
std::vector<uint32_t> RegBank::written(uint32_t off) const {
    std::vector<uint32_t> v;
    for (const Op& o : ops_)
        if (o.write && o.off == off) v.push_back(o.value);
    return v;
}

// Register contents, stuck bits, read-only marks and the running read-back counter all survive
// this.
void RegBank::clear_counts() {
    writes_.clear();
    reads_.clear();
    ops_.clear();
}

// ---- WordRam ----

uint32_t WordRam::read(uint32_t off, unsigned width) {
    ++accesses_;
    uint32_t v = width == 4 ? load_be32(&mem_[off]) : width == 2 ? load_be16(&mem_[off]) : mem_[off];
    // The fault shows on 32-bit reads alone; byte and halfword reads of the same word return what
    // is stored.
    if (bad_ && width == 4 && off / 4 == bad_word_) v = (v & ~bad_mask_) | (bad_value_ & bad_mask_);
    return v;
}

void WordRam::write(uint32_t off, unsigned width, uint32_t value) {
    ++accesses_;
    if (width == 4) {
        store_be32(&mem_[off], value);
        // Only 32-bit writes are recorded. The initial watch_ of ~0u matches nothing, since off /
        // 4 cannot exceed 0x3FFFFFFF.
        if (off / 4 == watch_) watched_.push_back(value);
    } else if (width == 2) {
        store_be16(&mem_[off], static_cast<uint16_t>(value));
    } else {
        mem_[off] = static_cast<uint8_t>(value);
    }
}

uint32_t WordRam::word(uint32_t i) const { return load_be32(&mem_[4 * i]); }

// Looks at storage directly, so a faulty word does not affect the answer and accesses_ stays
// unchanged.
bool WordRam::all_zero() const {
    for (uint8_t b : mem_)
        if (b != 0) return false;
    return true;
}

// ---- FakeHost ----

FakeHost::~FakeHost() {
    // Frees the blocks that were never handed back through MemFree.
    for (void* p : live_) std::free(p);
}

void FakeHost::PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) {
    calls.push_back("level " + std::to_string(pin) + " " + std::to_string(level) + " " +
                    std::to_string(a) + " " + std::to_string(b));
}

void FakeHost::PinModeSet(PIN_NAME_E pin, int mode, PIN_LEVEL_E level) {
    calls.push_back("mode " + std::to_string(pin) + " " + std::to_string(mode) + " " +
                    std::to_string(level));
}

void FakeHost::PinsInit(int count) { calls.push_back("init " + std::to_string(count)); }

void FakeHost::AccessTimeSet(int t) {
    calls.push_back("access " + std::to_string(t));
    // The call is recorded before the throw, so a refused request is still visible in calls.
    if (raise_on_access_time) ExceptionThrow(99, 1, "host", "access time refused");
}

void* FakeHost::MemAlloc(uint32_t bytes) {
    if (fail_alloc) return nullptr;
    void* p = std::malloc(bytes);
    // Garbage, so a use of uninitialised bytes shows.
    std::memset(p, 0xA5, bytes);
    live_.push_back(p);
    ++allocs;
    return p;
}

void FakeHost::MemFree(void* p) {
    // A pointer that is not in live_, null included, is ignored and leaves frees as it was.
    for (size_t i = 0; i < live_.size(); ++i)
        if (live_[i] == p) {
            std::free(p);
            live_.erase(live_.begin() + static_cast<long>(i));
            ++frees;
            return;
        }
}

void FakeHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
    FlashProgError e;
    e.code = code;
    e.line = line;
    e.file = file ? file : "";
    e.text = text ? text : "";
    // Keeps a null text distinguishable from an empty one, as both are stored as "".
    e.has_text = text != nullptr;
    throw e;
}

bus::BusAddr FakeHost::HWRegAddrGet(int id) { return bus::BusAddr(host::resource_address(id)); }

// ---- Bench ----

Layout layout_of(uint16_t version, uint8_t revision) {
    if (version == 0xF112) return Layout::Streaming;
    if (version == 0xF110 || version == 0xF111) return revision >= 4 ? Layout::Accel4 : Layout::Accel3;
    return Layout::Standard;
}

Bench::Bench(uint16_t version, uint8_t revision) {
    board::install(board::type1());
    bus::BusMap& m = bus::the_map();
    m.map(bus::BusAddr(kS), 0x20, sock);
    m.map(bus::BusAddr(kB), 0x300, nand);
    // Revision goes in the top byte and version in the low half: 0xF111 with revision 4 gives
    // 0x0400F111. poke() bypasses the counts and the log, so set-up leaves no trace in them.
    sock.poke(0x10, 4, uint32_t{revision} << 24 | version);
    sock.read_only(0x10);
    sock.poke(0x00, 2, 0xF000);  // all four DUTs take part
    nand.poke(0x40, 4, 0xF);     // NAND control: every CE high
    switch (layout_of(version, revision)) {
        case Layout::Standard:
            break;
        // Accel4 is Accel3 plus a second RAM, hence the fall through.
        case Layout::Accel4:
            pb1 = std::make_unique<WordRam>(0x2000);
            m.map(bus::BusAddr(kB + 0x14000), 0x2000, *pb1);
            [[fallthrough]];
        case Layout::Accel3:
            pb0 = std::make_unique<WordRam>(0x2000);
            m.map(bus::BusAddr(kB + 0x10000), 0x2000, *pb0);
            addr = std::make_unique<WordRam>(0x40);
            m.map(bus::BusAddr(kB + 0x12000), 0x40, *addr);
            break;
        case Layout::Streaming:
            addr = std::make_unique<WordRam>(0x40);
            m.map(bus::BusAddr(kB + 0x12000), 0x40, *addr);
            vqram = std::make_unique<WordRam>(0x4800);
            m.map(bus::BusAddr(kB + 0x18000), 0x4800, *vqram);
            stream = std::make_unique<WordRam>(0x4800, 0xFF);
            m.map(bus::BusAddr(kB + 0x24000), 0x4800, *stream);
            break;
    }
    theLM_Phapi.LMRegisterAPI(&host);
    // Taken after mapping, so a test can tell later diagnostics from those raised during set-up.
    map_diags_at_start = m.diagnostic_count();
    ose::debug_clear();
}

Bench::~Bench() {
    // Runs while host and the register pages are still alive, because members are destroyed after
    // this body.
    release();
    // Regions leave the map as they die.
}

NANDHardwareAPI* Bench::make(bool dutSpecificCE, FlashProgError* err) {
    // api is set before Initialize can throw, so release() still deletes an object whose
    // initialisation failed.
    api = NANDHardwareAPI::CreateObj();
    try {
        api->Initialize(&host, dutSpecificCE);
    } catch (const FlashProgError& e) {
        if (err == nullptr) throw;
        *err = e;
    }
    return api;
}

void Bench::release() {
    if (api != nullptr) {
        api->DeleteObj();
        api = nullptr;
    }
}

std::vector<std::string> debug_texts() {
    ose::debug_flush();
    std::vector<std::string> out;
    for (const ose::DebugLine& l : ose::debug_lines()) out.push_back(l.text);
    return out;
}

}  // namespace rig
