// MTK MTD partitions: the image holds up to 32 partitions' data back to back;
// each partition's data goes to its own physical start block on, passing
// bad blocks. Partitions are given in bytes.
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_MTK_MTD_MP)
    explicit BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& p);

    static constexpr uint32_t kPartitions = 32;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    int BadBlocksReadNotify() override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;

private:
    bool Used(uint32_t i) const { return m_PhyStartBlock[i] != NO_BLOCK; }
    // The used partition whose data range holds image block b, or kPartitions.
    uint32_t PartitionOf(uint32_t b) const;
    // The last block partition i's data may use: below the next used
    // partition's physical start, or the device end.
    uint32_t Limit(uint32_t i) const;
    void CheckOverlaps() const;
    // True when partition j's data on socket s reaches the next partition.
    bool PushedIntoNext(int s, uint32_t j) const;

    uint32_t m_PhyStartBlock[kPartitions];
    uint32_t m_DataBlocks[kPartitions];
    uint32_t m_DataStartBlock[kPartitions];
};
