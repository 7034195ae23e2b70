#include "bbm/BBMgr_Voicemate2_1_27.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBSettings.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Voicemate2_1_27";
constexpr const char* kLanguages = "Voicemate2 - language cnt";
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Voicemate2_1);

BBMgr_Voicemate2_1::BBMgr_Voicemate2_1(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                       uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                       uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset) {
    m_layout.Setup(bbm::Voicemate2Layout::kV65, 4);
}

BadBlockMgr* BBMgr_Voicemate2_1::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Voicemate2_1(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() {
    dbgprintf("BBMgr_Voicemate2_1: dtor\n");
    m_layout.Release(*this);
}

void BBMgr_Voicemate2_1::Initialize() {
    const uint32_t languages = bbm::Required(*this, kLanguages, __LINE__, kFile);
    if (languages != 4 && languages != 5) {
        Raise(553, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    }
    m_layout.Setup(bbm::Voicemate2Layout::kV65, languages);
    m_layout.Initialize(*this, kFile);
    BadBlockMgr::Initialize();
}

void BBMgr_Voicemate2_1::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_layout.Translate(*this, logical, physical);
}

uint32_t BBMgr_Voicemate2_1::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Voicemate2_1::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Voicemate2_1::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
    if (m_layout.PageData(*this, block, page, mode, pointer)) return;
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

void BBMgr_Voicemate2_1::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_layout.NewDevices(*this);
}

int BBMgr_Voicemate2_1::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return m_layout.AfterScan(*this);
}

BB_REGISTER_SCHEME(65, "Voicemate2", kFile, &BBMgr_Voicemate2_1::Construct)
