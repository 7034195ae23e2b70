#include "bbm/Voicemate2Layout.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"

namespace bbm {

uint32_t Voicemate2Ecc(const uint8_t* data, uint32_t n) {
    const HammingParts h(data, n);
    const uint32_t b1 = h.cpBits();
    // Line parities of index bits 0..6 (n = 128) or 0..1 (n = 4); the rest are 0.
    const uint32_t b2 = n > 4 ? (h.pairByte(4) & 0x3Fu) : 0;
    const uint32_t b3 = n > 4 ? h.pairByte(0) : (h.pairByte(0) & 0x0Fu);
    return (b1 << 16) | (b2 << 8) | b3;
}

namespace {

// Runs of consecutive good blocks stay below the fixed block the gap after them leads to.
constexpr uint32_t kRunCeil51 = 192;
constexpr uint32_t kRunCeil65 = 128;
constexpr uint32_t kMgmtEcc1 = 124;
constexpr uint32_t kMgmtEcc2 = 252;

}  // namespace

uint32_t Voicemate2Layout::RegionBase(const BadBlockMgr& mgr, uint32_t m) const {
    const uint32_t d = mgr.DevBlocks();
    return m_variant == kV51 ? d - 1524 + kRegionBlocks * m : d - kRegionBlocks * m_regions + kRegionBlocks * m;
}

uint32_t Voicemate2Layout::MinDevBlocks() const {
    return m_variant == kV51 ? 2037 : 449 + kRegionBlocks * m_regions;
}

uint8_t* Voicemate2Layout::Slot(const BadBlockMgr&, uint32_t i) const {
    return m_work_space_p + uint64_t{i} * m_wb;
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

uint8_t* Voicemate2Layout::HeldCopy(const BadBlockMgr& mgr, uint32_t block, int s) const {
    const Held* h = FindHeld(block);
    return h != nullptr && m_work_space_p != nullptr ? Slot(mgr, h->copy_slot[s]) : nullptr;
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
    m_mgmt.Ensure(mgr, mgr.PageBytes(), Source::kHostMemory);
    m_work_space_p = WorkSpaceRequire(mgr, WorkSpaceSlots() * m_wb);

    m_held_count = 0;
    uint32_t copy[MAX_SOCKET_NUM];
    if (m_variant == kV51) {
        for (uint32_t k = 0; k < 2; ++k) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s] = 92 + 2 * s + k;
            AddHeld(79 + k, 90 + k, copy);
        }
    } else {
        for (uint32_t q = 0; q < 2; ++q) {
            for (uint32_t k = 0; k < 2; ++k) {
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s] = 10 * q + 2 + 2 * s + k;
                AddHeld(80 + 4 * q + k, 10 * q + k, copy);
            }
        }
    }
    static const uint32_t kRegionHeld[6] = {0, 1, 2, 3, 68, 69};
    const uint32_t first = m_variant == kV51 ? 0 : 20;
    for (uint32_t m = 0; m < m_regions; ++m) {
        for (uint32_t k = 0; k < 6; ++k) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s] = first + 30 * m + 6 * (s + 1) + k;
            AddHeld(RegionBase(mgr, m) + kRegionHeld[k], first + 30 * m + k, copy);
        }
    }
    for (uint32_t i = 0; i < m_held_count; ++i) {
        ImageFetch(mgr, uint64_t{m_held[i].block} * m_wb, Slot(mgr, m_held[i].src_slot), m_wb);
    }
    SelectRange(mgr, kSelectProgram, kMgmtBlock, kMgmtBlock, true);
    SelectCommit(mgr);
}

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
        std::memset(p, 0xFF, m_mgmt.Bytes());
        std::memcpy(p, "Voicemate2", 10);
        PutIndex(p, 1, kMgmtBlock);
        if (m_variant == kV51) {
            PutIndex(p, 19, 193);
            PutIndex(p, 21, 449);
            PutIndex(p, 23, 513);
            PutIndex(p, 24, d - 330);
            PutIndex(p, 25, d);
        } else {
            PutIndex(p, 22, 129);
            PutIndex(p, 24, 385);
            PutIndex(p, 26, 449);
        }
    }
    if (m_work_space_p == nullptr) return;
    for (uint32_t i = 0; i < m_held_count; ++i) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::memcpy(Slot(mgr, m_held[i].copy_slot[s]), Slot(mgr, m_held[i].src_slot), m_wb);
        }
    }
}

