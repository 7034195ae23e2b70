// Skip PalmOne: the plain skip walk, with page 15 of the first good block
// replaced by a per-socket bad-block table page whose main area is protected
// by a 32-bit CRC in the spare area. A socket whose first four blocks hold
// three or more bad blocks is failed.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

class BBMgr_Skip_PalmOne : public bbm::TablePageScheme<BBSkipBase> {
    BB_SCHEME_MEMBERS(BBMgr_Skip_PalmOne)
    using TablePageScheme::TablePageScheme;

    void Initialize() override;
    int BadBlocksReadNotify() override;

    static constexpr uint32_t kTablePage = 15;
    static constexpr uint32_t kSignature = 0xBAADFACEu;
    static constexpr uint32_t kEndSignature = 0xCAFEDEAFu;

    // The MSB-first table of 0x04C11DB7, built once.
    static void crc32_init();
    // The complement of the first four bytes (big-endian) run through the
    // table with the remaining bytes: CRC-32/BZIP2 of all but the last four
    // bytes XOR those four read big-endian. length >= 4.
    static uint32_t calc_crc(const uint8_t* data, uint32_t length);
    static uint16_t EndianSwap(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
    static uint32_t EndianSwap(uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }

    // The socket's table page as the next page 15 of block 0 carries it.
    const uint8_t* TablePage(int s) const { return m_table_page_p.Page(s); }

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override;

private:
    void ReleaseOwned();
    void MapBlocks(bbm::FailTally& tally);
    void BuildTablePage(int s);

    bbm::DutPages m_table_page_p;
    bbm::DutPages m_table_entries_p;  // per socket, 32-bit entries, little-endian
    uint32_t m_table_count[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_sig_start = 0;
    uint32_t m_sig_end = 0;
    // The CRC goes to spare bytes 1..4 (main area of 2048 words) or to the
    // main size rounded down to 4; kept apart from the mark offset, which
    // the core reads.
    bool m_crc_after_spare0 = false;
};
