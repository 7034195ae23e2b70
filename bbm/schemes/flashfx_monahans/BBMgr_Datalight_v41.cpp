#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v41.h"

#include <cstdio>

#include "bbm/common/TargetOrderScope.h"

BB_DEFINE_SCHEME_AS(BBMgrDatalight_v41, "BBMgrDatalight_v41 Destruct()\n", 210, "Datalight FlashFX Pro 4.1",
                    "..\\BBMgr_Datalight_v41")

namespace {

constexpr uint8_t kStatus = 0x0F;
constexpr uint32_t kSector = 512;
constexpr uint32_t kCodeBytes = 3;

}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    const uint32_t spare = m_spare_sz_bytes;
    m_ECC1StoreFrom_Byte = 12;
    m_ECC2StoreFrom_Byte = 8;
    uint32_t v = 0;
    if (api->SFValueGet("ECC1 store from", &v) && spare >= kCodeBytes && v <= spare - kCodeBytes) {
        m_ECC1StoreFrom_Byte = static_cast<uint16_t>(v);
    }
    if (api->SFValueGet("ECC2 store from", &v) && spare >= kCodeBytes && v <= spare - kCodeBytes) {
        m_ECC2StoreFrom_Byte = static_cast<uint16_t>(v);
    }
    m_BlockStatus_Byte = static_cast<uint16_t>(m_ECC2StoreFrom_Byte - 1);
    m_bHwHeaderEcc = 0;
    if (api->SFValueGet("Hardware ECC", &v) && v == 1) {
        m_bHwHeaderEcc = 1;
        m_BlockStatus_Byte = 3;
    }
    if (api->SFValueGet("Block Status Position", &v)) m_BlockStatus_Byte = static_cast<uint16_t>(v);
    char line[128];
    if (m_bHwHeaderEcc != 0) {
        api->EvtLogPost("HW ECC will be used for the header.");
    } else {
        std::snprintf(line, sizeof line, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      m_ECC1StoreFrom_Byte, m_ECC2StoreFrom_Byte);
        api->EvtLogPost(line);
    }
    if (m_BlockStatus_Byte < spare) {
        std::snprintf(line, sizeof line,
                      "Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_BlockStatus_Byte);
        api->EvtLogPost(line);
    }
    m_bHeaderEcc = 1;
    if (api->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderEcc = 0;
}

void BBMgrDatalight_v41::WriteSpare(uint8_t* page) {
    const uint32_t main = m_mainarea_sz_bytes;
    const uint32_t spare = m_spare_sz_bytes;
    // Written in buffer order, before the exchange, as the target's loader does.
    if (m_BlockStatus_Byte < spare) page[main + m_BlockStatus_Byte] = kStatus;
    if (m_bHwHeaderEcc != 0) return;
    const uint32_t gap = m_ECC1StoreFrom_Byte > m_ECC2StoreFrom_Byte ? m_ECC1StoreFrom_Byte - m_ECC2StoreFrom_Byte
                                                                     : m_ECC2StoreFrom_Byte - m_ECC1StoreFrom_Byte;
    bbm::TargetOrderScope scope(*this, page, m_PageBytes);
    // Only sectors of the main area, and only triples inside the spare area.
    for (uint32_t k = 0; k < main / kSector && kCodeBytes * k + kCodeBytes <= gap; ++k) {
        uint8_t code[kCodeBytes];
        bbm::FlashFx41SectorCode(page + kSector * k, code);
        for (uint32_t start : {uint32_t{m_ECC1StoreFrom_Byte}, uint32_t{m_ECC2StoreFrom_Byte}}) {
            const uint32_t at = start + kCodeBytes * k;
            if (at + kCodeBytes > spare) continue;
            for (uint32_t i = 0; i < kCodeBytes; ++i) page[main + at + i] = code[i];
        }
    }
}

void BBMgrDatalight_v41::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (!MapPageData(block, page, mode, pointer, window) || m_bHeaderEcc == 0) return;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (pointer[d] != nullptr) WriteSpare(pointer[d]);
    }
}
