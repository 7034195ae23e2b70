#include "bbm/schemes/replacement/BBMgr_FS.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBFailReport.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgrFS, 11, "File System style", "..\\BBMgr_FS")

void BBMgrFS::ReleaseOwned() {
    m_fs_map.Release(*this);
    m_fs_map_page0.Release(*this);
}

void BBMgrFS::Initialize() {
    m_flashapi_p->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    BadBlockMgr::Initialize();
    m_page_buf_size = (m_page_size + m_spare_size) * m_dev_word_size;

    const bool fresh = m_fs_map.Page(0) == nullptr;
    m_fs_map.Ensure(*this, m_page_buf_size, bbm::Source::kHostMemory, "Allocation of FS map Failed.");
    if (fresh) m_fs_map.Fill(0xFF);
    m_fs_map_page0.Ensure(*this, m_page_buf_size, bbm::Source::kHostMemory, "Allocation of FS map page 0 Failed.");

    // The map lives in block 0, whatever the settings said.
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bad_blk_listed[s] = 0;

    m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
    char line[96];
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
                  static_cast<int>(m_usRBABlkAmount));
    m_flashapi_p->EvtLogPost(line);
    m_flashapi_p->EvtLogPost("m_usUBAStartNo=0");

    if (m_img_blocks > m_dev_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (m_dev_blocks == 0) Raise(553, __LINE__, kFile, "UBA area exceeds device size.");
    if (m_blk_bad_max > m_dev_blocks) Raise(553, __LINE__, kFile, "RBA area exceeds device size.");
    if (m_usRBAStartNo == 0) Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");

    const uint64_t max_bytes = uint64_t{m_page_buf_size} * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
    const uint32_t max32 = max_bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(max_bytes);
    std::snprintf(line, sizeof line, "Max user data size = %d bytes", static_cast<int>(max32));
    m_flashapi_p->EvtLogPost(line);
    UserDataSizeCheck(max32);
}

void BBMgrFS::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical;
        for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            if (m_bad_blk_list[s][i].block == logical) {
                physical[s] = m_bad_blk_list[s][i].companion;
                break;
            }
        }
    }
}

uint32_t BBMgrFS::NumBlocksProgGet() {
    const uint32_t user = m_dev_blocks - m_usRBABlkAmount;
    return m_img_blocks < user ? m_img_blocks : user;
}

uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                          ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != 0 || page != 0) return;
    const uint8_t* image = pointer[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* out = m_fs_map_page0.Page(s);
        std::memcpy(out, image, kImageHeadBytes);
        std::memcpy(out + kImageHeadBytes, m_fs_map.Page(s) + kImageHeadBytes, m_page_buf_size - kImageHeadBytes);
    }
    m_fs_map_page0.HandOut(mode, pointer);
}

int BBMgrFS::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return BMPBufferGenerate();
}

bool BBMgrFS::Replace(int s) {
    BadBlkEntry* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    bool fits = uint64_t{kImageHeadBytes} + uint64_t{kRecordBytes} * n <= m_page_buf_size;
    // The skip count carries over: RBA blocks are handed out upwards in list
    // order, passing over the listed ones.
    uint64_t skip = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (list[j].block == m_usRBAStartNo + i + skip) ++skip;
        }
        const uint64_t repl = uint64_t{m_usRBAStartNo} + i + skip;
        if (repl >= m_dev_blocks) {
            fits = false;
            list[i].companion = NO_BLOCK;
        } else {
            list[i].companion = static_cast<uint32_t>(repl);
        }
    }
    return fits;
}

void BBMgrFS::WriteMap(int s, bool records) {
    uint8_t* map = m_fs_map.Page(s);
    std::memset(map + kImageHeadBytes, 0xFF, m_page_buf_size - kImageHeadBytes);
    if (!records) return;
    // The target reads its 16-bit device words high byte first unless the
    // host says the image words come that way already.
    const bool high_first = m_dev_word_size == 2 && !m_flashapi_p->OptionGet(8);
    uint8_t* at = map + kImageHeadBytes;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i, at += kRecordBytes) {
        const uint16_t bad = static_cast<uint16_t>(m_bad_blk_list[s][i].block);
        const uint16_t repl = static_cast<uint16_t>(m_bad_blk_list[s][i].companion);
        if (high_first) {
            store_be16(at, bad);
            store_be16(at + 2, repl);
        } else {
            store_le16(at, bad);
            store_le16(at + 2, repl);
        }
    }
}

int BBMgrFS::BMPBufferGenerate() {
    bbm::FailTally tally;
    char line[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (IsListed(s, 0)) {
            std::snprintf(line, sizeof line, "Block 0 for map table is bad on DUT%d.", s + 1);
            tally.add(bbm::ReportSocketFailed(*this, s, line, 0, 0));
        }
        const bool fits = Replace(s);
        if (!fits) {
            std::snprintf(line, sizeof line, "RBA area too small for %d bad blocks on DUT%d.",
                          static_cast<int>(m_bad_blk_listed[s]), s + 1);
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        WriteMap(s, fits);
    }
    return tally.result;
}
