#include "bbm/schemes/zones/BBMgr_EMP_SDKR2A.h"

#include <cstdio>

#include "bbm/common/BBFailReport.h"

BB_DEFINE_SCHEME_AS(BBMgr_EMP_SDKR2A, "BBMgr_EMP_SDKR2A:\tdtor\n", 146, "EMP File System for SDKR2A",
                    "..\\BBMgr_EMP_SDKR2A")

namespace {
// Spare positions 0, 1 and 5 carry the mark (low byte compared, AND-ed).
constexpr uint32_t kDescEntries = 7;
constexpr uint32_t kMarkPositions[] = {0, 1, 5};
}  // namespace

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
