#include "bbm/schemes/flashfx_monahans/BBMgr_BootRom.h"

BB_DEFINE_SCHEME(BBMgr_BootRom, 225, "Boot Rom", "..\\BBMgr_BootRom")

namespace {
// The parity over the buffer as it stands, on either bus width.
const bbm::MonahansVariant kBootRom = {"BBMgr_BootRom", bbm::ReadBootRomLayout, {bbm::MonahansSpare::kBchBuffer, nullptr}};
}  // namespace

void BBMgr_BootRom::Initialize() { m_table.Initialize(*this, kBootRom); }
