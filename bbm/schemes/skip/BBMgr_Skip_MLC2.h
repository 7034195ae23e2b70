// Skip scheme for MLC devices: pages 4 to 9, 126 and 127 of the first image
// block are never programmed (nor verified).
#pragma once

#include "bbm/schemes/skip/BBSkipMlc.h"

class BBMgr_Skip_MLC2 : public BBSkipMlc {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MLC2)
    explicit BBMgr_Skip_MLC2(const BB_SCHEME_PARAMS& p);
};

namespace bbm {
// Also the rule of MLC4 and MLC5.
extern const MlcPageRule kMlc2PageRule;
}  // namespace bbm
