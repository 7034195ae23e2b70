/*
 * Lays out the Voicemate2 device: runs of consecutive good blocks after a management block, fixed
 * areas, and regions counted down from the upper end. Initialize checks the geometry, assigns
 * work-space slots and fetches the image blocks that contain address tables. NewDevices resets the
 * management page and gives every socket fresh copies of those blocks. After a scan, FindRuns
 * places the runs and region pairs, WriteMgmt records them, and the patch steps rewrite block
 * addresses in the copies. Map reads the placements FindRuns stored, so patching, translation and
 * the capacity check depend on that order.
 */
#include "bbm/schemes/table_page/Voicemate2Layout.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"

namespace bbm {

// For n = 128 the 7 index bits give 14 line parities, 8 in the low byte and 6 in the next. For n =
// 4 there are 2 index bits and 4 parities, all in the low byte.
uint32_t Voicemate2Ecc(const uint8_t* data, uint32_t n) {
    const HammingParts h(data, n);
    const uint32_t b1 = h.cpBits();
    // Line parities of index bits 0..6 (n = 128) or 0..1 (n = 4); the rest are 0.
    const uint32_t b2 = n > 4 ? (h.pairByte(4) & 0x3Fu) : 0;
    const uint32_t b3 = n > 4 ? h.pairByte(0) : (h.pairByte(0) & 0x0Fu);
    return (b1 << 16) | (b2 << 8) | b3;
}

namespace {

constexpr uint32_t kMgmtEcc1 = 124;
constexpr uint32_t kMgmtEcc2 = 252;
// The blocks of each region held in the work space, from its base.
constexpr uint32_t kRegionHeld[6] = {0, 1, 2, 3, 68, 69};

// Passes NO_BLOCK through, so a run that was not found cannot turn into a plausible block number.
uint32_t Plus(uint32_t v, uint32_t k) { return v == NO_BLOCK ? NO_BLOCK : v + k; }

}  // namespace

// Regions are anchored at their upper end, so a change in their number moves the base of region 0.
uint32_t Voicemate2Layout::RegionBase(const BadBlockMgr& mgr, uint32_t m) const {
    return RegionsEnd(mgr) - kRegionBlocks * m_regions + kRegionBlocks * m;
}

// On a smaller device the regions would reach down into the last fixed area.
uint32_t Voicemate2Layout::MinDevBlocks() const {
    return m_v.area_starts[Voicemate2Variant::kAreas - 1] + m_v.tail + kRegionBlocks * m_regions;
}

// First logical block after the runs. Seven pairs and a triple, for example, end 17 blocks above
// kMgmtBlock.
uint32_t Voicemate2Layout::RunsEnd() const {
    uint32_t end = kMgmtBlock;
    for (uint32_t k = 0; k < m_v.runs; ++k) end += m_v.run_lengths[k];
    return end;
}

uint32_t Voicemate2Layout::AreasIndex() const {
    // Indices 0 and 1, each run's start (and end, for more than one block),
    // then the last run's end once more.
    uint32_t i = 2;
    // Eight runs longer than one block give 2 + 16 + 1 = 19. A single block, seven pairs and two
    // quads give 2 + 1 + 18 + 1 = 22. WriteMgmt must advance its index in the same way.
    for (uint32_t k = 0; k < m_v.runs; ++k) i += m_v.run_lengths[k] > 1 ? 2 : 1;
    return i + 1;
}

void Voicemate2Layout::AddHeld(uint32_t block, uint32_t src, const uint32_t copy[MAX_SOCKET_NUM]) {
    if (m_held_count >= kMaxHeld) return;
    Held& h = m_held[m_held_count++];
    h.block = block;
    h.src_slot = static_cast<uint16_t>(src);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) h.copy_slot[s] = static_cast<uint16_t>(copy[s]);
}

const Voicemate2Layout::Held* Voicemate2Layout::FindHeld(uint32_t block) const {
    for (uint32_t i = 0; i < m_held_count; ++i) {
        if (m_held[i].block == block) return &m_held[i];
    }
    return nullptr;
}

