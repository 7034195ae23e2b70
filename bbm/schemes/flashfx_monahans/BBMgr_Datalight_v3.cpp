/*
 * Replaces bad blocks of the user area with good blocks from a reserved area at the top of the
 * device and records the pairs in a map page, kept in two copies per socket. Initialize fixes the
 * layout and allocates the page buffers. After each scan BMPBufferGenerate has BlockMapGenerate
 * pick the map blocks and the replacements, then writes the pages. BlockNumTranslate and
 * MapPageData read what it left in the bad-block lists, m_BMPPhyBlock and m_BMPBuf_p. Sockets that
 * cannot be served are held in m_failed, which is applied last to block numbers and map pages
 * alike.
 */
#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSelect.h"

BB_DEFINE_SCHEME(BBMgrDatalight_v3, 76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3")

namespace {

const char* const kMallocText = "Malloc is not successful.";
const char* const kRbaTooSmall = "Reserved block array too small, need:%d blocks on DUT%d \n";

}  // namespace

void BBMgrDatalight_v3::ReleaseOwned() {
    for (auto& dut : m_BMPBuf_p) {
        for (uint8_t*& p : dut) {
            bbm::ReleaseBytes(*this, p, bbm::Source::kHeap);
            // Cleared because Initialize calls this before it allocates, and may itself run more
            // than once.
            p = nullptr;
        }
    }
    bbm::ReleaseBytes(*this, m_FFPage_p, bbm::Source::kHeap);
    m_FFPage_p = nullptr;
    m_SpecialBBmark.Release(*this);
}

void BBMgrDatalight_v3::Initialize() {
    // 24 reserved blocks for every 1024, rounded down: 1024 blocks give 24 and 4096 give 96.
    m_blk_bad_max = (m_dev_blocks * 24) >> 10;
    // Every reserved block needs its own map entry.
    if (m_blk_bad_max > bbm::FlashFxMapPage::Entries(m_mainarea_sz_bytes)) {
        Raise(553, __LINE__, kFile, "Map table is too small for the RBA");
    }
    BadBlockMgr::Initialize();
    for (uint32_t& n : m_bad_blk_listed) n = 0;

    if (m_dev_blocks < m_img_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    // The two map blocks follow the last image block below the reserved area.
    if (m_img_blocks < m_blk_bad_max + 2) Raise(553, __LINE__, kFile, "Image blks less than RBA blks");

    m_PageBytes = m_dev_word_size * (m_page_size + m_spare_size);
    ReleaseOwned();
    for (auto& dut : m_BMPBuf_p) {
        for (uint8_t*& p : dut) {
            p = bbm::AllocBytes(*this, m_PageBytes, bbm::Source::kHeap);
            if (p == nullptr) Raise(553, __LINE__, kFile, kMallocText);
            std::memset(p, 0xFF, m_PageBytes);
        }
    }
    m_FFPage_p = bbm::AllocBytes(*this, m_PageBytes, bbm::Source::kHeap);
    if (m_FFPage_p == nullptr) Raise(553, __LINE__, kFile, kMallocText);
    std::memset(m_FFPage_p, 0xFF, m_PageBytes);

    m_UBABlocks = m_dev_blocks - m_blk_bad_max;
    m_RBABlocks = m_blk_bad_max;
    m_UBAStart = 0;
    // The image size counts the reserved area too. An image of 1000 blocks with 24 reserved puts
    // the map copies at logical blocks 976 and 977, and user data fills 0 to 975.
    m_BMPLogBlock = m_img_blocks - m_RBABlocks;
    // A default pair at the top of the device, until a scan finds the real one.
    for (uint32_t& b : m_BMPPhyBlock) b = m_dev_blocks - 2;
    m_failed.Clear();
    bbm::SelectRange(*this, bbm::kSelectProgram, m_BMPLogBlock, m_BMPLogBlock + 1, true);
    bbm::SelectCommit(*this);

    if (m_data_width == 16) {
        m_SpecialBBmark.Create(*this, 9, bbm::Source::kHostMemory, kMallocText, kFile);
        m_SpecialBBmark.Set(*this, 0, kSpecialMarkLowAnd, nullptr);
        m_SpecialBBmark.Set(*this, 2, kSpecialMarkLowAnd, nullptr);
        m_SpecialBBmark.Terminate(6);
    }

    char line[64];
    std::snprintf(line, sizeof line, "Max user data size = %d bytes",
                  static_cast<int>(m_page_sz_bytes * m_pages_per_blk * m_BMPLogBlock));
    m_flashapi_p->EvtLogPost(line);
}

int BBMgrDatalight_v3::HasSpecialBBmark() { return m_data_width == 16 && m_SpecialBBmark.Ready() ? 1 : 0; }

uint16_t* BBMgrDatalight_v3::GetSpecialBBmark() { return m_SpecialBBmark.Codes(); }

uint32_t BBMgrDatalight_v3::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    // Map blocks take the spare area even when it is switched off for user data, because their
    // pages are built as whole pages with spare.
    const bool spare = m_spare_enable != 0 || block >= m_BMPLogBlock;
    return m_page_size + (spare ? m_spare_size : 0);
}

uint32_t BBMgrDatalight_v3::NumWordsReadPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_spare_enable != 0 ? m_spare_size : 0);
}

