// Voicemate2 (unique id 51): three regions below a tail range, seven pairs
// and a triple of good blocks after block 65, the run table in image block 79.
#pragma once

#include "bbm/schemes/table_page/Voicemate2Layout.h"

class BBMgr_Voicemate2 : public bbm::Voicemate2Scheme {
    BB_SCHEME_MEMBERS(BBMgr_Voicemate2)
    explicit BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p);
};
