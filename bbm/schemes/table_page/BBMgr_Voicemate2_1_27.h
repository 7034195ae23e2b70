// Voicemate2 (unique id 65): one region per language up to the device end, a
// single block, seven pairs and two quads of good blocks after block 65, the
// run tables in image blocks 80 and 84.
#pragma once

#include "bbm/schemes/table_page/Voicemate2Layout.h"

class BBMgr_Voicemate2_1 : public bbm::Voicemate2Scheme {
    BB_SCHEME_MEMBERS(BBMgr_Voicemate2_1)
    explicit BBMgr_Voicemate2_1(const BB_SCHEME_PARAMS& p);

    // Reads the language count before the layout's checks.
    void Initialize() override;
};
