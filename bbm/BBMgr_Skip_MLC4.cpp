#include "bbm/BBMgr_Skip_MLC4.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_MLC4";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_MLC4);

BadBlockMgr* BBMgr_Skip_MLC4::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_MLC4(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }

void BBMgr_Skip_MLC4::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_MLC4::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_MLC4::NumBlocksProgGet() { return bbm::SkipVariantProgCount(*this); }

uint32_t BBMgr_Skip_MLC4::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                       ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (bbm::MlcPageLeftOut(block, page, bbm::kMlc2PagesLeftOut, bbm::kMlc2PagesLeftOutCount)) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
    }
}

void BBMgr_Skip_MLC4::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, pointer, window);
}

BB_REGISTER_SCHEME(176, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", &BBMgr_Skip_MLC4::Construct)
