// What the MBBS partition schemes share: the partition table and its runs,
// the per-socket bad flags and maps, sockets without a block left out of a
// page, and the stop latch of their socket reports.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/MbbsRuns.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

class MbbsPartitionScheme : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;

    bool IsPartitionUsed(uint32_t index) const { return index < bbm::kMbbsPartitions && m_parts.part[index].used; }
    const bbm::PartitionTable& Partitions() const { return m_parts; }

protected:
    // Flags and maps of every socket once the base has accepted the lists.
    virtual void Remap() = 0;
    // The maps, flags and buffers every socket needs.
    void EnsureMaps(const char* file);

    bbm::PartitionTable m_parts;
    bbm::BlockFlags m_flags;
    bbm::SocketSkipMaps m_maps;
    // Set when the host answers a socket report with stop.
    bbm::FailTally m_stop;
};
