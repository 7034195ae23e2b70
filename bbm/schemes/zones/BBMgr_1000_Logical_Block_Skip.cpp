#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip.h"

BB_DEFINE_SCHEME(BBMgr_1000_Logical_Block_Skip, 21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip")

namespace {
// Zone 0 holds 1001 logical blocks, so it keeps 23 spares; one more bad
// block than 22 already leaves no room for the block-0 copy.
constexpr bbm::zones::ZoneLayout kLayout{1, 22};
constexpr uint32_t kLargePageWords = 2048;
constexpr uint32_t kLargePageMarkOffset = 53;
}  // namespace

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& p) : ZoneSkip(p, kLayout) {
    CountZones();
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_page_size != kLargePageWords) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkOffset;
    }
}
