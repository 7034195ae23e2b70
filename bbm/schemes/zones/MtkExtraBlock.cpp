#include "bbm/schemes/zones/MtkExtraBlock.h"

#include <cstdio>

#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace zones {

void MtkExtraBlockSkip::Initialize() {
    BadBlockMgr::Initialize();
    PrepareRemarkPages();
    m_remark_block = NumBlocksProgGet() - 1;
    if (m_layout.remark_marker != nullptr) {
        m_flashapi_p->SectorEnableSet(1, m_remark_block, true);
        SelectCommit(*this);
    }
    dbgprintf("%s", m_layout.init_line);
}

uint32_t MtkExtraBlockSkip::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

void MtkExtraBlockSkip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    const bool remark = m_layout.remark_marker != nullptr;
    // Image blocks stay below the re-mark block.
    const uint32_t end = remark ? m_dev_blocks - 1 : m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (remark && logical == m_remark_block) {
            physical[s] = IsListed(s, end) ? NO_BLOCK : end;
        } else {
            physical[s] = WalkOrNone(*this, s, logical, start, end);
        }
    }
}

int MtkExtraBlockSkip::BadBlocksReadNotify() {
    const bool remark = m_layout.remark_marker != nullptr;
    if (remark) m_bSetBBTable = 0;
    int r = BadBlockMgr::BadBlocksReadNotify();
    if (remark) {
        uint32_t fill00 = 0;
        m_flashapi_p->SFValueGet("Fill00 to Initial BB", &fill00);
        dbgprintf("MARK = %s\n", m_layout.remark_marker);
    }
    if (r == 0) {
        FailTally tally;
        const uint32_t n = NumBlocksProgGet();
        // Sockets that cannot hold the walked blocks below `end` are failed
        // when one of the unfit blocks is selected.
        const uint32_t walked = remark ? n - 1 : n;
        const uint32_t end = remark ? m_dev_blocks - 1 : m_dev_blocks;
        if (walked != 0) {
            const uint32_t limits[MAX_SOCKET_NUM] = {end, end, end, end};
            CapacityCheck(*this, tally, 0, walked - 1, limits, n);
        }
        for (int s = 0; remark && s < MAX_SOCKET_NUM; ++s) {
            if (!IsListed(s, end)) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Re-mark block %d is bad on Skt%d", static_cast<int>(end),
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
            tally.add(ReportSocketFailed(*this, s, line));
        }
        r = tally.result;
    }
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
    return r;
}

}  // namespace zones
}  // namespace bbm
