#include "bbm/schemes/partition/BBMgr_HarmanMPF_V2.h"

#include "bbm/common/PartitionSettingsReader.h"

BB_DEFINE_SCHEME(BBMgr_HarmanMPF_V2, 221, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2")
BB_QMP_MEMBER(BBMgr_HarmanMPF_V2, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kFixed64, bbm::MarkUse::kAlways)

void BBMgr_HarmanMPF_V2::ReadPartitionSettings() {
    QmpPartitionScheme::ReadPartitionSettings();
    m_leading = 0;
    while (m_leading < kPartitions && m_parts.part[m_leading].used) ++m_leading;
    bbm::PartitionSettingsReader reader(*this, kFile);
    for (uint32_t n = kFirstCounted; n <= m_leading; ++n) {
        m_valid_pages[n - 1] = reader.Required("QMP Partition %d validpagecnt", n, __LINE__);
    }
}

bool BBMgr_HarmanMPF_V2::LeftOut(uint32_t block, uint32_t page) const {
    for (uint32_t n = kFirstCounted; n <= m_leading; ++n) {
        const bbm::PartitionSpan& p = m_parts.part[n - 1];
        // A partition without data has no last data block of its own.
        if (p.length == 0 || block != p.start + p.length - 1) continue;
        const uint32_t valid_in_last = m_valid_pages[n - 1] - (p.length - 1) * m_pages_per_blk;
        if (page > valid_in_last && page < m_pages_per_blk) return true;
    }
    return false;
}

void BBMgr_HarmanMPF_V2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    if (LeftOut(block, page)) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}
