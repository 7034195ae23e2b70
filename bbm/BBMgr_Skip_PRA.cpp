#include "bbm/BBMgr_Skip_PRA.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_PRA";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_PRA);

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_PRA(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_size != 64) Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    uint32_t blocks = 0;
    if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &blocks)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
    }
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    if (blocks > room) Raise(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
    m_private_area_blocks = blocks;
    dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_private_area_blocks));
}

void BBMgr_Skip_PRA::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_PRA::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_img_blocks < m_private_area_blocks ? m_img_blocks : m_private_area_blocks;
}

uint32_t BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PRA", &BBMgr_Skip_PRA::Construct)
