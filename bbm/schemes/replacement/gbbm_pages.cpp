#include "bbm/schemes/replacement/gbbm_pages.h"

#include <algorithm>
#include <cstring>

#include "bbm/codes/EccGen.h"
#include "core/include/ByteOrder.h"

namespace gbbm {

namespace {
const uint8_t kMapStart[4] = {0xFE, 0xFC, 0x01, 0x00};
const uint8_t kFeFfFf[3] = {0xFE, 0xFF, 0xFF};
// The host option: 16-bit words arrive high byte first.
constexpr int kOptionWordsHighFirst = 8;
const uint8_t kSpare2K[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};

// Copies what of src fits below `room` bytes of dst.
void CopyBounded(uint8_t* dst, uint32_t room, const uint8_t* src, uint32_t n) {
    std::memcpy(dst, src, std::min(room, n));
}
}  // namespace

void WritePcbHeader(uint8_t* main, bool locked, uint32_t pcb_block) {
    std::memcpy(main, locked ? "LOCKPCHD" : "ULOCKPCH", 8);
    store_le16(main + 8, 1);
    store_le16(main + 10, static_cast<uint16_t>(pcb_block));
    std::memset(main + 12, 0x00, 8);
}

uint32_t WritePcbMap(uint8_t* main, uint32_t main_bytes, uint32_t sectors, const BadBlkEntry* list, uint32_t listed,
                     MapSelect select, uint32_t rba_start) {
    sectors = std::min(sectors, main_bytes / kSectorBytes);
    for (uint32_t s = 0; s < sectors; ++s) std::memcpy(main + kSectorBytes * s, kMapStart, 4);
    const uint32_t room = sectors * kMapEntriesPerSector;
    uint32_t n = 0;
    for (uint32_t i = 0; i < listed && n < room; ++i) {
        const BadBlkEntry& e = list[i];
        if (e.block < select.lo || e.block >= select.hi) continue;
        uint8_t* at = main + kSectorBytes * (n / kMapEntriesPerSector) + 4 + 4 * (n % kMapEntriesPerSector);
        store_le16(at, static_cast<uint16_t>(e.block));
        store_le16(at + 2, static_cast<uint16_t>(e.companion - rba_start));
        ++n;
    }
    return n;
}

void WriteSpare512(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, SpecialBlock kind, const SpareNumbers& n) {
    if (kind == kPartitionPage) return;
    uint8_t form[16];
    std::memset(form, 0xFF, sizeof form);
    uint8_t* run = form;
    if (kind == kUnlockedHeader || kind == kLockedHeader || kind == kUnlockedMap) {
        uint32_t number = n.rba_start * n.pages_per_blk;
        if (kind == kLockedHeader) number = (n.dev_blocks - 1) * n.pages_per_blk;
        if (kind == kUnlockedMap) number += 2;
        store_le24(form, number);
        run = form + 3;
    }
    std::memcpy(run, kFeFfFf, 3);
    EccGen3To(page, false, run + 3);
    run[6] = 0x00;
    run[7] = 0x00;
    CopyBounded(page + main_bytes, spare_bytes, form, sizeof form);
}

void WriteSpare1K16(uint8_t* spare, uint32_t spare_bytes) {
    if (spare_bytes > 5) spare[5] = 0xFE;
    if (spare_bytes > 21) spare[21] = 0xFE;
}

void WriteSpare2K(uint8_t* spare, uint32_t spare_bytes) { CopyBounded(spare, spare_bytes, kSpare2K, 8); }

void Compose2K(uint8_t* work, uint32_t main_bytes, const Piece pieces[4]) {
    for (uint32_t u = 0; u < 4; ++u) {
        const Piece& p = pieces[u];
        uint8_t* sector = work + kSectorBytes * u;
        uint8_t* group = work + main_bytes + kGroupBytes * u;
        if (p.sector != nullptr) std::memmove(sector, p.sector, kSectorBytes);
        if (p.group != nullptr) std::memmove(group, p.group, kGroupBytes);
        if (p.ecc) EccGen3To(sector, true, group + 8);
    }
}

void Compose1K16(uint8_t* work, const uint8_t* x, uint32_t page_bytes) {
    std::memcpy(work, x, page_bytes);
    std::memcpy(work + kSectorBytes, x, kSectorBytes);
}

void ArrangeHeaderV2(uint8_t* work, uint32_t main_bytes, const uint8_t* h, const uint8_t* blank) {
    const uint8_t* hg = h + main_bytes;
    const uint8_t* bg = blank + main_bytes;
    const Piece pieces[4] = {{h, hg}, {h, hg}, {blank, bg}, {blank, bg}};
    Compose2K(work, main_bytes, pieces);
}

void ArrangeMapV2(uint8_t* work, uint32_t main_bytes, const uint8_t* m, const uint8_t* blank) {
    const uint8_t* mg = m + main_bytes;
    const Piece pieces[4] = {{m, mg}, {m, mg}, {blank, mg}, {blank, mg}};
    Compose2K(work, main_bytes, pieces);
    std::memcpy(work + 2 * kSectorBytes, m, 4);
    std::memcpy(work + 3 * kSectorBytes, m, 4);
}

void ArrangeV22(uint8_t* work, uint32_t main_bytes, const uint8_t* a, uint32_t a_offset, const uint8_t* b,
                uint32_t b_offset, const uint8_t* blank) {
    const Piece pa{a + a_offset, a + main_bytes, a != blank};
    const Piece pb{b + b_offset, b + main_bytes, b != blank};
    const Piece pieces[4] = {pa, pa, pb, pb};
    Compose2K(work, main_bytes, pieces);
}

void WriteXsrPartitionPage(uint8_t* main, uint32_t version, const uint8_t* records, uint32_t n) {
    n = std::min(n, kMaxPartitions);
    std::memcpy(main, "XSRPARTI", 8);
    store_le32(main + 8, version);
    store_le32(main + 12, n);
    std::memcpy(main + 16, records, kPartitionRecordBytes * n);
}

void WriteEpiaPage(uint8_t* main, uint32_t id, uint32_t size, const uint8_t inf[kEpiaInfBytes]) {
    store_le32(main, id);
    store_le32(main + 4, size);
    std::memcpy(main + 8, inf, kEpiaInfBytes);
}

bool TargetSwap(const BadBlockMgr& mgr) {
    return mgr.DevWordSize() == 2 && !mgr.FlashApi()->OptionGet(kOptionWordsHighFirst);
}

void ToTargetOrder(const BadBlockMgr& mgr, uint8_t* buf, uint32_t bytes) {
    if (!TargetSwap(mgr)) return;
    for (uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(buf[i], buf[i + 1]);
}

}  // namespace gbbm
