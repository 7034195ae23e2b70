// Skip HCC EFFS: the plain skip scheme, with the last page of the first good
// block replaced by a page listing the socket's bad blocks for the target's
// file system.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    BBMgr_Skip_HCC_EFFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                        uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                        uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override;

    // The check value over n bytes: a shift-right register from 1 with
    // 0x84088000, bits from the least significant, no final complement.
    static uint32_t CalculateECC_Page63_CRC32(const uint8_t* data, uint32_t n);
    // XOR of (k + 1) * 0xFFFF over every set bit k of the 2048 bytes, bit k
    // being bit k mod 32 of little-endian word k / 32.
    static uint32_t CalculateECC_SpareArea(const uint8_t* main2048);

    const uint8_t* ListPage(int s) const { return m_list_page.Page(s); }

    static constexpr uint32_t kMainBytes = 2048;
    static constexpr uint32_t kMaxEntries = (kMainBytes - 10) / 2;

private:
    void BuildListPage(int s);

    uint32_t m_page_bytes;
    bbm::DutPages m_list_page;
};
