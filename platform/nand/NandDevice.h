// Simulated NAND devices: four sockets of the programmer, each holding one
// large-page part with an 8-bit (or, in test profiles, 16-bit) bus. A device
// sees only bus cycles (command, address, data in, data out) at a virtual
// time; the FPGA controller decides which devices a cycle reaches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nand {

constexpr int kDuts = 4;

// Datasheet typicals, nanoseconds.
constexpr uint64_t kTReadNs = 25000;
constexpr uint64_t kTProgNs = 200000;
constexpr uint64_t kTEraseNs = 2000000;
constexpr uint64_t kTResetNs = 5000;
constexpr uint64_t kForever = ~uint64_t{0};

struct Geometry {
    uint32_t blocks = 1024;
    uint32_t pages = 64;
    uint32_t page_bytes = 2112;  // main + spare, in bytes
    uint32_t main_bytes = 2048;
    bool x16 = false;            // 16-bit bus: a column is a word, bytes 2c (high) and 2c + 1
    uint32_t page_words() const { return x16 ? page_bytes / 2 : page_bytes; }
    uint32_t block_bytes() const { return pages * page_bytes; }
    uint64_t device_bytes() const { return uint64_t{blocks} * block_bytes(); }
};

// What one socket holds. Defaults are the Hynix part of the device table.
struct Profile {
    Geometry geo;
    bool populated = true;
    std::vector<uint8_t> id{0xAD, 0xA1, 0x80, 0x15};
    uint8_t mark_value = 0x00;
    uint32_t mark_column = 2048;  // byte column (x8) or word column (x16)
    std::vector<uint32_t> mark_pages{0, 1};
    std::vector<uint32_t> factory_bad;  // blocks whose marks survive erase
    uint32_t nop = 4;                   // partial programs per page between erases
    // A one-time-programmable page set (none when otp_open is empty): the
    // vendor command bytes that open it, given in order while idle, and the
    // rows it holds. While open, reads and programs of those rows reach the
    // OTP pages; a reset closes it.
    std::vector<uint8_t> otp_open;
    std::vector<uint32_t> otp_rows;
};

// One record per protocol event. Counted records are protocol errors a
// fault-free path must not produce; notes are odd but harmless activity.
struct Diag {
    uint64_t t_ns;
    int dut;  // -1: the controller itself
    int die;
    bool counted;
    std::string kind;
    std::string text;
};

class DiagLog {
public:
    static constexpr size_t kMaxKept = 4096;
    void count(uint64_t t, int dut, const char* kind, std::string text) { add(t, dut, true, kind, std::move(text)); }
    void note(uint64_t t, int dut, const char* kind, std::string text) { add(t, dut, false, kind, std::move(text)); }
    uint64_t counted() const { return counted_; }
    uint64_t notes() const { return notes_; }
    // Records of this kind among the kept ones (counted and notes).
    uint64_t of_kind(const std::string& kind) const;
    uint64_t counted_of_kind(const std::string& kind) const;
    const std::vector<Diag>& records() const { return kept_; }
    // Human-readable summary of the counted records kept, for test failures.
    std::string counted_text() const;
    void clear();

private:
    void add(uint64_t t, int dut, bool counted, const char* kind, std::string text);
    std::vector<Diag> kept_;
    uint64_t counted_ = 0;
    uint64_t notes_ = 0;
};

// Busy kinds, also the selector bits of busy-forever / ready-after.
enum BusyKind : uint8_t { kBusyNone = 0, kBusyRead = 1, kBusyProgram = 2, kBusyErase = 4, kBusyReset = 8 };
constexpr uint8_t kBusyAll = kBusyRead | kBusyProgram | kBusyErase | kBusyReset;

struct FaultSpec {
    enum class Kind {
        IdByte,        // a = index, b = value, c = from READ ID number (1-based)
        ProgramFail,   // a = block, page (-1 = every page)
        EraseFail,     // a = block
        BusyForever,   // busy_mask
        ReadyAfter,    // a = polls, busy_mask
        StuckBit,      // a = block, b = page, c = byte, d = bit
        Flip,          // same arguments
        WriteProtect,
        WearOut,       // a = block, b = erases (the b-th and later fail)
        GrowBad,       // a = block, b = from the b-th erase on (default 1)
        Absent,
    };
    Kind kind = Kind::WriteProtect;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    int32_t page = -1;
    uint8_t busy_mask = kBusyAll;
    bool once = false;  // acts on its first occurrence only
};

struct ParsedFault {
    int dut;
    FaultSpec spec;
};
// Parses "DUT:KIND[:ARG...][:once]" as `nandhost run --fault` takes it,
// every block, page, byte and ID index checked against `geo` and the kind.
// Throws std::invalid_argument with a message naming the problem and field.
ParsedFault parse_fault(const std::string& text, const Geometry& geo = Geometry{});

