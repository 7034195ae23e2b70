#include "bbm/BBMgr_PAN_No_Map_Config.h"

#include <cstdio>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_PAN_No_Map_Config";
}

const char* const BBMgrPAN_No_Map_Config::m_spec_func_boot_bad_allowed = "# of Allowable Bad Blocks in Boot Area";

BB_SCHEME_CLASS_CHECK(BBMgrPAN_No_Map_Config);

BBMgrPAN_No_Map_Config::BBMgrPAN_No_Map_Config(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                               FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                               uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                               uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_boot{0, 0},
      m_boot_bad_allowed(0) {
    if (!bbm::pan::FindBootArea(m_page_size, m_pages_per_blk, &m_boot)) {
        Raise(40, __LINE__, kFile, "Device with these parameters is not found in table");
    }
    m_boot_bad_allowed = m_boot.reserve;
    if (!m_block_map.Allocate(m_boot.blocks)) Raise(553, __LINE__, kFile, bbm::kNoMemoryText);
}

BadBlockMgr* BBMgrPAN_No_Map_Config::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgrPAN_No_Map_Config(BB_SCHEME_ARGS(params), 0);
}

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() {
    dbgprintf("BBMgrPAN_No_Map_Config: dtor\n");
    m_block_map.Release();
}

void BBMgrPAN_No_Map_Config::Initialize() {
    BadBlockMgr::Initialize();
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet(m_spec_func_boot_bad_allowed, &v)) m_boot_bad_allowed = v;
    bbm::pan::DeselectReserve(*this, m_boot);
}

void BBMgrPAN_No_Map_Config::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_block_map.Get(s, logical, m_dev_blocks);
}

uint32_t BBMgrPAN_No_Map_Config::NumBlocksProgGet() { return bbm::pan::ProgCount(*this, m_boot); }

uint32_t BBMgrPAN_No_Map_Config::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrPAN_No_Map_Config::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t n = bbm::CountListed(*this, s, 0, m_boot.blocks - 1);
        if (n > m_boot_bad_allowed) {
            char line[96];
            std::snprintf(line, sizeof line, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(n));
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        bbm::pan::BuildMap(*this, m_boot, m_block_map, s, kFile);
    }
    if (tally.result != 0) r = 1;
    return r;
}

BB_REGISTER_SCHEME(169, "PAN No Map Config style", kFile, &BBMgrPAN_No_Map_Config::Construct)
