// The Techsonic table-page layout Mode4 and Mode5 share: the image shifted
// one good block, and a per-socket table page listing the socket's bad
// blocks in every page of the first good block. The variants differ only in
// the data of their TechsonicFormat.
#pragma once

#include "bbm/common/DutPages.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

namespace bbm {

struct TechsonicFormat {
    const char* signature;  // 13 characters
    uint32_t count_bytes;   // 1 or 2
    // A smaller image gives its own last block to the table (no block added).
    bool table_in_image;
    // The table block is programmed and erased whatever the operator chose.
    bool table_forced;
};

class TechsonicTablePage : public TablePageScheme<BBMgr_Skip> {
public:
    TechsonicTablePage(const BB_SCHEME_PARAMS& p, const TechsonicFormat& format)
        : TablePageScheme(p), m_format(format) {}
    ~TechsonicTablePage() override { m_table_page_p.Release(*this); }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    using BBSkipBase::BlockNumTranslate;
    // The table block (offset 0, logical N - 1) to the first good block,
    // every other logical block a to the walk of a + offset + 1; blocks that
    // do not fit the socket answer NO_BLOCK.
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return ReadCount(); }

    static const char* const m_spec_func_offset;
    const DutPages& TablePages() const { return m_table_page_p; }

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override;

private:
    // Bytes the page needs for `entries` listed blocks.
    uint32_t PageNeed(uint32_t entries) const { return 13 + 3 + m_format.count_bytes + 2 + 2 * entries; }
    // m_dev_blocks - offset - m_blk_bad_max (the offset is checked below D - max).
    uint32_t Cap() const;
    uint32_t ReadCount() const;
    void BuildPage(int s);

    const TechsonicFormat& m_format;
    DutPages m_table_page_p;
    uint32_t m_blocks_offset = 0;
};

}  // namespace bbm