void Voicemate2Layout::Initialize(BadBlockMgr& mgr, const char* file) {
    const uint32_t d = mgr.DevBlocks();
    if (d < MinDevBlocks()) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "Voicemate2: device too small, needs at least %d blocks",
                      static_cast<int>(MinDevBlocks()));
        mgr.Raise(553, __LINE__, file, msg);
    }
    m_mb = mgr.MainBytes() * mgr.PagesPerBlk();
    m_wb = mgr.PageBytes() * mgr.PagesPerBlk();
    // Every block address, the device end included, is a 32-bit byte address.
    if (m_mb == 0 || uint64_t{d} * m_mb > 0xFFFFFFFFu) mgr.Raise(553, __LINE__, file, "Not supported NAND GEOMETRY ");
    // The page holds the list from byte 256, 4 bytes an entry, 200 at most.
    if (mgr.BlkBadMax() > kMaxList || 256 + uint64_t{4} * mgr.BlkBadMax() > mgr.PageBytes()) {
        mgr.Raise(553, __LINE__, file, "Parameter out of range: BB: max allowed");
    }
    // One management page per socket, since the runs and the bad-block list differ between
    // sockets.
    m_mgmt.Ensure(mgr, mgr.PageBytes(), Source::kHostMemory);
    m_work_space_p = WorkSpaceRequire(mgr, WorkSpaceSlots() * m_wb);

    m_held_count = 0;
    uint32_t copy[MAX_SOCKET_NUM];
    // The run tables are entered first, two entries each, then six entries per region. AfterScan
    // and PatchRegionTables compute indices into m_held from this order.
    for (uint32_t t = 0; t < m_v.run_table_count; ++t) {
        const Voicemate2Variant::RunTable& rt = m_v.run_tables[t];
        for (uint32_t k = 0; k < 2; ++k) {
            // A run table takes ten slots: two for the image's blocks, then two per socket. From
            // slot 90 the sources are 90 and 91, and socket 3 gets 98 and 99.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s] = rt.slot + 2 + 2 * s + k;
            AddHeld(rt.block + k, rt.slot + k, copy);
        }
    }
    const uint32_t first = m_v.region_first_slot;
    for (uint32_t m = 0; m < m_regions; ++m) {
        for (uint32_t k = 0; k < 6; ++k) {
            // A region takes 30 slots, six sources and six per socket. With a first slot of 0,
            // region 1, socket 2, k = 4 is slot 30 + 18 + 4 = 52.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s] = first + 30 * m + 6 * (s + 1) + k;
            AddHeld(RegionBase(mgr, m) + kRegionHeld[k], first + 30 * m + k, copy);
        }
    }
    // Only the source slots are filled here; the sockets' copies are made in NewDevices.
    for (uint32_t i = 0; i < m_held_count; ++i) {
        ImageFetch(mgr, uint64_t{m_held[i].block} * m_wb, Slot(m_held[i].src_slot), m_wb);
    }
    // The management block is programmed whatever was selected, because its page 0 is composed
    // here.
    SelectRange(mgr, kSelectProgram, kMgmtBlock, kMgmtBlock, true);
    SelectCommit(mgr);
}

// Stores a block's byte address, big-endian, in one of three index ranges. Index 19 goes to byte
// 86, 103 to byte 140 and 205 to byte 276. The ranges leave bytes 124 to 127 and 252 to 255 to the
// check codes as long as the indices stay low enough.
void Voicemate2Layout::PutIndex(uint8_t* page, uint32_t index, uint32_t block) const {
    uint32_t off = 0;
    if (index < 100) {
        off = 10 + 4 * index;
    } else if (index < 200) {
        off = 128 + 4 * (index - 100);
    } else {
        off = 256 + 4 * (index - 200);
    }
    // A block the socket does not have stays erased.
    if (block == NO_BLOCK) return;
    store_be32(page + off, block * m_mb);
}

void Voicemate2Layout::NewDevices(BadBlockMgr& mgr) {
    const uint32_t d = mgr.DevBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* p = m_mgmt.Page(s);
        if (p == nullptr) continue;
        // PutIndex writes nothing for NO_BLOCK, so the page must start out as 0xFF for such
        // entries to read as erased.
        std::memset(p, 0xFF, m_mgmt.Bytes());
        // Ten characters without a terminator; index 0 starts at byte 10, right behind them.
        std::memcpy(p, "Voicemate2", 10);
        PutIndex(p, 1, kMgmtBlock);
        // Each area start but the last is followed by its first good block,
        // which the scan fills in.
        uint32_t i = AreasIndex();
        for (uint32_t a = 0; a < Voicemate2Variant::kAreas; ++a, i += 2) PutIndex(p, i, m_v.area_starts[a]);
        // After the loop i is two past the last area's index, so the tail's start and the device
        // end take the two indices behind that area.
        if (m_v.tail != 0) {
            PutIndex(p, i - 1, d - m_v.tail);
            PutIndex(p, i, d);
        }
    }
    if (m_work_space_p == nullptr) return;
    // Patching changes a copy only where a block moved, so copies for new devices must start from
    // the untouched image.
    for (uint32_t i = 0; i < m_held_count; ++i) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::memcpy(Slot(m_held[i].copy_slot[s]), Slot(m_held[i].src_slot), m_wb);
        }
    }
}

