// Two partitions that each skip their own bad blocks: a boot partition in
// blocks 0 .. 7 holding image blocks 0 .. 3, and a file-system partition from
// block 8 to the device end holding image blocks 4 .. L + 3.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
public:
    static constexpr int kParts = 2;

    BBMgr_PhoenixSkipType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                          uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                          uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_PhoenixSkipType() override;

    static const char* const m_spec_func_fs_length;

    uint32_t PartLength(int part) const { return m_part_length[part]; }
    uint32_t PartMaxBad(int part) const { return m_part_max_bad[part]; }
    uint32_t PartBadCount(int s, int part) const { return m_part_bad_count[s][part]; }

private:
    void BuildMap(int s);

    uint32_t m_part_start[kParts];
    uint32_t m_part_end[kParts];
    uint32_t m_part_length[kParts];
    uint32_t m_part_max_bad[kParts];
    uint32_t m_part_bad_count[MAX_SOCKET_NUM][kParts];
    // Per socket, one 32-bit entry per logical block (high byte first).
    bbm::DutPages m_maps;
};
