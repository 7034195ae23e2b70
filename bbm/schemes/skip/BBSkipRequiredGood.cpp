#include "bbm/schemes/skip/BBSkipRequiredGood.h"

#include "bbm/common/BBFailReport.h"
#include "platform/ose/ose.h"

void bbm::RequireLargePageSpare(const BadBlockMgr& mgr, uint16_t line) {
    if (mgr.SpareSize() != 64) {
        mgr.Raise(553, line, mgr.SchemeFile(), "Only Large page devices supportted by this BBM now");
    }
}

void BBSkipRequiredGood::Initialize() {
    // The base reads the same two settings and refuses an area past the device.
    BadBlockMgr::Initialize();
    bbm::RequireLargePageSpare(*this, __LINE__);
    if (m_rule.from_settings) {
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_good_area_start)) {
            Raise(553, __LINE__, SchemeFile(), "Missed Special Feature 'Required good block area: Start block'");
        }
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_good_area_blocks)) {
            Raise(553, __LINE__, SchemeFile(), "Missed Special Feature 'Required good block area: Number of blocks'");
        }
        dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
                  static_cast<int>(m_good_area_start), static_cast<int>(m_good_area_blocks));
    } else {
        m_good_area_start = m_rule.start;
        m_good_area_blocks = m_rule.blocks;
    }
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, SchemeFile(), "device data width specified niether 16 nor 8!?");
    }
}

int BBSkipRequiredGood::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (m_is_initialized == 0) Raise(32, __LINE__, SchemeFile(), "not intialized");
    if (block < m_good_area_start || block - m_good_area_start >= m_good_area_blocks) {
        return BadBlockMgr::ReportBadBlock(socket_mask, block);
    }
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((socket_mask & (1u << s)) == 0) continue;
        ++m_usBadBlkFound[s];
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
                  m_rule.class_name, static_cast<int>(block), static_cast<int>(m_good_area_start),
                  static_cast<int>(m_good_area_start + m_good_area_blocks - 1));
        tally.add(bbm::ReportSocketFailed(*this, s, nullptr, block * 4096u + 2048u, 0));
    }
    return tally.result;
}
