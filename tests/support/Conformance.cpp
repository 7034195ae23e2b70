/*
 * Drives a bad-block scheme, as a row describes it, through whole lives on a replacement host and
 * returns what went wrong as text, empty when nothing did. A life builds the scheme, powers it up,
 * translates blocks, walks the data and read passes, cleans up and destroys it, gathering a
 * record, broken rules and leftovers. The checks near the end run one or more lives and compare
 * them with each other or with the row; CheckJob runs a full job instead and inspects the devices
 * afterwards. Module buffer counters and the heap count are shared by the process, so lives have
 * to run one after another.
 */
#include "tests/support/Conformance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/include/SchemeRegistry.h"
#include "platform/host/ImageStore.h"
#include "platform/host/ReplacementHost.h"
#include "platform/nand/NandDevice.h"
#include "tests/support/BBMgr_TestScript.h"
#include "tests/support/HeapCount.h"

namespace conform {

namespace {

constexpr uint32_t kPatternBlocks = 16;

enum class Source { kNone, kBuffer, kHost, kHeap };
const char* SourceName(Source s) {
    switch (s) {
        case Source::kBuffer:
            return "module buffer";
        case Source::kHost:
            return "host memory";
        case Source::kHeap:
            return "heap";
        default:
            return "none";
    }
}

// Makes allocation number k of one source fail, counted from 1 within the life. The default
// injects nothing.
struct Fault {
    Source source = Source::kNone;
    uint32_t k = 0;
};

// What one life showed.
struct Life {
    std::vector<std::string> record;  // compared between lives
    std::vector<std::string> breaks;  // translation and pointer rules broken
    std::vector<std::string> leaks;   // what DeleteObj left, host diagnostics
    // Set when a stage ended the life with a FlashProgError; raised_at then names that stage.
    std::optional<FlashProgError> raised;
    std::string raised_at;
    // Allocations made during this life, the destructor's included. CheckSweep uses the three
    // counts as its loop limits.
    uint32_t buffer_gets = 0;
    uint32_t host_allocs = 0;
    uint32_t heap_allocs = 0;
};

using jobrig::Hex;

std::string RaiseText(const FlashProgError& e) {
    return std::to_string(e.code) + " \"" + e.text + "\" (" + e.file + ")";
}

// Pattern data different in every page; the spare bytes stay 0xFF so no
// image page carries a bad-block mark wherever a scheme puts it.
std::vector<uint8_t> Pattern(const Geometry& g, uint32_t blocks) {
    // Widening blocks first makes the product a size_t.
    std::vector<uint8_t> img(size_t{blocks} * g.BlockBytes());
    // The fixed seed gives the same bytes on every run, so records can be compared. It must not be
    // 0, since the xorshift steps below would then yield nothing but zeros.
    uint32_t x = 0x9E3779B9u;
    for (uint8_t& b : img) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    // page_size counts words here: 1024 words at 16 bits are 2048 main bytes, and the spare area
    // starts at that offset in the page.
    const uint32_t main = g.page_size * (g.data_width / 8);
    for (size_t p = 0; p < img.size() / g.PageBytes(); ++p) {
        uint8_t* spare = &img[p * g.PageBytes() + main];
        std::memset(spare, 0xFF, g.PageBytes() - main);
    }
    return img;
}

const std::vector<uint8_t>& CachedPattern(const Geometry& g) {
    static std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> cache;
    const uint32_t blocks = std::min(kPatternBlocks, g.img_blocks);
    // A std::map does not move its entries when it grows, so references returned earlier stay
    // valid.
    auto& v = cache[{g.BlockBytes(), blocks}];
    if (v.empty()) v = Pattern(g, blocks);
    return v;
}

// FNV-1a hash that stands for a page's contents in the record. For n = 0 it returns the starting
// value.
uint32_t Fnv(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Both ends of a range belong to it.
bool InBlocks(const std::vector<host::BlockRange>& r, uint32_t b) {
    for (const host::BlockRange& x : r)
        if (b >= x.first && b <= x.last) return true;
    return false;
}

// The places a scheme may hand out page data from.
class Places {
public:
    Places(host::ReplacementHost& h, const ImagePageInfo& window) : h_(h), w_(window) {}

    // "window+N", "object+N", "host#K+N", "heap#K+N", "work+N", "null", or
    // "outside" for bytes not wholly inside one of them.
    std::string Where(const uint8_t* p, size_t bytes) {
        if (p == nullptr) return "null";
        // Compares addresses as integers, because ordering pointers into unrelated objects has no
        // defined result.
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        const auto inside = [&](const uint8_t* lo, size_t n) {
            const uintptr_t first = reinterpret_cast<uintptr_t>(lo);
            // Subtracts instead of adding so that no sum can wrap. In a 100-byte area, a pointer
            // at offset 90 passes with 10 bytes and fails with 11; one at offset 100 fails even
            // with 0 bytes.
            return at >= first && at - first < n && bytes <= n - (at - first);
        };
        // end_data_p points at the last byte, not past it, hence the + 1.
        if (w_.beg_data_p != nullptr && inside(w_.beg_data_p, size_t(w_.end_data_p - w_.beg_data_p) + 1))
            return "window+" + std::to_string(p - w_.beg_data_p);
        const uint8_t* obj = LM_Phapi::BufferBase();
        if (inside(obj, LM_Phapi::BufferUsedBytes())) return "object+" + std::to_string(p - obj);
        // Blocks are named by sequence number and offset, not by address, so that two lives with
        // the same behaviour give the same text.
        for (const host::HostMemory::Block& b : h_.memory().live_blocks())
            if (inside(b.at, b.size)) return "host#" + std::to_string(b.seq) + "+" + std::to_string(p - b.at);
        for (const heapcount::Block& b : heapcount::Live())
            if (inside(b.at, b.bytes)) return "heap#" + std::to_string(b.seq) + "+" + std::to_string(p - b.at);
        void* ws = nullptr;
        const uint32_t ws_bytes = h_.WorkSpaceGet(&ws);
        if (ws != nullptr && inside(static_cast<const uint8_t*>(ws), ws_bytes))
            return "work+" + std::to_string(p - static_cast<const uint8_t*>(ws));
        return "outside";
    }

private:
    host::ReplacementHost& h_;
    ImagePageInfo w_;
};

struct Stop {};  // a life ends early

// Runs a single life: Run fills life_ and returns a copy. The row is held by reference and must
// outlive the object, while the geometry is copied.
class LifeRun {
public:
    LifeRun(const Row& row, const Geometry& g, uint8_t fill, Fault fault)
        : row_(row), g_(g), fill_(fill), fault_(fault) {}

    Life Run();

private:
    void Note(std::string line) { life_.record.push_back(std::move(line)); }
    void Break(std::string what) { life_.breaks.push_back(std::move(what)); }
    template <typename F>
    void Stage(const char* op, F f);
    void PowerUp();
    void Translations();
    void DataPass(const char* op);
    void ReadPass();
    std::vector<host::WindowRange> Windows(uint32_t count);
    void Account();

    const Row& row_;
    Geometry g_;
    uint8_t fill_;
    Fault fault_;
    Life life_;
    std::unique_ptr<bbmtest::SchemeHarness> h_;
    jobrig::BadSets bad_;
    // Members and not locals because PowerUp has them filled and the powerdown stage hands the
    // same arrays back for clean-up.
    int mark_counts_[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t* mark_lists_[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    // Readings taken just before the scheme is built. The module buffer's counters run on from
    // life to life, so Account works with differences.
    uint32_t elements0_ = 0;
    uint32_t gets0_ = 0;
};

// Runs f as a named host operation. A FlashProgError is stored, noted in the record and replaced
// by Stop, which makes Run skip the remaining stages but still reach Account. Other exceptions
// pass through.
template <typename F>
void LifeRun::Stage(const char* op, F f) {
    h_->Host().begin_operation(op);
    try {
        f();
    } catch (const FlashProgError& e) {
        life_.raised = e;
        life_.raised_at = op;
        Note(std::string("raised at ") + op + ": " + RaiseText(e));
        throw Stop{};
    }
}

// Selects the blocks that lie in the row's ranges and are still on in selection group 1, then
// splits them into windows. The selection is read at the start of each pass, so blocks switched
// off during earlier stages are left out. A count beyond the image is cut to img_blocks.
std::vector<host::WindowRange> LifeRun::Windows(uint32_t count) {
    const uint32_t n = std::min(count, g_.img_blocks);
    std::vector<bool> sel(n, false);
    for (uint32_t b = 0; b < n; ++b) sel[b] = InBlocks(row_.blocks, b) && h_->Host().selection().selected(1, b);
    return host::compute_windows(sel, host::HostConfig{}.window_blocks);
}

// Plays the part of the core at power-up: asks for blocks to mark, announces new devices, reports
// the bad blocks, hands over the full map and notes the scheme's closing answer.
void LifeRun::PowerUp() {
    BadBlockMgr& s = *h_->Scheme();
    std::vector<uint8_t> erased(g_.PageBytes(), 0xFF);
    int mark_pages = 0;
    const int st = s.GetBlocksToMarkBad(mark_counts_, mark_lists_, erased.data(), &mark_pages);
    Note("GetBlocksToMarkBad " + std::to_string(st) + " pages " + std::to_string(mark_pages));
    std::vector<uint8_t> info(g_.dev_blocks, 0);
    // Bit d of a block's byte stands for DUT d, so a block bad on DUTs 0 and 2 holds 0x05.
    for (int d = 0; d < MAX_SOCKET_NUM; ++d)
        for (uint32_t b : bad_[d]) info[b] |= static_cast<uint8_t>(1u << d);
    s.NewDevicesNotify();
    for (uint32_t b = 0; b < g_.dev_blocks; ++b) {
        if (info[b] == 0) continue;
        // A block bad on several sockets is reported once, with all of them in the mask. Nonzero
        // answers go into the record and are not treated as a break.
        const int r = s.ReportBadBlock(info[b], b);
        if (r != 0) Note("ReportBadBlock(" + Hex(info[b]) + ", " + std::to_string(b) + ") " + std::to_string(r));
    }
    s.ReportBackBadBlock(info.data());
    s.PostBadBlockInfo();
    Note("BadBlocksReadNotify " + std::to_string(s.BadBlocksReadNotify()));
}

// Translates each logical block the scheme claims to have and checks every physical block it
// returns against the device size and that socket's bad list.
void LifeRun::Translations() {
    BadBlockMgr& s = *h_->Scheme();
    const uint32_t prog = s.NumBlocksProgGet();
    const uint32_t read = s.NumBlocksReadGet();
    Note("counts " + std::to_string(prog) + " " + std::to_string(read));
    const uint32_t room = std::max(g_.dev_blocks, g_.img_blocks);
    uint32_t n = std::max(prog, read);
    if (n > room) {
        Break("counts " + std::to_string(prog) + " / " + std::to_string(read) + " blocks, beyond the " +
              std::to_string(room) + " the device and the image hold");
        // The oversized count has been reported; cutting it keeps the loop bounded whatever the
        // scheme answered.
        n = room;
    }
    host::Selection& sel = h_->Host().selection();
    for (uint32_t lb = 0; lb < n; ++lb) {
        // A slot the scheme does not write counts as mapped one to one.
        uint32_t phys[MAX_SOCKET_NUM] = {lb, lb, lb, lb};
        try {
            s.BlockNumTranslate(lb, phys);
        } catch (const FlashProgError& e) {
            // The core translates only the blocks a job selects; a scheme may
            // refuse the others.
            Note("T " + std::to_string(lb) + " raised " + RaiseText(e));
            if (sel.selected(0, lb) || sel.selected(1, lb))
                Break("logical " + std::to_string(lb) + ", a selected block: translation raised " + RaiseText(e));
            continue;
        }
        std::string line = "T " + std::to_string(lb);
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            line += " " + (phys[d] == NO_BLOCK ? std::string("-") : std::to_string(phys[d]));
            // NO_BLOCK is an accepted answer for a socket, shown as "-" in the record, and must
            // skip the range check below.
            if (phys[d] == NO_BLOCK) continue;
            const std::string who = "logical " + std::to_string(lb) + " on DUT " + std::to_string(d);
            if (phys[d] >= g_.dev_blocks) {
                Break(who + " -> block " + std::to_string(phys[d]) + ", beyond the " + std::to_string(g_.dev_blocks) +
                      "-block device");
            } else if (std::find(bad_[d].begin(), bad_[d].end(), phys[d]) != bad_[d].end()) {
                Break(who + " -> block " + std::to_string(phys[d]) + ", a bad block of that socket");
            }
        }
        Note(line);
    }
}

// Asks for each page of the selected blocks, notes the word count, mode and pointers, and checks
// where the pointers lead. The program and verify stages both use it and differ just in the name
// op puts into the record.
void LifeRun::DataPass(const char* op) {
    BadBlockMgr& s = *h_->Scheme();
    const uint32_t word = g_.data_width / 8;
    const std::vector<host::WindowRange> windows = Windows(s.NumBlocksProgGet());
    for (uint32_t i = 0; i < windows.size(); ++i) {
        // Tells the host which window is current before the scheme is asked for its pages.
        h_->Host().set_window_index(i);
        ImagePageInfo w = h_->Window(windows[i].start, windows[i].count);
        for (uint32_t b = windows[i].start; b < windows[i].start + windows[i].count; ++b) {
            for (uint32_t p = 0; p < g_.pages_per_blk; ++p) {
                const uint32_t words = s.NumWordsProgPerPageGet(b, p);
                // With gang mode and null pointers as starting values, a scheme that writes
                // nothing is recorded as "gang null".
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
                uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
                s.PageDataGet(b, p, mode, ptr, w);
                Places places(h_->Host(), w);
                std::string line = std::string(op) + " " + std::to_string(b) + "/" + std::to_string(p) + " " +
                                   std::to_string(words) + (mode == BadBlockMgr::DATA_MODE_GANG ? " gang" : " set");
                // In gang mode the first pointer serves all sockets, so the other three are
                // neither checked nor recorded.
                const int n = mode == BadBlockMgr::DATA_MODE_GANG ? 1 : MAX_SOCKET_NUM;
                for (int d = 0; d < n; ++d) {
                    const size_t bytes = size_t{words} * word;
                    const std::string where = places.Where(ptr[d], bytes);
                    line += " " + where;
                    if (where == "outside") {
                        // Bytes outside the known places are reported but not hashed, since
                        // reading them could crash the test.
                        Break(std::string(op) + ": logical " + std::to_string(b) + " page " + std::to_string(p) +
                              (n == 1 ? "" : " DUT " + std::to_string(d)) + ": " + std::to_string(bytes) +
                              " bytes outside the window and the scheme's buffers");
                    } else if (where != "null") {
                        // Hashing the contents brings bytes the scheme never set into the record:
                        // they carry the life's fill value and make the 0xA5 and 0x00 lives
                        // differ.
                        line += " " + Hex(Fnv(ptr[d], bytes));
                    }
                }
                Note(line);
            }
        }
    }
}

// Like DataPass, but with one destination pointer per page, which is written to instead of hashed.
// A null destination is recorded and skipped.
void LifeRun::ReadPass() {
    BadBlockMgr& s = *h_->Scheme();
    const uint32_t word = g_.data_width / 8;
    const std::vector<host::WindowRange> windows = Windows(s.NumBlocksReadGet());
    for (uint32_t i = 0; i < windows.size(); ++i) {
        h_->Host().set_window_index(i);
        ImagePageInfo w = h_->Host().image().window(windows[i], true);
        for (uint32_t b = windows[i].start; b < windows[i].start + windows[i].count; ++b) {
            for (uint32_t p = 0; p < g_.pages_per_blk; ++p) {
                const uint32_t words = s.NumWordsReadPerPageGet(b, p);
                uint8_t* out = nullptr;
                s.PageDataGetRead(b, p, out, w);
                const size_t bytes = size_t{words} * word;
                const std::string where = Places(h_->Host(), w).Where(out, bytes);
                Note("read " + std::to_string(b) + "/" + std::to_string(p) + " " + std::to_string(words) + " " + where);
                if (where == "outside") {
                    Break("read: logical " + std::to_string(b) + " page " + std::to_string(p) + ": " +
                          std::to_string(bytes) + " bytes outside the read window and the scheme's buffers");
                } else if (out != nullptr) {
                    // Writes the full length the scheme announced, and runs only after Where has
                    // found all of it inside a known place.
                    std::memset(out, 0x5A, bytes);  // as the core stores what it read
                }
            }
        }
    }
    // Sent once after the last window, not after each one.
    s.NewImageDataNotify();
}

// Copies what the host saw into the record, then destroys the scheme and lists what is left. The
// host's logs are read first, so events caused by the destructor stay out of the record.
void LifeRun::Account() {
    host::ReplacementHost& host = h_->Host();
    for (const std::string& l : host.event_log().entries()) Note("log " + l);
    for (const auto& r : host.policy().records())
        Note("report op " + std::to_string(r.op) + " mask " + Hex(r.mask) + " addr " + Hex(r.address) + " data " +
             Hex(r.data) + " answer " + std::to_string(r.answer) + " in " + r.operation);
    for (const auto& c : host.selection().calls())
        Note(c.kind == host::Selection::Call::kCommit
                 ? std::string("commit")
                 : "select " + std::to_string(c.group) + " " + std::to_string(c.block) + (c.value ? " on" : " off"));

    // Leftovers can be told from live data only once the scheme is gone. Reading the counters
    // afterwards also includes allocations made while it was destroyed, so the sweep reaches those
    // too.
    h_->Destroy();
    life_.buffer_gets = LM_Phapi::BufferGetCalls() - gets0_;
    life_.host_allocs = host.memory().calls();
    life_.heap_allocs = heapcount::Calls();
    if (LM_Phapi::LiveElements() != elements0_)
        life_.leaks.push_back(std::to_string(LM_Phapi::LiveElements() - elements0_) + " module buffer elements left");
    for (const host::HostMemory::Block& b : host.memory().live_blocks())
        life_.leaks.push_back("host memory block #" + std::to_string(b.seq) + " (" + std::to_string(b.size) +
                              " bytes, " + b.context + ") left");
    for (const heapcount::Block& b : heapcount::Live())
        life_.leaks.push_back("heap block #" + std::to_string(b.seq) + " (" + std::to_string(b.bytes) + " bytes) left");
    // With more blocks than the count can follow, a short list of live ones would prove nothing,
    // so this is itself reported.
    if (heapcount::Overflowed()) life_.leaks.push_back("more heap blocks than the count follows");
    for (const host::Diagnostics::Entry& e : host.diagnostics().entries())
        life_.leaks.push_back("host diagnostic: " + e.text);
}

// Sets up host, image and allocation counters, runs the stages in order and accounts for what
// remains, whether or not a stage raised.
Life LifeRun::Run() {
    bad_ = FactoryBad(g_);
    host::HostConfig cfg;
    cfg.blocks = row_.blocks;
    cfg.erase_blocks = row_.blocks;
    // Runs after the block ranges are filled in, so a row may change them, and before the fill and
    // the injected failure, which the life sets itself.
    if (row_.configure) row_.configure(cfg);
    cfg.memory.fill = fill_;
    if (fault_.source == Source::kHost) cfg.memory.fail_kth = fault_.k;
    const std::string settings = std::string(kSchemeSettingName) + "=" + std::to_string(row_.id) + "\n" + row_.settings;
    h_ = std::make_unique<bbmtest::SchemeHarness>(g_, cfg, settings);
    host::ReplacementHost& host = h_->Host();
    host.set_device(nullptr, g_.dev_blocks);
    // The allowance the core takes from the settings.
    uint32_t max = 0;
    // Takes the setting only if it is below the device size: on 1024 blocks, 80 replaces the
    // harness's value and 1024 does not.
    if (host.SFValueGet("BB: max allowed", &max) && max < g_.dev_blocks) h_->Params().blk_bad_max = max;
    host.load_image(CachedPattern(g_));
    // The row changes the pattern already loaded. The callback returns the start of a page in its
    // block: page 3 of 2112-byte pages lies 6336 bytes in.
    if (row_.image) {
        row_.image(g_, [this](uint32_t block, uint32_t page) {
            return h_->Window(block, 1).beg_data_p + uint64_t{page} * g_.PageBytes();
        });
    }
    // The sweep numbers host allocations from 1 as the scheme's own, so one taken earlier would
    // shift the numbering.
    if (host.memory().calls() != 0) life_.leaks.push_back("host memory taken before the scheme was built");

    elements0_ = LM_Phapi::LiveElements();
    gets0_ = LM_Phapi::BufferGetCalls();
    LM_Phapi::BufferFillFree(fill_);
    // Takes an absolute call number: after 40 earlier gets, k = 3 refuses call 43. A 0 clears a
    // refusal when another source, or none, is to fail.
    LM_Phapi::BufferRefuseCall(fault_.source == Source::kBuffer ? gets0_ + fault_.k : 0);
    // Started last, so that allocations made by the set-up above are not counted.
    heapcount::Start(fill_, fault_.source == Source::kHeap ? fault_.k : 0);
    try {
        // Building inside a stage turns a refusal into a raise at "initialize", the name
        // CheckRefusal looks for.
        Stage("initialize", [&] {
            h_->Build();
            Note("mark offset " + std::to_string(h_->MarkOffset()));
        });
        Stage("powerup", [&] {
            PowerUp();
            Translations();
        });
        Stage("program", [&] { DataPass("program"); });
        Stage("verify", [&] { DataPass("verify"); });
        Stage("read", [&] { ReadPass(); });
        // A life that ends early does not get here, so lists still held then must be released by
        // the destructor or they show up as leaks.
        Stage("powerdown", [&] { h_->Scheme()->CleanUpGetBlocksToMarkBad(mark_counts_, mark_lists_); });
    } catch (const Stop&) {
    }
    // Destruction happens outside the stages, so a raise from it is caught here and counted as a
    // leftover.
    try {
        Account();
    } catch (const FlashProgError& e) {
        life_.leaks.push_back("DeleteObj raised " + RaiseText(e));
    }
    // Counting and refusal end before the harness is destroyed, so its own clean-up runs under
    // normal conditions.
    heapcount::Stop();
    LM_Phapi::BufferRefuseCall(0);
    h_.reset();
    return life_;
}

Life Live(const Row& row, const Geometry& g, uint8_t fill, Fault fault = {}) {
    return LifeRun(row, g, fill, fault).Run();
}

// Fifteen entries give the first 12 lines and "... 3 more".
std::string Lines(const std::vector<std::string>& v, size_t most = 12) {
    std::string out;
    for (size_t i = 0; i < v.size() && i < most; ++i) out += v[i] + "\n";
    if (v.size() > most) out += "... " + std::to_string(v.size() - most) + " more\n";
    return out;
}

// Without the hooks, heap leaks would go unnoticed, so the checks built on lives put this text at
// the front of their result.
std::string Installed() {
    return heapcount::Installed() ? "" : "the heap count is not installed in this executable (HeapCountHooks.h)\n";
}

// "" when the life ended as the row says: through, or at its early end.
std::string EndAsDescribed(const Row& row, const Life& life) {
    // For a row with an early end, stage, code and text must all match. The file named in the
    // error is not compared, though it appears in the message.
    if (row.ends) {
        if (!life.raised) return "ran through; the row says it ends at " + row.ends->op + "\n";
        if (life.raised_at != row.ends->op || life.raised->code != row.ends->raise.code ||
            life.raised->text != row.ends->raise.text)
            return "ended at " + life.raised_at + " with " + RaiseText(*life.raised) + "; the row says " +
                   row.ends->op + " with " + std::to_string(row.ends->raise.code) + " \"" + row.ends->raise.text +
                   "\"\n";
        return "";
    }
    if (life.raised) return "ended at " + life.raised_at + " with " + RaiseText(*life.raised) + "\n";
    return "";
}

}  // namespace

Geometry GeometryOf(const Row& row) { return row.geometry ? *row.geometry : bbmtest::ThisDevice(); }

// Spreads bad blocks near the start, the middle and the end of the device. With 1024 blocks, DUT 0
// gets 11 and 1023, DUT 1 gets 12, 13 and 614, DUT 2 gets 10, 1019 and 1020, DUT 3 gets 14, 15, 16
// and 1021.
jobrig::BadSets FactoryBad(const Geometry& g) {
    const uint32_t d = g.dev_blocks;
    const std::array<std::vector<uint32_t>, 4> want = {
        std::vector<uint32_t>{11, d - 1}, std::vector<uint32_t>{12, 13, d * 3 / 5},
        std::vector<uint32_t>{10, d - 5, d - 4}, std::vector<uint32_t>{14, 15, 16, d - 3}};
    jobrig::BadSets out;
    for (int s = 0; s < 4; ++s) {
        // Drops block 0 and values beyond a small device. The unsigned subtraction wraps there: d
        // - 5 with d = 4 is a huge number and fails b < d.
        for (uint32_t b : want[s])
            if (b > 0 && b < d) out[s].push_back(b);
        // The lists above are not in order for every size: with 16 blocks, DUT 1 starts as 12, 13,
        // 9.
        std::sort(out[s].begin(), out[s].end());
    }
    return out;
}

// Always runs on this device, even if the row has its own geometry, because the question is
// whether the scheme can be built here.
std::string CheckRefusal(const Row& row) {
    std::string out = Installed();
    const Life life = Live(row, bbmtest::ThisDevice(), 0xA5);
    if (row.refusal) {
        if (!life.raised) return out + "built on this device; the row says it refuses it\n";
        if (life.raised_at != "initialize" || life.raised->code != row.refusal->code ||
            life.raised->text != row.refusal->text)
            out += "refused at " + life.raised_at + " with " + RaiseText(*life.raised) + "; the row says " +
                   std::to_string(row.refusal->code) + " \"" + row.refusal->text + "\"\n";
        // The other life checks use GeometryOf, which would fall back to this device, where the
        // scheme refuses to be built.
        if (!row.geometry) out += "a refusing row needs a geometry to be driven on\n";
        // What the refusal leaves; the release check sees to the rest.
        out += Lines(life.leaks);
    } else if (life.raised && life.raised_at == "initialize") {
        out += "refused this device: " + RaiseText(*life.raised) + "\n";
    }
    return out;
}

// Runs the same life with free memory filled with 0xA5 and with 0x00. A scheme that uses memory it
// never set is likely to behave differently, and the records then part.
std::string CheckLives(const Row& row) {
    const Geometry g = GeometryOf(row);
    const Life a = Live(row, g, 0xA5);
    const Life b = Live(row, g, 0x00);
    // Only the first life is held against the row; if the second ends otherwise, the raise noted
    // in its record makes the comparison fail.
    std::string out = Installed() + EndAsDescribed(row, a);
    // For looking into a row by hand: CONFORM_DUMP=1 prints the first life
    // (=2 with its translations).
    if (const char* dump = std::getenv("CONFORM_DUMP")) {
        std::fprintf(stderr, "allocations: module buffer %u, host %u, heap %u\n", a.buffer_gets, a.host_allocs,
                     a.heap_allocs);
        for (const std::string& l : a.record)
            if (l.compare(0, 2, "T ") != 0 || dump[0] == '2') std::fprintf(stderr, "%s\n", l.c_str());
    }
    const size_t n = std::min(a.record.size(), b.record.size());
    size_t i = 0;
    while (i < n && a.record[i] == b.record[i]) ++i;
    // When one record is the beginning of the other, the loop stops at the shorter length and the
    // size test finds the difference; the shorter one is shown as "(ended)".
    if (i < n || a.record.size() != b.record.size()) {
        out += "the 0xA5 and 0x00 lives differ at line " + std::to_string(i + 1) +
               ":\n  0xA5: " + (i < a.record.size() ? a.record[i] : "(ended)") +
               "\n  0x00: " + (i < b.record.size() ? b.record[i] : "(ended)") + "\n";
    }
    return out;
}

// Reports the rules broken in the whole life, so pointer breaks from the data and read passes
// appear here as well as translations.
std::string CheckPowerUp(const Row& row) {
    const Life life = Live(row, GeometryOf(row), 0xA5);
    std::string out = Installed() + EndAsDescribed(row, life);
    return out + Lines(life.breaks);
}

// Looks just at what is left after destruction. How the life ended is not judged here.
std::string CheckRelease(const Row& row) {
    const Life life = Live(row, GeometryOf(row), 0xA5);
    return Installed() + Lines(life.leaks);
}

// Fails every allocation of a normal life in turn, one per life, and expects a raise with a text
// and nothing left behind. Counts of 3, 2 and 4 mean nine lives after the first.
std::string CheckSweep(const Row& row) {
    std::string out = Installed();
    if (!out.empty()) return out;
    const Geometry g = GeometryOf(row);
    const Life clean = Live(row, g, 0xA5);
    // Leftovers of an undisturbed life would repeat in each result below and hide those caused by
    // the failures.
    if (!clean.leaks.empty()) return "the clean life already leaves:\n" + Lines(clean.leaks);
    const std::pair<Source, uint32_t> sources[] = {
        {Source::kBuffer, clean.buffer_gets}, {Source::kHost, clean.host_allocs}, {Source::kHeap, clean.heap_allocs}};
    for (const auto& src : sources) {
        for (uint32_t k = 1; k <= src.second; ++k) {
            const Life life = Live(row, g, 0xA5, Fault{src.first, k});
            const std::string who = std::string(SourceName(src.first)) + " allocation " + std::to_string(k) + " of " +
                                    std::to_string(src.second) + " failed: ";
            // A scheme that swallows a failed allocation and carries on is reported, even if the
            // rest of its life looks normal.
            if (!life.raised) {
                out += who + "no raise\n";
            } else if (life.raised->text.empty()) {
                out += who + "raise without a text: " + RaiseText(*life.raised) + "\n";
            }
            for (const std::string& l : life.leaks) out += who + l + "\n";
        }
    }
    return out;
}

// Runs a complete job on this device, whatever geometry the row has, and judges the host's report
// and the state of the devices.
std::string CheckJob(const Row& row) {
    const Geometry g = bbmtest::ThisDevice();
    jobrig::Job job;
    job.scheme = row.id;
    job.settings = SettingLines(row.settings);
    job.blocks = row.blocks;
    job.factory_bad = FactoryBad(g);
    job.configure = row.configure;
    // Every spare byte of every page of a bad block 0x00, whatever mark a
    // scheme's scan reads.
    job.devices = [bad = job.factory_bad, g](nand::NandArray& devs) {
        std::vector<uint8_t> page(g.PageBytes(), 0xFF);
        std::memset(page.data() + g.page_size, 0x00, g.PageBytes() - g.page_size);
        for (int d = 0; d < 4; ++d)
            for (uint32_t b : bad[d])
                for (uint32_t p = 0; p < g.pages_per_blk; ++p) devs.dut(d).write_page_raw(b, p, page.data());
    };
    std::vector<uint8_t> img = CachedPattern(g);
    if (row.image && !row.refusal) {
        row.image(g, [&img, g](uint32_t block, uint32_t page) {
            const size_t at = size_t{block} * g.BlockBytes() + size_t{page} * g.PageBytes();
            // Grows the image by whole blocks of 0xFF: a write to block 20 of a 16-block image
            // makes it 21 blocks long, with 16 to 19 blank.
            if (at + g.PageBytes() > img.size()) img.resize(size_t{block + 1} * g.BlockBytes(), 0xFF);
            // Good only until the next call, since a resize may move the image.
            return img.data() + at;
        });
    }
    job.image = std::move(img);
    // A refusal comes before the row's own early end, as the scheme then does not get past
    // initialize.
    const std::optional<EarlyEnd> ends =
        row.refusal ? std::optional<EarlyEnd>(EarlyEnd{"initialize", *row.refusal}) : row.ends;
    job.expect_clean = !ends;
    const jobrig::BadSets bad = job.factory_bad;
    return jobrig::RunJob(job, [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        const host::JobReport& r = run.report;
        // A job that is meant to stop has no verdicts to judge, so this branch checks the error,
        // the handshake and that nothing is left, then returns.
        if (ends) {
            c.eq(jobrig::OpText(r, ends->op), "error " + std::to_string(ends->raise.code) + " " + ends->raise.text,
                 ends->op);
            c.expect(r.handshake_ok, "handshake");
            c.expect(r.destruction_answered, "destruction answered");
            c.eq(r.module_buffer_live, 0u, "module buffer elements left");
            c.eq(r.leaked_bytes, uint64_t{0}, "host memory left");
            return;
        }
        for (const host::OperationRecord& o : r.operations)
            c.eq(jobrig::OpText(r, o.name), std::string("pass"), o.name);
        for (const host::SocketReport& s : r.sockets)
            c.eq(s.verdict, std::string("pass"), "DUT " + std::to_string(s.dut) + " verdict");
        c.eq(jobrig::MiscompareText(r), std::string("none"), "failure reports");
        // A bad block is never erased and holds no data (marks and zero fills only).
        for (int d = 0; d < 4; ++d) {
            const nand::Device& dev = run.devices.dut(d);
            for (uint32_t b : bad[d]) {
                const std::string who = "DUT " + std::to_string(d) + ": bad block " + std::to_string(b);
                c.expect(dev.erase_count(b) == 0, who + " erased");
                for (uint32_t p = 0; p < g.pages_per_blk; ++p) {
                    // Pages that were not programmed in the job need no look at their contents.
                    if (dev.program_count(b, p) == 0) continue;
                    const std::vector<uint8_t> got = jobrig::ReadPage(dev, b, p);
                    // Marks and zero fills consist of 0x00 and 0xFF bytes, so a single byte such
                    // as 0x5A gives away page data.
                    const bool marks =
                        std::all_of(got.begin(), got.end(), [](uint8_t v) { return v == 0 || v == 0xFF; });
                    c.expect(marks, who + " page " + std::to_string(p) + " programmed with data");
                }
            }
        }
    });
}

std::vector<Registered> RegisteredSchemes() {
    std::vector<Registered> out;
    const BadBlockMgr::SchemeTable& t = BadBlockMgr::Registry();
    for (int i = 0; i < t.count; ++i) {
        // Leaves out the test schemes, whose keys start at kTestSchemeKey, but keeps entries with
        // the unlisted key although it may be larger.
        if (t.key[i] >= bbmtest::kTestSchemeKey && t.key[i] != bbm::kSchemeKeyUnlisted) continue;
        void* id = nullptr;
        const char* name = nullptr;
        // The query stores the id itself in the pointer-sized slot; it is turned back into a
        // number below and never dereferenced. Entries without a function, or whose query fails,
        // are skipped.
        if (!t.fn[i] || !t.fn[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, &id)) continue;
        BadBlockMgr::BBSchemeGetName(t.fn[i], &name);
        out.push_back(Registered{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)), name ? name : ""});
    }
    return out;
}

// The result points into the caller's vector and lasts as long as its elements stay put. The first
// match wins; null means the id has no row.
const Row* FindRow(const std::vector<Row>& rows, uint32_t id) {
    for (const Row& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

// Empty lines are dropped, so "A=1\n\nB=2\n" gives two entries.
std::vector<std::string> SettingLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace conform
