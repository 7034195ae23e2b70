#include "bbm/schemes/skip/BBSkipMlc.h"

#include <cstring>

#include "platform/ose/ose.h"

BBSkipMlc::BBSkipMlc(const BB_SCHEME_PARAMS& p, const bbm::MlcPageRule& rule) : BBSkipBase(p), m_rule(rule) {
    if (!m_rule.blank_pages) return;
    // Refused here, before anything relies on it; the element is given back.
    m_blank_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_blank_page.Fill(0xFF);
}

BBSkipMlc::~BBSkipMlc() { m_blank_page.Release(*this); }

bool BBSkipMlc::LeftOut(uint32_t block, uint32_t page, const uint8_t* data) const {
    if (block == 0) {
        for (uint32_t i = 0; i < m_rule.block0_page_count; ++i) {
            if (m_rule.block0_pages[i] == page) return true;
        }
    }
    if (!m_rule.blank_pages) return false;
    // Only programming skips blank pages; a verify compares them as usual.
    const uint32_t* op = m_flashapi_p->CurrentOpGet();
    if (op == nullptr || op[0] != AlgorithmTypes::DEV_OP_PROGRAM) return false;
    if (data == nullptr || std::memcmp(data, m_blank_page.Page(), m_page_sz_bytes) != 0) return false;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
    return true;
}

void BBSkipMlc::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                            ImagePageInfo& window) {
    // The base's checks of the page come first.
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (!LeftOut(block, page, pointer[0])) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
}
