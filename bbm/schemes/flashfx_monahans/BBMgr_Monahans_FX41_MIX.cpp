#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_FX41_MIX.h"

#include <cstdio>
#include <cstring>

BB_DEFINE_SCHEME(BBMgr_Monahans_FX41_MIX, 236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX")

namespace {

constexpr int kMonahansId = 108;
constexpr int kFx41Id = 210;
constexpr uint32_t kMainBytes = 2048;
const uint8_t kMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
const char* const kNotBuilt = "Error, BBM not contructed";

// What "Datalight FlashFX Pro 4.1" reserves of a device of `blocks`.
uint32_t FxReserve(uint32_t blocks) { return static_cast<uint32_t>((uint64_t{blocks} * 24) >> 10); }

[[noreturn]] void RaiseVia(FlashProgAPI* api, uint16_t line, const char* text) {
    if (api != nullptr) api->ExceptionThrow(553, line, kFile, text);
    ExcErrorMsg(553, line, kFile, text);
}

}  // namespace

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int uid) {
    FlashProgAPI* api = params->flashapi_p;
    QueryFn entry = nullptr;
    if (!GetBBSchemeCallBack(uid, &entry)) {
        char text[64];
        std::snprintf(text, sizeof text, "Unsupported  ID=0x%02X", static_cast<unsigned>(uid));
        RaiseVia(api, __LINE__, text);
    }
    const char* name = nullptr;
    if (!BBSchemeGetName(entry, &name)) RaiseVia(api, __LINE__, kNotBuilt);
    char line[128];
    std::snprintf(line, sizeof line, "Bad blocking scheme = %s", name);
    api->EvtLogPost(line);
    BadBlockMgr* made = nullptr;
    if (!BBSchemeContruct(entry, params, &made) || made == nullptr) RaiseVia(api, __LINE__, kNotBuilt);
    return made;
}

void BBMgr_Monahans_FX41_MIX::ReleaseOwned() {
    // Elements are released last-in first-out: the FlashFX scheme was built last.
    BadBlockMgr::DeleteObj(m_FX41BBM_p);
    m_FX41BBM_p = nullptr;
    BadBlockMgr::DeleteObj(m_MonahansBBM_p);
    m_MonahansBBM_p = nullptr;
}

void BBMgr_Monahans_FX41_MIX::NeedSubs() const {
    if (m_MonahansBBM_p == nullptr || m_FX41BBM_p == nullptr) Raise(32, __LINE__, kFile, "not intialized");
}

