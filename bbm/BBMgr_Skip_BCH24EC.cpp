#include "bbm/BBMgr_Skip_BCH24EC.h"

#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_BCH24EC);

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_BCH24EC(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }

BB_REGISTER_SCHEME(251, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", &BBMgr_Skip_BCH24EC::Construct)