// Places the runs one after another, each searched from the end of the one before. With pairs
// starting at block 65 and block 66 bad, the first pair is 67 and 68, and the next search starts
// at 69. Once a run is not found, the later ones get NO_BLOCK as well.
void Voicemate2Layout::FindRuns(const BadBlockMgr& mgr, int s) {
    uint32_t* r = m_dyn_start[s];
    uint32_t from = kMgmtBlock;
    for (uint32_t k = 0; k < m_v.runs; ++k) {
        const uint32_t n = m_v.run_lengths[k];
        r[k] = from == NO_BLOCK ? NO_BLOCK : FirstRun(mgr, s, n, from, m_v.run_ceil);
        from = Plus(r[k], n);
    }
    for (uint32_t m = 0; m < m_regions; ++m) {
        const uint32_t base = RegionBase(mgr, m);
        // Each region needs two pairs of good blocks within its first 68 blocks; the second is
        // searched behind the first.
        const uint32_t a = FirstRun(mgr, s, 2, base, base + 68);
        m_region_pairs[s][m][0] = a;
        m_region_pairs[s][m][1] = a == NO_BLOCK ? NO_BLOCK : FirstRun(mgr, s, 2, a + 2, base + 68);
    }
}

// Offsets 0 to 3 are the two pairs, 4 to 67 follow the second pair, and the rest walk separately
// from base + 68. If only base + 1 is bad, the pairs start at base + 2 and base + 4, and offset 4
// maps to base + 6. Offset 66 would then reach base + 68, the limit, and has no block.
uint32_t Voicemate2Layout::RegionMap(const BadBlockMgr& mgr, int s, uint32_t m, uint32_t c) const {
    const uint32_t base = RegionBase(mgr, m);
    const uint32_t a = m_region_pairs[s][m][0];
    const uint32_t b = m_region_pairs[s][m][1];
    if (c < 2) return a == NO_BLOCK ? NO_BLOCK : a + c;
    if (c < 4) return b == NO_BLOCK ? NO_BLOCK : b + c - 2;
    if (c < 68) return b == NO_BLOCK ? NO_BLOCK : WalkOrNone(mgr, s, b + 2 + c - 4, b + 2, base + 68);
    return WalkOrNone(mgr, s, base + c, base + 68, base + kRegionBlocks);
}

// The tests run in ascending order and each relies on the ones before: lb - first and lb - r0
// cannot go below zero. Bad blocks are skipped within a range, so a shortage in one area does not
// move the next.
uint32_t Voicemate2Layout::Map(const BadBlockMgr& mgr, int s, uint32_t lb) const {
    const uint32_t d = mgr.DevBlocks();
    const uint32_t r0 = RegionBase(mgr, 0);
    if (lb >= d) return NO_BLOCK;
    if (lb == 0) return NthGoodUp(mgr, s, 0, 0, d);
    if (lb < kMgmtBlock) return WalkOrNone(mgr, s, lb, 1, kMgmtBlock);
    uint32_t first = kMgmtBlock;
    for (uint32_t k = 0; k < m_v.runs; ++k) {
        if (lb < first + m_v.run_lengths[k]) return Plus(m_dyn_start[s][k], lb - first);
        first += m_v.run_lengths[k];
    }
    // The target never reads these: no block rather than all on the fixed block.
    if (lb < m_v.run_ceil) return NO_BLOCK;
    // The fixed block maps to itself without a look at the bad-block list.
    if (lb == m_v.run_ceil) return m_v.run_ceil;
    for (uint32_t a = 0; a < Voicemate2Variant::kAreas; ++a) {
        const uint32_t end = a + 1 < Voicemate2Variant::kAreas ? m_v.area_starts[a + 1] : r0;
        if (lb < end) return WalkOrNone(mgr, s, lb, m_v.area_starts[a], end);
    }
    if (lb < RegionsEnd(mgr)) return RegionMap(mgr, s, (lb - r0) / kRegionBlocks, (lb - r0) % kRegionBlocks);
    return WalkOrNone(mgr, s, lb, RegionsEnd(mgr), d);
}