struct Counters {
    uint64_t erases = 0;        // completed erases (fail or pass)
    uint64_t programs = 0;      // completed page programs
    uint64_t page_loads = 0;    // completed page reads (0x30)
    uint64_t words_in = 0;      // data-in cycles
    uint64_t words_out = 0;     // data-out cycles
};

struct TraceEntry {
    enum Type : uint8_t { Cmd, Addr, Din, Dout };
    uint64_t t_ns;
    Type type;
    uint16_t value;
};

class Device {
public:
    Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Storage is dropped; marks of factory-bad blocks are written.
    void configure(int dut, const Profile& p, DiagLog* log);
    const Profile& profile() const { return prof_; }
    const Geometry& geo() const { return prof_.geo; }
    int dut() const { return dut_; }

    // ---- bus cycles (CE low, powered: the controller has checked) ----
    void command(uint8_t c, uint64_t t);
    void address(uint8_t a, uint64_t t);
    void data_in(uint16_t w, uint64_t t) {
        if (phase_ == Phase::ProgData && col_ < words_) {
            if (fill_pending_) fill_page_register();
            if (x16_) {
                preg_[2 * col_] = static_cast<uint8_t>(w >> 8);
                preg_[2 * col_ + 1] = static_cast<uint8_t>(w);
            } else {
                preg_[col_] = static_cast<uint8_t>(w);
            }
            ++col_;
            ++ctr_.words_in;
            if (trace_on_) trace_add(t, TraceEntry::Din, w);
            return;
        }
        data_in_slow(w, t);
    }
    uint16_t data_out(uint64_t t);
    // ---- processor-path bursts: only where every cycle would be a plain
    // one, so nothing is recorded and the cycle times play no part ----
    // Data-in cycles the page register takes as plain stores from here (0
    // where a cycle would be recorded or traced).
    uint32_t data_in_room() const {
        return phase_ == Phase::ProgData && !trace_on_ && col_ < words_ ? words_ - col_ : 0;
    }
    // `words` of those (at most the room), from bytes (x16: high byte first).
    void data_in_run(const uint8_t* src, uint32_t words);
    // Whether `words` data-out cycles, the first at t, would each hand out
    // the next page-register word with nothing recorded.
    bool data_out_ready(uint32_t words, uint64_t t);
    // Those cycles (after data_out_ready): the bytes they hand out.
    const uint8_t* data_out_run(uint32_t words);
    // Nothing drives the bus (absent device): reads float high.
    bool absent() const { return absent_; }

    // ---- bursts for the state machine: same checks, one call per phase ----
    // Data in of `words` words from bytes (x16: two bytes per word, high first),
    // each byte ANDed with mask (the switch data register).
    void data_in_burst(const uint8_t* src, uint32_t words, uint8_t mask, uint64_t t);
    // Data out of `words` words: returns the page-register bytes they come
    // from (null when the read is not in data output; then nothing moved).
    const uint8_t* data_out_burst(uint32_t words, uint64_t t);

    // ---- ready/busy ----
    bool busy(uint64_t t);
    // R/B# sampled by the state machine from t_first every period_ns, at most
    // max samples: the number of samples that see busy (max = never ready).
    // A ready sample ends the busy period at its time.
    uint32_t rb_busy_samples(uint64_t t_first, uint64_t period_ns, uint32_t max);
    uint8_t status() const;

    // ---- power and pins (from the array / controller) ----
    void power(bool on, uint64_t t);
    bool powered() const { return powered_; }
    void set_wp_pin_low(bool low) { wp_pin_low_ = low; }
    bool write_protected() const { return wp_pin_low_ || wp_fault_; }

    // ---- faults ----
    void add_fault(const FaultSpec& f);
    void clear_faults();

    // ---- storage (back door: no cycles, no time) ----
    uint8_t byte_at(uint32_t block, uint32_t page, uint32_t byte) const;
    void read_page(uint32_t block, uint32_t page, uint8_t* out) const;
    void write_page_raw(uint32_t block, uint32_t page, const uint8_t* in);
    bool block_allocated(uint32_t block) const { return block < blk_.size() && blk_[block] != nullptr; }
    size_t blocks_allocated() const;
    // Whole-device image in and out (raw pages with spare, erased = 0xFF).
    void load_raw(const uint8_t* data, uint64_t bytes);
    void store_raw(uint8_t* out) const;
    // One block of block_bytes(); an all-0xFF block stays unallocated.
    void load_block(uint32_t block, const uint8_t* data);
    void store_block(uint32_t block, uint8_t* out) const;
    const uint8_t* page_register() {
        if (fill_pending_) fill_page_register();
        return preg_.data();
    }

    // The OTP page of a row in the set (null for another row), and whether
    // the set is open now.
    const uint8_t* otp_page(uint32_t row) const;
    bool otp_opened() const { return otp_mode_; }

    uint32_t program_count(uint32_t block, uint32_t page) const;
    uint32_t erase_count(uint32_t block) const;
    void set_erase_count(uint32_t block, uint32_t n);
    const Counters& counters() const { return ctr_; }
    void reset_counters() { ctr_ = Counters{}; }

