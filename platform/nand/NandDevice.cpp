// The device model: a command decoder over a lazily allocated array, busy
// periods evaluated by timestamp, and the protocol checks of the datasheet.
#include "platform/nand/NandDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace nand {

namespace {

// The three arguments are always uint32_t, so a format may only use conversions of that width such
// as %u and %X. Arguments the format doesn't use are ignored, and text beyond 159 characters is
// cut.
std::string fmt(const char* f, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

const char* busy_name(BusyKind k) {
    switch (k) {
        case kBusyRead: return "read";
        case kBusyProgram: return "program";
        case kBusyErase: return "erase";
        case kBusyReset: return "reset";
        default: return "none";
    }
}

}  // namespace

// ---- diagnostics ----

void DiagLog::add(uint64_t t, int dut, bool counted, const char* kind, std::string text) {
    // The totals grow even when the record itself is dropped below, so counted() and notes() stay
    // exact after the log is full.
    if (counted) {
        ++counted_;
    } else {
        ++notes_;
    }
    // Only the first kMaxKept records are stored; later ones are discarded rather than pushing out
    // older ones. Whatever scans kept_, such as of_kind() and counted_text(), therefore reports on
    // that first part alone.
    if (kept_.size() < kMaxKept) kept_.push_back(Diag{t, dut, 0, counted, kind, std::move(text)});
}

uint64_t DiagLog::of_kind(const std::string& kind) const {
    return static_cast<uint64_t>(
        std::count_if(kept_.begin(), kept_.end(), [&](const Diag& d) { return d.kind == kind; }));
}

uint64_t DiagLog::counted_of_kind(const std::string& kind) const {
    return static_cast<uint64_t>(
        std::count_if(kept_.begin(), kept_.end(), [&](const Diag& d) { return d.counted && d.kind == kind; }));
}

std::string DiagLog::counted_text() const {
    std::string s;
    for (const Diag& d : kept_) {
        if (!d.counted) continue;
        char head[64];
        std::snprintf(head, sizeof head, "t=%llu dut=%d ", static_cast<unsigned long long>(d.t_ns), d.dut);
        s += head + d.kind + ": " + d.text + "\n";
    }
    return s;
}

void DiagLog::clear() {
    kept_.clear();
    counted_ = 0;
    notes_ = 0;
}

// ---- device ----

Device::Device() { configure(0, Profile{}, nullptr); }

// Rebuilds everything that depends on the geometry, but leaves powered_, the write-protect pin and
// the trace switch as they were. NandArray::configure() brings the power state into line
// afterwards. It throws before any member is changed, so a rejected profile leaves the device as
// it was.
void Device::configure(int dut, const Profile& p, DiagLog* log) {
    if (p.geo.blocks == 0 || p.geo.pages == 0 || p.geo.page_bytes == 0 || (p.geo.x16 && p.geo.page_bytes % 2 != 0)) {
        throw std::invalid_argument("nand: bad geometry");
    }
    // A row reaches the device as two address bytes, which gives 65536 values. The default 1024
    // blocks of 64 pages use exactly that many and pass.
    if (p.geo.blocks * p.geo.pages > 0x10000u) throw std::invalid_argument("nand: more rows than two row cycles address");
    dut_ = dut;
    prof_ = p;
    log_ = log;
    x16_ = p.geo.x16;
    words_ = p.geo.page_words();
    // Clearing before resizing leaves each entry null, and a null entry stands for a block that is
    // all 0xFF. The erased_ flags start at 1 to agree with that.
    blk_.clear();
    blk_.resize(p.geo.blocks);
    nop_.assign(size_t{p.geo.blocks} * p.geo.pages, 0);
    erased_.assign(size_t{p.geo.blocks} * p.geo.pages, 1);
    high_page_.assign(p.geo.blocks, -1);
    erases_.assign(p.geo.blocks, 0);
    bad_.assign(p.geo.blocks, 0);
    for (uint32_t b : p.factory_bad) {
        if (b < p.geo.blocks) bad_[b] = 1;
    }
    preg_.assign(p.geo.page_bytes, 0xFF);
    fill_pending_ = false;
    otp_seq_ = 0;
    otp_mode_ = pend_otp_ = false;
    otp_mem_.clear();
    for (uint32_t row : p.otp_rows) otp_mem_.emplace_back(row, std::vector<uint8_t>(p.geo.page_bytes, 0xFF));
    faults_.clear();
    absent_ = false;
    wp_fault_ = false;
    // The marks are written once the storage, the erased_ flags and the erase counters have their
    // new sizes, because apply_fixups() uses them all. The fault list is already empty, so only
    // factory marks appear here.
    for (uint32_t b = 0; b < p.geo.blocks; ++b) {
        if (bad_[b]) apply_fixups(b);
    }
    phase_ = Phase::Idle;
    out_ = Out::Data;
    naddr_ = col_ = row_ = id_pos_ = id_reads_ = 0;
    page_loaded_ = fail_ = false;
    need_reset_ = true;
    busy_kind_ = kBusyNone;
    pending_ = Pending::None;
    ctr_ = Counters{};
    trace_.clear();
}

// A device built by its default constructor has no log, and its records are silently dropped.
void Device::count(uint64_t t, const char* kind, std::string text) {
    if (log_ != nullptr) log_->count(t, dut_, kind, std::move(text));
}

void Device::note(uint64_t t, const char* kind, std::string text) {
    if (log_ != nullptr) log_->note(t, dut_, kind, std::move(text));
}

void Device::trace_add(uint64_t t, TraceEntry::Type ty, uint16_t v) { trace_.push_back(TraceEntry{t, ty, v}); }

bool Device::is_factory_bad(uint32_t block) const { return block < bad_.size() && bad_[block] != 0; }

// Gives writable memory for a block, allocating it on first use. The 0xFF fill keeps the contents
// equal to what the null entry stood for. Code that only reads tests blk_ itself, so that looking
// at an erased block doesn't allocate it.
uint8_t* Device::block_mem(uint32_t block) {
    auto& p = blk_[block];
    if (!p) {
        p.reset(new uint8_t[prof_.geo.block_bytes()]);
        std::memset(p.get(), 0xFF, prof_.geo.block_bytes());
    }
    return p.get();
}

size_t Device::blocks_allocated() const {
    return static_cast<size_t>(std::count_if(blk_.begin(), blk_.end(), [](const auto& p) { return p != nullptr; }));
}

// What an erase cannot undo: factory and grown marks, stuck cells.
void Device::apply_fixups(uint32_t block) {
    // Runs after anything that resets a whole block's contents, and again when a stuck bit is
    // added. It must come after the erased_ flags are set to 1, since it clears them for the pages
    // it touches.
    const Geometry& g = prof_.geo;
    bool grown = false;
    for (const Fault& f : faults_) {
        // The erase counter is advanced when the erase is confirmed, before this runs, so with b =
        // 3 the mark first appears as the third erase completes.
        if (f.spec.kind == FaultSpec::Kind::GrowBad && f.spec.a == block && erases_[block] >= f.spec.b) grown = true;
    }
    if (is_factory_bad(block) || grown) {
        uint8_t* m = block_mem(block);
        const uint32_t bpw = x16_ ? 2 : 1;
        for (uint32_t pg : prof_.mark_pages) {
            if (pg >= g.pages) continue;
            // The mark column counts bus columns, so on a 16-bit bus it is doubled to reach a
            // byte: column 1024 becomes bytes 2048 and 2049, and both receive the mark value.
            const uint32_t at = prof_.mark_column * bpw;
            for (uint32_t k = 0; k < bpw && at + k < g.page_bytes; ++k) {
                m[pg * g.page_bytes + at + k] = prof_.mark_value;
            }
            // The page can no longer be taken as all 0xFF. With the flag left at 1, the next
            // program would copy over the mark instead of ANDing with it.
            erased_[block * g.pages + pg] = 0;
        }
    }
    for (const Fault& f : faults_) {
        if (f.spec.kind != FaultSpec::Kind::StuckBit || f.spec.a != block) continue;
        if (f.spec.b >= g.pages || f.spec.c >= g.page_bytes) continue;
        // A stuck bit reads as 0: bit 3 gives the mask 0xF7. Since programs only clear bits, it
        // stays 0 until an erase, after which this puts it back.
        block_mem(block)[f.spec.b * g.page_bytes + f.spec.c] &= static_cast<uint8_t>(~(1u << (f.spec.d & 7)));
        erased_[block * g.pages + f.spec.b] = 0;
    }
}

// Returns the first unspent fault that matches, in the order they were added. The pointer goes
// into faults_, so it must be used before a fault is added or the list is cleared. The page plays
// no part for erase faults, which is why the erase path passes -1.
Device::Fault* Device::find_fault(FaultSpec::Kind k, uint32_t block, int32_t page) {
    for (Fault& f : faults_) {
        if (f.spec.kind != k || f.spent) continue;
        switch (k) {
            case FaultSpec::Kind::ProgramFail:
                if (f.spec.a == block && (f.spec.page < 0 || f.spec.page == page)) return &f;
                break;
            case FaultSpec::Kind::EraseFail:
            case FaultSpec::Kind::WearOut:
                if (f.spec.a == block) return &f;
                break;
            case FaultSpec::Kind::Flip:
                if (f.spec.a == block && f.spec.b == static_cast<uint32_t>(page)) return &f;
                break;
            default: return &f;
        }
    }
    return nullptr;
}

// Accepts null, so the result of find_fault() can be passed straight in and the answer used as the
// failure flag. A fault marked once is spent here and skipped by later searches.
bool Device::fire(Fault* f) {
    if (f == nullptr) return false;
    if (f->spec.once) f->spent = true;
    return true;
}

void Device::add_fault(const FaultSpec& f) {
    faults_.push_back(Fault{f, false});
    // Write protection and absence are held as flags because they are tested on ordinary cycles. A
    // stuck bit changes the stored data at once; the other kinds wait until the operation they
    // affect looks them up.
    switch (f.kind) {
        case FaultSpec::Kind::WriteProtect: wp_fault_ = true; break;
        case FaultSpec::Kind::Absent: absent_ = true; break;
        case FaultSpec::Kind::StuckBit:
            if (f.a < prof_.geo.blocks) apply_fixups(f.a);
            break;
        default: break;
    }
}

void Device::clear_faults() {
    faults_.clear();
    wp_fault_ = false;
    absent_ = false;
}

// ---- busy ----

void Device::start_busy(BusyKind k, uint64_t dur, uint64_t t) {
    // Sets the end time first, then lets the first unspent fault whose mask includes this kind
    // override it. A read started at t = 1000 normally ends at 26000.
    busy_kind_ = k;
    polls_mode_ = false;
    busy_until_ = t + dur;
    for (Fault& f : faults_) {
        if (f.spent || (f.spec.busy_mask & k) == 0) continue;
        if (f.spec.kind == FaultSpec::Kind::BusyForever) {
            fire(&f);
            busy_until_ = kForever;
            return;
        }
        // Under this fault time no longer ends the busy period. Only status reads or ready/busy
        // samples count it down, so the end time is set to kForever.
        if (f.spec.kind == FaultSpec::Kind::ReadyAfter) {
            fire(&f);
            polls_mode_ = true;
            polls_left_ = f.spec.a;
            busy_until_ = kForever;
            return;
        }
    }
}

// Time passes only when someone looks: no timer ends an operation. Methods that depend on the busy
// state call this first, otherwise they would act on a program or erase that should already have
// finished. The effect is dated at the scheduled end, not at the time of the look.
void Device::settle(uint64_t t) {
    if (busy_kind_ != kBusyNone && !polls_mode_ && t >= busy_until_) finish_busy(busy_until_);
}

bool Device::busy(uint64_t t) {
    settle(t);
    return busy_kind_ != kBusyNone;
}

// Applies the delayed effect of a program or erase. Reads and resets have nothing pending, because
// their work is done when the command arrives and the busy period only delays access to it.
void Device::finish_busy(uint64_t t) {
    busy_kind_ = kBusyNone;
    polls_mode_ = false;
    if (pending_ == Pending::Program) {
        do_program(t);
    } else if (pending_ == Pending::Erase) {
        do_erase(t);
    }
    pending_ = Pending::None;
}

uint32_t Device::rb_busy_samples(uint64_t t_first, uint64_t period_ns, uint32_t max) {
    settle(t_first);
    if (busy_kind_ == kBusyNone) return 0;
    if (polls_mode_) {
        // With 3 polls left and max = 10, samples 0 to 2 see busy and the one at t_first + 3 *
        // period_ns ends the operation. When polls_left_ equals max, the device stays busy with no
        // polls left, and the next call with a nonzero max returns 0.
        if (polls_left_ < max) {
            const uint32_t k = polls_left_;
            polls_left_ = 0;
            finish_busy(t_first + uint64_t{k} * period_ns);
            return k;
        }
        polls_left_ -= max;
        return max;
    }
    if (busy_until_ == kForever) return max;
    // Rounds up to the first sample at or after the end. With 25050 ns remaining and a 100 ns
    // period the result is 251; with 25000 it is 250, as a sample exactly at the end sees ready.
    // settle() has ensured that the end lies after t_first, so the subtraction can't wrap.
    // period_ns must not be zero.
    const uint64_t k = (busy_until_ - t_first + period_ns - 1) / period_ns;
    if (k >= max) return max;
    finish_busy(busy_until_);
    return static_cast<uint32_t>(k);
}

// Ready without failure reads 0xE0, busy 0x80, and a failed program or erase 0xE1; write
// protection removes the 0x80. It doesn't settle, so a caller that wants the state at a given time
// must do that first, as data_out() does.
uint8_t Device::status() const {
    uint8_t s = 0;
    if (!write_protected()) s |= 0x80;
    if (busy_kind_ == kBusyNone) s |= 0x60;
    if (fail_) s |= 0x01;
    return s;
}

void Device::power(bool on, uint64_t t) {
    (void)t;
    // Repeating the present state must change nothing, or a second power-on would cut a running
    // operation and demand another reset.
    if (on == powered_) return;
    powered_ = on;
    // Volatile state starts afresh either way; an operation cut by the power is lost.
    busy_kind_ = kBusyNone;
    polls_mode_ = false;
    pending_ = Pending::None;
    phase_ = Phase::Idle;
    out_ = Out::Data;
    // The READ ID counter id_reads_ is left alone, so a fault set to begin at a certain READ ID
    // keeps counting across power cycles. The array, the erase counters and the partial-program
    // counters survive as well.
    naddr_ = col_ = id_pos_ = 0;
    page_loaded_ = false;
    fail_ = false;
    std::fill(preg_.begin(), preg_.end(), 0xFF);
    fill_pending_ = false;
    need_reset_ = true;
    otp_seq_ = 0;
    otp_mode_ = pend_otp_ = false;
}

// ---- array operations ----

bool Device::check_row(uint32_t row, uint64_t t) {
    if (row >= prof_.geo.blocks * prof_.geo.pages) {
        count(t, "row beyond device", fmt("row 0x%X beyond the device", row));
        return false;
    }
    return true;
}

void Device::fill_page_register() {
    std::fill(preg_.begin(), preg_.end(), 0xFF);
    fill_pending_ = false;
}

void Device::load_page(uint32_t row) {
    const Geometry& g = prof_.geo;
    // Every path below overwrites the whole register, so a fill still owed from 0x80 must be
    // cancelled here. Left pending, it would wipe the loaded page at the next access.
    fill_pending_ = false;
    const uint32_t block = row / g.pages, page = row % g.pages;
    if (otp_mode_) {
        const std::vector<uint8_t>* o = otp_find(row);
        if (o) {
            std::memcpy(preg_.data(), o->data(), g.page_bytes);
            // Flips name the row's block and page, as for the array.
            for (Fault& f : faults_) {
                if (f.spec.kind == FaultSpec::Kind::Flip && !f.spent && f.spec.a == block && f.spec.b == page &&
                    f.spec.c < g.page_bytes) {
                    preg_[f.spec.c] ^= static_cast<uint8_t>(1u << (f.spec.d & 7));
                    fire(&f);
                }
            }
        } else {
            count(0, "row outside the OTP set", fmt("OTP read of row 0x%X", row));
            std::memset(preg_.data(), 0xFF, g.page_bytes);
        }
        ++ctr_.page_loads;
        return;
    }
    // An unallocated block reads as erased and stays unallocated.
    if (blk_[block]) {
        std::memcpy(preg_.data(), blk_[block].get() + page * g.page_bytes, g.page_bytes);
    } else {
        std::memset(preg_.data(), 0xFF, g.page_bytes);
    }
    for (Fault& f : faults_) {
        if (f.spec.kind == FaultSpec::Kind::Flip && !f.spent && f.spec.a == block && f.spec.b == page &&
            f.spec.c < g.page_bytes) {
            // The flip touches only the register copy and the stored page keeps its value. With
            // once set, a second read of the page returns the stored data.
            preg_[f.spec.c] ^= static_cast<uint8_t>(1u << (f.spec.d & 7));
            fire(&f);
        }
    }
    ++ctr_.page_loads;
}

// Runs when the program's busy period ends. A failed program sets the fail flag but leaves the
// stored page unchanged. Otherwise each stored byte is ANDed with the register, as programming can
// only turn 1 into 0: 0xF0 programmed with 0x3C becomes 0x30.
void Device::do_program(uint64_t t) {
    (void)t;
    const Geometry& g = prof_.geo;
    const uint32_t block = pend_row_ / g.pages, page = pend_row_ % g.pages;
    ++ctr_.programs;
    fail_ = pend_fail_;
    if (pend_otp_) {
        pend_otp_ = false;
        std::vector<uint8_t>* o = otp_find(pend_row_);
        // While a fill is pending, preg_ still holds old bytes although it counts as all 0xFF.
        // Using it here would program those old bytes.
        if (pend_fail_ || fill_pending_ || !o) return;
        for (uint32_t i = 0; i < g.page_bytes; ++i) (*o)[i] &= preg_[i];
        return;
    }
    if (pend_fail_) return;
    if (fill_pending_) return;  // an all-0xFF page register changes nothing
    uint8_t* dst = block_mem(block) + page * g.page_bytes;
    const uint8_t* src = preg_.data();
    uint8_t& erased = erased_[pend_row_];
    // ANDing with 0xFF gives the source itself, so the first program of an erased page can be a
    // plain copy. This is only right while a flag of 1 truly means that the page is all 0xFF; a
    // flag of 0 is correct for any contents and merely takes the slower path.
    if (erased) {
        erased = 0;
        std::memcpy(dst, src, g.page_bytes);
        return;
    }
    // 32 bytes at a time; the page register and the array never overlap.
    typedef uint8_t Chunk __attribute__((vector_size(32)));
    uint32_t i = 0;
    // Going through memcpy means neither buffer needs 32-byte alignment. A 2112-byte page is
    // exactly 66 chunks, and the byte loop after this handles page sizes that aren't a multiple of
    // 32.
    for (; i + 32 <= g.page_bytes; i += 32) {
        Chunk a, b;
        std::memcpy(&a, dst + i, 32);
        std::memcpy(&b, src + i, 32);
        a &= b;
        std::memcpy(dst + i, &a, 32);
    }
    for (; i < g.page_bytes; ++i) dst[i] &= src[i];
}

std::vector<uint8_t>* Device::otp_find(uint32_t row) {
    for (auto& e : otp_mem_)
        if (e.first == row) return &e.second;
    return nullptr;
}

const uint8_t* Device::otp_page(uint32_t row) const {
    for (const auto& e : otp_mem_)
        if (e.first == row) return e.second.data();
    return nullptr;
}

bool Device::otp_command(uint8_t c) {
    const std::vector<uint8_t>& seq = prof_.otp_open;
    // Taken while no set-up is under way (a 0x00 back to data output counts as none).
    const bool idle = phase_ == Phase::Idle || (phase_ == Phase::ReadAddr && naddr_ == 0);
    if (seq.empty() || !idle) return false;
    // A wrong byte restarts the match, but it may itself be the first byte of a new attempt. For a
    // sequence A, B, the input A, A, B still opens the set. otp_seq_ goes back to 0 on completion,
    // so it stays a valid index.
    if (c != seq[otp_seq_]) {
        otp_seq_ = 0;
        if (c != seq[0]) return false;
    }
    phase_ = Phase::Idle;
    if (++otp_seq_ == seq.size()) {
        otp_seq_ = 0;
        otp_mode_ = true;
    }
    return true;
}

// Runs when the erase's busy period ends. A failed erase keeps the data and also the
// partial-program and page-order records, so later programs of the block are judged as if no erase
// had taken place.
void Device::do_erase(uint64_t t) {
    (void)t;
    const uint32_t block = pend_row_ / prof_.geo.pages;
    ++ctr_.erases;
    fail_ = pend_fail_;
    if (pend_fail_) return;
    if (blk_[block]) std::memset(blk_[block].get(), 0xFF, prof_.geo.block_bytes());
    std::fill(nop_.begin() + block * prof_.geo.pages, nop_.begin() + (block + 1) * prof_.geo.pages, uint8_t{0});
    std::fill(erased_.begin() + block * prof_.geo.pages, erased_.begin() + (block + 1) * prof_.geo.pages, uint8_t{1});
    high_page_[block] = -1;
    // Must come last: the steps above have wiped marks and stuck bits and flagged every page as
    // erased.
    apply_fixups(block);
}

// ---- cycles ----

void Device::command(uint8_t c, uint64_t t) {
    // Finishes an operation whose time is up before the command is judged, so that a command sent
    // after the end isn't counted as sent while busy.
    settle(t);
    if (trace_on_) trace_add(t, TraceEntry::Cmd, c);
    if (absent_) return;
    const bool busy = busy_kind_ != kBusyNone;
    // The violation is only recorded; the command is still carried out.
    if (need_reset_ && c != 0xFF) {
        count(t, "first command not reset", fmt("command 0x%02X before the first reset after power-on", c));
    }
    if (busy && c != 0xFF && c != 0x70) {
        count(t, "cycle while busy", fmt("command 0x%02X while busy (", c) + busy_name(busy_kind_) + ")");
        return;
    }
    // 0x30 is left out because its own case checks the number of address cycles and counts a wrong
    // one as an error.
    if (phase_ == Phase::ReadAddr && naddr_ > 0 && c != 0x30) {
        note(t, "abandoned read set-up", fmt("read set-up with %u address cycles ended by 0x%02X", naddr_, c));
    }
    // Tried ahead of the switch, so a byte belonging to the opening sequence is consumed here and
    // never reaches its ordinary meaning or the unsupported-command count.
    if (otp_command(c)) return;
    const Geometry& g = prof_.geo;
    switch (c) {
        case 0xFF:
            need_reset_ = false;
            otp_mode_ = false;
            if (busy && pending_ != Pending::None) {
                count(t, "reset aborted program/erase", pending_ == Pending::Program ? "program cut by reset" : "erase cut by reset");
            }
            // An end time of kForever outside polling mode means a busy-forever fault is at work.
            // A reset frees the device unless some such fault also covers the reset kind; spent
            // faults count too, so one that acts once still holds it.
            if (busy && busy_until_ == kForever && !polls_mode_) {
                // A stuck reset, or a stuck operation under busy-forever of every kind, stays stuck.
                bool stuck = false;
                for (const Fault& f : faults_) {
                    if (f.spec.kind == FaultSpec::Kind::BusyForever && (f.spec.busy_mask & kBusyReset) != 0) stuck = true;
                }
                if (stuck) {
                    pending_ = Pending::None;
                    return;
                }
            }
            // Dropping the pending effect leaves the array as it was before the cut program or
            // erase. The program and erase counters advanced at the confirm command are not taken
            // back.
            pending_ = Pending::None;
            pend_otp_ = false;
            busy_kind_ = kBusyNone;
            fail_ = false;
            phase_ = Phase::Idle;
            out_ = Out::Data;
            naddr_ = 0;
            col_ = 0;
            page_loaded_ = false;
            start_busy(kBusyReset, kTResetNs, t);
            return;
        case 0x70:
            out_ = Out::Status;
            // A read set-up in progress is dropped, but a program set-up is kept, so data input
            // can go on after a status read.
            if (phase_ == Phase::ReadAddr) phase_ = Phase::Idle;
            return;
        case 0x00:
            // Without address cycles to follow, this is the way back from status to data output:
            // the column and the register are untouched, so reading continues where it stopped.
            out_ = Out::Data;
            phase_ = Phase::ReadAddr;
            naddr_ = 0;
            return;
        case 0x30: {
            if (phase_ != Phase::ReadAddr || naddr_ != 4) {
                count(t, "confirm without set-up", fmt("0x30 after %u address cycles", phase_ == Phase::ReadAddr ? naddr_ : 0));
                phase_ = Phase::Idle;
                return;
            }
            phase_ = Phase::Idle;
            // Low bytes come first, column before row. Address bytes 00 08 45 01 give column
            // 0x0800 (2048) and row 0x0145 (325), which with 64 pages per block is block 5, page
            // 5.
            const uint32_t col = addr_[0] | uint32_t{addr_[1]} << 8;
            const uint32_t row = addr_[2] | uint32_t{addr_[3]} << 8;
            if (!check_row(row, t)) return;
            // The register is filled at once, not when the read ends. The busy check in the
            // data-out methods keeps the bytes out of reach until then.
            load_page(row);
            row_ = row;
            col_ = col;
            page_loaded_ = true;
            out_ = Out::Data;
            start_busy(kBusyRead, kTReadNs, t);
            return;
        }
        case 0x80:
            // Filled when first needed: a whole-page burst overwrites it anyway.
            fill_pending_ = true;
            phase_ = Phase::ProgAddr;
            naddr_ = 0;
            return;
        case 0x10: {
            if ((phase_ != Phase::ProgAddr && phase_ != Phase::ProgData) || naddr_ != 4) {
                count(t, "confirm without set-up", fmt("0x10 without a complete 0x80 set-up (%u address cycles)", naddr_));
                phase_ = Phase::Idle;
                return;
            }
            phase_ = Phase::Idle;
            const uint32_t row = addr_[2] | uint32_t{addr_[3]} << 8;
            if (!check_row(row, t)) return;
            // A protected device ignores the confirm without a record or a busy period; the host
            // can tell only from the missing 0x80 bit in the status.
            if (write_protected()) return;
            const uint32_t block = row / g.pages, page = row % g.pages;
            if (otp_mode_) {
                if (!otp_find(row)) {
                    count(t, "row outside the OTP set", fmt("OTP program of row 0x%X", row));
                    return;
                }
                pend_row_ = row;
                // Sends the delayed program to the OTP page instead of the array. The
                // partial-program and page-order checks below don't apply to these rows.
                pend_otp_ = true;
                pend_fail_ = fire(find_fault(FaultSpec::Kind::ProgramFail, block, static_cast<int32_t>(page)));
                pending_ = Pending::Program;
                start_busy(kBusyProgram, kTProgNs, t);
                return;
            }
            // Factory-bad blocks are exempt from both checks, though their counters still advance.
            if (!is_factory_bad(block)) {
                uint8_t& n = nop_[row];
                // The count is taken before this program is added. With a limit of 4, the first
                // four programs see 0 to 3 and the fifth sees 4 and is counted, but it is still
                // carried out.
                if (n >= prof_.nop) count(t, "too many partial programs", fmt("block %u page %u programmed more than %u times", block, page, prof_.nop));
                // Programming the highest page again is allowed, as partial programs need it; only
                // a lower page is out of order.
                if (static_cast<int32_t>(page) < high_page_[block]) {
                    count(t, "out-of-order program", fmt("block %u page %u after page %u", block, page, static_cast<uint32_t>(high_page_[block])));
                }
            }
            // The counter is one byte and stops at 255, since wrapping to 0 would make a worn page
            // look fresh to the limit check.
            if (nop_[row] < 255) ++nop_[row];
            high_page_[block] = std::max(high_page_[block], static_cast<int32_t>(page));
            pend_row_ = row;
            pend_fail_ = fire(find_fault(FaultSpec::Kind::ProgramFail, block, static_cast<int32_t>(page)));
            pending_ = Pending::Program;
            start_busy(kBusyProgram, kTProgNs, t);
            return;
        }
        case 0x60:
            phase_ = Phase::EraseAddr;
            naddr_ = 0;
            return;
        case 0xD0: {
            if (phase_ != Phase::EraseAddr || naddr_ != 2) {
                count(t, "confirm without set-up", fmt("0xD0 without a complete 0x60 set-up (%u address cycles)", naddr_));
                phase_ = Phase::Idle;
                return;
            }
            phase_ = Phase::Idle;
            // An erase sends only the row, so its two bytes land at the start of addr_. The page
            // part is lost in the division: row 325 erases the whole of block 5.
            const uint32_t row = addr_[0] | uint32_t{addr_[1]} << 8;
            if (!check_row(row, t)) return;
            if (write_protected()) return;
            const uint32_t block = row / g.pages;
            // Advanced before the fault tests so that this erase is included: with wear-out at 3,
            // two erases pass and the third fails. Failed erases count as well.
            ++erases_[block];
            bool failed = fire(find_fault(FaultSpec::Kind::EraseFail, block, -1));
            for (Fault& f : faults_) {
                if (f.spec.kind == FaultSpec::Kind::WearOut && f.spec.a == block && erases_[block] >= f.spec.b) failed = true;
            }
            pend_row_ = row;
            pend_fail_ = failed;
            pending_ = Pending::Erase;
            start_busy(kBusyErase, kTEraseNs, t);
            return;
        }
        case 0x90:
            phase_ = Phase::IdAddr;
            naddr_ = 0;
            return;
        default:
            count(t, "unsupported command", fmt("command 0x%02X", c));
            phase_ = Phase::Idle;
            return;
    }
}

void Device::address(uint8_t a, uint64_t t) {
    settle(t);
    if (trace_on_) trace_add(t, TraceEntry::Addr, a);
    if (absent_) return;
    if (busy_kind_ != kBusyNone) {
        count(t, "cycle while busy", fmt("address 0x%02X while busy", a));
        return;
    }
    uint32_t need = 0;
    switch (phase_) {
        case Phase::ReadAddr:
        case Phase::ProgAddr: need = 4; break;
        case Phase::EraseAddr: need = 2; break;
        case Phase::IdAddr: need = 1; break;
        default:
            count(t, "address without command", fmt("address 0x%02X without a command that takes addresses", a));
            return;
    }
    // An extra cycle is recorded and ignored, leaving the set-up intact. This also keeps naddr_
    // within addr_, as no command takes more than four.
    if (naddr_ >= need) {
        count(t, "too many address cycles", fmt("address 0x%02X beyond %u cycles", a, need));
        return;
    }
    addr_[naddr_++] = a;
    // The ID address needs no confirm, so output switches over at once. An address other than 0x00
    // is counted but answered with the same bytes. The read number is raised before any byte goes
    // out, which makes the first READ ID number 1.
    if (phase_ == Phase::IdAddr) {
        if (a != 0x00) count(t, "unsupported ID address", fmt("READ ID address 0x%02X", a));
        phase_ = Phase::Idle;
        out_ = Out::Id;
        id_pos_ = 0;
        ++id_reads_;
    } else if (phase_ == Phase::ProgAddr && naddr_ == 4) {
        // The fourth cycle fixes the starting column and opens data input. The row stays in addr_
        // until 0x10 needs it.
        col_ = addr_[0] | uint32_t{addr_[1]} << 8;
        phase_ = Phase::ProgData;
    }
}

// Takes the cycles that the inline data_in() can't store, and drops the word in each case.
// data_in() itself needs no busy check, because every operation that starts a busy period first
// leaves the data phase.
void Device::data_in_slow(uint16_t w, uint64_t t) {
    settle(t);
    if (trace_on_) trace_add(t, TraceEntry::Din, w);
    if (absent_) return;
    if (busy_kind_ != kBusyNone) {
        count(t, "cycle while busy", fmt("data in 0x%04X while busy", w));
        return;
    }
    if (phase_ != Phase::ProgData) {
        count(t, "data in outside program", fmt("data in 0x%04X outside a program set-up", w));
        return;
    }
    // With the other causes ruled out above, the column must be past the end of the page.
    count(t, "column beyond page", fmt("data in at column %u", col_));
}

uint16_t Device::data_out(uint64_t t) {
    settle(t);
    if (fill_pending_) fill_page_register();
    if (absent_) return 0xFFFF;
    uint16_t v = 0xFF;
    if (out_ == Out::Status) {
        if (busy_kind_ != kBusyNone && polls_mode_) {
            // Each status read uses up one poll. With two polls, the first two reads show busy and
            // the third ends the operation. Ending it before status() is called lets that same
            // read show the pass or fail result.
            if (polls_left_ == 0) {
                finish_busy(t);
            } else {
                --polls_left_;
            }
        }
        v = status();
    } else if (busy_kind_ != kBusyNone) {
        count(t, "cycle while busy", "data out while busy");
        v = 0xFF;
    } else if (phase_ == Phase::ProgAddr || phase_ == Phase::ProgData || phase_ == Phase::EraseAddr) {
        count(t, "data out in set-up", "data out after 0x80 or 0x60");
    } else if (out_ == Out::Id) {
        const std::vector<uint8_t>& id = prof_.id;
        // Reading past the last ID byte starts again at the first. The fault below compares the
        // unwrapped position, so it alters one position and not its later repeats.
        uint8_t b = id.empty() ? 0xFF : id[id_pos_ % id.size()];
        for (Fault& f : faults_) {
            if (f.spec.kind == FaultSpec::Kind::IdByte && !f.spent && f.spec.a == id_pos_ && id_reads_ >= f.spec.c) {
                b = static_cast<uint8_t>(f.spec.b);
                fire(&f);
            }
        }
        ++id_pos_;
        v = b;
    } else {
        if (!page_loaded_) note(t, "data out without page", "data out with no page loaded since the last reset");
        if (col_ >= words_) {
            count(t, "column beyond page", fmt("data out at column %u", col_));
            v = x16_ ? 0xFFFF : 0xFF;
        } else if (x16_) {
            // Column 3 on a 16-bit bus is bytes 6 and 7, the high byte first.
            v = static_cast<uint16_t>(preg_[2 * col_] << 8 | preg_[2 * col_ + 1]);
        } else {
            v = preg_[col_];
        }
        ++col_;
        ++ctr_.words_out;
    }
    if (trace_on_) trace_add(t, TraceEntry::Dout, v);
    return v;
}

void Device::data_in_burst(const uint8_t* src, uint32_t words, uint8_t mask, uint64_t t) {
    settle(t);
    if (absent_ || words == 0) return;
    if (busy_kind_ != kBusyNone || phase_ != Phase::ProgData) {
        // Records one error for the whole burst. In this state data_in_slow() stops at its busy or
        // phase check and stores nothing.
        data_in_slow(0, t);
        return;
    }
    uint32_t n = words;
    if (col_ + n > words_) {
        count(t, "column beyond page", fmt("data in burst of %u words from column %u", words, col_));
        // Keeps the part that fits: 20 words from column 2100 of a 2112-word page leave 12. The
        // comparison is needed because an address can set a column far past the page, and the
        // subtraction would then wrap.
        n = col_ < words_ ? words_ - col_ : 0;
    }
    const uint32_t bpw = x16_ ? 2 : 1;
    if (fill_pending_) {
        // A burst that replaces every byte makes the owed 0xFF fill pointless. Any other burst
        // needs it done first, or untouched columns would keep bytes from an earlier page.
        if (col_ == 0 && n == words_ && mask == 0xFF) {
            fill_pending_ = false;
        } else {
            fill_page_register();
        }
    }
    uint8_t* dst = preg_.data() + col_ * bpw;
    if (mask == 0xFF) {
        std::memcpy(dst, src, size_t{n} * bpw);
    } else {
        for (uint32_t i = 0; i < n * bpw; ++i) dst[i] = static_cast<uint8_t>(src[i] & (x16_ ? 0xFF : mask));
    }
    if (trace_on_) {
        for (uint32_t i = 0; i < n; ++i) {
            trace_add(t, TraceEntry::Din, x16_ ? static_cast<uint16_t>(dst[2 * i] << 8 | dst[2 * i + 1]) : dst[i]);
        }
    }
    col_ += n;
    ctr_.words_in += words;
}

// Checks nothing itself: words must not exceed what data_in_room() has just returned, or the copy
// runs past the register.
void Device::data_in_run(const uint8_t* src, uint32_t words) {
    if (fill_pending_) fill_page_register();
    const uint32_t bpw = x16_ ? 2 : 1;
    std::memcpy(preg_.data() + col_ * bpw, src, size_t{words} * bpw);
    col_ += words;
    ctr_.words_in += words;
}

bool Device::data_out_ready(uint32_t words, uint64_t t) {
    settle(t);
    // Tracing rules a run out because each cycle needs its own entry, and a missing page does so
    // because data_out() would make a note. The sum is taken in 64 bits so that a huge word count
    // can't wrap and pass.
    return !absent_ && !trace_on_ && out_ == Out::Data && busy_kind_ == kBusyNone && phase_ != Phase::ProgAddr &&
           phase_ != Phase::ProgData && phase_ != Phase::EraseAddr && page_loaded_ && col_ + uint64_t{words} <= words_;
}

// The pointer leads into the page register itself, so the bytes must be used before the next
// command or data input changes them.
const uint8_t* Device::data_out_run(uint32_t words) {
    if (fill_pending_) fill_page_register();
    const uint8_t* p = preg_.data() + col_ * (x16_ ? 2 : 1);
    col_ += words;
    ctr_.words_out += words;
    return p;
}

const uint8_t* Device::data_out_burst(uint32_t words, uint64_t t) {
    settle(t);
    if (fill_pending_) fill_page_register();
    if (absent_) return nullptr;
    if (busy_kind_ != kBusyNone) {
        count(t, "cycle while busy", "data out burst while busy");
        return nullptr;
    }
    if (out_ != Out::Data || phase_ == Phase::ProgAddr || phase_ == Phase::ProgData || phase_ == Phase::EraseAddr) {
        count(t, "data out in set-up", "data out burst outside data output");
        return nullptr;
    }
    // A burst is all or nothing: one that runs past the page moves no column and returns null,
    // unlike single cycles, which deliver the words that fit.
    if (col_ + words > words_) {
        count(t, "column beyond page", fmt("data out burst of %u words from column %u", words, col_));
        return nullptr;
    }
    const uint8_t* p = preg_.data() + col_ * (x16_ ? 2 : 1);
    if (trace_on_) {
        for (uint32_t i = 0; i < words; ++i) {
            trace_add(t, TraceEntry::Dout, x16_ ? static_cast<uint16_t>(p[2 * i] << 8 | p[2 * i + 1]) : p[i]);
        }
    }
    col_ += words;
    ctr_.words_out += words;
    return p;
}

// ---- back door ----

uint8_t Device::byte_at(uint32_t block, uint32_t page, uint32_t byte) const {
    // Only the block is checked here; page and byte must be within the geometry.
    if (block >= blk_.size() || !blk_[block]) return 0xFF;
    return blk_[block][page * prof_.geo.page_bytes + byte];
}

void Device::read_page(uint32_t block, uint32_t page, uint8_t* out) const {
    const Geometry& g = prof_.geo;
    if (!blk_[block]) {
        std::memset(out, 0xFF, g.page_bytes);
    } else {
        std::memcpy(out, blk_[block].get() + page * g.page_bytes, g.page_bytes);
    }
}

void Device::write_page_raw(uint32_t block, uint32_t page, const uint8_t* in) {
    // Replaces the bytes outright, so unlike a program it can turn 0 back into 1. No program is
    // counted, and marks or stuck bits in the page are not put back.
    std::memcpy(block_mem(block) + page * prof_.geo.page_bytes, in, prof_.geo.page_bytes);
    erased_[block * prof_.geo.pages + page] = 0;
}

void Device::load_block(uint32_t block, const uint8_t* p) {
    const uint32_t bb = prof_.geo.block_bytes();
    const uint32_t pages = prof_.geo.pages;
    // An image block of all 0xFF gives its memory back. Otherwise all pages are flagged as not
    // erased, even those that happen to be blank, which is always correct and only costs the
    // faster copy.
    if (std::all_of(p, p + bb, [](uint8_t x) { return x == 0xFF; })) {
        blk_[block].reset();
        std::fill(erased_.begin() + block * pages, erased_.begin() + (block + 1) * pages, uint8_t{1});
    } else {
        std::memcpy(block_mem(block), p, bb);
        std::fill(erased_.begin() + block * pages, erased_.begin() + (block + 1) * pages, uint8_t{0});
    }
    // Marks and stuck bits win over the loaded image, so a block just released may be allocated
    // again here.
    apply_fixups(block);
}

void Device::store_block(uint32_t block, uint8_t* out) const {
    const uint32_t bb = prof_.geo.block_bytes();
    if (blk_[block]) {
        std::memcpy(out, blk_[block].get(), bb);
    } else {
        std::memset(out, 0xFF, bb);
    }
}

void Device::load_raw(const uint8_t* data, uint64_t bytes) {
    const uint32_t bb = prof_.geo.block_bytes();
    std::vector<uint8_t> tmp;
    for (uint32_t b = 0; b < prof_.geo.blocks; ++b) {
        const uint64_t at = uint64_t{b} * bb;
        if (at + bb <= bytes) {
            load_block(b, data + at);
            continue;
        }
        // Pads a short image with 0xFF. With blocks of 135168 bytes, an image of 200000 fills
        // block 0, puts 64832 bytes into block 1 and leaves the rest erased. Bytes beyond the
        // device are ignored.
        tmp.assign(bb, 0xFF);
        if (at < bytes) std::memcpy(tmp.data(), data + at, static_cast<size_t>(bytes - at));
        load_block(b, tmp.data());
    }
}

// The caller's buffer must hold device_bytes(), which is 138412032 for the default geometry.
void Device::store_raw(uint8_t* out) const {
    const uint32_t bb = prof_.geo.block_bytes();
    for (uint32_t b = 0; b < prof_.geo.blocks; ++b) store_block(b, out + uint64_t{b} * bb);
}

uint32_t Device::program_count(uint32_t block, uint32_t page) const { return nop_[block * prof_.geo.pages + page]; }
uint32_t Device::erase_count(uint32_t block) const { return erases_[block]; }
// Moves the point at which wear-out and grown-bad faults act: with wear-out at 100, setting 99
// makes the next erase fail.
void Device::set_erase_count(uint32_t block, uint32_t n) { erases_[block] = n; }

// ---- array ----

NandArray::NandArray(const Profile& p) {
    // The devices keep a pointer to log_, which stays good because the array can't be copied.
    for (int i = 0; i < kDuts; ++i) devs_[static_cast<size_t>(i)].configure(i, p, &log_);
}

void NandArray::configure(int i, const Profile& p) {
    Device& d = dut(i);
    d.configure(i, p, &log_);
    // A newly configured device keeps its earlier power state. This matches it to the shared
    // supplies and does nothing if they already agree.
    d.power(powered_, 0);
    ++gen_;
}

uint8_t NandArray::populated_mask() const {
    uint8_t m = 0;
    for (int i = 0; i < kDuts; ++i) {
        // Socket i is bit i, so sockets 0 and 2 alone give 0x05.
        if (dut(i).profile().populated) m = static_cast<uint8_t>(m | 1u << i);
    }
    return m;
}

void NandArray::set_supply(int which, uint16_t level, bool apply, uint64_t t) {
    static const uint16_t kLevels[3] = {180, 800, 170};
    if (which < 1 || which > 3) {
        log_.count(t, -1, "bad supply", fmt("supply %u does not exist", static_cast<uint32_t>(which)));
        return;
    }
    // The level is only staged, and a wrong one is staged too after being counted. Zero means off
    // and is never counted.
    pending_[which - 1] = level;
    if (level != 0 && level != kLevels[which - 1]) {
        log_.count(t, -1, "wrong supply level", fmt("supply %u level %u, expected %u", static_cast<uint32_t>(which), level, kLevels[which - 1]));
    }
    if (!apply) return;
    // All three staged levels take effect together, so several supplies can be set first and
    // switched by the last call. Supply 2 has no say in whether the devices are powered.
    for (int i = 0; i < 3; ++i) applied_[i] = pending_[i];
    const bool on = applied_[0] != 0 && applied_[2] != 0;
    if (on == powered_) return;
    powered_ = on;
    for (Device& d : devs_) d.power(on, t);
    ++gen_;
}

}  // namespace nand