void Voicemate2Layout::WriteMgmt(const BadBlockMgr& mgr, int s) {
    uint8_t* p = m_mgmt.Page(s);
    if (p == nullptr) return;
    const uint32_t d = mgr.DevBlocks();
    const uint32_t* r = m_dyn_start[s];
    auto good = [&](uint32_t from) { return from == NO_BLOCK ? NO_BLOCK : NthGoodUp(mgr, s, 0, from, d); };
    // Indices 0 and 1 form a pair: the first good block from 1 upwards, and the management block
    // entered by NewDevices.
    PutIndex(p, 0, good(1));
    uint32_t i = 2;
    uint32_t end = NO_BLOCK;
    for (uint32_t k = 0; k < m_v.runs; ++k) {
        const uint32_t n = m_v.run_lengths[k];
        PutIndex(p, i++, r[k]);
        end = Plus(r[k], n);
        // A one-block run stores no end, which is why AreasIndex counts one index for it.
        if (n > 1) PutIndex(p, i++, end);
    }
    PutIndex(p, i, end);
    for (uint32_t a = 0; a + 1 < Voicemate2Variant::kAreas; ++a) {
        PutIndex(p, AreasIndex() + 2 * a + 1, good(m_v.area_starts[a]));
    }
    // The code field lies inside the 128 bytes it protects, so it is reset to 0xFF first;
    // otherwise a code left by an earlier scan would enter the new one. Entries below index 100
    // must be complete by now.
    std::memset(p + kMgmtEcc1, 0xFF, 4);
    store_be32(p + kMgmtEcc1, Voicemate2Ecc(p, 128));
    for (uint32_t m = 0; m < m_regions; ++m) {
        // Six indices per region: both pairs, base + 68, the first two good blocks from there, and
        // the region's end.
        const uint32_t base = RegionBase(mgr, m);
        PutIndex(p, 100 + 6 * m, m_region_pairs[s][m][0]);
        PutIndex(p, 101 + 6 * m, m_region_pairs[s][m][1]);
        PutIndex(p, 102 + 6 * m, base + 68);
        const uint32_t g = good(base + 68);
        PutIndex(p, 103 + 6 * m, g);
        PutIndex(p, 104 + 6 * m, good(Plus(g, 1)));
        PutIndex(p, 105 + 6 * m, base + kRegionBlocks);
    }
    // The second code covers bytes 128 to 255, so it follows the region entries. The bad-block
    // list from byte 256 is outside both codes.
    std::memset(p + kMgmtEcc2, 0xFF, 4);
    store_be32(p + kMgmtEcc2, Voicemate2Ecc(p + 128, 128));
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t n = mgr.Listed(s) < kMaxList ? mgr.Listed(s) : kMaxList;
    for (uint32_t k = 0; k < n; ++k) PutIndex(p, 200 + k, list[k].block);
}

// Treats each word of the table block as a big-endian byte address and moves it to the block the
// socket really uses, keeping the offset within the block. With m_mb = 0x20000, 0x00A40123 lies in
// block 82; moved to block 84 it becomes 0x00A80123. A null target means that Map decides;
// otherwise the words that name a device block go to the given block of the socket.
void Voicemate2Layout::PatchTable(const BadBlockMgr& mgr, const Held& table, const Held& ecc,
                                  const uint32_t target[MAX_SOCKET_NUM]) {
    const uint32_t d = mgr.DevBlocks();
    const uint8_t* src = Slot(table.src_slot);
    for (uint32_t off = 0; off + 4 <= m_wb; off += 4) {
        // Read from the source and not from a copy, since a copy may already hold translated
        // addresses.
        const uint32_t w = load_be32(src + off);
        if (w == 0xFFFFFFFFu) continue;
        const uint32_t g = w / m_mb;
        // Image data that names no block of the device is left as it is.
        if (g >= d) continue;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const uint32_t t = target != nullptr ? target[s] : Map(mgr, s, g);
            if (t == NO_BLOCK || t == g) continue;
            uint8_t* word = Slot(table.copy_slot[s]) + off;
            store_be32(word, w % m_mb + t * m_mb);
            // The word's code sits at the same offset in the companion block. An unchanged word
            // keeps the code from the image.
            store_be32(Slot(ecc.copy_slot[s]) + off, Voicemate2Ecc(word, 4));
        }
    }
}

