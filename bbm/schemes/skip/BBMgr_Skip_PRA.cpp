#include "bbm/schemes/skip/BBMgr_Skip_PRA.h"

#include "bbm/schemes/skip/BBSkipRequiredGood.h"

BB_DEFINE_SCHEME(BBMgr_Skip_PRA, 107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PRA")

void BBMgr_Skip_PRA::Initialize() {
    BadBlockMgr::Initialize();
    bbm::RequireLargePageSpare(*this, __LINE__);
    uint32_t blocks = 0;
    if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &blocks)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
    }
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    if (blocks > room) Raise(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
    m_private_area_blocks = blocks;
    dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_private_area_blocks));
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_img_blocks < m_private_area_blocks ? m_img_blocks : m_private_area_blocks;
}
