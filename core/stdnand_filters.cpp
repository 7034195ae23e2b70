// Page filters of programming: the free-page maps (pages whose image data is
// all 0xFF stay erased) and the check that the image leaves the factory
// bad-block mark positions of the mark pages erased.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/ose/ose.h"

namespace {

bool AllErased(const uint8_t* data, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; ++k)
        if (data[k] != 0xFF) return false;
    return true;
}

}  // namespace

int StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t b) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    // The maps hold the image blocks only.
    if (b >= m_ImgBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage || !m_pBlockScanned_p) return 1;
    // Each block is scanned once per Initialize, in whatever order blocks come.
    if ((m_pBlockScanned_p[b / 8] >> (b % 8)) & 1u) return 1;
    for (uint32_t p = 0; p < m_PagesPerBlk; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        const uint32_t words = FetchPage(info, b, p, mode, ptr);
        if (mode != BadBlockMgr::DATA_MODE_GANG || !ptr[0]) continue;
        const uint32_t bytes = (words * m_DataWidth / 8) & 0xFFFFu;
        if (AllErased(ptr[0], bytes)) {
            const uint32_t n = b * m_PagesPerBlk + p;
            m_pPageFreeStatus[n / 8] = static_cast<uint8_t>(m_pPageFreeStatus[n / 8] | (1u << (n % 8)));
        }
    }
    if (m_bSkipLastFreeSpace) {
        for (uint32_t p = m_PagesPerBlk; p-- > 0;) {
            const uint32_t n = b * m_PagesPerBlk + p;
            if (!((m_pPageFreeStatus[n / 8] >> (n % 8)) & 1u)) break;
            store_be16(m_pBlockLastFreeSpaceBgnPage + 2 * b, static_cast<uint16_t>(p));
        }
    }
    m_pBlockScanned_p[b / 8] = static_cast<uint8_t>(m_pBlockScanned_p[b / 8] | (1u << (b % 8)));
    return 1;
}

int StdNand::SkipPageAsFree(uint32_t block, uint32_t page) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 0;
    // A page number past the block would name a bit of the next block.
    if (page >= m_PagesPerBlk) return 0;
    return PageLeftOut(block, page) ? 1 : 0;
}

int StdNand::CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (!data || block >= m_ImgBlocks || page >= m_PagesPerBlk || !m_pPageFreeStatus) return 1;
    if (AllErased(data, static_cast<uint32_t>(words) * m_DataWidth / 8)) {
        const uint32_t n = block * m_PagesPerBlk + page;
        m_pPageFreeStatus[n / 8] = static_cast<uint8_t>(m_pPageFreeStatus[n / 8] | (1u << (n % 8)));
    }
    return 1;
}

void StdNand::CheckImageBadBlkmark(const ImagePageInfo& info, uint32_t words, uint8_t* const* pointers,
                                   BadBlockMgr::DATA_MODE_E mode, uint32_t b, uint32_t p, const uint16_t* desc) {
    if (m_bProgramPassed || words <= m_PageSize) return;
    const uint32_t bpw = m_DataWidth / 8;
    if (bpw == 0) return;
    // Only the spare words the page really holds are looked at.
    const uint32_t pageWords = words < m_PageWords ? words : m_PageWords;
    const uint32_t spareWords = pageWords > m_PageSize ? pageWords - m_PageSize : 0;
    const uint32_t spareBytes = spareWords * bpw;
    const int buffers = mode == BadBlockMgr::DATA_MODE_SET ? 4 : 1;
    char text[200];
    for (int k = 0; k < buffers; ++k) {
        const uint8_t* buf = pointers[k];
        if (!buf) continue;
        // A page the scheme composed in its own buffer (a table, a boot
        // structure, a re-mark page) is not data-file content: its bytes at
        // the mark position are the target system's, not a bad-block mark.
        if (!info.beg_data_p || buf < info.beg_data_p || buf > info.end_data_p) continue;
        const uint8_t* spare = buf + m_PageSize * bpw;
        if (desc) {
            bool decided = false;
            bool pass = false;
            bool orApplied = false;
            int applied = 0;
            for (uint32_t c = 0; c < spareWords && !decided; ++c) {
                const uint16_t code = desc[c];
                if (code == kSpecialMarkEnd) break;
                const uint32_t pos = c * bpw;
                uint32_t at = pos;
                uint32_t need = 0;
                if (code == 1 || code == 2) {
                    need = 2;
                } else if (code == 3 || code == 4) {
                    need = 1;
                    if (bpw == 2) at = pos + 1;
                } else if (code == 5 || code == 6) {
                    need = 1;
                }
                // A code reaching past the spare area ends the walk.
                if (at + need > spareBytes) break;
                ++applied;
                switch (code) {
                    case 1:
                        if (load_be16(spare + at) == 0xFFFF) decided = pass = true;
                        break;
                    case 2:
                        orApplied = true;
                        if (load_be16(spare + at) != 0xFFFF) decided = true;
                        break;
                    case 3:
                    case 5:
                        if (spare[at] == 0xFF) decided = pass = true;
                        break;
                    case 4:
                    case 6:
                        orApplied = true;
                        if (spare[at] != 0xFF) decided = true;
                        break;
                    default: break;
                }
            }
            if (!decided) pass = orApplied;
            if (pass) continue;
            if (mode == BadBlockMgr::DATA_MODE_SET)
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(b), static_cast<int>(p), k, applied);
            else
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(b), static_cast<int>(p), applied);
            m_flash_api_p->EvtLogPost(text);
        } else {
            const uint32_t m = m_BadBlkmarkOffset;
            uint32_t adjusted = 0;
            bool ok = true;
            if (m_DataWidth == 8) {
                if (m < spareBytes) ok = spare[m] == 0xFF;
            } else if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) {
                adjusted = 2 * m + (m_flash_api_p->OptionGet(8) ? 1u : 0u);
                if (adjusted < spareBytes) ok = spare[adjusted] == 0xFF;
            } else if (m_DataWidth == 16) {
                const uint16_t keep = static_cast<uint16_t>(~m_BBMarkCompMask);
                if (2 * m + 2 <= spareBytes) ok = (load_be16(spare + 2 * m) & keep) == keep;
            }
            if (ok) continue;
            std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n",
                          static_cast<int>(b), static_cast<int>(p));
            m_flash_api_p->EvtLogPost(text);
            std::snprintf(text, sizeof text,
                          "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                          "m_BadBlkmarkOffset = %d\n",
                          m_DataWidth, m_bUse8BitBadBlockMarking, static_cast<int>(adjusted), static_cast<int>(m));
            m_flash_api_p->EvtLogPost(text);
        }
        // The operation ends here: no DUT stays set aside by the module.
        if (m_DutsSwitchedOff) SetDutsState(0xFF);
        m_BlockDutMask = 0xFF;
        Raise(553, __LINE__, text);
    }
}
