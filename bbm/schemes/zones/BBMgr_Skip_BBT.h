// Plain skip, but logical block 0 (each socket's first good block) carries the
// socket's block-0 map instead of image data: the physical block of every
// logical block as 16-bit entries, high byte first. All blocks from a given
// end block on can be left out.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_Skip_BBT)
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;

    static const char* const m_spec_func_end_block;

    uint32_t EndBlock() const { return m_end_block; }
    uint32_t MappedBlocks() const { return m_mapped; }

private:
    void BuildPage(int s, uint32_t page);
    void ReleaseOwned();

    uint32_t m_end_block = m_dev_blocks;  // first block not programmed
    uint32_t m_mapped = 0;                // F = D - max
    bbm::DutPages m_maps;                 // F + 1 entries per socket, high byte first
    bbm::DutPages m_pages;
    bbm::SharedPage m_blank_page;
};
