/*
 * Lays out a bad-block table for each socket in the caller's work space and finds the blocks that
 * are to hold its two copies. Prefill must come first, because Build writes only the first 20
 * header bytes, the pairs of listed blocks and the codes, and relies on the earlier fill for the
 * rest. The codes go in last, since they are computed over the finished pages.
 */
#include "bbm/tables/SgBbtTables.h"

#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/Bbt2Map.h"
#include "core/include/ByteOrder.h"

// Bits 0..2 hold cp(1), cp(3) and cp(5), bits 3..10 the x values, bits 12 and 13 cp(0) and cp(2).
// A tail shorter than 256 bytes gets no code.
uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* out, uint32_t length) {
    for (uint32_t off = 0; off + 256 <= length; off += 256) {
        const HammingParts h(data + off, 256);
        uint32_t v = h.cp(1) | (h.cp(3) << 1) | (h.cp(5) << 2);
        for (int k = 0; k < 8; ++k) v |= h.x(k) << (3 + k);
        v |= (h.cp(0) << 12) | (h.cp(2) << 13);
        // Bit 15 is the parity of bits 1..10 and 13; bits 0 and 12 stay out of it. With cp(2)
        // alone set, v is 0x2000, p is 1 and the result is 0xA000.
        uint32_t p = 0;
        for (int b = 1; b <= 10; ++b) p ^= (v >> b) & 1u;
        p ^= (v >> 13) & 1u;
        v |= p << 15;
        *out++ = static_cast<uint16_t>(v);
    }
    return out;
}

namespace bbm {

bool SgBbtTables::GeometryFits(const BadBlockMgr& mgr) {
    return mgr.PageSize() == kMainWords && mgr.SpareBytes() >= kCodeBytes &&
           uint64_t{mgr.DevBlocks()} <= uint64_t{4} * mgr.MainBytes();
}

void SgBbtTables::Prefill(const BadBlockMgr& mgr, uint8_t* ws) {
    const uint32_t pb = mgr.PageBytes();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t copy = 0; copy < 2; ++copy) {
            uint8_t* header = Page(mgr, ws, s, copy, 0);
            std::memset(header, 0x00, 31);
            std::memset(header + 31, 0xFF, pb - 31);
            std::memset(Page(mgr, ws, s, copy, 1), 0xFF, pb);
        }
    }
}

void SgBbtTables::SetMarkerInBBT0_and_BBT1(const BadBlockMgr& mgr, uint8_t* ws, uint8_t status, uint32_t block,
                                           uint32_t offset) {
    uint8_t* map = ws + offset;
    Bbt2Map::Set(map, block, status);
    // Copies the whole byte, so the pairs of the neighbouring blocks go along; block 9 sits in
    // byte 2.
    map[2 * mgr.PageBytes() + block / 4] = map[block / 4];
}

void SgBbtTables::Build(const BadBlockMgr& mgr, uint8_t* ws, int s) {
    const uint32_t listed = mgr.Listed(s);
    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* h = Page(mgr, ws, s, copy, 0);
        std::memcpy(h, "BBT", 4);
        store_le32(h + 4, 0);
        store_le32(h + 8, copy);
        store_le32(h + 12, 0x200);
        store_le32(h + 16, listed);
    }
    const uint32_t map_offset = static_cast<uint32_t>(Page(mgr, ws, s, 0, 1) - ws);
    const BadBlkEntry* list = mgr.List(s);
    for (uint32_t i = 0; i < listed && list != nullptr; ++i) {
        // Blocks outside the map page are not the device's; geometry keeps them out.
        if (uint64_t{list[i].block} < uint64_t{4} * mgr.MainBytes()) {
            SetMarkerInBBT0_and_BBT1(mgr, ws, 0, list[i].block, map_offset);
        }
    }
    for (uint32_t copy = 0; copy < 2; ++copy) {
        WriteCodes(mgr, Page(mgr, ws, s, copy, 0));
        WriteCodes(mgr, Page(mgr, ws, s, copy, 1));
    }
}

void SgBbtTables::WriteCodes(const BadBlockMgr& mgr, uint8_t* page) {
    const uint32_t main = mgr.MainBytes();
    uint8_t* spare = page + main;
    for (uint32_t i = 0; i < 8; ++i) {
        uint16_t v = 0;
        NAND_m_Ecc1Calculate(page + i * (main / 8), &v, 256);
        spare[2 * i] = static_cast<uint8_t>(v & 0xFF);
        spare[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

uint32_t SgBbtTables::TableBlock(const BadBlockMgr& mgr, int s, uint32_t copy) {
    // Without this check DevBlocks() - 1 would wrap to 0xFFFFFFFF.
    if (mgr.DevBlocks() == 0) return NO_BLOCK;
    return NthGoodDown(mgr, s, copy, mgr.DevBlocks() - 1, 0);
}

}  // namespace bbm
