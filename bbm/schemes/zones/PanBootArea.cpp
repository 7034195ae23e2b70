#include "bbm/schemes/zones/PanBootArea.h"

#include <cstdio>
#include <new>

#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"

namespace bbm {
namespace zones {

namespace {
// main-area words per page, pages per block, boot-area blocks, reserve
const uint32_t findNumBootBlocks[3][4] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

bool FindBootArea(uint32_t main_words, uint32_t pages_per_blk, BootArea* out) {
    for (const auto& row : findNumBootBlocks) {
        if (row[0] == main_words && row[1] == pages_per_blk) {
            out->blocks = row[2];
            out->reserve = row[3];
            return true;
        }
    }
    return false;
}
}  // namespace

bool BlockMap::Allocate(uint32_t blocks) {
    for (uint32_t*& m : map_) {
        m = new (std::nothrow) uint32_t[blocks];
        if (m == nullptr) {
            Release();
            return false;
        }
    }
    blocks_ = blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) Reset(s);
    return true;
}

void BlockMap::Release() {
    for (uint32_t*& m : map_) {
        delete[] m;
        m = nullptr;
    }
    blocks_ = 0;
}

void BlockMap::Reset(int s) {
    for (uint32_t j = 0; j < blocks_; ++j) map_[s][j] = j;
}

uint32_t BlockMap::Get(int s, uint32_t logical, uint32_t dev_blocks) const {
    if (map_[s] == nullptr || logical >= blocks_) return NO_BLOCK;
    const uint32_t b = map_[s][logical];
    return b < dev_blocks ? b : NO_BLOCK;
}

PanBootArea::PanBootArea(const BB_SCHEME_PARAMS& p, const PanVariant& variant) : BadBlockMgr(p), m_variant(variant) {
    if (!FindBootArea(m_page_size, m_pages_per_blk, &m_boot)) {
        Raise(40, __LINE__, m_variant.file, "Device with these parameters is not found in table");
    }
    m_boot_bad_allowed = m_boot.reserve;
    if (!m_block_map.Allocate(m_boot.blocks)) Raise(553, __LINE__, m_variant.file, kNoMemoryText);
}

void PanBootArea::Initialize() {
    BadBlockMgr::Initialize();
    uint32_t v = 0;
    if (m_variant.allowance_setting != nullptr && m_flashapi_p->SFValueGet(m_variant.allowance_setting, &v)) {
        m_boot_bad_allowed = v;
    }
    // Blocks B - R .. D - 1 leave the programming selection (no commit).
    if (m_dev_blocks != 0) SelectRange(*this, 1, m_boot.blocks - m_boot.reserve, m_dev_blocks - 1, false);
}

void PanBootArea::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_block_map.Get(s, logical, m_dev_blocks);
}

uint32_t PanBootArea::NumBlocksProgGet() {
    const uint32_t data_blocks = m_boot.blocks - m_boot.reserve;
    return m_img_blocks < data_blocks ? m_img_blocks : data_blocks;
}

uint32_t PanBootArea::NumBlocksReadGet() { return NumBlocksProgGet(); }

void PanBootArea::BuildMap(int s) {
    m_block_map.Reset(s);
    const uint32_t data_blocks = m_boot.blocks - m_boot.reserve;
    const BadBlkEntry* list = m_bad_blk_list[s];
    for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s]; ++i) {
        const uint32_t j = list[i].block;
        if (j >= data_blocks) continue;
        const uint32_t k = j == 0 ? 0 : CountListed(*this, s, 0, j - 1);
        const uint32_t f = NthGoodDown(*this, s, k, m_boot.blocks - 1, data_blocks);
        if (f == NO_BLOCK) Raise(40, __LINE__, m_variant.file, "Too many bad blocks in Device");
        m_block_map.Set(s, j, f);
    }
}

// Every socket is mapped, also one that failed its allowance.
int PanBootArea::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t n = m_variant.boot_area_only ? CountListed(*this, s, 0, m_boot.blocks - 1) : m_bad_blk_listed[s];
        if (n > m_boot_bad_allowed) {
            char line[96];
            std::snprintf(line, sizeof line, "%s%d (%d bad blks)", m_variant.too_many_text,
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(n));
            tally.add(ReportSocketFailed(*this, s, line));
        }
        BuildMap(s);
    }
    if (tally.result != 0) r = 1;
    return r;
}

}  // namespace zones
}  // namespace bbm
