// The i.MX family member without tables that switches the device's on-chip
// ECC on from an operator-chosen block.
#pragma once

#include "bbm/schemes/partition/ImxNfcScheme.h"

class BBMgr_MPF_IECC : public ImxNfcScheme {
    BB_SCHEME_MEMBERS(BBMgr_MPF_IECC)
    explicit BBMgr_MPF_IECC(const BB_SCHEME_PARAMS& p);
};
