// Skip scheme whose image may fill only the first "Blocks of Private Area"
// logical blocks.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_PRA : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Skip_PRA)
    using BBSkipBase::BBSkipBase;

    void Initialize() override;
    uint32_t NumBlocksProgGet() override;

private:
    uint32_t m_private_area_blocks = 33;
};
