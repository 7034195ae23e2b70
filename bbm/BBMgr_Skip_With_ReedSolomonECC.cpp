#include "bbm/BBMgr_Skip_With_ReedSolomonECC.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_With_ReedSolomonECC";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_With_ReedSolomonECC);

BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC(uint32_t dev_blocks, uint32_t img_blocks,
                                                               uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                               uint32_t page_size, uint32_t spare_size,
                                                               FlashProgAPI* flashapi_p, uint8_t data_width,
                                                               uint32_t die_area_start, uint32_t die_image_start,
                                                               uint32_t die_area_end, uint32_t die_image_end,
                                                               uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_remark_block(NO_BLOCK),
      m_bSetBBTable(0) {}

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_With_ReedSolomonECC(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { dbgprintf("BBMgr_MTK6516: dtor\n"); }

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
    BadBlockMgr::Initialize();
    m_remark_block = NumBlocksProgGet() - 1;
    dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return bbm::mtk6516::ProgCount(*this); }

uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_With_ReedSolomonECC::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_With_ReedSolomonECC::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                                                       uint32_t start) {
    // A block the socket has no room for has no block there (the socket was
    // failed after the scan when that block is selected).
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = bbm::WalkOrNone(*this, s, logical, start, m_dev_blocks);
}

int BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    if (r == 0) {
        bbm::FailTally tally;
        const uint32_t n = NumBlocksProgGet();
        bbm::mtk6516::CheckCapacity(*this, tally, n - 1, m_dev_blocks, n);
        r = tally.result;
    }
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
    return r;
}

BB_REGISTER_SCHEME(242, "Skip With ReedSolomonECC", kFile, &BBMgr_Skip_With_ReedSolomonECC::Construct)
