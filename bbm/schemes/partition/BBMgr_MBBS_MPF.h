// The MBBS partition scheme: partitions in three runs, each with its own way
// of handling bad blocks (single blocks in place, pairs in place, skip).
#pragma once

#include "bbm/common/BBMarkDesc.h"
#include "bbm/schemes/partition/MbbsPartitionScheme.h"

class BBMgr_MBBS_MPF : public MbbsPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_MBBS_MPF)
    using MbbsPartitionScheme::MbbsPartitionScheme;

    void Initialize() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    int BB_InitialHandleBBMark() override;

    uint32_t RunEnd(int run) const { return m_bbs_part[run]; }
    const bbm::MarkDesc& Mark() const { return m_mark; }

private:
    void ReleaseOwned();
    void Remap() override;

    uint32_t m_bbs_part[2] = {0, 1};
    bbm::MarkDesc m_mark;
};
