// The MSM6100 EFS layout: code partition from block 0, file system from the device start block, the padding between them not programmed.
#pragma once

#include "bbm/schemes/partition/QualcommEfsScheme.h"

class BBMgr_QualcommEFS : public QualcommEfsScheme {
    BB_SCHEME_MEMBERS(BBMgr_QualcommEFS)
    explicit BBMgr_QualcommEFS(const BB_SCHEME_PARAMS& p);
};
