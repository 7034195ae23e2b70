#include "bbm/schemes/partition/BBMgr_MBBS_MPF.h"

#include "bbm/schemes/partition/PartitionMarks.h"
#include "bbm/schemes/partition/SelectionWriter.h"

BB_DEFINE_SCHEME(BBMgr_MBBS_MPF, 243, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF")

void BBMgr_MBBS_MPF::ReleaseOwned() { m_mark.Release(*this); }

void BBMgr_MBBS_MPF::Initialize() {
    BBMgr_Qualcomm::Initialize();
    bbm::ReadMbbsPartitions(*this, m_parts, false, kFile);
    bbm::ReadMbbsRunBounds(*this, m_parts, m_bbs_part, 2, kFile);
    // Run 2's pairs must end at End.
    for (uint32_t j = m_bbs_part[0] + 1; j <= m_bbs_part[1]; ++j) {
        if (m_parts.part[j].size % 2 != 0) Raise(553, __LINE__, kFile, "BBS 2 must be aligned to 2.");
    }
    bbm::SelectionWriter(*this).QmpRuns(m_parts);
    EnsureMaps(kFile);
    bbm::BuildMarkDescription(*this, m_mark, bbm::MarkRule::kQmp, m_spare_sz_bytes, bbm::Source::kHostMemory, kFile);
}

void BBMgr_MBBS_MPF::Remap() {
    const bbm::InPlaceRun singles{0, m_bbs_part[0], 1, true, false};
    const bbm::InPlaceRun pairs{m_bbs_part[0] + 1, m_bbs_part[1], 2, true, false};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_maps.Clear(s);
        m_flags.Fill(*this, s);
        bbm::MapInPlace(*this, s, m_parts, singles, m_flags, m_maps, m_stop);
        bbm::MapInPlace(*this, s, m_parts, pairs, m_flags, m_maps, m_stop);
        bbm::MapSkipRun(*this, s, m_parts, m_bbs_part[1] + 1, m_maps, m_stop, kFile);
    }
}

int BBMgr_MBBS_MPF::BB_InitialHandleBBMark() {
    m_stop.result = 0;
    return BBMgr_Qualcomm::BB_InitialHandleBBMark();
}

int BBMgr_MBBS_MPF::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_MBBS_MPF::GetSpecialBBmark() { return m_mark.Codes(); }
