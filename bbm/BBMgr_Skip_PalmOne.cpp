#include "bbm/BBMgr_Skip_PalmOne.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/codes/Crc.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_PalmOne";

Crc& Bzip2() {
    static Crc crc;
    return crc;
}

}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_PalmOne);

BBMgr_Skip_PalmOne::BBMgr_Skip_PalmOne(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                       uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                       uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_table_count{0, 0, 0, 0},
      m_sig_start(0),
      m_sig_end(0),
      m_crc_after_spare0(false) {}

BadBlockMgr* BBMgr_Skip_PalmOne::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_PalmOne(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() {
    dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
    m_table_page_p.Release(*this);
    m_table_entries_p.Release(*this);
}

void BBMgr_Skip_PalmOne::crc32_init() {
    Crc& c = Bzip2();
    if (!c.Ready()) c.Init(Crc::kCrc32Bzip2);
}

uint32_t BBMgr_Skip_PalmOne::calc_crc(const uint8_t* data, uint32_t length) {
    if (length < 4) return 0;
    crc32_init();
    return Bzip2().Compute(data, length - 4) ^ load_be32(data + length - 4);
}

void BBMgr_Skip_PalmOne::Initialize() {
    // The table page must exist and hold a full list.
    if (m_pages_per_blk <= kTablePage) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    if (uint64_t{12} + uint64_t{4} * m_blk_bad_max > m_page_size) {
        Raise(553, __LINE__, kFile, "Parameter out of range: BB: max allowed");
    }
    m_sig_start = kSignature;
    m_sig_end = kEndSignature;
    for (uint32_t& c : m_table_count) c = 0;
    // One byte per device word, as the page layout counts them.
    m_table_page_p.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    m_table_entries_p.Ensure(*this, m_dev_blocks * 2, bbm::Source::kHostMemory);
    m_table_page_p.Fill(0xFF);
    m_table_entries_p.Fill(0xFF);
    m_crc_after_spare0 = m_page_size == 2048;
    crc32_init();
    BadBlockMgr::Initialize();
}

uint32_t BBMgr_Skip_PalmOne::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip_PalmOne::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_PalmOne::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::WalkAnyDut(*this, logical, physical, 0, kFile, __LINE__);
}

void BBMgr_Skip_PalmOne::BuildTablePage(int s) {
    uint8_t* page = m_table_page_p.Page(s);
    const uint8_t* entries = m_table_entries_p.Page(s);
    const uint32_t main = m_page_size;
    const uint32_t n = m_table_count[s];
    std::memset(page, 0xFF, m_table_page_p.Bytes());
    store_le32(page, m_sig_start);
    store_le32(page + 4, n);
    for (uint32_t k = 0; k < n; ++k) std::memcpy(page + 8 + 4 * k, entries + 4 * k, 4);
    store_le32(page + 8 + 4 * n, m_sig_end);
    const uint32_t crc = calc_crc(page, main);
    store_le32(page + (m_crc_after_spare0 ? main + 1 : main / 4 * 4), crc);
}

void BBMgr_Skip_PalmOne::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block == 0 && page == kTablePage) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
        m_table_page_p.HandOut(mode, pointer);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

void BBMgr_Skip_PalmOne::MapBlocks(bbm::FailTally& tally) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* entries = m_table_entries_p.Page(s);
        const uint32_t listed = m_bad_blk_listed[s];
        uint32_t early = 0;
        for (uint32_t i = 0; i < listed; ++i) {
            const uint32_t b = m_bad_blk_list[s][i].block;
            if (uint64_t{4} * (i + 1) <= m_table_entries_p.Bytes()) store_le32(entries + 4 * i, b & 0xFFFFu);
            if (b < 4) {
                ++early;
                if (early == 3 || early == 4) {
                    char line[64];
                    std::snprintf(line, sizeof line, "Too many early bad blocks on Skt%d",
                                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
                    tally.add(bbm::ReportSocketFailed(*this, s, line));
                }
            }
        }
        m_table_count[s] = listed;
    }
}

int BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    bbm::FailTally tally;
    MapBlocks(tally);
    // The host's answer to the early-block report counts like the base's.
    return r != 0 ? r : tally.result;
}

BB_REGISTER_SCHEME(39, "Skip PalmOne", kFile, &BBMgr_Skip_PalmOne::Construct)
