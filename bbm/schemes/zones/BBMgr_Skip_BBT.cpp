#include "bbm/schemes/zones/BBMgr_Skip_BBT.h"

#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME_AS(BBMgr_Skip_BBT, "BBMgr_Skip: dtor\n", 247, "Skip BBT", "..\\BBMgr_Skip_BBT")

namespace {
// The entries hold 16-bit block numbers.
constexpr uint32_t kMaxMappedDevice = 0x10000;
constexpr uint32_t kPageSlack = 100;
}  // namespace

const char* const BBMgr_Skip_BBT::m_spec_func_end_block = "Special partition end block";

void BBMgr_Skip_BBT::ReleaseOwned() {
    m_maps.Release(*this);
    m_pages.Release(*this);
    m_blank_page.Release(*this);
}

void BBMgr_Skip_BBT::Initialize() {
    if (m_dev_blocks > kMaxMappedDevice || m_mainarea_sz_bytes < 2) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    BadBlockMgr::Initialize();
    m_mapped = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;

    uint32_t end = bbm::Optional(*this, m_spec_func_end_block, m_dev_blocks);
    if (end > m_dev_blocks) end = m_dev_blocks;
    m_end_block = end;
    if (m_end_block < m_dev_blocks) bbm::SelectRange(*this, 1, m_end_block, m_dev_blocks - 1, false);
    bbm::SelectRange(*this, 1, 0, 0, true);
    bbm::SelectCommit(*this);

    m_maps.Ensure(*this, m_mapped * 2 + 2, bbm::Source::kHostMemory);
    m_maps.Fill(0xFF);
    m_pages.Ensure(*this, m_page_sz_bytes + kPageSlack, bbm::Source::kHostMemory);
    m_pages.Fill(0xFF);
    m_blank_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_blank_page.Fill(0xFF);
}

void BBMgr_Skip_BBT::BuildPage(int s, uint32_t page) {
    uint8_t* buf = m_pages.Page(s);
    std::memset(buf, 0xFF, m_pages.Bytes());
    const uint32_t per_page = m_mainarea_sz_bytes / 2;
    const uint32_t listed = m_bad_blk_listed[s];
    // The last c logical blocks stay 0xFFFF.
    const uint32_t valid = m_mapped > listed ? m_mapped - listed : 0;
    const uint64_t first = uint64_t{page} * per_page;
    if (first >= valid) return;
    const uint64_t left = valid - first;
    const uint32_t n = left < per_page ? static_cast<uint32_t>(left) : per_page;
    std::memcpy(buf, m_maps.Page(s) + 2 * first, 2 * size_t{n});
}

void BBMgr_Skip_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    if (block != 0) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    if (page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    const uint32_t last_map_page = m_mapped / (m_mainarea_sz_bytes / 2);
    if (page > last_map_page) {
        m_blank_page.HandOut(mode, pointer);
        mode = DATA_MODE_SET;
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildPage(s, page);
    m_pages.HandOut(mode, pointer);
}

int BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* map = m_maps.Page(s);
        if (map == nullptr) continue;
        for (uint32_t i = 0; i < m_mapped; ++i) {
            const uint32_t b = bbm::SkipWalk(*this, s, i, 0);
            store_be16(map + 2 * i, b < m_dev_blocks ? static_cast<uint16_t>(b & 0xFFFF) : 0xFFFF);
        }
    }
    return r;
}
