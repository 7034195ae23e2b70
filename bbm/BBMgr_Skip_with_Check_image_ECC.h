// The plain skip scheme with a fixed first block: logical block 0 is always
// device block 0, bad or not, and the erase follows the translation.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    using BBMgr_Skip::BlockNumTranslate;
    int BadBlocksReadNotify() override;
    int NeedBBMStyleErase() override;
    ~BBMgr_Skip_with_Check_image_ECC() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;
};
