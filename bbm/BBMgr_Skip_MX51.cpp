#include "bbm/BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_Skip_MX51_code.h"
#include "bbm/BBSchemeRegistration.h"
#include "bbm/MxBootMaps.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/SectorLayout528.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MX51";
constexpr const char* kPageSizeText = "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.";
constexpr uint32_t kBootBlocks = 4;
constexpr uint32_t kMainBytes = 4096;
constexpr uint32_t kSpareBytes = 224;
constexpr uint32_t kDescCodes = 200;
constexpr uint8_t kBadtSig[4] = {0x42, 0x41, 0x44, 0x54};  // "BADT"
constexpr uint8_t kFixedField[4] = {0x02, 0x00, 0x00, 0xCB};

using Layout = bbm::SectorLayout538;
using Dps = bbm::DpsStructure;

}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_MX51);

BBMgr_Skip_MX51::BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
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
      m_work_space_p(nullptr),
      m_last_b{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK},
      m_badt_block(NO_BLOCK),
      m_badt_sig{},
      m_badt_ok{} {
    uint32_t v = 0;
    if (m_flashapi_p != nullptr && m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) &&
        (v == 0 || v == 2 || v == 3)) {
        if (m_page_size != 4096) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = v == 0 ? 0 : v == 2 ? 96 : 183;
    }
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_MX51(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    m_pages.Release(*this);
    m_desc.Release(*this);
    m_maps.Release(*this);
}

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    if (m_main_bytes != kMainBytes || m_spare_bytes != kSpareBytes) {
        dbgprintf("%s\n", kPageSizeText);
        m_flashapi_p->EvtLogPost(kPageSizeText);
        Raise(40, __LINE__, kFile, kPageSizeText);
    }
    if (m_pages_per_blk < kCopyPages || m_dev_blocks <= kBootBlocks) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    bbm::InRange(*this, "BB: max allowed", m_blk_bad_max, 0,
                 m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0, kFile, __LINE__);
    const uint32_t gap = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    const uint32_t boot = m_dev_blocks - kBootBlocks;
    if (m_maps.Page(0) == nullptr) {
        m_maps.Ensure(*this, m_dev_blocks * 4, bbm::Source::kHostMemory);
        m_maps.Fill(0xFF);
    }

    // The gap off from its first block, the boot area on; no logical block of
    // the skip area can then reach a boot copy. The skip area keeps the
    // user's selection.
    bbm::SelectRange(*this, bbm::kSelectProgram, gap, boot - 1, false);
    bbm::SelectRange(*this, bbm::kSelectProgram, boot, m_dev_blocks - 1, true);
    bbm::SelectCommit(*this);

    m_work_space_p = bbm::WorkSpaceRequire(*this, uint64_t{kCopyBytes} * (MAX_SOCKET_NUM + 1));
    bbm::ImageFetch(*this, uint64_t{m_block_bytes} * boot, m_work_space_p, kCopyBytes);
    for (uint32_t i = 0; i < 4; ++i) {
        if (m_work_space_p[i] != Dps::kSignature[i]) {
            m_flashapi_p->EvtLogPost("Wrong DPS Signature in data file");
            dbgprintf("Wrong DPS Signature.\n");
            Raise(40, __LINE__, kFile, nullptr);
        }
    }
    m_badt_block = NO_BLOCK;
    for (uint32_t j = 0; j < Dps::kEntries; ++j) {
        m_entry_a[j] = load_le32(m_work_space_p + Layout::MainOffset(Dps::EntryA(j)));
        m_entry_b[j] = load_le32(m_work_space_p + Layout::MainOffset(Dps::EntryB(j)));
        // The last used entry is the one before the first B of 0.
        if (j >= 1 && m_entry_b[j] == 0 && m_entry_b[j - 1] != 0) m_badt_block = m_entry_b[j - 1];
        if (m_entry_a[j] == Dps::kUnusedA) continue;
        const uint32_t b = m_entry_b[j];
        if (b >= m_dev_blocks || (b >= gap && b < boot)) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "Block number %d in boot structure exceeds device", static_cast<int>(b));
            Raise(40, __LINE__, kFile, msg);
        }
    }
    // The BADT page's signature is checked per socket after the scan, where
    // the host can still stop the job.
    std::memset(m_badt_sig, 0xFF, sizeof m_badt_sig);
    if (m_badt_block < boot) {
        bbm::ImageFetch(*this, uint64_t{m_block_bytes} * m_badt_block, m_badt_sig, sizeof m_badt_sig);
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_work_space_p + kCopyBytes * (s + 1), m_work_space_p, kCopyBytes);
    }

    if (!m_desc.Ready()) {
        if (m_dev_word_size != 1 && m_dev_word_size != 2) {
            Raise(553, __LINE__, kFile, "device data width specified neither 16 nor 8!?");
        }
        const uint16_t code = m_dev_word_size == 1 ? kSpecialMarkLowAnd : kSpecialMarkWordAnd;
        const uint32_t small_page = m_dev_word_size == 1 ? 512 : 256;
        m_desc.Create(*this, kDescCodes, bbm::Source::kHostMemory);
        m_desc.Set(*this, 0, code, "BB Marker Offset");
        if (m_page_size == small_page) m_desc.Set(*this, 5, code, "BB Marker Offset");
        if (bbm::Optional(*this, "Special BB Mark Valid", 0) != 0) {
            m_desc.Set(*this, bbm::Optional(*this, "Bad Block Marker Offset", 0), code, "BB Marker Offset");
        }
    }
    m_pages.Ensure(*this, m_page_bytes, bbm::Source::kHostMemory, "No Enough memory allocated\n");
}

