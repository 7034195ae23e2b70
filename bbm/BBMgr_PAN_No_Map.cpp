#include "bbm/BBMgr_PAN_No_Map.h"

#include <cstdio>
#include <new>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace pan {

namespace {
// main-area words per page, pages per block, boot-area blocks, reserve
const uint32_t findNumBootBlocks[3][4] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};
}  // namespace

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

void BuildMap(const BadBlockMgr& mgr, const BootArea& area, BlockMap& map, int s, const char* file) {
    map.Reset(s);
    const uint32_t data_blocks = area.blocks - area.reserve;
    const BadBlkEntry* list = mgr.List(s);
    for (uint32_t i = 0; list != nullptr && i < mgr.Listed(s); ++i) {
        const uint32_t j = list[i].block;
        if (j >= data_blocks) continue;
        const uint32_t k = j == 0 ? 0 : CountListed(mgr, s, 0, j - 1);
        const uint32_t f = NthGoodDown(mgr, s, k, area.blocks - 1, data_blocks);
        if (f == NO_BLOCK) mgr.Raise(40, __LINE__, file, "Too many bad blocks in Device");
        map.Set(s, j, f);
    }
}

void DeselectReserve(const BadBlockMgr& mgr, const BootArea& area) {
    if (mgr.DevBlocks() == 0) return;
    SelectRange(mgr, 1, area.blocks - area.reserve, mgr.DevBlocks() - 1, false);
}

uint32_t ProgCount(const BadBlockMgr& mgr, const BootArea& area) {
    const uint32_t data_blocks = area.blocks - area.reserve;
    return mgr.ImgBlocks() < data_blocks ? mgr.ImgBlocks() : data_blocks;
}

}  // namespace pan
}  // namespace bbm

namespace {
constexpr const char* kFile = "..\\BBMgr_PAN_No_Map";
}

BB_SCHEME_CLASS_CHECK(BBMgrPAN_No_Map);

BBMgrPAN_No_Map::BBMgrPAN_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                                 uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                                 uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_boot{0, 0} {
    if (!bbm::pan::FindBootArea(m_page_size, m_pages_per_blk, &m_boot)) {
        Raise(40, __LINE__, kFile, "Device with these parameters is not found in table");
    }
    if (!m_block_map.Allocate(m_boot.blocks)) Raise(553, __LINE__, kFile, bbm::kNoMemoryText);
}

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgrPAN_No_Map(BB_SCHEME_ARGS(params), 0);
}

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() {
    dbgprintf("BBMgrPAN_No_Map: dtor\n");
    m_block_map.Release();
}

void BBMgrPAN_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    bbm::pan::DeselectReserve(*this, m_boot);
}

void BBMgrPAN_No_Map::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_block_map.Get(s, logical, m_dev_blocks);
}

uint32_t BBMgrPAN_No_Map::NumBlocksProgGet() { return bbm::pan::ProgCount(*this, m_boot); }

uint32_t BBMgrPAN_No_Map::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrPAN_No_Map::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t n = m_bad_blk_listed[s];
        if (n > m_boot.reserve) {
            char line[80];
            std::snprintf(line, sizeof line, "Too many bad blocks in SKT%d (%d bad blks)",
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(n));
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        bbm::pan::BuildMap(*this, m_boot, m_block_map, s, kFile);
    }
    if (tally.result != 0) r = 1;
    return r;
}

BB_REGISTER_SCHEME(127, "PAN No Map style", kFile, &BBMgrPAN_No_Map::Construct)
