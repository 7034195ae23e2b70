#include "bbm/BBMgr_MTK_Android_NAND_6516.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace mtk6516 {

uint32_t ProgCount(const BadBlockMgr& mgr) {
    const uint32_t room = mgr.DevBlocks() > mgr.BlkBadMax() ? mgr.DevBlocks() - mgr.BlkBadMax() : 0;
    return (mgr.ImgBlocks() < room ? mgr.ImgBlocks() : room) + 1;
}

void CheckCapacity(const BadBlockMgr& mgr, FailTally& tally, uint32_t last, uint32_t limit, uint32_t need) {
    const uint32_t limits[MAX_SOCKET_NUM] = {limit, limit, limit, limit};
    CapacityCheck(mgr, tally, 0, last, limits, need);
}

}  // namespace mtk6516
}  // namespace bbm

namespace {
constexpr const char* kFile = "..\\BBMgr_MTK_Android_NAND_6516";
// The setting's value that asks for the target's usual position.
constexpr uint32_t kUsualPositionCode = 0x0FFFFFFF;
constexpr uint32_t kUsualPosition = 24;
}  // namespace

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
const char* const BBMgr_MTK6516::m_spec_func_mark_position = "BB: mark position";

BB_SCHEME_CLASS_CHECK(BBMgr_MTK6516);

BBMgr_MTK6516::BBMgr_MTK6516(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                             uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                             uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_remark_block(NO_BLOCK),
      m_bSetBBTable(0),
      m_mark_position(0) {}

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_MTK6516(BB_SCHEME_ARGS(params), 0);
}

BBMgr_MTK6516::~BBMgr_MTK6516() {
    m_bb_list_page_p.Release(*this);
    m_marker_page.Release(*this);
    m_blank_page.Release(*this);
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    uint32_t position = bbm::Optional(*this, m_spec_func_mark_position, 0);
    if (position == kUsualPositionCode) position = kUsualPosition;
    // The mark byte main + 2 * position must lie inside the page.
    if (uint64_t{m_mainarea_sz_bytes} + 2 * uint64_t{position} >= m_page_sz_bytes) {
        bbm::InRange(*this, m_spec_func_mark_position, position, 0, 0, kFile, __LINE__);
    }
    m_mark_position = position;

    m_bb_list_page_p.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    // The generated pages live in buffers of the scheme, never in the host's
    // image window.
    m_marker_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_marker_page.Fill(0xFF);
    std::memcpy(m_marker_page.Page(), MARK, sizeof MARK < m_page_sz_bytes ? sizeof MARK : m_page_sz_bytes);
    m_marker_page.Page()[m_mainarea_sz_bytes + 2 * m_mark_position] = 0x00;
    m_blank_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_blank_page.Fill(0xFF);

    m_remark_block = NumBlocksProgGet() - 1;
    m_flashapi_p->SectorEnableSet(1, m_remark_block, true);
    bbm::SelectCommit(*this);
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return bbm::mtk6516::ProgCount(*this); }

uint32_t BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    const uint32_t last = m_dev_blocks - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical == m_remark_block) {
            physical[s] = IsListed(s, last) ? NO_BLOCK : last;
        } else {
            // Image blocks stay below the re-mark block; one that does not
            // fit has no block on that socket.
            physical[s] = bbm::WalkOrNone(*this, s, logical, start, last);
        }
    }
}

void BBMgr_MTK6516::BuildListPage(int s) {
    uint8_t* page = m_bb_list_page_p.Page(s);
    std::memset(page, 0x00, m_bb_list_page_p.Bytes());
    const uint32_t fit = m_bb_list_page_p.Bytes() / 4;
    const BadBlkEntry* list = m_bad_blk_list[s];
    for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s] && i < fit; ++i) {
        store_be32(page + 4 * i, list[i].block);
    }
}

void BBMgr_MTK6516::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != m_remark_block) return;
    const uint32_t p = m_pages_per_blk;
    if (page == 0 || page == 1 || page + 4 == p || page + 2 == p) {
        m_marker_page.HandOut(mode, pointer);
    } else if (page + 1 == p && m_bSetBBTable != 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildListPage(s);
        m_bb_list_page_p.HandOut(mode, pointer);
    } else {
        m_blank_page.HandOut(mode, pointer);
    }
}

int BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    int r = BadBlockMgr::BadBlocksReadNotify();
    uint32_t fill00 = 0;
    m_flashapi_p->SFValueGet("Fill00 to Initial BB", &fill00);
    dbgprintf("MARK = %s\n", MARK);
    if (r == 0) {
        bbm::FailTally tally;
        const uint32_t n = NumBlocksProgGet();
        if (n >= 2) bbm::mtk6516::CheckCapacity(*this, tally, n - 2, m_dev_blocks - 1, n);
        const uint32_t last = m_dev_blocks - 1;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!IsListed(s, last)) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Re-mark block %d is bad on Skt%d", static_cast<int>(last),
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        r = tally.result;
    }
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
    return r;
}

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

void BBMgr_MTK6516::SwapBuff(uint8_t* buffer, uint32_t n) {
    if (buffer == nullptr) return;
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        const uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

BB_REGISTER_SCHEME(238, "MTK Android Nand Writer 6516", kFile, &BBMgr_MTK6516::Construct)
