// The QMP partitions of a target that sees the device through an address
// window: partition and image block numbers are target blocks, whose device
// block follows from the window offset and an XOR of the byte address. The
// skip walk runs in target numbers over the bad blocks converted to them.
#pragma once

#include <cstdint>

#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_BH200_Broadcom : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_BH200_Broadcom)
    explicit BBMgr_BH200_Broadcom(const BB_SCHEME_PARAMS& p);

    void Initialize() override;

    uint32_t StartOffset() const { return m_dwStartOffset; }
    // Target block v's device block, and back (32-bit, wrapping).
    uint32_t PhysicalOf(uint32_t v) const;
    uint32_t LogicalOf(uint32_t b) const;

protected:
    void ReadPartitionSettings() override;
    void MapBlocks() override;

private:
    uint32_t BlockBytes() const;
    void SetStartOffset();
    // The socket's bad blocks in target numbers, ascending; their count.
    uint32_t Remap(int s);

    bbm::HostBuffer m_remapped[MAX_SOCKET_NUM];
    uint32_t m_dwStartOffset = 0;
};