    void trace_enable(bool on) { trace_on_ = on; }
    const std::vector<TraceEntry>& trace() const { return trace_; }
    void trace_clear() { trace_.clear(); }

private:
    enum class Phase : uint8_t { Idle, ReadAddr, ProgAddr, ProgData, EraseAddr, IdAddr };
    enum class Out : uint8_t { Data, Status, Id };
    struct Fault {
        FaultSpec spec;
        bool spent = false;
    };

    void data_in_slow(uint16_t w, uint64_t t);
    void fill_page_register();
    void settle(uint64_t t);
    void finish_busy(uint64_t t);
    void start_busy(BusyKind k, uint64_t dur, uint64_t t);
    void do_program(uint64_t t);
    void do_erase(uint64_t t);
    void apply_fixups(uint32_t block);
    void load_page(uint32_t row);
    uint8_t* block_mem(uint32_t block);
    bool is_factory_bad(uint32_t block) const;
    Fault* find_fault(FaultSpec::Kind k, uint32_t block, int32_t page);
    bool fire(Fault* f);
    void count(uint64_t t, const char* kind, std::string text);
    void note(uint64_t t, const char* kind, std::string text);
    void trace_add(uint64_t t, TraceEntry::Type ty, uint16_t v);
    bool check_row(uint32_t row, uint64_t t);

    int dut_ = 0;
    Profile prof_;
    DiagLog* log_ = nullptr;
    bool x16_ = false;
    uint32_t words_ = 2112;

    std::vector<std::unique_ptr<uint8_t[]>> blk_;
    std::vector<uint8_t> nop_;        // per page, programs since erase
    std::vector<uint8_t> erased_;     // per page, known all 0xFF (a program is then a copy)
    std::vector<int32_t> high_page_;  // per block, highest page programmed since erase
    std::vector<uint32_t> erases_;    // per block
    std::vector<uint8_t> bad_;        // per block, factory bad
    std::vector<uint8_t> preg_;       // page register
    bool fill_pending_ = false;       // 0x80 cleared it to 0xFF; not written out yet

    Phase phase_ = Phase::Idle;
    Out out_ = Out::Data;
    uint8_t addr_[8] = {};
    uint32_t naddr_ = 0;
    uint32_t col_ = 0;
    uint32_t row_ = 0;
    uint32_t id_pos_ = 0;
    uint32_t id_reads_ = 0;
    bool page_loaded_ = false;
    bool fail_ = false;
    bool need_reset_ = true;
    bool powered_ = false;
    bool wp_pin_low_ = false;
    bool wp_fault_ = false;
    bool absent_ = false;

    BusyKind busy_kind_ = kBusyNone;
    uint64_t busy_until_ = 0;
    uint32_t polls_left_ = 0;
    bool polls_mode_ = false;
    // Effect carried out when the busy period ends (a reset drops it).
    enum class Pending : uint8_t { None, Program, Erase } pending_ = Pending::None;
    uint32_t pend_row_ = 0;
    bool pend_fail_ = false;

    // OTP page set: bytes of the opening sequence seen, open, contents by row.
    uint32_t otp_seq_ = 0;
    bool otp_mode_ = false;
    bool pend_otp_ = false;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> otp_mem_;
    std::vector<uint8_t>* otp_find(uint32_t row);
    // Consumes a byte of the opening sequence; false for any other command.
    bool otp_command(uint8_t c);

    std::vector<Fault> faults_;
    Counters ctr_;
    bool trace_on_ = false;
    std::vector<TraceEntry> trace_;
};

// The four sockets, their shared supplies and the one diagnostics log.
class NandArray {
public:
    explicit NandArray(const Profile& p = Profile{});
    NandArray(const NandArray&) = delete;
    NandArray& operator=(const NandArray&) = delete;

    Device& dut(int i) { return devs_[static_cast<size_t>(i)]; }
    const Device& dut(int i) const { return devs_[static_cast<size_t>(i)]; }
    void configure(int i, const Profile& p);
    uint8_t populated_mask() const;
    DiagLog& diag() { return log_; }
    const DiagLog& diag() const { return log_; }

    // Supplies 1..3; power is on while the last applied levels of supply 1
    // and supply 3 are nonzero. Nonzero levels other than the profile's
    // (180, 800, 170) are counted.
    void set_supply(int which, uint16_t level, bool apply, uint64_t t);
    bool powered() const { return powered_; }
    // Bumped whenever something the controller caches about the devices
    // (power, population) changes.
    uint32_t generation() const { return gen_; }

private:
    std::array<Device, kDuts> devs_;
    DiagLog log_;
    uint16_t pending_[3] = {0, 0, 0};
    uint16_t applied_[3] = {0, 0, 0};
    bool powered_ = false;
    uint32_t gen_ = 1;
};

}  // namespace nand
