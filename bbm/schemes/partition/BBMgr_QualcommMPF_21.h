// QMP v2.1: the partition count and the data offset from the settings.
#pragma once

#include "bbm/schemes/partition/QmpV21Scheme.h"

class BBMgr_QualcommMPF_21 : public QmpV21Scheme {
    BB_SCHEME_MEMBERS(BBMgr_QualcommMPF_21)
    explicit BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& p);
};
