#include "bbm/BBMgr_EMP_SDKR2A.h"

#include <cstdio>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_EMP_SDKR2A";
// Spare positions 0, 1 and 5 carry the mark (low byte compared, AND-ed).
constexpr uint32_t kDescEntries = 7;
constexpr uint32_t kMarkPositions[] = {0, 1, 5};
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_EMP_SDKR2A);

BadBlockMgr* BBMgr_EMP_SDKR2A::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_EMP_SDKR2A(BB_SCHEME_ARGS(params), 0);
}

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() {
    dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n");
    m_special_mark_desc.Release(*this);
}

void BBMgr_EMP_SDKR2A::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, kFile, "device\tdata width specified niether 16\tnor\t8!?");
    }
    if (!m_special_mark_desc.Ready()) {
        m_special_mark_desc.Create(*this, kDescEntries, bbm::Source::kHostMemory);
        for (uint32_t pos : kMarkPositions) m_special_mark_desc.Set(*this, pos, kSpecialMarkLowAnd, "BB Marker Offset");
    }
}

int BBMgr_EMP_SDKR2A::HasSpecialBBmark() { return m_special_mark_desc.Ready() ? 1 : 0; }

uint16_t* BBMgr_EMP_SDKR2A::GetSpecialBBmark() { return m_special_mark_desc.Codes(); }

void BBMgr_EMP_SDKR2A::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::WalkAnyDut(*this, logical, physical, 0, kFile, __LINE__);
}

uint32_t BBMgr_EMP_SDKR2A::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_EMP_SDKR2A::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkEntry* list = m_bad_blk_list[s];
        for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s]; ++i) {
            const uint32_t b = list[i].block;
            if (b > 1) continue;
            char line[48];
            if (b == 0) {
                std::snprintf(line, sizeof line, "\tMBBS block of DUT%d\tis bad\n", s + 1);
            } else {
                std::snprintf(line, sizeof line, "\tIFBS block of DUT%d\tis bad\n", s + 1);
            }
            tally.add(bbm::ReportSocketFailed(*this, s, line, 0, 0));
        }
    }
    return tally.result;
}

BB_REGISTER_SCHEME(146, "EMP File System for SDKR2A", kFile, &BBMgr_EMP_SDKR2A::Construct)
