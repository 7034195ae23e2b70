// Skip_MX51: the MX31 boot area on 4096 + 224-byte pages in 538-byte units
// with a 14-byte BCH code, four fixed fields, and a BADT page: page 0 of the
// block the structure's last used entry names receives each socket's list of
// bad blocks.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/DpsStructure.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_MX51 : public BBMgr_Skip {
public:
    BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                    uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                    uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Four pages of 4320 bytes: the image's copy, then one per socket.
    static constexpr uint32_t kCopyBytes = 17280;
    static constexpr uint32_t kCopyPages = 4;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Skip_MX51() override;

    const uint8_t* SocketCopy(int s) const {
        return m_work_space_p == nullptr ? nullptr : m_work_space_p + kCopyBytes * (s + 1);
    }
    // The logical block whose page 0 is the BADT page; NO_BLOCK for none.
    uint32_t BadtBlock() const { return m_badt_block; }

private:
    uint32_t MapGet(int s, uint32_t logical) const;
    void BuildBadtPage(int s, uint8_t* page) const;

    uint32_t m_main_bytes;
    uint32_t m_spare_bytes;
    uint32_t m_page_bytes;
    uint32_t m_block_bytes;
    bbm::MarkDesc m_desc;
    bbm::DutPages m_maps;  // per socket, one 32-bit entry per logical block
    uint32_t m_entry_a[bbm::DpsStructure::kEntries];
    uint32_t m_entry_b[bbm::DpsStructure::kEntries];
    uint8_t* m_work_space_p;
    uint32_t m_last_b[MAX_SOCKET_NUM];
    uint32_t m_badt_block;
    uint8_t m_badt_sig[4];         // the image's first bytes of the BADT page
    uint8_t m_badt_ok[MAX_SOCKET_NUM];  // the socket's signature check passed
    bbm::DutPages m_pages;
};
