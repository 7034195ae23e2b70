// Techsonic Mode4: the image shifted one good block, and a per-socket table
// page listing the socket's bad blocks in every page of the first good block.
// Mode5 (BBMgr_MODE5.h) is the same layout with its own page and counts; both
// use the pieces below.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"

namespace bbm {
namespace techsonic {

struct PageFormat {
    const char* signature;  // 13 characters
    uint32_t count_bytes;   // 1 (Mode4) or 2 (Mode5)
};

// Writes the table page of socket s into page (page_bytes long).
void BuildPage(const BadBlockMgr& mgr, int s, const PageFormat& f, uint8_t* page, uint32_t page_bytes);
// Bytes the page needs for `entries` listed blocks.
uint32_t PageNeed(const PageFormat& f, uint32_t entries);

// m_dev_blocks - offset - m_blk_bad_max (the offset is checked below D - max).
uint32_t Cap(const BadBlockMgr& mgr, uint32_t offset);
// Reads and checks "device blocks offset", allocates the table pages.
uint32_t InitTables(BadBlockMgr& mgr, DutPages& pages, const PageFormat& f, const char* offset_setting,
                    const char* file);
// The translation: the table block (offset 0, logical N - 1) to the first
// good block, every other logical block a to the walk of a + offset + 1;
// blocks that do not fit the socket answer NO_BLOCK.
void Translate(const BadBlockMgr& mgr, uint32_t offset, uint32_t n, uint32_t logical,
               uint32_t physical[MAX_SOCKET_NUM]);
// The table page for the table block, the image for every other block.
void PageData(BadBlockMgr& mgr, const DutPages& pages, uint32_t offset, uint32_t n, uint32_t block, uint32_t page,
              BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window,
              const char* file, uint16_t line);
// After the base checks: the table pages of all four sockets, then the
// capacity check of the shifted image. Returns the stop answer.
int AfterScan(BadBlockMgr& mgr, DutPages& pages, const PageFormat& f, uint32_t offset, uint32_t n);

}  // namespace techsonic
}  // namespace bbm

class BBMgr_MODE4 : public BBMgr_Skip {
public:
    BBMgr_MODE4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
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
    int BadBlocksReadNotify() override;
    ~BBMgr_MODE4() override;

    static const char* const m_spec_func_offset;
    const bbm::DutPages& TablePages() const { return m_table_page_p; }

private:
    bbm::DutPages m_table_page_p;
    uint32_t m_blocks_offset;
};
