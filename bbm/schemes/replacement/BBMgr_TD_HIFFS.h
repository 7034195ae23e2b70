// HIFFS sector table (registered as "MTK_MTD_MP"): user blocks at their own
// numbers, each bad user block replaced from the top of a reserve at the
// device end, and the replacement map as a 512-byte sector table in page 0
// of two map blocks, the first two good blocks of the reserve.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_TD_HIFFS)
    using BadBlockMgr::BadBlockMgr;

    BB_REPLACEMENT_SCHEME_SLOTS

    // The sum of the 127 little-endian words at bytes 0..507, as stored at 508.
    static uint32_t SectorTableSum(const uint8_t* table);

    static constexpr uint32_t kEntries = 120;
    static constexpr uint32_t kTableBytes = 512;
    static constexpr uint32_t kMaxBad = 120;

    uint32_t ReserveStart() const { return m_dwRsvStart; }
    uint32_t MapLogical(int k) const { return k == 0 ? m_dwMapLogBlk1 : m_dwMapLogBlk2; }
    uint32_t MapBlock(int s, int k) const { return k == 0 ? m_Map_PhyBlk_1[s] : m_Map_PhyBlk_2[s]; }
    const uint8_t* Copy(int s, int k) const { return k == 0 ? m_pSectorTable1.Page(s) : m_pSectorTable2.Page(s); }

private:
    void ReleaseOwned();
    // Both copies of socket s; false when an entry it needs is beyond the table.
    bool BuildTables(int s);

    uint32_t m_dwMapLogBlk1 = 0;
    uint32_t m_dwMapLogBlk2 = 0;
    uint32_t m_dwRsvStart = 0;
    uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    bbm::DutPages m_pSectorTable1;
    bbm::DutPages m_pSectorTable2;
};