uint32_t BBMgr_Monahans_FX41_MIX::FxBlocks() const {
    return m_FX41BBM_p != nullptr ? m_FX41BBM_p->NumBlocksProgGet() : 0;
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMainBytes) Raise(553, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");

    FlashProgAPI* api = m_flashapi_p;
    uint32_t m = 6;
    if (!api->SFValueGet("MONFX41_MIX: Monahans blocks", &m)) m = 6;
    uint32_t r = m - 1;
    if (!api->SFValueGet("MON: Number of Reserved blocks", &r)) r = m - 1;
    m_MonahansBlocks = m;
    m_ReservedBlocks = r;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at "
                  "the end of the chip)\n",
                  static_cast<int>(m), static_cast<int>(r));
    api->EvtLogPost(line);

    // The FlashFX area must hold its own reserve and its map pair.
    const uint64_t taken = uint64_t{m} + r;
    if (taken >= m_dev_blocks || m_img_blocks < taken ||
        m_img_blocks - taken < uint64_t{FxReserve(m_dev_blocks - static_cast<uint32_t>(taken))} + 2) {
        Raise(553, __LINE__, kFile, "Monahans Managed Area and reserved blocks exceed the device");
    }

    BB_SCHEME_PARAMS own = {m_dev_blocks,      m_img_blocks,    m_pages_per_blk,  m_blk_bad_max,
                            m_page_size,       m_spare_size,    m_flashapi_p,     m_data_width,
                            m_die_area_start,  m_die_image_start, m_die_area_end, m_die_image_end,
                            m_whole_max_bytes};
    if (m_MonahansBBM_p == nullptr) m_MonahansBBM_p = Construct(&own, kMonahansId);
    if (m_FX41BBM_p == nullptr) {
        BB_SCHEME_PARAMS reduced = own;
        reduced.dev_blocks = m_dev_blocks - static_cast<uint32_t>(taken);
        reduced.img_blocks = m_img_blocks - static_cast<uint32_t>(taken);
        m_FX41BBM_p = Construct(&reduced, kFx41Id);
    }

    if (m_MonahansBBM_p == nullptr) Raise(553, __LINE__, kFile, "Monahans not contructed");
    m_MonahansBBM_p->Initialize();
    m_MonahansBBM_p->NewImageDataNotify();

    if (m_FX41BBM_p == nullptr) Raise(553, __LINE__, kFile, "FX41 not contructed");
    // The FlashFX scheme selects its map pair in its own numbering, i.e. two
    // ordinary blocks of ours: their selection stays the operator's.
    const uint32_t fx_dev = m_dev_blocks - static_cast<uint32_t>(taken);
    const uint32_t fx_map = (m_img_blocks - static_cast<uint32_t>(taken)) - FxReserve(fx_dev);
    const bool kept[2] = {api->SectorEnableGet(1, fx_map), api->SectorEnableGet(1, fx_map + 1)};
    m_FX41BBM_p->SetSubscheme(true);
    m_FX41BBM_p->Initialize();
    m_FX41BBM_p->NewImageDataNotify();
    for (uint32_t i = 0; i < 2; ++i) api->SectorEnableSet(1, fx_map + i, kept[i]);
    // The sub-schemes' Initialize made themselves the wrapper's scheme.
    LM_Phapi::m_BBMgr_p = this;

    const uint32_t n = FxBlocks();
    api->SectorEnableSet(1, m + n - 2, true);
    api->SectorEnableSet(1, m + n - 1, true);
    api->SectorEnableCommit();
}

uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    uint32_t n = FxBlocks() + m_MonahansBlocks;
    if (m_img_blocks < n) n = m_img_blocks;
    if (m_dev_blocks < n) n = m_dev_blocks;
    return n;
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    NeedSubs();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) physical[d] = logical;
    const uint32_t m = m_MonahansBlocks;
    if (logical < m) {
        m_MonahansBBM_p->BlockNumTranslate(logical, physical);
        return;
    }
    if (logical >= m_dev_blocks - m_ReservedBlocks) Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    m_FX41BBM_p->BlockNumTranslate(logical - m, physical);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (physical[d] != NO_BLOCK) physical[d] += m;
    }
    if (logical + 2 >= m + FxBlocks()) {
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
                  static_cast<int>(physical[0]));
    }
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                          uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    NeedSubs();
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    const uint32_t m = m_MonahansBlocks;
    if (block + 2 < m + FxBlocks() || page != 0) {
        m_MonahansBBM_p->PageDataGet(block, page, mode, pointer, window);
        return;
    }
    if (block >= m_dev_blocks - m_ReservedBlocks) Raise(553, __LINE__, kFile, "PageDataGet() block_num over range!");
    m_FX41BBM_p->PageDataGet(block - m, 0, mode, pointer, window);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (pointer[d] != nullptr) std::memcpy(pointer[d] + m_mainarea_sz_bytes, kMarker, sizeof kMarker);
    }
}

void BBMgr_Monahans_FX41_MIX::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer,
                                              ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, pointer, window);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    int r = BadBlockMgr::ReportBadBlock(socket_mask, block);
    if (r != 0) return r;
    NeedSubs();
    r = m_MonahansBBM_p->ReportBadBlock(socket_mask, block);
    if (block >= m_MonahansBlocks && block < m_dev_blocks - m_ReservedBlocks) {
        r = m_FX41BBM_p->ReportBadBlock(socket_mask, block - m_MonahansBlocks);
    }
    return r;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    NeedSubs();
    BadBlockMgr::NewDevicesNotify();
    m_MonahansBBM_p->NewDevicesNotify();
    m_FX41BBM_p->NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    NeedSubs();
    int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    r = m_MonahansBBM_p->BadBlocksReadNotify();
    if (r != 0) return r;
    return m_FX41BBM_p->BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
    return block < static_cast<int>(m_MonahansBlocks) ? 0 : 15;
}