int BBMgrDatalight_v3::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return BMPBufferGenerate() ? 1 : 0;
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    const uint32_t entries = bbm::FlashFxMapPage::Entries(m_mainarea_sz_bytes);
    uint8_t* bytes = bbm::AllocBytes(*this, entries * 4, bbm::Source::kHostMemory);
    if (bytes == nullptr) Raise(553, __LINE__, kFile, kMallocText);
    // Starts the life of the words in the raw bytes; the storage is still released through
    // `bytes`.
    uint32_t* map = new (bytes) uint32_t[entries];

    const bbm::FlashFxFields fields = {m_dev_blocks - m_blk_bad_max,
                                       bbm::FlashFxMapPage::SizeCode(m_page_size * m_pages_per_blk * m_dev_word_size),
                                       bbm::FlashFxMapPage::PageField(m_mainarea_sz_bytes), m_blk_bad_max};
    // A socket left out for an earlier device gets a new chance with this one.
    m_failed.Clear();
    bbm::FailTally tally;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (uint32_t k = 0; k < entries; ++k) map[k] = bbm::kFfxFree;
        const uint32_t listed = m_bad_blk_listed[d];
        char line[96];
        // The two map blocks come out of the reserved area as well, so with 24 reserved blocks at
        // most 22 bad ones are accepted, wherever they lie.
        if (listed > m_blk_bad_max || listed + 2 > m_RBABlocks) {
            std::snprintf(line, sizeof line, kRbaTooSmall, static_cast<int>(listed), d + 1);
            m_failed.Report(*this, d, line, tally);
        }
        if (listed + 2 > entries) {
            std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(listed),
                          d + 1);
            m_failed.Report(*this, d, line, tally);
        }
        // A socket that cannot be served keeps no map: it is left out.
        if (m_failed.Has(d)) continue;
        const uint32_t upper = BlockMapGenerate(d, map, true);
        // The count was low enough, but no two neighbouring reserved blocks are good.
        if (upper == NO_BLOCK) {
            std::snprintf(line, sizeof line, kRbaTooSmall, static_cast<int>(listed), d + 1);
            m_failed.Report(*this, d, line, tally);
            continue;
        }
        // The lower block of the pair, so that the second logical map block lands on `upper`.
        m_BMPPhyBlock[d] = upper - 1;
        for (int copy = 0; copy < 2; ++copy) bbm::FlashFxMapPage::Write(*this, m_BMPBuf_p[d][copy], fields, map, entries, copy);
    }
    bbm::ReleaseBytes(*this, bytes, bbm::Source::kHostMemory);
    return tally.result != 0;
}