uint32_t BBMgr_Skip_MX51::MapGet(int s, uint32_t logical) const {
    if (logical >= m_dev_blocks || m_maps.Page(s) == nullptr) return NO_BLOCK;
    return load_le32(m_maps.Page(s) + 4 * logical);
}

void BBMgr_Skip_MX51::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = MapGet(s, logical);
}

uint32_t BBMgr_Skip_MX51::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Skip_MX51::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_MX51::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_desc.Codes(); }

void BBMgr_Skip_MX51::BuildBadtPage(int s, uint8_t* page) const {
    const uint32_t n = m_bad_blk_listed[s];
    store_le32(page + 4, n);
    // As many entries as fit below the code.
    const uint32_t room = (Layout::kCoveredBytes - 8) / 4;
    for (uint32_t i = 0; i < n && i < room; ++i) store_le32(page + 8 + 4 * i, m_bad_blk_list[s][i].block);
    ECC_Skip_MX51_14BYTE(page, page + Layout::kCodeOffset);
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    const uint32_t boot = m_dev_blocks - kBootBlocks;
    if (m_work_space_p != nullptr && block >= boot && block < m_dev_blocks && page < kCopyPages) {
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            pointer[s] = m_work_space_p + kCopyBytes * (s + 1) + page * m_page_bytes;
        }
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block < boot && block == m_badt_block && page == 0) {
        uint8_t* image = pointer[0];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::memcpy(m_pages.Page(s), image, m_page_bytes);
            if (m_bad_blk_listed[s] > 0 && m_badt_ok[s]) BuildBadtPage(s, m_pages.Page(s));
        }
        m_pages.HandOut(mode, pointer);
    }
}

void BBMgr_Skip_MX51::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    bbm::CopyBootAreaPerSocket(m_work_space_p, kCopyBytes);
}

int BBMgr_Skip_MX51::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FillMxBootMaps(*this, m_maps, m_dev_blocks, m_blk_bad_max, kBootBlocks);
    bbm::FailTally tally;
    if (m_work_space_p == nullptr) return 0;
    const uint32_t gap = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* copy = m_work_space_p + kCopyBytes * (s + 1);
        std::memcpy(copy + Layout::MainOffset(40), kFixedField, sizeof kFixedField);
        store_le32(copy + Layout::MainOffset(Dps::kBlockField), MapGet(s, gap));
        store_le32(copy + Layout::MainOffset(56), 1);
        store_le32(copy + Layout::MainOffset(60), 1);
        store_le32(copy + Layout::MainOffset(Dps::kCountField), m_bad_blk_listed[s]);
        for (uint32_t j = 0; j < Dps::kEntries; ++j) {
            if (m_entry_a[j] == Dps::kUnusedA) continue;
            m_last_b[s] = MapGet(s, m_entry_b[j]);
            store_le32(copy + Layout::MainOffset(Dps::EntryB(j)), m_last_b[s]);
        }
        for (uint32_t u = 0; u < 2; ++u) {
            uint8_t* unit = Layout::Unit(copy, u);
            ECC_Skip_MX51_14BYTE(unit, unit + Layout::kCodeOffset);
        }

        m_badt_ok[s] = 1;
        if (m_badt_block == NO_BLOCK || m_bad_blk_listed[s] == 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "BBT Signature is not correct in SKT%d",
                      static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
        for (uint32_t i = 0; i < 4; ++i) {
            if (m_badt_sig[i] == kBadtSig[i]) continue;
            m_badt_ok[s] = 0;
            const bool stop = bbm::ReportSocketFailed(*this, s, line, 0, 1);
            tally.add(stop);
            if (stop) break;
        }
    }
    return tally.result;
}

BB_REGISTER_SCHEME(177, "Skip_MX51", kFile, &BBMgr_Skip_MX51::Construct)
