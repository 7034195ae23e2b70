#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Monahans_BCH.h"
#include "bbm/codes/Monahans_ECC.h"
#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/TargetOrderScope.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm {

namespace {

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kSector = 512;
constexpr uint32_t kMagic = 0x524E;
constexpr uint32_t kMarked = 0xFFFF;
constexpr uint32_t kErasedBefore = 24;    // pages before the table page left erased, the table page included
constexpr uint32_t kCodeAt = 40;          // first sector code in the spare area
constexpr uint32_t kOnChipAt = 8;         // the device's own ECC bytes of sector j at 8 + 16j
constexpr uint32_t kBchMessage = 2080;    // main area and spare bytes 0..31
constexpr uint32_t kBchAt = 32;           // parity in the spare area
constexpr uint32_t kBchParity = 30;

const char* const kLargePageText = "Only Large page devices supportted by this BBM now";
const char* const kTableSpaceText = "No Enough space for the BB table\n";
const char* const kTooManyFormat = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";

[[noreturn]] void Refuse(const BadBlockMgr& mgr, uint16_t line, const char* text) {
    mgr.Raise(553, line, mgr.SchemeFile(), text);
}

void CheckGeometry(const BadBlockMgr& mgr) {
    // The sector codes fill spare bytes 40..63 and the boot-ROM message is the
    // whole main area only with 2048 + 64-byte pages.
    if (mgr.SpareBytes() != kSpareBytes || mgr.MainBytes() != kMainBytes) Refuse(mgr, __LINE__, kLargePageText);
}

// R from `name`: mandatory, at most the device, and its table inside the main area.
uint32_t ReadReserve(BadBlockMgr& mgr, const char* name) {
    char text[128];
    uint32_t r = 0;
    if (!mgr.FlashApi()->SFValueGet(name, &r)) {
        std::snprintf(text, sizeof text, "Missed Special Feature '%s'", name);
        Refuse(mgr, __LINE__, text);
    }
    if (r > mgr.DevBlocks()) {
        std::snprintf(text, sizeof text, "the value of '%s' is over range!", name);
        Refuse(mgr, __LINE__, text);
    }
    if (4ull * r + 4 >= mgr.MainBytes()) Refuse(mgr, __LINE__, kTableSpaceText);
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(r));
    return r;
}

}  // namespace

MonahansLayout ReadMonahansLayout(BadBlockMgr& mgr) {
    CheckGeometry(mgr);
    MonahansLayout l;
    l.reserved = ReadReserve(mgr, "MON: Number of Reserved blocks");
    uint32_t v = 0;
    if (mgr.FlashApi()->SFValueGet(BadBlockMgr::m_spec_func_spare_area_type, &v) && v != 0) {
        l.update_ecc = true;
        dbgprintf("Need to Update ECC field\n");
    }
    v = 0;
    l.fill_ff = mgr.FlashApi()->SFValueGet("MON: Force filling FF to reserved bad block tables", &v) && v == 1;
    uint32_t next = mgr.DevBlocks();
    if (mgr.FlashApi()->SFValueGet("MON: Next Block of Reserved Area", &next)) {
        // A pool reaching past the device or below block 0 has no blocks to give.
        if (next > mgr.DevBlocks() || next < l.reserved) {
            Refuse(mgr, __LINE__, "the value of 'MON: Next Block of Reserved Area' is over range!");
        }
    }
    l.end = next;
    l.start = next - l.reserved;
    return l;
}

MonahansLayout ReadBootRomLayout(BadBlockMgr& mgr) {
    CheckGeometry(mgr);
    MonahansLayout l;
    l.reserved = ReadReserve(mgr, BadBlockMgr::m_spec_func_RBA_size);
    l.update_ecc = true;
    l.post_found = true;
    uint32_t v = 0;
    if (mgr.FlashApi()->SFValueGet("Reserved block direction", &v)) l.top_down = v == 1;
    l.end = mgr.DevBlocks();
    l.start = l.end - l.reserved;
    if (mgr.FlashApi()->SFValueGet(BadBlockMgr::m_spec_func_RBA_start, &v)) {
        if (v >= mgr.DevBlocks()) Refuse(mgr, __LINE__, "the value of 'RBA area: Start block' is over range!");
        l.start = v;
        if (static_cast<uint64_t>(v) + l.reserved < mgr.DevBlocks()) l.end = v + l.reserved;
    }
    return l;
}

