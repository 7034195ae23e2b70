// The PAN boot-area scheme whose bad-block allowance comes from a setting and
// counts only bad blocks inside the boot area.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_PAN_No_Map.h"

class BBMgrPAN_No_Map_Config : public BadBlockMgr {
public:
    BBMgrPAN_No_Map_Config(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                           uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                           uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgrPAN_No_Map_Config() override;

    uint32_t BootBlocks() const { return m_boot.blocks; }
    uint32_t BootReserve() const { return m_boot.reserve; }
    uint32_t BootBadAllowed() const { return m_boot_bad_allowed; }

    static const char* const m_spec_func_boot_bad_allowed;

private:
    bbm::pan::BootArea m_boot;
    uint32_t m_boot_bad_allowed;
    bbm::pan::BlockMap m_block_map;
};
