// Skip_MX31: the image ends with a four-block boot area whose first block
// starts with a DPS structure. The lower blocks take the plain skip walk, a
// gap of `max` blocks below the boot area stays unprogrammed, and the first
// eight pages of the boot area's first block, rewritten for each socket's
// bad blocks, go into the four highest good blocks of each socket.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/DpsStructure.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_MX31 : public BBMgr_Skip {
public:
    BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                    uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                    uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Eight pages of 2112 bytes: the image's copy, then one per socket.
    static constexpr uint32_t kCopyBytes = 0x4200;
    static constexpr uint32_t kCopyPages = 8;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_MX31() override;

    // Socket s's copy of the boot pages in the work space (tests read it).
    const uint8_t* SocketCopy(int s) const {
        return m_work_space_p == nullptr ? nullptr : m_work_space_p + kCopyBytes * (s + 1);
    }

private:
    uint32_t MapGet(int s, uint32_t logical) const;

    uint32_t m_main_bytes;
    uint32_t m_spare_bytes;
    uint32_t m_page_bytes;
    uint32_t m_block_bytes;
    bbm::DutPages m_maps;  // per socket, one 32-bit entry per logical block
    uint32_t m_entry_a[bbm::DpsStructure::kEntries];
    uint32_t m_entry_b[bbm::DpsStructure::kEntries];
    uint8_t* m_work_space_p;
};
