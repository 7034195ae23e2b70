// The PAN boot-area scheme whose bad-block allowance comes from a setting and
// counts only bad blocks inside the boot area.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/zones/PanBootArea.h"

class BBMgrPAN_No_Map_Config : public bbm::zones::PanBootArea {
    BB_SCHEME_MEMBERS(BBMgrPAN_No_Map_Config)
    explicit BBMgrPAN_No_Map_Config(const BB_SCHEME_PARAMS& p);

    static constexpr const char* m_spec_func_boot_bad_allowed = "# of Allowable Bad Blocks in Boot Area";
};
