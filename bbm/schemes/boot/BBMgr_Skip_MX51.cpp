#include "bbm/schemes/boot/BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBImage.h"
#include "bbm/common/BBSettings.h"
#include "bbm/schemes/boot/BBMgr_Skip_MX51_code.h"
#include "bbm/tables/SectorLayout528.h"
#include "core/include/ByteOrder.h"

// The base's debug line follows the scheme's own, as it always has.
BB_DEFINE_SCHEME_AS(BBMgr_Skip_MX51, "BBMgr_Skip_MX51: dtor\nBBMgr_Skip: dtor\n", 177, "Skip_MX51",
                    "..\\BBMgr_Skip_MX51")

namespace {

using Layout = bbm::SectorLayout538;
using Dps = bbm::DpsStructure;

constexpr const char* kPageSizeText = "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.";
constexpr uint32_t kDescCodes = 200;
constexpr uint8_t kBadtSig[4] = {0x42, 0x41, 0x44, 0x54};  // "BADT"
constexpr uint8_t kFixedField[4] = {0x02, 0x00, 0x00, 0xCB};
constexpr bbm::MarkChoice kMarks[] = {{0, 0}, {2, 96}, {3, 183}};
constexpr bbm::MxBootVariant kVariant = {
    4, 17280,  // four pages of 4320 bytes: the image's copy, then one per socket
    &Layout::MainOffset,
    false,  // the skip area keeps the user's selection
    true,   // a wrong signature is posted and printed too
    4096, kMarks, 3,
};

}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& p) : MxBootScheme(p, kVariant) {}

void BBMgr_Skip_MX51::ReleaseOwned() {
    m_pages.Release(*this);
    m_desc.Release(*this);
}

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 4096 || m_spare_sz_bytes != 224) RefusePageSize(kPageSizeText, __LINE__);
    InitBootArea(true);

    // The last used entry is the one before the first B of 0.
    m_badt_block = NO_BLOCK;
    for (uint32_t j = 1; j < Dps::kEntries; ++j) {
        if (m_entry_b[j] == 0 && m_entry_b[j - 1] != 0) m_badt_block = m_entry_b[j - 1];
    }
    // The BADT page's signature is checked per socket after the scan, where
    // the host can still stop the job.
    std::memset(m_badt_sig, 0xFF, sizeof m_badt_sig);
    if (m_badt_block < Boot()) {
        bbm::ImageFetch(*this, uint64_t{m_page_sz_bytes} * m_pages_per_blk * m_badt_block, m_badt_sig,
                        sizeof m_badt_sig);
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
    m_pages.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, "No Enough memory allocated\n");
}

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
    MxBootScheme::PageDataGet(block, page, mode, pointer, window);
    if (block >= Boot() || block != m_badt_block || page != 0) return;
    uint8_t* image = pointer[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_pages.Page(s), image, m_page_sz_bytes);
        if (m_bad_blk_listed[s] > 0 && m_badt_ok[s]) BuildBadtPage(s, m_pages.Page(s));
    }
    m_pages.HandOut(mode, pointer);
}

void BBMgr_Skip_MX51::FinishCopy(int s, uint8_t* copy, bbm::FailTally& tally) {
    std::memcpy(copy + Field(40), kFixedField, sizeof kFixedField);
    store_le32(copy + Field(56), 1);
    store_le32(copy + Field(60), 1);
    for (uint32_t u = 0; u < 2; ++u) {
        uint8_t* unit = Layout::Unit(copy, u);
        ECC_Skip_MX51_14BYTE(unit, unit + Layout::kCodeOffset);
    }

    m_badt_ok[s] = 1;
    if (m_badt_block == NO_BLOCK || m_bad_blk_listed[s] == 0) return;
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
