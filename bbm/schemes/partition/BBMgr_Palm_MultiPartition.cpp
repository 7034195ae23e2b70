#include "bbm/schemes/partition/BBMgr_Palm_MultiPartition.h"

#include <cstdio>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "bbm/schemes/partition/SelectionWriter.h"

BB_DEFINE_SCHEME(BBMgr_PalmMP, 93, "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition")

BBMgr_PalmMP::BBMgr_PalmMP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) { dbgprintf("BBMgr_PalmMP: contruct\n"); }

uint32_t BBMgr_PalmMP::Setting(const char* name, const char* missing_text, uint16_t line) {
    uint32_t v = 0;
    if (!m_flashapi_p->SFValueGet(name, &v)) Raise(553, line, kFile, missing_text);
    return v;
}

void BBMgr_PalmMP::Initialize() {
    BadBlockMgr::Initialize();
    m_dwBootCodeMaxBB = Setting("PMP: BootCode Parition MaxBB", "Missed Special Feature 'PMP: BootCode Parition MaxBB'",
                                __LINE__);
    m_dwTokensMaxBB =
        Setting("PMP: Tokens Parition MaxBB", "Missed Special Feature 'PMP: Tokens Parition MaxBB'", __LINE__);
    m_dwTokensPhyStartBlock = Setting("PMP: Tokens Parition Physical Block starts",
                                      "Missed PMP: Tokens Parition Physical Block starts'", __LINE__);
    m_dwOSImagePhyStartBlock = Setting("PMP: OS Image Parition Physical Block starts",
                                       "Missed PMP: OS Image Parition Physical Block starts'", __LINE__);
    const uint32_t b = m_dwBootCodeMaxBB;
    const uint32_t k = m_dwTokensMaxBB;
    const uint32_t t = m_dwTokensPhyStartBlock;
    const uint32_t o = m_dwOSImagePhyStartBlock;
    if (t < b) Raise(553, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    // An empty tokens partition or an OS partition off the device would walk
    // off the device.
    if (o <= t || o >= m_dev_blocks) Raise(553, __LINE__, kFile, "PMP: partition starts out of order.");
    if (k >= o - t) {
        Raise(553, __LINE__, kFile, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    }
    bbm::SelectionWriter sel(*this);
    sel.Off(t - b, t, false);
    sel.Off(o - k, o, false);
    sel.Commit();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(b), static_cast<int>(k),
              static_cast<int>(t), static_cast<int>(o));
}

bool BBMgr_PalmMP::InReserveZone(uint32_t a) const {
    const uint32_t t = m_dwTokensPhyStartBlock;
    const uint32_t o = m_dwOSImagePhyStartBlock;
    return (a >= t - m_dwBootCodeMaxBB && a < t) || (a >= o - m_dwTokensMaxBB && a < o);
}

void BBMgr_PalmMP::BlockNumTranslate(uint32_t a, uint32_t physical[MAX_SOCKET_NUM]) {
    if (InReserveZone(a)) {
        // The highest block good on every socket, above the programmed area.
        uint32_t i = m_dev_blocks - 1;
        for (;;) {
            bool listed = false;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) listed = listed || IsListed(s, i);
            if (!listed || i == 0) break;
            --i;
        }
        if (NumBlocksProgGet() > i) {
            Raise(553, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = i;
        return;
    }
    uint32_t start = 0;
    if (a >= m_dwTokensPhyStartBlock) start = m_dwTokensPhyStartBlock;
    if (a >= m_dwOSImagePhyStartBlock) start = m_dwOSImagePhyStartBlock;
    bbm::WalkAnyDut(*this, a, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_PalmMP::NumBlocksProgGet() {
    const uint64_t room = uint64_t{m_dev_blocks} + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    const uint64_t n = room > m_blk_bad_max ? room - m_blk_bad_max : 0;
    return static_cast<uint32_t>(n < m_img_blocks ? n : m_img_blocks);
}

uint32_t BBMgr_PalmMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_PalmMP::BadBlocksReadNotify() {
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base != 0) return base;
    bbm::FailTally stop;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t n = List(s) != nullptr ? Listed(s) : 0;
        char line[112];
        line[0] = '\0';
        if (n > m_blk_bad_max) {
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)),
                          static_cast<int>(m_blk_bad_max));
        } else {
            const uint32_t t = m_dwTokensPhyStartBlock;
            const uint32_t j = t > 0 ? bbm::CountListed(*this, s, 0, t - 1) : 0;
            const uint32_t k = bbm::CountListed(*this, s, t, m_dwOSImagePhyStartBlock - 1);
            if (j > m_dwBootCodeMaxBB) {
                std::snprintf(line, sizeof line, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                              static_cast<int>(j), s);
            } else if (k > m_dwTokensMaxBB) {
                std::snprintf(line, sizeof line, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                              static_cast<int>(k), s);
            }
        }
        if (line[0] != '\0') stop.add(bbm::ReportSocketFailed(*this, s, line));
    }
    return stop.result;
}
