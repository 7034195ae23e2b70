// Samsung GBBM2_UPCB: the GBBM2 layout, with the rest of each PCB block's
// first 2 KB page taken from the image, UPCB#2 a second unlocked PCB naming
// UPCB#1, the LPCB's image page from the block after UPCB#2 or from the
// image's last device block, and the PCB blocks read back in read jobs.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/gbbm2_blocks.h"

class BBMgr_GBBM2_UPCB : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM2_UPCB)
    explicit BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0) {}

    GBBM_SCHEME_SLOTS_READING(m_areas.uba_blocks + 3)
    uint32_t NumBlocksProgGet() override { return m_areas.uba_blocks + 3; }
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    // An image page anywhere in the image, fetched from the host when the
    // window does not hold it.
    virtual void PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                  ImagePageInfo& window);

    // What the last power-up built (tests read it).
    uint32_t LpcbLocation() const { return m_LPCB_Location; }
    GBBM2_LAYOUT_MEMBERS

private:
    void ReleaseOwned();
    void ReadLpcbLocation();
    void ComposeHeader(uint32_t i, ImagePageInfo& window);
    // The page at image offset `offset` inside the window, else null.
    uint8_t* InWindow(uint64_t offset, const ImagePageInfo& window) const;
    uint64_t ImageOffset(uint32_t block, uint32_t page) const;

    gbbm::Areas m_areas;
    uint32_t m_LPCB_Location = 0;
    gbbm::V2Pcb m_pcb;
    gbbm::PcbBuffers m_pages;
    bbm::SharedPage m_extra_page;
};
