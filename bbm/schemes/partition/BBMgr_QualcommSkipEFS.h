// The EFS layout with the image padding placed after the code partition, as far as the file system's start allows.
#pragma once

#include "bbm/schemes/partition/QualcommEfsScheme.h"

class BBMgr_QualcommSkipEFS : public QualcommEfsScheme {
    BB_SCHEME_MEMBERS(BBMgr_QualcommSkipEFS)
    explicit BBMgr_QualcommSkipEFS(const BB_SCHEME_PARAMS& p);
};