void MonahansTablePage::Begin(BadBlockMgr& mgr, const char* class_name) {
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", class_name, static_cast<int>(mgr.DevWordSize()));
    mgr.BadBlockMgr::Initialize();
}

void MonahansTablePage::Initialize(BadBlockMgr& mgr, const MonahansVariant& v) {
    Begin(mgr, v.name);
    Setup(mgr, v.read(mgr), v.spare);
}

void MonahansTablePage::Setup(BadBlockMgr& mgr, const MonahansLayout& layout, const MonahansSpareWriter& spare) {
    layout_ = layout;
    spare_ = spare;
    const uint32_t dev = mgr.DevBlocks();
    const uint32_t top = dev - layout_.reserved;
    SelectRange(mgr, kSelectProgram, top, dev - 1, false);
    // A moved pool is no image area either, or its blocks would hold image
    // blocks and replacements at once.
    if (layout_.start < top) SelectRange(mgr, kSelectProgram, layout_.start, (layout_.end < top ? layout_.end : top) - 1, false);
    SelectCommit(mgr);

    Release(mgr);
    const uint32_t repl_bytes = layout_.reserved > 0 ? 4 * layout_.reserved : 4;
    for (uint8_t*& r : repl_) {
        r = AllocBytes(mgr, repl_bytes, Source::kHostMemory);
        if (r == nullptr) Refuse(mgr, __LINE__, kNoMemoryText);
        std::memset(r, 0xFF, repl_bytes);
    }
    pages_.Ensure(mgr, mgr.PageBytes(), Source::kHostMemory, kNoMemoryText, mgr.SchemeFile());
    pages_.Fill(0xFF);
}

void MonahansTablePage::Release(const BadBlockMgr& mgr) {
    for (uint8_t*& r : repl_) {
        ReleaseBytes(mgr, r, Source::kHostMemory);
        r = nullptr;
    }
    pages_.Release(mgr);
}

uint32_t MonahansTablePage::NumBlocksProg(const BadBlockMgr& mgr) const {
    const uint32_t user = mgr.DevBlocks() - layout_.reserved;
    return mgr.ImgBlocks() < user ? mgr.ImgBlocks() : user;
}

uint32_t MonahansTablePage::Replacement(int s, uint32_t k) const {
    if (repl_[s] == nullptr || k >= layout_.reserved) return NO_BLOCK;
    return load_le32(repl_[s] + 4 * k);
}

int MonahansTablePage::Rebuild(BadBlockMgr& mgr) {
    failed_.Clear();
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (layout_.post_found) dbgprintf("m_usBadBlkFound[skt] %d", static_cast<int>(mgr.Found(s)));
        BuildSocket(mgr, s, tally);
    }
    return tally.result;
}

void MonahansTablePage::BuildSocket(BadBlockMgr& mgr, int s, FailTally& tally) {
    const uint32_t n = mgr.Listed(s);
    const uint32_t r_count = layout_.reserved;
    const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1));
    char line[128];
    if (n > r_count) {
        std::snprintf(line, sizeof line, kTooManyFormat, static_cast<int>(n), socket, static_cast<int>(r_count));
        failed_.Report(mgr, s, line, tally);
        return;
    }
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t marked_from = layout_.end - r_count;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t b = list[k].block;
        const uint32_t c = CountListed(mgr, s, 0, b);
        const uint32_t r = layout_.top_down ? NthGoodDown(mgr, s, c - 1, layout_.end - 1, 0)
                                            : NthGoodUp(mgr, s, c - 1, layout_.start, mgr.DevBlocks());
        // A user block without a replacement would be programmed onto a bad
        // block or past the device: the socket cannot be served.
        if (r == NO_BLOCK && b < marked_from) {
            std::snprintf(line, sizeof line, kTooManyFormat, static_cast<int>(n), socket,
                          static_cast<int>(layout_.end - layout_.start));
            failed_.Report(mgr, s, line, tally);
            return;
        }
        store_le32(repl_[s] + 4 * k, r);
    }
    uint8_t* page = pages_.Page(s);
    std::memset(page, 0xFF, mgr.PageBytes());
    const uint32_t table_bytes = 4 + 4 * r_count;
    TargetOrderScope scope(mgr, page, table_bytes);
    store_le16(page, kMagic);
    store_le16(page + 2, static_cast<uint16_t>(n));
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t b = list[k].block;
        const uint32_t r = b >= marked_from ? kMarked : Replacement(s, k);
        store_le16(page + 4 + 4 * k, static_cast<uint16_t>(b));
        store_le16(page + 6 + 4 * k, static_cast<uint16_t>(r));
    }
}