void Voicemate2Layout::FindRuns(const BadBlockMgr& mgr, int s) {
    uint32_t* r = m_dyn_start[s];
    auto after = [](uint32_t v, uint32_t step) { return v == NO_BLOCK ? NO_BLOCK : v + step; };
    auto run = [&](uint32_t n, uint32_t from, uint32_t ceil) {
        return from == NO_BLOCK ? NO_BLOCK : FirstRun(mgr, s, n, from, ceil);
    };
    if (m_variant == kV51) {
        r[0] = run(2, 65, kRunCeil51);
        for (int k = 1; k < 7; ++k) r[k] = run(2, after(r[k - 1], 2), kRunCeil51);
        r[7] = run(3, after(r[6], 2), kRunCeil51);
    } else {
        r[0] = NthGoodUp(mgr, s, 0, 65, kRunCeil65);
        r[1] = run(2, after(r[0], 1), kRunCeil65);
        for (int k = 2; k <= 7; ++k) r[k] = run(2, after(r[k - 1], 2), kRunCeil65);
        r[8] = run(4, after(r[7], 2), kRunCeil65);
        r[9] = run(4, after(r[8], 4), kRunCeil65);
    }
    for (uint32_t m = 0; m < m_regions; ++m) {
        const uint32_t base = RegionBase(mgr, m);
        const uint32_t a = FirstRun(mgr, s, 2, base, base + 68);
        m_region_pairs[s][m][0] = a;
        m_region_pairs[s][m][1] = run(2, after(a, 2), base + 68);
    }
}

uint32_t Voicemate2Layout::RegionMap(const BadBlockMgr& mgr, int s, uint32_t m, uint32_t c) const {
    const uint32_t base = RegionBase(mgr, m);
    const uint32_t a = m_region_pairs[s][m][0];
    const uint32_t b = m_region_pairs[s][m][1];
    if (c < 2) return a == NO_BLOCK ? NO_BLOCK : a + c;
    if (c < 4) return b == NO_BLOCK ? NO_BLOCK : b + c - 2;
    if (c < 68) return b == NO_BLOCK ? NO_BLOCK : WalkOrNone(mgr, s, b + 2 + c - 4, b + 2, base + 68);
    return WalkOrNone(mgr, s, base + c, base + 68, base + kRegionBlocks);
}

namespace {

uint32_t Plus(uint32_t v, uint32_t k) { return v == NO_BLOCK ? NO_BLOCK : v + k; }

}  // namespace

uint32_t Voicemate2Layout::Map(const BadBlockMgr& mgr, int s, uint32_t lb) const {
    const uint32_t d = mgr.DevBlocks();
    const uint32_t* r = m_dyn_start[s];
    const uint32_t r0 = RegionBase(mgr, 0);
    if (lb >= d) return NO_BLOCK;
    if (lb == 0) return NthGoodUp(mgr, s, 0, 0, d);
    if (lb <= 64) return WalkOrNone(mgr, s, lb, 1, 65);
    if (m_variant == kV51) {
        if (lb <= 78) return Plus(r[(lb - 65) / 2], (lb - 65) % 2);
        if (lb <= 81) return Plus(r[7], lb - 79);
        // The target never reads these: no block rather than all on block 192.
        if (lb < 192) return NO_BLOCK;
        if (lb == 192) return 192;
        if (lb <= 448) return WalkOrNone(mgr, s, lb, 193, 449);
        if (lb <= 512) return WalkOrNone(mgr, s, lb, 449, 513);
        if (lb < r0) return WalkOrNone(mgr, s, lb, 513, r0);
        if (lb < d - 330) return RegionMap(mgr, s, (lb - r0) / kRegionBlocks, (lb - r0) % kRegionBlocks);
        return WalkOrNone(mgr, s, lb, d - 330, d);
    }
    if (lb == 65) return r[0];
    if (lb <= 79) return Plus(r[(lb - 64) / 2], lb % 2);
    if (lb <= 83) return Plus(r[8], lb - 80);
    if (lb <= 87) return Plus(r[9], lb - 84);
    if (lb < 128) return NO_BLOCK;
    if (lb == 128) return 128;
    if (lb <= 384) return WalkOrNone(mgr, s, lb, 129, 385);
    if (lb <= 448) return WalkOrNone(mgr, s, lb, 385, 449);
    if (lb < r0) return WalkOrNone(mgr, s, lb, 449, r0);
    return RegionMap(mgr, s, (lb - r0) / kRegionBlocks, (lb - r0) % kRegionBlocks);
}

