#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans.h"

#include "bbm/codes/Monahans_ECC.h"

BB_DEFINE_SCHEME(BBMgr_Monahans, 108, "Monahans BBM", "..\\BBMgr_Monahans")

namespace {
const bbm::MonahansVariant kMonahans = {"BBMgr_Monahans", bbm::ReadMonahansLayout,
                                        {bbm::MonahansSpare::kSectorCode6, &ECC_Monahans_6BYTE}};
}  // namespace

void BBMgr_Monahans::Initialize() { m_table.Initialize(*this, kMonahans); }