void MonahansTablePage::Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const {
    bool beyond = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint32_t p = logical;
        const BadBlkEntry* list = mgr.List(s);
        const uint32_t n = mgr.Listed(s) < layout_.reserved ? mgr.Listed(s) : layout_.reserved;
        for (uint32_t k = 0; list != nullptr && k < n; ++k) {
            if (list[k].block == logical) {
                p = Replacement(s, k);
                break;
            }
        }
        physical[s] = p;
        if (p != NO_BLOCK && p >= mgr.DevBlocks()) beyond = true;
    }
    failed_.Translate(physical);
    if (beyond) mgr.Raise(40, __LINE__, mgr.SchemeFile(), nullptr);
}

void MonahansTablePage::PageData(BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                                 uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    const uint32_t ppb = mgr.PagesPerBlk();
    if (block >= NumBlocksProg(mgr) || page >= ppb) mgr.Raise(40, __LINE__, mgr.SchemeFile(), nullptr);
    mode = BadBlockMgr::DATA_MODE_GANG;
    mgr.BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != 0) return;
    if (page == ppb - 1) {
        const uint8_t* image = pointer[0];
        const uint32_t tail = 4 + 4 * layout_.reserved;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            uint8_t* table = pages_.Page(s);
            if (table == nullptr || failed_.Has(s)) continue;
            std::memcpy(table + tail, image + tail, mgr.PageBytes() - tail);
            if (layout_.update_ecc) WriteSpare(mgr, table);
        }
        pages_.HandOut(mode, pointer);
        failed_.Pages(mode, pointer);
        return;
    }
    const uint32_t first_erased = ppb > kErasedBefore ? ppb - kErasedBefore : 0;
    if (layout_.fill_ff && page >= first_erased) {
        mode = BadBlockMgr::DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
    }
}

void MonahansTablePage::PageDataRead(BadBlockMgr& mgr, uint32_t block, uint32_t page, uint8_t*& pointer,
                                     ImagePageInfo& window) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* all[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    mgr.BadBlockMgr::PageDataGet(block, page, mode, all, window);
    pointer = all[0];
}

void MonahansTablePage::WriteSpare(BadBlockMgr& mgr, uint8_t* page) const {
    const uint32_t sectors = mgr.MainBytes() / kSector;
    uint8_t* spare = page + mgr.MainBytes();
    const bool x16 = mgr.DevWordSize() == 2;
    uint8_t parity[kBchParity];
    switch (spare_.kind) {
        case MonahansSpare::kImage:
            return;
        case MonahansSpare::kOnChip:
            for (uint32_t j = 0; j < sectors; ++j) std::memset(spare + kOnChipAt + 16 * j, 0xFF, 8);
            return;
        case MonahansSpare::kSectorCode6:
        case MonahansSpare::kAtmel:
        case MonahansSpare::kAtmelBuffer:
            for (uint32_t j = 0; j < sectors; ++j) {
                uint8_t e[6];
                if (spare_.kind == MonahansSpare::kSectorCode6) {
                    spare_.code(page + kSector * j, e, static_cast<uint8_t>(mgr.DevWordSize()));
                } else {
                    ECC_Monahans_2_3BByte(page + kSector * j, e);
                }
                uint8_t* at = spare + kCodeAt + 6 * j;
                if (spare_.kind == MonahansSpare::kAtmelBuffer) {
                    std::memcpy(at, e, sizeof e);
                } else {
                    TargetOrderScope scope(mgr, at, sizeof e);
                    std::memcpy(at, e, sizeof e);
                }
            }
            return;
        case MonahansSpare::kBchTarget:
            if (x16) {
                // The target codes the page as it reads it: a copy with every
                // word's bytes exchanged, the page itself left as it is.
                uint8_t* copy = AllocBytes(mgr, mgr.PageBytes(), Source::kHostMemory);
                if (copy == nullptr) Refuse(mgr, __LINE__, kNoMemoryText);
                CopyInTargetOrder(mgr, page, copy, kBchMessage);
                CalBootRomEcc(copy, parity);
                ReleaseBytes(mgr, copy, Source::kHostMemory);
            } else {
                CalBootRomEcc(page, parity);
            }
            BootRomParityStore(parity, spare + kBchAt, x16);
            return;
        case MonahansSpare::kBchBuffer:
            CalBootRomEcc(page, parity);
            BootRomParityStore(parity, spare + kBchAt, x16);
            return;
    }
}

}  // namespace bbm
