#include "bbm/schemes/flashfx_monahans/FlashFxMapPage.h"

#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/TargetOrderScope.h"
#include "core/include/ByteOrder.h"

namespace bbm {

namespace {

const uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

uint32_t Parity32(uint32_t v) { return static_cast<uint32_t>(__builtin_parity(v)); }

}  // namespace

void InsertParityBit(const BadBlockMgr& mgr, uint32_t& value, int odd, int bit) {
    if (bit < 0 || bit > 31) mgr.Raise(553, __LINE__, mgr.SchemeFile(), "parity bit location invalid");
    const uint32_t ones = Parity32(value & ~(1u << bit));
    // Odd parity wants the bit set when the other bits are even.
    const bool set = odd == 1 ? ones == 0 : ones != 0;
    value = set ? (value | (1u << bit)) : (value & ~(1u << bit));
}

void InsertParityBit(const BadBlockMgr& mgr, uint16_t& value, int odd, int bit) {
    if (bit < 0 || bit > 15) mgr.Raise(553, __LINE__, mgr.SchemeFile(), "parity bit location invalid");
    uint32_t wide = value;
    InsertParityBit(mgr, wide, odd, bit);
    value = static_cast<uint16_t>(wide);
}

uint32_t DclEccGenerate(const uint8_t* data, uint32_t count) {
    const HammingParts h(data, count);
    uint32_t r = h.cpBits();
    for (int k = 0; k < 9; ++k) r |= (h.y(k) << (6 + 2 * k)) | (h.x(k) << (7 + 2 * k));
    r = ~r & 0x00FFFFFFu;
    return r | (h.parity ? 0xAA000000u : 0xFF000000u);
}

void FlashFx41SectorCode(const uint8_t* data, uint8_t out[3]) {
    const uint32_t r = DclEccGenerate(data, 512);
    out[0] = static_cast<uint8_t>(r >> 14);
    out[1] = static_cast<uint8_t>(r >> 6);
    out[2] = static_cast<uint8_t>(((r & 0x3Fu) << 2) | 3u);
}

uint32_t FlashFxMapPage::SizeCode(uint32_t s) {
    for (uint32_t k = 15; k <= 21; ++k) {
        if (s == (1u << k)) return k;
    }
    return s;
}

void FlashFxMapPage::Write(BadBlockMgr& mgr, uint8_t* page, const FlashFxFields& f, const uint32_t* map,
                           uint32_t count, int copy) {
    const uint32_t bytes = mgr.PageBytes();
    std::memset(page, 0xFF, bytes);
    uint32_t users = f.user_blocks;
    InsertParityBit(mgr, users, 1, 31);
    uint32_t size = f.size_code;
    InsertParityBit(mgr, size, 1, 15);
    uint32_t rba = f.rba_blocks;
    InsertParityBit(mgr, rba, 1, 15);

    const uint32_t entries = Entries(mgr.MainBytes());
    if (count > entries) count = entries;
    TargetOrderScope scope(mgr, page, bytes);
    std::memcpy(page, kSignature, sizeof kSignature);
    for (uint32_t at : {8u, 16u}) {
        store_le32(page + at, users);
        store_le16(page + at + 4, static_cast<uint16_t>(size));
    }
    store_le16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
    store_le16(page + 22, static_cast<uint16_t>(f.page_field));
    store_le16(page + 26, static_cast<uint16_t>(rba));
    store_le16(page + 28, static_cast<uint16_t>(rba));
    for (uint32_t k = 0; k < count; ++k) store_le32(page + kHeaderBytes + 4 * k, map[k]);
}

}  // namespace bbm
