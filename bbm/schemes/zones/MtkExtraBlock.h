// The MTK6516 layout: plain skip over min(image, D - max) blocks, then one
// logical block more, N - 1. With a re-mark block that block goes to the
// device's last block on every socket and the image stays below it; without
// one it is one more image block, walked like the others.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

namespace bbm {
namespace zones {

// What tells the schemes of this layout apart.
struct ExtraBlockLayout {
    // The re-mark block's marker text; nullptr: no re-mark block.
    const char* remark_marker;
    const char* init_line;  // the debug line that ends Initialize
};

class MtkExtraBlockSkip : public BBMgr_Skip {
public:
    MtkExtraBlockSkip(const BB_SCHEME_PARAMS& p, const ExtraBlockLayout& layout) : BBMgr_Skip(p), m_layout(layout) {}

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // A block the socket has no room for has no block there (the socket was
    // failed after the scan when that block is selected).
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;
    uint32_t NumBlocksProgGet() override;
    int BadBlocksReadNotify() override;

    uint32_t RemarkBlock() const { return m_remark_block; }
    bool ListPageServed() const { return m_bSetBBTable != 0; }

protected:
    // Initialize's own work between the base's and the extra block's.
    virtual void PrepareRemarkPages() {}

    uint32_t m_remark_block = NO_BLOCK;  // logical N - 1
    uint8_t m_bSetBBTable = 0;           // the list page is served

private:
    const ExtraBlockLayout m_layout;
};

}  // namespace zones
}  // namespace bbm
