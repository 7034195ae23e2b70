// PAN boot-area schemes: the image fills the data part of a boot area at the
// start of the device; a bad block there is replaced by a good block taken
// from the top of the boot area counting down, so every other image block
// keeps its own block number and no map is written to the device.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {
namespace zones {

struct BootArea {
    uint32_t blocks;   // B
    uint32_t reserve;  // R, the top R blocks of the boot area
};

// What tells the PAN schemes apart.
struct PanVariant {
    const char* file;  // the text construction errors name
    // The setting that replaces R as the allowance; nullptr: none.
    const char* allowance_setting;
    // The allowance counts only listed blocks below B (else every listed one).
    bool boot_area_only;
    // The allowance line up to the socket number.
    const char* too_many_text;
};

// The per-socket maps from logical to physical block over the boot area.
class BlockMap {
public:
    ~BlockMap() { Release(); }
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

class PanBootArea : public BadBlockMgr {
public:
    // 40 when the geometry is not in the table; allocates the maps.
    PanBootArea(const BB_SCHEME_PARAMS& p, const PanVariant& variant);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;

    uint32_t BootBlocks() const { return m_boot.blocks; }
    uint32_t BootReserve() const { return m_boot.reserve; }
    uint32_t BootBadAllowed() const { return m_boot_bad_allowed; }

private:
    // Socket s's map: every data-area block in place, a listed one on the
    // (k+1)-th good block down from B - 1 (k = listed blocks below it); 40
    // "Too many bad blocks in Device" when that lies below the reserve.
    void BuildMap(int s);

    const PanVariant m_variant;
    BootArea m_boot{0, 0};
    uint32_t m_boot_bad_allowed = 0;
    BlockMap m_block_map;
};

}  // namespace zones
}  // namespace bbm
