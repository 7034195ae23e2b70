#include "bbm/schemes/boot/BBMgr_Skip_DPS.h"

#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/common/BBWalk.h"
#include "bbm/schemes/boot/DpsStructure.h"
#include "bbm/tables/SectorLayout528.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_Skip_DPS, 84, "Skip with DPS", "..\\BBMgr_Skip_DPS")

namespace {

constexpr uint32_t kTopBlocks = 4;
constexpr uint32_t kDescCodes = 56;
// Entries 0..13 may belong to the leading rising run; entry 15 counts down.
constexpr uint32_t kRunMax = 14;
constexpr uint32_t kDownEntry = 15;

using Layout = bbm::SectorLayout528;
using Dps = bbm::DpsStructure;

}  // namespace

// The NFC24 code of a 528-byte unit's data, read as 256 little-endian words
// (the same value as over the bytes).
static uint32_t make_ecc_256word(const uint8_t* unit) { return EccGen3Nfc24Of(unit); }

void BBMgr_Skip_DPS::ReleaseOwned() {
    m_pages.Release(*this);
    m_desc.Release(*this);
}

void BBMgr_Skip_DPS::Initialize() {
    BadBlockMgr::Initialize();
    if (m_data_width != 8 && m_data_width != 16) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    // The structure and its codes fill four 528-byte units.
    if (m_page_sz_bytes != Layout::PageBytes(4)) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    if (!m_desc.Ready()) {
        m_desc.Create(*this, kDescCodes, bbm::Source::kHostMemory);
        if (m_dev_word_size == 1) {
            m_desc.Set(*this, 0, kSpecialMarkLowAnd, "BB Marker Offset");
            m_desc.Set(*this, 53, kSpecialMarkLowAnd, "BB Marker Offset");
            m_desc.Terminate(54);
        } else {
            // 16-bit devices: the first spare word as a whole.
            m_desc.Set(*this, 0, kSpecialMarkWordAnd, "BB Marker Offset");
            m_desc.Terminate(1);
        }
    }
    m_pages.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, "Allocation of DPS Failed.");
}

// Read jobs leave the four top blocks out.
uint32_t BBMgr_Skip_DPS::NumBlocksReadGet() {
    const uint32_t p = NumBlocksProgGet();
    return p > kTopBlocks ? p - kTopBlocks : 0;
}

void BBMgr_Skip_DPS::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    const uint32_t p = NumBlocksProgGet();
    if (uint64_t{logical} + kTopBlocks < p) {
        BBSkipBase::BlockNumTranslate(logical, physical, start);
        return;
    }
    // Logical p - 1 on the highest good block, p - 2 on the next, ...; a
    // socket without such a block has none.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical < p && m_dev_blocks > 0
                          ? bbm::NthGoodDown(*this, s, p - 1 - logical, m_dev_blocks - 1, 0)
                          : NO_BLOCK;
    }
}

void BBMgr_Skip_DPS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    const uint32_t p = NumBlocksProgGet();
    if (uint64_t{block} + kTopBlocks < p || page != 0) {
        mode = DATA_MODE_GANG;
        return;
    }
    uint8_t* image = pointer[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_pages.Page(s), image, m_page_sz_bytes);
        RewritePage(s, m_pages.Page(s));
    }
    m_pages.HandOut(mode, pointer);
}

void BBMgr_Skip_DPS::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    pointer = pages[0];
}

int BBMgr_Skip_DPS::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Skip_DPS::GetSpecialBBmark() { return m_desc.Codes(); }

// The skip walk of a block number read from the image; numbers beyond the
// device, before or after the walk, are refused.
uint32_t BBMgr_Skip_DPS::SkipValue(int s, uint32_t v) const {
    const uint32_t r = v < m_dev_blocks ? bbm::SkipWalk(*this, s, v, 0) : NO_BLOCK;
    if (r >= m_dev_blocks) bbm::RaiseBootBlockNumber(*this, v, __LINE__);
    return r;
}

void BBMgr_Skip_DPS::RewritePage(int s, uint8_t* page) {
    uint8_t* field = page + Layout::MainOffset(Dps::kBlockField);
    store_le32(field, SkipValue(s, load_le32(field)));
    store_le32(page + Layout::MainOffset(Dps::kCountField), m_bad_blk_listed[s]);

    uint32_t entry[Dps::kEntries];
    for (uint32_t j = 0; j < Dps::kEntries; ++j) entry[j] = load_le32(page + Layout::MainOffset(Dps::EntryB(j)));
    // The leading rising run of entries, at most 14 of them.
    uint32_t n = 1;
    while (n < kRunMax && entry[n - 1] < entry[n]) ++n;
    for (uint32_t j = 0; j < n; ++j) store_le32(page + Layout::MainOffset(Dps::EntryB(j)), SkipValue(s, entry[j]));
    // Entry 15 counts good blocks down from the top of the device.
    const uint32_t v = entry[kDownEntry];
    const uint32_t down = v < m_dev_blocks ? bbm::NthGoodDown(*this, s, m_dev_blocks - 1 - v, m_dev_blocks - 1, 0)
                                           : NO_BLOCK;
    if (down >= m_dev_blocks) bbm::RaiseBootBlockNumber(*this, v, __LINE__);
    store_le32(page + Layout::MainOffset(Dps::EntryB(kDownEntry)), down);

    for (uint32_t u = 0; u < 4; ++u) {
        uint8_t* unit = Layout::Unit(page, u);
        store_le24(unit + 518, make_ecc_256word(unit));
    }
}
