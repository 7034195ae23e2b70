// MTK6516: plain skip, plus one logical block more than the image, the
// re-mark block, always in the last device block: marker pages for the
// target's boot software and, on the last page, the socket's bad-block list.
// BBMgr_Skip_With_ReedSolomonECC is the same layout without the re-mark
// pages (its extra block comes from the image).
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"

namespace bbm {
namespace mtk6516 {

// min(img, D - max) + 1: the image and the one extra logical block.
uint32_t ProgCount(const BadBlockMgr& mgr);

// Sockets that cannot hold logical 0 .. last below `limit` (the device end,
// or the re-mark block) are failed when one of the unfit blocks is selected.
void CheckCapacity(const BadBlockMgr& mgr, FailTally& tally, uint32_t last, uint32_t limit, uint32_t need);

}  // namespace mtk6516
}  // namespace bbm

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    BBMgr_MTK6516(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                  uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                  uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int NeedBBMStyleErase() override;
    ~BBMgr_MTK6516() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;
    // Exchanges the two bytes of each whole 16-bit pair of the first n bytes.
    virtual void SwapBuff(uint8_t* buffer, uint32_t n);

    static const char MARK[41];
    static const char* const m_spec_func_mark_position;

    uint32_t RemarkBlock() const { return m_remark_block; }
    uint32_t MarkPosition() const { return m_mark_position; }
    bool ListPageServed() const { return m_bSetBBTable != 0; }

private:
    void BuildListPage(int s);

    uint32_t m_remark_block;  // logical N - 1
    uint8_t m_bSetBBTable;
    uint32_t m_mark_position;
    bbm::DutPages m_bb_list_page_p;  // host memory, one page per socket
    bbm::SharedPage m_marker_page;   // pages 0, 1, P - 4, P - 2
    bbm::SharedPage m_blank_page;    // every other page
};
