// Skip_iMX51_2Kpage: the plain skip walk; up to 16 partitions given as byte
// addresses choose the programmed blocks; per socket a pair of two-bit
// bad-block table pages ("1tbB" mirror, "Bbt0" main) with an 8-byte BCH code
// goes into page 0 of the last two logical blocks, which lie on the
// second-highest and the highest good block.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/boot/MxBootMaps.h"

class BBMgr_Skip_iMX51_2Kpage : public bbm::MxMapScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_iMX51_2Kpage)
    explicit BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& p);

    static constexpr uint32_t kMaxPartitions = 16;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;

    // Socket s's mirror (copy 0) or main (copy 1) table page.
    const uint8_t* TablePage(int s, uint32_t copy) const;

private:
    void ReleaseOwned();
    void ReadPartitions();
    uint8_t* Table(int s, uint32_t copy) const;
    void EmptyTables();

    uint32_t m_limit[MAX_SOCKET_NUM] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};
    uint32_t m_partitions = 0;
    uint32_t m_start[kMaxPartitions] = {};
    uint32_t m_end[kMaxPartitions] = {};
    uint32_t m_length[kMaxPartitions] = {};
    uint32_t m_size[kMaxPartitions] = {};
    uint8_t* m_table_p = nullptr;  // per socket: the mirror page, then the main page
    bbm::DutPages m_pages;
};
