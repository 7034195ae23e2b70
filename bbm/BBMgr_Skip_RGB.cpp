#include "bbm/BBMgr_Skip_RGB.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_RGB";
}

namespace bbm {

int ReportRequiredGoodArea(const BadBlockMgr& mgr, uint16_t socket_mask, uint32_t block, uint32_t start,
                           uint32_t count, const char* class_name, uint32_t found[MAX_SOCKET_NUM]) {
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((socket_mask & (1u << s)) == 0) continue;
        ++found[s];
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
                  class_name, static_cast<int>(block), static_cast<int>(start), static_cast<int>(start + count - 1));
        tally.add(ReportSocketFailed(mgr, s, nullptr, block * 4096u + 2048u, 0));
    }
    return tally.result;
}

}  // namespace bbm

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_RGB);

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_RGB(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

void BBMgr_Skip_RGB::Initialize() {
    // The base reads the same two settings and refuses an area past the device.
    BadBlockMgr::Initialize();
    if (m_spare_size != 64) Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_good_area_start)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
    }
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_good_area_blocks)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
    }
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
              static_cast<int>(m_good_area_start), static_cast<int>(m_good_area_blocks));
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
}

int BBMgr_Skip_RGB::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (m_is_initialized == 0) Raise(32, __LINE__, kFile, "not intialized");
    if (!bbm::InBlockArea(block, m_good_area_start, m_good_area_blocks)) {
        return BadBlockMgr::ReportBadBlock(socket_mask, block);
    }
    return bbm::ReportRequiredGoodArea(*this, socket_mask, block, m_good_area_start, m_good_area_blocks, "BBMgr_Skip_RGB",
                                       m_usBadBlkFound);
}

void BBMgr_Skip_RGB::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_RGB::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_RGB::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip_RGB::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", &BBMgr_Skip_RGB::Construct)
