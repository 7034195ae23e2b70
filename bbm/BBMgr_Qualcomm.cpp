#include "bbm/BBMgr_Qualcomm.h"

#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"

BB_SCHEME_CLASS_CHECK(BBMgr_Qualcomm);

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Qualcomm(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

void BBMgr_Qualcomm::NewImageDataNotify() {}

BB_REGISTER_SCHEME(6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm", &BBMgr_Qualcomm::Construct)
