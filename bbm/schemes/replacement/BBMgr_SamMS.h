// Samsung Windows CE style: the top good block of each socket holds the BBFI
// table, one 16-bit entry per device block naming the replacement of every
// bad one; replacements come from just below the table block downwards. The
// image is written one page late: its first page goes into page 0 of the
// table block, image page n + 1 into device page n of the user blocks.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

class BBMgr_SamMS : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_SamMS)
    using BadBlockMgr::BadBlockMgr;

    struct BBFI {
        uint32_t dwTableBlk = 0;
        uint32_t dwBadCount = 0;
        uint32_t dwNextRepl = 0;
        uint8_t* pTable = nullptr;
    };

    BB_REPLACEMENT_SCHEME_SLOTS

    // Block b's entry in a table: unit 1 + b + S * ((b + 1) / P).
    uint8_t* GetPointerToBlockInBBFI(uint8_t* table, uint32_t b) const;
    // The bytes the table of this geometry touches, spare and codes included.
    uint64_t TableExtent() const;

    const BBFI& Info(int s) const { return m_BBFI[s]; }
    uint32_t TableLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    uint32_t TableBytes() const { return m_table_bytes; }

private:
    void ReleaseOwned();
    // Builds socket s's table; false when it counts more bad blocks than the reserve.
    bool BuildTable(int s, bbm::FailTally& tally);
    bool FailOverReserve(int s, bbm::FailTally& tally);
    // The code of table page k's first 512 bytes at bytes 8-10 of its spare.
    void PageCode(uint8_t* table, uint32_t k);
    // Reads image bytes at offset into buf; what the image does not deliver is 0xFF.
    void FetchPage(uint32_t offset, uint8_t* buf);

    BBFI m_BBFI[MAX_SOCKET_NUM];
    bbm::SharedPage m_first_page;
    bbm::SharedPage m_next_page;
    bbm::SharedPage m_spare_copy;
    bbm::DutPages m_tables;
    uint32_t m_table_bytes = 0;
    uint32_t m_spare_bytes = 0;
};
