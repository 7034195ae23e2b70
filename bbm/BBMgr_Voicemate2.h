// Voicemate2 (unique id 51): fixed block ranges with runs of good blocks
// and regions found per socket, a management page in page 0 of logical
// blocks 0 and 65, and the image's address tables rewritten per socket.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/Voicemate2Layout.h"

class BBMgr_Voicemate2 : public BBMgr_Skip {
public:
    BBMgr_Voicemate2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                     uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                     uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Voicemate2() override;

    static uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t n) { return bbm::Voicemate2Ecc(data, n); }
    const bbm::Voicemate2Layout& Layout() const { return m_layout; }

private:
    bbm::Voicemate2Layout m_layout;
};
