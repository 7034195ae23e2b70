// MTK6516: plain skip, plus one logical block more than the image, the
// re-mark block, always in the last device block: marker pages for the
// target's boot software and, on the last page, the socket's bad-block list.
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/zones/MtkExtraBlock.h"

class BBMgr_MTK6516 : public bbm::zones::MtkExtraBlockSkip {
    BB_SCHEME_MEMBERS(BBMgr_MTK6516)
    explicit BBMgr_MTK6516(const BB_SCHEME_PARAMS& p);

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int NeedBBMStyleErase() override;
    // Exchanges the two bytes of each whole 16-bit pair of the first n bytes.
    virtual void SwapBuff(uint8_t* buffer, uint32_t n);

    static const char MARK[41];
    static const char* const m_spec_func_mark_position;

    uint32_t MarkPosition() const { return m_mark_position; }

private:
    void PrepareRemarkPages() override;
    void BuildListPage(int s);
    void ReleaseOwned();

    uint32_t m_mark_position = 0;
    bbm::DutPages m_bb_list_page_p;  // host memory, one page per socket
    bbm::SharedPage m_marker_page;   // pages 0, 1, P - 4, P - 2
    bbm::SharedPage m_blank_page;    // every other page
};
