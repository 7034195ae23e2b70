#include "bbm/BBMgr_Skip_with_Check_image_ECC.h"

#include <cstdio>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_with_Check_image_ECC";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_with_Check_image_ECC);

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_with_Check_image_ECC(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                                                        uint32_t start) {
    // The target's boot code reads block 0 itself, bad or not.
    if (logical == 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = 0;
        return;
    }
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

// The base checks, but a bad block 0 is expected and fails no socket.
int BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        char msg[96];
        bool finding = false;
        if (m_bad_blk_listed[s] > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", skt,
                          static_cast<int>(m_bad_blk_listed[s] + 1));
            m_bad_blk_listed[s] = m_blk_bad_max;
            finding = true;
        } else if (m_is_subscheme == 0 && m_bad_blk_list[s] != nullptr) {
            for (uint32_t i = 0; i < m_bad_blk_listed[s] && !finding; ++i) {
                const uint32_t b = m_bad_blk_list[s][i].block;
                if (b != 0 && b >= m_needed_good_blk_start && b - m_needed_good_blk_start < m_needed_good_blk_size) {
                    std::snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d", skt);
                    finding = true;
                }
            }
        }
        if (finding) tally.add(bbm::ReportSocketFailed(*this, s, msg));
    }
    return tally.result;
}

int BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return 1; }

BB_REGISTER_SCHEME(254, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC",
                   &BBMgr_Skip_with_Check_image_ECC::Construct)
