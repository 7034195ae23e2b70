#include "bbm/BBMgr_Skip_SG_BBT.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/SgBbtTables.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_SG_BBT";
constexpr uint32_t kMarkOffset = 48;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_SG_BBT);

BBMgr_SG_BBT::BBMgr_SG_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                           uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                           uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * m_pages_per_blk),
      m_limit{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK},
      m_work_space_p(nullptr) {
    // Any geometry outside the table format (other page sizes, more blocks
    // than one map page covers) is refused before anything is allocated.
    if (!bbm::SgBbtTables::GeometryFits(*this)) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = kMarkOffset;
}

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_SG_BBT(BB_SCHEME_ARGS(params), kMarkOffset);
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() {
    dbgprintf("BBMgr_SG_BBT: dtor\n");
    // Host memory would otherwise stay taken for the rest of the host's life.
    m_maps.Release(*this);
}

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    if (m_maps.Page(0) == nullptr) {
        m_maps.Ensure(*this, m_dev_blocks * 4, bbm::Source::kHostMemory);
        // Until the first scan every logical block is without a block.
        m_maps.Fill(0xFF);
    }
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 1, m_dev_blocks - 1, true);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 2, m_dev_blocks - 2, true);
    bbm::SelectCommit(*this);
    m_work_space_p = bbm::WorkSpaceRequire(*this, bbm::SgBbtTables::WorkSpaceBytes(*this));
}

uint32_t BBMgr_SG_BBT::MapGet(int s, uint32_t logical) const {
    if (logical >= m_dev_blocks || m_maps.Page(s) == nullptr) return NO_BLOCK;
    return load_be32(m_maps.Page(s) + 4 * logical);
}

void BBMgr_SG_BBT::MapSet(int s, uint32_t logical, uint32_t physical) {
    store_be32(m_maps.Page(s) + 4 * logical, physical);
}

void BBMgr_SG_BBT::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = MapGet(s, logical);
}

uint32_t BBMgr_SG_BBT::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_SG_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SG_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    if (m_work_space_p != nullptr && block + 2 >= m_dev_blocks && block < m_dev_blocks && page < 2) {
        const uint32_t copy = block == m_dev_blocks - 1 ? 0 : 1;
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            pointer[s] = bbm::SgBbtTables::Page(*this, m_work_space_p, s, copy, page);
        }
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

void BBMgr_SG_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_work_space_p != nullptr) bbm::SgBbtTables::Prefill(*this, m_work_space_p);
}

int BBMgr_SG_BBT::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    m_maps.Fill(0xFF);
    const uint32_t skip_blocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t top = bbm::SgBbtTables::TableBlock(*this, s, 0);
        const uint32_t below = bbm::SgBbtTables::TableBlock(*this, s, 1);
        // The skip area stays below the lower table block.
        m_limit[s] = below;
        for (uint32_t lb = 0; lb < skip_blocks; ++lb) MapSet(s, lb, bbm::WalkOrNone(*this, s, lb, 0, below));
        MapSet(s, m_dev_blocks - 1, top);
        MapSet(s, m_dev_blocks - 2, below);
    }
    bbm::FailTally tally;
    if (skip_blocks > 0) bbm::CapacityCheck(*this, tally, 0, skip_blocks - 1, m_limit, skip_blocks + 2);
    if (m_work_space_p != nullptr) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) bbm::SgBbtTables::Build(*this, m_work_space_p, s);
    }
    return tally.result;
}

BB_REGISTER_SCHEME(227, "Skip_SG_BBT", kFile, &BBMgr_SG_BBT::Construct)
