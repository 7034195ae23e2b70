#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_AtmelECC.h"

#include "bbm/common/BBSettings.h"

BB_DEFINE_SCHEME(BBMgr_Monahans_AtmelECC, 201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC")

void BBMgr_Monahans_AtmelECC::Initialize() {
    bbm::MonahansTablePage::Begin(*this, "BBMgr_Monahans_AtmelECC");
    const bbm::MonahansLayout layout = bbm::ReadMonahansLayout(*this);
    m_bEccByteSwap = bbm::Optional(*this, "ECC Byte Swap Enable", 0) != 0 ? 1 : 0;
    const bbm::MonahansSpare kind = m_bEccByteSwap != 0 ? bbm::MonahansSpare::kAtmelBuffer : bbm::MonahansSpare::kAtmel;
    m_table.Setup(*this, layout, {kind, nullptr});
}
