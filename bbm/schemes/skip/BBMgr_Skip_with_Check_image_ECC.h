// The plain skip scheme with a fixed first block: logical block 0 is always
// device block 0, bad or not, and the erase follows the translation.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_Skip_with_Check_image_ECC)
    explicit BBMgr_Skip_with_Check_image_ECC(const BB_SCHEME_PARAMS& p);

    using BBMgr_Skip::BlockNumTranslate;
    int NeedBBMStyleErase() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;
};
