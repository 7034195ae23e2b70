// The QMP partitions with a 64-entry mark description; partitions 5 and on
// give the valid pages of their last data block ("QMP Partition %d
// validpagecnt"), and the pages after those stay unprogrammed.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_HarmanMPF_V2 : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_HarmanMPF_V2)
    explicit BBMgr_HarmanMPF_V2(const BB_SCHEME_PARAMS& p);

    // Partitions used before the first one that is not.
    uint32_t LeadingUsed() const { return m_leading; }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;

protected:
    void ReadPartitionSettings() override;

private:
    static constexpr uint32_t kFirstCounted = 5;  // partition number
    bool LeftOut(uint32_t block, uint32_t page) const;

    uint32_t m_leading = 0;
    uint32_t m_valid_pages[kPartitions] = {};
};
