// The MSM6280 EFS layout: as MSM6100, with every bad block of a socket counted against the padding.
#pragma once

#include "bbm/schemes/partition/QualcommEfsScheme.h"

class BBMgr_Qualcomm6280EFS : public QualcommEfsScheme {
    BB_SCHEME_MEMBERS(BBMgr_Qualcomm6280EFS)
    explicit BBMgr_Qualcomm6280EFS(const BB_SCHEME_PARAMS& p);
};
