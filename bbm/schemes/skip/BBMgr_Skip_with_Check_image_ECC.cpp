#include "bbm/schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_with_Check_image_ECC, 254, "Skip with Check image ECC",
                 "..\\BBMgr_Skip_with_Check_image_ECC")

BBMgr_Skip_with_Check_image_ECC::BBMgr_Skip_with_Check_image_ECC(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {
    // The target's boot code reads block 0 itself, bad or not: the base
    // checks pass a bad block 0 over.
    m_block0_fails_socket = 0;
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                                                        uint32_t start) {
    if (logical == 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
}

int BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return 1; }