void Voicemate2Layout::Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = Map(mgr, s, logical);
}

void Voicemate2Layout::WriteMgmt(const BadBlockMgr& mgr, int s) {
    uint8_t* p = m_mgmt.Page(s);
    if (p == nullptr) return;
    const uint32_t d = mgr.DevBlocks();
    const uint32_t* r = m_dyn_start[s];
    auto good = [&](uint32_t from) { return from == NO_BLOCK ? NO_BLOCK : NthGoodUp(mgr, s, 0, from, d); };
    PutIndex(p, 0, good(1));
    if (m_variant == kV51) {
        for (uint32_t k = 0; k < 7; ++k) {
            PutIndex(p, 2 + 2 * k, r[k]);
            PutIndex(p, 3 + 2 * k, Plus(r[k], 2));
        }
        PutIndex(p, 16, r[7]);
        PutIndex(p, 17, Plus(r[7], 3));
        PutIndex(p, 18, Plus(r[7], 3));
        PutIndex(p, 20, good(193));
        PutIndex(p, 22, good(449));
    } else {
        PutIndex(p, 2, r[0]);
        for (uint32_t k = 1; k <= 7; ++k) {
            PutIndex(p, 1 + 2 * k, r[k]);
            PutIndex(p, 2 + 2 * k, Plus(r[k], 2));
        }
        PutIndex(p, 17, r[8]);
        PutIndex(p, 18, Plus(r[8], 4));
        PutIndex(p, 19, r[9]);
        PutIndex(p, 20, Plus(r[9], 4));
        PutIndex(p, 21, Plus(r[9], 4));
        PutIndex(p, 23, good(129));
        PutIndex(p, 25, good(385));
    }
    std::memset(p + kMgmtEcc1, 0xFF, 4);
    store_be32(p + kMgmtEcc1, Voicemate2Ecc(p, 128));
    for (uint32_t m = 0; m < m_regions; ++m) {
        const uint32_t base = RegionBase(mgr, m);
        PutIndex(p, 100 + 6 * m, m_region_pairs[s][m][0]);
        PutIndex(p, 101 + 6 * m, m_region_pairs[s][m][1]);
        PutIndex(p, 102 + 6 * m, base + 68);
        const uint32_t g = good(base + 68);
        PutIndex(p, 103 + 6 * m, g);
        PutIndex(p, 104 + 6 * m, good(Plus(g, 1)));
        PutIndex(p, 105 + 6 * m, base + kRegionBlocks);
    }
    std::memset(p + kMgmtEcc2, 0xFF, 4);
    store_be32(p + kMgmtEcc2, Voicemate2Ecc(p + 128, 128));
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t n = mgr.Listed(s) < kMaxList ? mgr.Listed(s) : kMaxList;
    for (uint32_t k = 0; k < n; ++k) PutIndex(p, 200 + k, list[k].block);
}

