#include "bbm/schemes/partition/BBMgr_QMPwithSpecialBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

BB_DEFINE_SCHEME_AS(BBMgr_QMP_spBBM, "BBMgr_QMP_spBBM Destruct()\n", 219, "QMP with Special BB Mark",
                    "..\\BBMgr_QMPwithSpecialBBM")

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF(p) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

void BBMgr_QMP_spBBM::ReleaseOwned() {
    delete[] m_BBTable;
    m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::ReadMarkSettings() {
    FlashProgAPI* api = FlashApi();
    uint32_t v = 0;
    // Each value is taken only inside the range the ones before it leave.
    m_page_in_block = 0;
    if (api->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk) m_page_in_block = v;
    // The default count is cut at the block's end too.
    m_pages = 2;
    if (api->SFValueGet("BBM location Pages", &v) && v != 0 && v <= m_pages_per_blk - m_page_in_block) m_pages = v;
    if (m_pages > m_pages_per_blk - m_page_in_block) m_pages = m_pages_per_blk - m_page_in_block;
    m_main_position = 0;
    if (api->SFValueGet("BBM location in Main Area", &v) && v < m_page_size) m_main_position = v;
    m_mark_bytes = m_dev_word_size;
    const uint64_t room = uint64_t{m_page_size - m_main_position} * m_dev_word_size;
    if (api->SFValueGet("BBM bytes in Main Area", &v) && v != 0 && v <= room) m_mark_bytes = v;
}

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (m_BBTable == nullptr) {
        m_BBTable = new (std::nothrow) uint8_t[m_dev_blocks];
        if (m_BBTable == nullptr) Raise(553, __LINE__, kFile, "Not Enough Available Memory., NULL == m_BBTable\n");
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    ReadMarkSettings();
    FlashProgAPI* api = FlashApi();
    char line[128];
    api->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    std::snprintf(line, sizeof line,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                  static_cast<int>(m_main_position), static_cast<int>(m_mark_bytes));
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", static_cast<int>(m_page_in_block),
                  static_cast<int>(m_page_in_block + m_pages) - 1);
    api->EvtLogPost(line);
    api->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
    return BBMgr_QualcommMPF::BB_InitialHandleBBMark();
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return static_cast<int>(m_pages); }

uint32_t BBMgr_QMP_spBBM::MarkWords() const {
    return m_dev_word_size == 1 ? m_mark_bytes : (m_mark_bytes + 1) / 2;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
    page = static_cast<int>(m_page_in_block) + index;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) Raise(553, __LINE__, kFile, "DEVICE WIDTH not supported!\n");
    // Nothing but the mark is compared, the spare words included.
    const uint32_t words = m_page_size + m_spare_size;
    for (uint32_t w = 0; w < words; ++w) {
        expected[w] = 0xFFFF;
        mask[w] = 0xFFFF;
    }
    for (uint32_t i = 0; i < MarkWords(); ++i) {
        // An odd last byte of a 16-bit mark is the low byte of its word.
        const bool whole = m_dev_word_size == 2 && 2 * i + 1 < m_mark_bytes;
        mask[m_main_position + i] = whole ? 0x0000 : 0xFF00;
    }
    return 0;
}

uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, uint16_t* results) {
    if (m_dev_word_size != 1 && m_dev_word_size != 2) Raise(553, __LINE__, kFile, "DEVICE WIDTH not supported!\n");
    uint16_t bad = 0;
    for (uint32_t i = 0; i < MarkWords(); ++i) bad |= results[m_main_position + i];
    bad &= 0x0F;
    if (m_BBTable != nullptr && block >= 0 && static_cast<uint32_t>(block) < m_dev_blocks) {
        m_BBTable[block] = static_cast<uint8_t>(m_BBTable[block] | bad);
    }
    return bad;
}

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    if (m_BBTable == nullptr || bad_block_info == nullptr) return 0;
    std::memcpy(bad_block_info, m_BBTable, m_dev_blocks);
    return 1;
}
