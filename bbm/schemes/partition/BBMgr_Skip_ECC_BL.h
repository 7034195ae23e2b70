// The QMP partitions for a target whose boot loader finds the next 32
// logical blocks through a table in page 0 of block 0: every socket gets its
// own version of that page, with the low byte of each block's physical block
// and the SmartMedia code of the main area in the spare.
#pragma once

#include <cstdint>

#include "bbm/common/DutPages.h"
#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_Skip_ECC_BL : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_ECC_BL)
    explicit BBMgr_Skip_ECC_BL(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;

    static constexpr uint32_t kTableAt = 8;
    static constexpr uint32_t kTableEntries = 32;

protected:
    void ReadPartitionSettings() override;

private:
    void ReleaseOwned();
    void Compose(int s, const uint8_t* image_page);

    bbm::DutPages m_pages;
};

// The three Compute256 bytes of 256 bytes, in order.
void SmartMediaEcc21(const uint8_t* data, uint8_t& out0, uint8_t& out1, uint8_t& out2);
