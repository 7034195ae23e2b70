/*
 * Maps the image by skipping bad blocks and keeps two copies of the bad-block table at the top of
 * the device. Logical blocks D - 1 and D - 2 (D being the device's block count) stand for the
 * upper and lower table block, and Initialize selects both for programming. A successful base scan
 * rebuilds the per-socket maps, checks the capacity and then composes the tables in the work
 * space. OwnPage serves pages 0 and 1 of the two logical table blocks from there.
 */
#include "bbm/schemes/table_page/BBMgr_Skip_SG_BBT.h"

#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "bbm/tables/SgBbtTables.h"

BB_DEFINE_SCHEME(BBMgr_SG_BBT, 227, "Skip_SG_BBT", "..\\BBMgr_Skip_SG_BBT")

namespace {
constexpr uint32_t kMarkOffset = 48;
}

BBMgr_SG_BBT::BBMgr_SG_BBT(const BB_SCHEME_PARAMS& p) : TablePageScheme(p, kMarkOffset) {
    // Any geometry outside the table format (other page sizes, more blocks
    // than one map page covers) is refused before anything is allocated.
    if (!bbm::SgBbtTables::GeometryFits(*this)) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
}

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    // Until the first scan every logical block is without a block.
    m_maps.Ensure(*this, m_dev_blocks, bbm::Source::kHostMemory);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 1, m_dev_blocks - 1, true);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 2, m_dev_blocks - 2, true);
    bbm::SelectCommit(*this);
    m_work_space_p = bbm::WorkSpaceRequire(*this, bbm::SgBbtTables::WorkSpaceBytes(*this));
}

bool BBMgr_SG_BBT::OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) {
    // Written as block + 2 < D, so that nothing is subtracted from a small block count. What
    // remains is D - 2 or D - 1, pages 0 and 1.
    if (m_work_space_p == nullptr || block + 2 < m_dev_blocks || block >= m_dev_blocks || page >= 2) return false;
    const uint32_t copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = bbm::SgBbtTables::Page(*this, m_work_space_p, s, copy, page);
    return true;
}

void BBMgr_SG_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_work_space_p != nullptr) bbm::SgBbtTables::Prefill(*this, m_work_space_p);
}

int BBMgr_SG_BBT::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    // A failure of the base leaves the maps and table pages of the previous scan in place.
    if (r != 0) return r;
    m_maps.Clear();
    // With D = 1024 and a maximum of 20, logical blocks 0 to 1003 hold the image, and 1004 to 1021
    // keep the cleared state.
    const uint32_t skip_blocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    uint32_t limit[MAX_SOCKET_NUM];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t top = bbm::SgBbtTables::TableBlock(*this, s, 0);
        const uint32_t below = bbm::SgBbtTables::TableBlock(*this, s, 1);
        // The skip area stays below the lower table block.
        limit[s] = below;
        for (uint32_t lb = 0; lb < skip_blocks; ++lb) m_maps.Set(s, lb, bbm::WalkOrNone(*this, s, lb, 0, below));
        // Set after the loop so that the table blocks win when a maximum below 2 lets the image
        // range reach them.
        m_maps.Set(s, m_dev_blocks - 1, top);
        m_maps.Set(s, m_dev_blocks - 2, below);
    }
    bbm::FailTally tally;
    // The count needed includes the two table blocks. The guard also keeps skip_blocks - 1 from
    // wrapping at zero.
    if (skip_blocks > 0) bbm::CapacityCheck(*this, tally, 0, skip_blocks - 1, limit, skip_blocks + 2);
    if (m_work_space_p != nullptr) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) bbm::SgBbtTables::Build(*this, m_work_space_p, s);
    }
    return tally.result;
}
