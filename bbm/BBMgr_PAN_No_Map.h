// PAN boot-area schemes: the image fills the data part of a boot area at the
// start of the device; a bad block there is replaced by a good block taken
// from the top of the boot area counting down, so every other image block
// keeps its own block number and no map is written to the device.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"

namespace bbm {
namespace pan {

struct BootArea {
    uint32_t blocks;   // B
    uint32_t reserve;  // R, the top R blocks of the boot area
};

// The boot area of the geometry; false when it is not in the table.
bool FindBootArea(uint32_t main_words, uint32_t pages_per_blk, BootArea* out);

// The per-socket maps from logical to physical block over the boot area.
class BlockMap {
public:
    // False when refused; nothing stays allocated then.
    bool Allocate(uint32_t blocks);
    void Release();
    // The identity over the boot area.
    void Reset(int s);
    void Set(int s, uint32_t logical, uint32_t physical) { map_[s][logical] = physical; }
    // NO_BLOCK past the boot area or the device.
    uint32_t Get(int s, uint32_t logical, uint32_t dev_blocks) const;

private:
    uint32_t* map_[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t blocks_ = 0;
};

// Builds socket s's map: every data-area block in place, a listed one on the
// (k+1)-th good block down from B - 1 (k = listed blocks below it); 40 "Too
// many bad blocks in Device" when that lies below the reserve.
void BuildMap(const BadBlockMgr& mgr, const BootArea& area, BlockMap& map, int s, const char* file);

// Blocks B - R .. D - 1 out of the programming selection (no commit).
void DeselectReserve(const BadBlockMgr& mgr, const BootArea& area);

uint32_t ProgCount(const BadBlockMgr& mgr, const BootArea& area);

}  // namespace pan
}  // namespace bbm

class BBMgrPAN_No_Map : public BadBlockMgr {
public:
    BBMgrPAN_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                    uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                    uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgrPAN_No_Map() override;

    uint32_t BootBlocks() const { return m_boot.blocks; }
    uint32_t BootReserve() const { return m_boot.reserve; }

private:
    bbm::pan::BootArea m_boot;
    bbm::pan::BlockMap m_block_map;
};
