// The MTK6516 layout without its re-mark pages: a plain skip scheme that
// programs one logical block more than the image (that block comes from the
// image too).
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/zones/MtkExtraBlock.h"

class BBMgr_Skip_With_ReedSolomonECC : public bbm::zones::MtkExtraBlockSkip {
    BB_SCHEME_MEMBERS(BBMgr_Skip_With_ReedSolomonECC)
    explicit BBMgr_Skip_With_ReedSolomonECC(const BB_SCHEME_PARAMS& p)
        : MtkExtraBlockSkip(p, {nullptr, "BBMgr_Skip_With_Hamming_ECC::Initialize\n"}) {}
};