void Voicemate2Layout::PatchRegionTables(const BadBlockMgr& mgr) {
    const uint32_t d = mgr.DevBlocks();
    static const uint32_t kTable[3] = {0, 1, 4};
    static const uint32_t kEcc[3] = {2, 3, 5};
    for (uint32_t m = 0; m < m_regions; ++m) {
        // The region's six held blocks follow the run-table blocks in m_held.
        const Held* region = &m_held[(m_variant == kV51 ? 2 : 4) + 6 * m];
        for (uint32_t t = 0; t < 3; ++t) {
            const uint8_t* src = Slot(mgr, region[kTable[t]].src_slot);
            for (uint32_t off = 0; off + 4 <= m_wb; off += 4) {
                const uint32_t w = load_be32(src + off);
                if (w == 0xFFFFFFFFu) continue;
                const uint32_t g = w / m_mb;
                // Image data that names no block of the device is left as it is.
                if (g >= d) continue;
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                    const uint32_t p = Map(mgr, s, g);
                    if (p == NO_BLOCK || p == g) continue;
                    uint8_t* word = Slot(mgr, region[kTable[t]].copy_slot[s]) + off;
                    store_be32(word, w % m_mb + p * m_mb);
                    store_be32(Slot(mgr, region[kEcc[t]].copy_slot[s]) + off, Voicemate2Ecc(word, 4));
                }
            }
        }
    }
}

void Voicemate2Layout::PatchRunTable(const BadBlockMgr& mgr, uint32_t held, const uint32_t target[MAX_SOCKET_NUM]) {
    const uint32_t d = mgr.DevBlocks();
    const Held& table = m_held[held];
    const Held& ecc = m_held[held + 1];
    const uint8_t* src = Slot(mgr, table.src_slot);
    for (uint32_t off = 0; off + 4 <= m_wb; off += 4) {
        const uint32_t w = load_be32(src + off);
        if (w == 0xFFFFFFFFu) continue;
        const uint32_t g = w / m_mb;
        if (g >= d) continue;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const uint32_t t = target[s];
            if (t == NO_BLOCK || t == g) continue;
            uint8_t* word = Slot(mgr, table.copy_slot[s]) + off;
            store_be32(word, w % m_mb + t * m_mb);
            store_be32(Slot(mgr, ecc.copy_slot[s]) + off, Voicemate2Ecc(word, 4));
        }
    }
}

void Voicemate2Layout::CapacityCheck(const BadBlockMgr& mgr, FailTally& tally) const {
    const uint32_t d = mgr.DevBlocks();
    const uint16_t active = ActiveDUTMaskGet();
    FlashProgAPI* api = mgr.FlashApi();
    const uint32_t gap_lo = m_variant == kV51 ? 82 : 88;
    const uint32_t gap_hi = m_variant == kV51 ? 191 : 127;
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
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        FindRuns(mgr, s);
        WriteMgmt(mgr, s);
    }
    if (m_work_space_p != nullptr) {
        PatchRegionTables(mgr);
        uint32_t t[MAX_SOCKET_NUM];
        if (m_variant == kV51) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) t[s] = Plus(m_dyn_start[s][7], 2);
            PatchRunTable(mgr, 0, t);
        } else {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) t[s] = Plus(m_dyn_start[s][8], 2);
            PatchRunTable(mgr, 0, t);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) t[s] = Plus(m_dyn_start[s][9], 2);
            PatchRunTable(mgr, 2, t);
        }
    }
    FailTally tally;
    CapacityCheck(mgr, tally);
    return tally.result;
}

bool Voicemate2Layout::PageData(const BadBlockMgr& mgr, uint32_t block, uint32_t page,
                                BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) const {
    if (page == 0 && (block == 0 || block == kMgmtBlock)) {
        m_mgmt.HandOut(mode, pointer);
        return true;
    }
    const Held* h = FindHeld(block);
    if (h == nullptr || m_work_space_p == nullptr || page >= mgr.PagesPerBlk()) return false;
    mode = BadBlockMgr::DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = Slot(mgr, h->copy_slot[s]) + page * mgr.PageBytes();
    return true;
}

}  // namespace bbm