void Voicemate2Layout::PatchRegionTables(const BadBlockMgr& mgr) {
    // Positions among a region's six held blocks, not block offsets: tables 0 and 1 have their
    // codes in 2 and 3, and the table at region block 68 has its codes in block 69.
    static const uint32_t kTable[3] = {0, 1, 4};
    static const uint32_t kEcc[3] = {2, 3, 5};
    for (uint32_t m = 0; m < m_regions; ++m) {
        // The region's six held blocks follow the run-table blocks in m_held.
        const Held* region = &m_held[2 * m_v.run_table_count + 6 * m];
        for (uint32_t t = 0; t < 3; ++t) PatchTable(mgr, region[kTable[t]], region[kEcc[t]], nullptr);
    }
}

// Fails an active socket when a selected logical block has no physical one, with a single report
// per socket.
void Voicemate2Layout::CapacityCheck(const BadBlockMgr& mgr, FailTally& tally) const {
    const uint32_t d = mgr.DevBlocks();
    const uint16_t active = ActiveDUTMaskGet();
    FlashProgAPI* api = mgr.FlashApi();
    // The blocks between the runs and the fixed block have none on purpose.
    const uint32_t gap_lo = RunsEnd();
    const uint32_t gap_hi = m_v.run_ceil - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active & (1u << s)) == 0) continue;
        for (uint32_t lb = 0; lb < d; ++lb) {
            if (lb >= gap_lo && lb <= gap_hi) continue;
            if (Map(mgr, s, lb) != NO_BLOCK || !api->SectorEnableGet(1, lb)) continue;
            char line[96];
            std::snprintf(line, sizeof line, "Not enough good blocks on Skt%d, need:%d good blocks",
                          static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)),
                          static_cast<int>(d - (gap_hi - gap_lo + 1)));
            tally.add(ReportSocketFailed(mgr, s, line));
            break;
        }
    }
}

int Voicemate2Layout::AfterScan(BadBlockMgr& mgr) {
    // This must finish for all sockets before patching, because PatchTable calls Map for every
    // socket.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        FindRuns(mgr, s);
        WriteMgmt(mgr, s);
    }
    if (m_work_space_p != nullptr) {
        PatchRegionTables(mgr);
        uint32_t t[MAX_SOCKET_NUM];
        for (uint32_t k = 0; k < m_v.run_table_count; ++k) {
            // The run's first two blocks hold the table and its codes, so the addresses are
            // pointed at its third block. If the run was not found, the words stay unchanged.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) t[s] = Plus(m_dyn_start[s][m_v.run_tables[k].run], 2);
            PatchTable(mgr, m_held[2 * k], m_held[2 * k + 1], t);
        }
    }
    FailTally tally;
    CapacityCheck(mgr, tally);
    return tally.result;
}

bool Voicemate2Layout::PageData(const BadBlockMgr& mgr, uint32_t block, uint32_t page,
                                BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) const {
    // Block 0 and the management block share the same page 0. Their other pages come from the
    // image unless the block is held.
    if (page == 0 && (block == 0 || block == kMgmtBlock)) {
        m_mgmt.HandOut(mode, pointer);
        return true;
    }
    const Held* h = FindHeld(block);
    if (h == nullptr || m_work_space_p == nullptr || page >= mgr.PagesPerBlk()) return false;
    mode = BadBlockMgr::DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = Slot(h->copy_slot[s]) + page * mgr.PageBytes();
    return true;
}

void Voicemate2Scheme::Initialize() {
    // The layout goes first, so a device it refuses is reported before the base is set up.
    m_layout.Initialize(*this, SchemeFile());
    BadBlockMgr::Initialize();
}

void Voicemate2Scheme::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_layout.NewDevices(*this);
}

int Voicemate2Scheme::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    // After a failed base scan the runs, management pages and patched copies stay as they were.
    if (r != 0) return r;
    return m_layout.AfterScan(*this);
}

void Voicemate2Scheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_layout.Map(*this, s, logical);
}

}  // namespace bbm
