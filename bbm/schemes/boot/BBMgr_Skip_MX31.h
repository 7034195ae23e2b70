// Skip_MX31: the image ends with a four-block boot area whose first block
// starts with a DPS structure. The lower blocks take the plain skip walk, a
// gap of `max` blocks below the boot area stays unprogrammed, and the first
// eight pages of the boot area's first block, rewritten for each socket's
// bad blocks, go into the four highest good blocks of each socket.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/boot/MxBootMaps.h"

class BBMgr_Skip_MX31 : public bbm::MxBootScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MX31)
    explicit BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p);

    void Initialize() override;

private:
    void FinishCopy(int s, uint8_t* copy, bbm::FailTally& tally) override;
};
