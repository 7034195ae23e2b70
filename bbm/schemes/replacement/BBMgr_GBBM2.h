// Samsung GBBM2: the user blocks from the UBA start on, a reserved block area
// (RBA) at the device end giving every bad block below it a replacement, and
// three partition control blocks (PCB) in the RBA: UPCB#1 with the unlocked
// PCB, UPCB#2 blank, LPCB with the locked PCB.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm_rules.h"

class BBMgr_GBBM2 : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM2)
    explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0), m_bus_width(p.data_width) {}

    GBBM_SCHEME_SLOTS
    uint32_t NumBlocksProgGet() override { return m_areas.uba_blocks + 3; }

    // What the last power-up built (tests read it).
    const gbbm::Areas& Areas() const { return m_areas; }
    uint32_t LPCB(int s) const { return m_LPCB_blk[s]; }
    uint32_t UPCB1(int s) const { return m_UPCB1_blk[s]; }
    uint32_t UPCB2(int s) const { return m_UPCB2_blk[s]; }
    const uint8_t* PcbPage(gbbm::SpecialBlock kind, int s) const { return m_pages.Page(kind, s); }

    static const gbbm::Plan kPlan;

private:
    void ReleaseOwned() { m_pages.Release(*this); }
    void Compose2K(int s, uint32_t i, uint32_t page, ImagePageInfo& window);

    uint8_t m_bus_width = 8;
    gbbm::Areas m_areas;
    uint32_t m_LPCB_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_UPCB1_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_UPCB2_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    gbbm::PcbBuffers m_pages;
};
