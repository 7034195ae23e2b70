// Skip PalmOne: the plain skip walk, with page 15 of the first good block
// replaced by a per-socket bad-block table page whose main area is protected
// by a 32-bit CRC in the spare area. A socket whose first four blocks hold
// three or more bad blocks is failed.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_PalmOne : public BadBlockMgr {
public:
    BBMgr_Skip_PalmOne(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                       uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                       uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_PalmOne() override;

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

private:
    void MapBlocks(bbm::FailTally& tally);
    void BuildTablePage(int s);

    bbm::DutPages m_table_page_p;
    bbm::DutPages m_table_entries_p;  // per socket, 32-bit entries, little-endian
    uint32_t m_table_count[MAX_SOCKET_NUM];
    uint32_t m_sig_start;
    uint32_t m_sig_end;
    // The CRC goes to spare bytes 1..4 (main area of 2048 words) or to the
    // main size rounded down to 4; kept apart from the mark offset, which
    // the core reads.
    bool m_crc_after_spare0;
};