// Entry k of the map stands for block n - 1 - k. The order of the steps matters: bad reserved
// blocks are marked first, then the map pair is taken, and only what is still free can replace a
// bad user block. The replacement also goes into the list's companion field. The result is the
// upper block of the pair, or NO_BLOCK if there is none.
uint32_t BBMgrDatalight_v3::BlockMapGenerate(int d, uint32_t* map, bool from_top) {
    const uint32_t n = m_dev_blocks;
    const uint32_t r = m_blk_bad_max;
    const uint32_t rba = n - r;
    const uint32_t entries = bbm::FlashFxMapPage::Entries(m_mainarea_sz_bytes);
    for (uint32_t k = 0; k < entries; ++k) map[k] = bbm::kFfxFree;
    BadBlkEntry* list = m_bad_blk_list[d];
    const uint32_t listed = m_bad_blk_listed[d];
    for (uint32_t i = listed; i-- > 0;) {
        const uint32_t b = list[i].block;
        // Stopping here needs the list in ascending block order; otherwise a bad reserved block
        // further down would be missed and handed out as free.
        if (b < rba) break;
        if (b >= n) continue;
        map[n - 1 - b] = bbm::kFfxBadReserved;
        char line[64];
        std::snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(d),
                      static_cast<unsigned>(n - 1 - b));
        m_flashapi_p->EvtLogPost(line);
    }
    uint32_t upper = NO_BLOCK;
    // The pair is sought from the top, and the lowest reserved block is never part of it: with r =
    // 24 the last pair tried is entries 21 and 22.
    for (uint32_t k = 0; k + 2 < r && k + 1 < entries; ++k) {
        if (map[k] == bbm::kFfxFree && map[k + 1] == bbm::kFfxFree) {
            map[k] = map[k + 1] = bbm::kFfxMapBlock;
            upper = n - 1 - k;
            break;
        }
    }
    if (upper == NO_BLOCK) return NO_BLOCK;

    // From the top, the loop below steps over the map pair because its entries are no longer free.
    // With 1024 blocks, 24 reserved and none of those bad, the pair is 1022 and 1023, and bad
    // blocks 5 and 9 get 1021 and 1020. Otherwise the search begins just under the pair and leaves
    // free blocks above it unused.
    uint32_t t = from_top ? n - 1 : upper - 2;
    for (uint32_t i = 0; i < listed; ++i) {
        const uint32_t b = list[i].block;
        if (b >= rba) continue;
        while (t >= rba && map[n - 1 - t] != bbm::kFfxFree) --t;
        // The count check in BMPBufferGenerate rules this out for a search from the top; a search
        // from below the pair can run out, since it passes over free blocks above.
        if (t < rba) Raise(553, __LINE__, kFile, "BlockMapGenerate found too many blocks!\n");
        // BlockNumTranslate follows the companion, while the map entry carries the same pair into
        // the page, so the two must agree.
        list[i].companion = t;
        map[n - 1 - t] = bbm::kFfxReplaces | b;
        --t;
    }
    return upper;
}

void BBMgrDatalight_v3::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical == m_BMPLogBlock || logical == m_BMPLogBlock + 1) {
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) physical[d] = m_BMPPhyBlock[d] + (logical - m_BMPLogBlock);
    } else {
        uint32_t a = logical + m_UBAStart;
        // Keeps reserved blocks from being addressed directly: with 1000 user blocks and 24
        // reserved, address 1000 becomes 1024, which lies outside the device and ends as NO_BLOCK.
        if (m_UBAStart <= m_UBABlocks && a >= m_UBABlocks) a += m_RBABlocks;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            uint32_t p = a < m_dev_blocks ? a : NO_BLOCK;
            const BadBlkEntry* list = m_bad_blk_list[d];
            for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[d]; ++i) {
                if (list[i].block == a) {
                    p = list[i].companion;
                    break;
                }
            }
            physical[d] = p;
        }
    }
    // Comes after both branches so that a failed socket is left out of the map blocks too.
    m_failed.Translate(physical);
}

// Returns true only when the pointers are set to the sockets' map pages.
bool BBMgrDatalight_v3::MapPageData(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block < m_BMPLogBlock) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return false;
    }
    if (page != 0) {
        mode = DATA_MODE_GANG;
        // The map blocks carry data in page 0 only; for the other pages all sockets share one page
        // of 0xFF bytes.
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) pointer[d] = m_FFPage_p;
        return false;
    }
    const uint32_t copy = block - m_BMPLogBlock;
    // Only two copies exist, so a higher block would index past the socket's buffers.
    if (copy >= 2) Raise(32, __LINE__, kFile, "assert failed: bmp_copy<2 && bmp_copy>=0");
    mode = DATA_MODE_SET;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) pointer[d] = m_BMPBuf_p[d][copy];
    m_failed.Pages(mode, pointer);
    return true;
}

void BBMgrDatalight_v3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    MapPageData(block, page, mode, pointer, window);
}
