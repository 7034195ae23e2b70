// The MBBS scheme for large pages with a bad-block table: a boot-loader run
// kept in place in groups of blocks, a skip run, and each socket's bad
// blocks in a main and a mirror table page on the first two good blocks of a
// window at the device end, read back at every power-up.
#pragma once

#include "bbm/common/DutPages.h"
#include "bbm/schemes/partition/MbbsPartitionScheme.h"

class BBMgr_MBBS_MPF_BCH4 : public MbbsPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_MBBS_MPF_BCH4)
    using MbbsPartitionScheme::MbbsPartitionScheme;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // The table scan at every power-up.
    int BB_InitialHandleBBMark() override;
    int BB_TableGetNumPages() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint8_t** pages) override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;
    int BB_QueryStyle() override;

    // Socket s's table page in logical form, as the last rebuild left it.
    const uint8_t* TablePage(int s) const { return m_bbt_page.Page(s); }
    uint8_t TableExist() const { return m_BBTExist; }

private:
    // The settings of the table window, the boot-loader groups and the version.
    struct TableSettings {
        uint32_t location = 0, reserved = 4;  // window: location down to location - reserved + 1
        uint32_t uboot_group = 3;
        uint32_t init_version = 0;  // forced into every rebuilt page when reset_version is 1
        uint8_t reset_version = 0;
    };

    void ReleaseOwned();
    void ReadTableWindow();
    void Remap() override;
    void MapTableBlocks(int s);
    void CreateBBT();
    bool Active(int s) const;

    uint32_t m_bbs_part[1] = {0};
    TableSettings m_set;
    // Bit s: socket s holds a table or is out of the job.
    uint8_t m_BBTExist = 0;
    // Whether the last power-up took its bad blocks from the tables.
    bool m_tables_taken = false;
    bbm::DutPages m_bbt_page;
    bbm::DutPages m_bbt_phys;
};
