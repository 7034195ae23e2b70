#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_InternalECC.h"

BB_DEFINE_SCHEME(BBMgr_Monahans_InternalECC, 230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC")

namespace {
const bbm::MonahansVariant kInternal = {"BBMgr_Monahans_InternalECC", bbm::ReadMonahansLayout,
                                        {bbm::MonahansSpare::kOnChip, nullptr}};
}  // namespace

void BBMgr_Monahans_InternalECC::Initialize() { m_table.Initialize(*this, kInternal); }
