#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_with_BCH_ECC.h"

// Its debug lines are those of "Monahans BBM".
BB_DEFINE_SCHEME_AS(BBMgr_Monahans_with_BCH_ECC, "BBMgr_Monahans: dtor\n", 248, "Monahans with BCH ECC",
                    "..\\BBMgr_Monahans_with_BCH_ECC")

namespace {
const bbm::MonahansVariant kBch = {"BBMgr_Monahans", bbm::ReadMonahansLayout, {bbm::MonahansSpare::kBchTarget, nullptr}};
}  // namespace

void BBMgr_Monahans_with_BCH_ECC::Initialize() { m_table.Initialize(*this, kBch); }
