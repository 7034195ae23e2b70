// Skip_iMX51_2Kpage: the plain skip walk; up to 16 partitions given as byte
// addresses choose the programmed blocks; per socket a pair of two-bit
// bad-block table pages ("1tbB" mirror, "Bbt0" main) with an 8-byte BCH code
// goes into page 0 of the last two logical blocks, which lie on the
// second-highest and the highest good block.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    BBMgr_Skip_iMX51_2Kpage(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                            uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                            FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                            uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                            uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    static constexpr uint32_t kMaxPartitions = 16;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_iMX51_2Kpage() override;

    // Socket s's mirror (copy 0) or main (copy 1) table page.
    const uint8_t* TablePage(int s, uint32_t copy) const;

private:
    uint8_t* Table(int s, uint32_t copy) const;
    void EmptyTables();
    uint32_t MapGet(int s, uint32_t logical) const;

    uint32_t m_main_bytes;
    uint32_t m_spare_bytes;
    uint32_t m_page_bytes;
    uint32_t m_block_bytes;
    bbm::DutPages m_maps;  // per socket, one 32-bit entry per logical block
    uint32_t m_limit[MAX_SOCKET_NUM];
    uint32_t m_partitions;
    uint32_t m_start[kMaxPartitions];
    uint32_t m_end[kMaxPartitions];
    uint32_t m_length[kMaxPartitions];
    uint32_t m_size[kMaxPartitions];
    uint8_t* m_table_p;  // per socket: the mirror page, then the main page
    bbm::DutPages m_pages;
};
