#include "bbm/BBMgr_Skip_MX31.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/MxBootMaps.h"
#include "bbm/codes/EccGen.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/SectorLayout528.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MX31";
constexpr uint32_t kBootBlocks = 4;
// Pages 0..2 of the copy (units 0..11) carry recomputed codes.
constexpr uint32_t kCodedUnits = 12;

using Layout = bbm::SectorLayout528;
using Dps = bbm::DpsStructure;

// "Bad Block Marker Offset" = 1 puts the mark at spare byte 48 of 2048-word pages.
uint32_t MarkOffsetFromSetting(FlashProgAPI* api, uint32_t page_size, uint32_t dflt, bool* bad) {
    uint32_t v = 0;
    *bad = false;
    if (api == nullptr || !api->SFValueGet("Bad Block Marker Offset", &v) || v != 1) return dflt;
    if (page_size != 2048) {
        *bad = true;
        return dflt;
    }
    return 48;
}

}  // namespace

// The NFC24 code of 512 data bytes.
static uint32_t make_ecc_512byte(const uint8_t* data) { return EccGen3Nfc24Of(data); }

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_MX31);

BBMgr_Skip_MX31::BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                 uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                 uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * m_pages_per_blk),
      m_entry_a{},
      m_entry_b{},
      m_work_space_p(nullptr) {
    bool bad = false;
    m_bb_mark_offset = MarkOffsetFromSetting(m_flashapi_p, m_page_size, m_bb_mark_offset, &bad);
    if (bad) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_MX31(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() {
    dbgprintf("BBMgr_Skip_MX31: dtor\n");
    // Host memory would otherwise stay taken for the rest of the host's life.
    m_maps.Release(*this);
}

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    // Eight pages of four 528-byte units each are copied and rewritten.
    if (m_page_bytes != Layout::PageBytes(4) || m_pages_per_blk < kCopyPages || m_dev_blocks <= kBootBlocks) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    // The gap and the boot area must lie inside the device.
    bbm::InRange(*this, "BB: max allowed", m_blk_bad_max, 0,
                 m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0, kFile, __LINE__);
    const uint32_t gap = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    const uint32_t boot = m_dev_blocks - kBootBlocks;
    if (m_maps.Page(0) == nullptr) {
        m_maps.Ensure(*this, m_dev_blocks * 4, bbm::Source::kHostMemory);
        m_maps.Fill(0xFF);
    }

    // The skip area and the boot area on, the gap between them off.
    if (gap > 0) bbm::SelectRange(*this, bbm::kSelectProgram, 0, gap - 1, true);
    bbm::SelectRange(*this, bbm::kSelectProgram, gap, boot - 1, false);
    bbm::SelectRange(*this, bbm::kSelectProgram, boot, m_dev_blocks - 1, true);
    bbm::SelectCommit(*this);

    m_work_space_p = bbm::WorkSpaceRequire(*this, uint64_t{kCopyBytes} * (MAX_SOCKET_NUM + 1));
    bbm::ImageFetch(*this, uint64_t{m_block_bytes} * boot, m_work_space_p, kCopyBytes);
    for (uint32_t i = 0; i < 4; ++i) {
        if (m_work_space_p[i] != Dps::kSignature[i]) Raise(40, __LINE__, kFile, nullptr);
    }
    for (uint32_t j = 0; j < Dps::kEntries; ++j) {
        m_entry_a[j] = load_le32(m_work_space_p + Layout::MainOffset(Dps::EntryA(j)));
        m_entry_b[j] = load_le32(m_work_space_p + Layout::MainOffset(Dps::EntryB(j)));
        if (m_entry_a[j] == Dps::kUnusedA) continue;
        // A block number must name a block that holds image data.
        const uint32_t b = m_entry_b[j];
        if (b >= m_dev_blocks || (b >= gap && b < boot)) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "Block number %d in boot structure exceeds device", static_cast<int>(b));
            Raise(40, __LINE__, kFile, msg);
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_work_space_p + kCopyBytes * (s + 1), m_work_space_p, kCopyBytes);
    }
}

uint32_t BBMgr_Skip_MX31::MapGet(int s, uint32_t logical) const {
    if (logical >= m_dev_blocks || m_maps.Page(s) == nullptr) return NO_BLOCK;
    return load_le32(m_maps.Page(s) + 4 * logical);
}

void BBMgr_Skip_MX31::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = MapGet(s, logical);
}

uint32_t BBMgr_Skip_MX31::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Skip_MX31::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX31::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (m_work_space_p != nullptr && block >= m_dev_blocks - kBootBlocks && block < m_dev_blocks &&
        page < kCopyPages) {
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            pointer[s] = m_work_space_p + kCopyBytes * (s + 1) + page * m_page_bytes;
        }
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    bbm::CopyBootAreaPerSocket(m_work_space_p, kCopyBytes);
}

int BBMgr_Skip_MX31::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FillMxBootMaps(*this, m_maps, m_dev_blocks, m_blk_bad_max, kBootBlocks);
    if (m_work_space_p == nullptr) return 0;
    const uint32_t gap = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* copy = m_work_space_p + kCopyBytes * (s + 1);
        store_le32(copy + Layout::MainOffset(Dps::kBlockField), MapGet(s, gap));
        store_le32(copy + Layout::MainOffset(Dps::kCountField), m_bad_blk_listed[s]);
        for (uint32_t j = 0; j < Dps::kEntries; ++j) {
            if (m_entry_a[j] == Dps::kUnusedA) continue;
            store_le32(copy + Layout::MainOffset(Dps::EntryB(j)), MapGet(s, m_entry_b[j]));
        }
        for (uint32_t u = 0; u < kCodedUnits; ++u) {
            uint8_t* unit = Layout::Unit(copy, u);
            store_le24(unit + 518, make_ecc_512byte(unit));
            store_le16(unit + 521, make_ecc_3byte(unit + 512));
        }
    }
    return 0;
}

BB_REGISTER_SCHEME(134, "Skip_MX31", kFile, &BBMgr_Skip_MX31::Construct)
