// Samsung GBBM2: the user blocks from the UBA start on, a reserved block area
// (RBA) at the device end giving every bad block below it a replacement, and
// three partition control blocks (PCB) in the RBA: UPCB#1 with the unlocked
// PCB, UPCB#2 blank, LPCB with the locked PCB.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm2_blocks.h"

class BBMgr_GBBM2 : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM2)
    explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0), m_bus_width(p.data_width) {}

    GBBM_SCHEME_SLOTS
    uint32_t NumBlocksProgGet() override { return m_areas.uba_blocks + 3; }

    // What the last power-up built (tests read it).
    GBBM2_LAYOUT_MEMBERS

private:
    void ReleaseOwned() { m_pages.Release(*this); }
    void Compose2K(int s, uint32_t i, uint32_t page, ImagePageInfo& window);

    uint8_t m_bus_width = 8;
    gbbm::Areas m_areas;
    gbbm::V2Pcb m_pcb;
    gbbm::PcbBuffers m_pages;
};
