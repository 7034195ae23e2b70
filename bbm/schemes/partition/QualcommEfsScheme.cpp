#include "bbm/schemes/partition/QualcommEfsScheme.h"

#include <cstdio>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"

QualcommEfsScheme::QualcommEfsScheme(const BB_SCHEME_PARAMS& p, bbm::EfsKind kind) : BBMgr_Qualcomm(p), m_kind(kind) {}

void QualcommEfsScheme::Initialize() {
    BadBlockMgr::Initialize();
    m_code_blocks = bbm::Optional(*this, "EFS: Boot/Code Partition Size", 900);
    m_fs_img_start = bbm::Optional(*this, "EFS: Image Start block", 1023);
    m_fs_dev_start = bbm::Optional(*this, "EFS: Device Start block", 1023);
    if (m_fs_dev_start < m_fs_img_start) {
        Raise(553, __LINE__, SchemeFile(), "Device FS start is less than the Image FS start.");
    }
    // Else the padding would wrap and its checks never fail.
    if (m_code_blocks > m_fs_img_start) {
        Raise(553, __LINE__, SchemeFile(), "EFS: Boot/Code Partition Size exceeds the Image Start block.");
    }
    m_fs_padding = m_fs_dev_start - m_code_blocks;
    m_efs_map.Ensure(*this, SchemeFile());
    if (m_fs_img_start > m_code_blocks) {
        bbm::SelectRange(*this, bbm::kSelectProgram, m_code_blocks, m_fs_img_start - 1, false);
    }
}

void QualcommEfsScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_efs_map.Translate(logical, physical);
    // Only a padding block falls back on the last padding entry; a file-system
    // block without one stays without.
    if (logical < m_code_blocks || logical >= m_fs_img_start) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (physical[s] == NO_BLOCK) physical[s] = m_efs_map.Get(s, m_fs_img_start - 1);
    }
}

bool QualcommEfsScheme::CheckSocket(int s, char* line, uint32_t size) const {
    const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    if (m_kind == bbm::EfsKind::kMsm6280) {
        const uint32_t n = List(s) != nullptr ? Listed(s) : 0;
        if (n <= m_fs_padding) return false;
        std::snprintf(line, size, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(n),
                      skt);
        return true;
    }
    if (m_kind == bbm::EfsKind::kMsm6100 && IsListed(s, m_fs_dev_start)) {
        std::snprintf(line, size, "Device FS Start block is bad on DUT %d.", skt);
        return true;
    }
    if (bbm::CountListed(*this, s, 0, m_fs_dev_start) <= m_fs_padding) return false;
    std::snprintf(line, size,
                  "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                  "DUT%d \n",
                  static_cast<int>(m_fs_padding), skt);
    return true;
}

uint32_t QualcommEfsScheme::NextGood(int s, uint64_t& j, uint64_t end) const {
    while (j < end && IsListed(s, static_cast<uint32_t>(j))) ++j;
    const uint32_t got = j < end ? static_cast<uint32_t>(j) : NO_BLOCK;
    ++j;
    return got;
}

void QualcommEfsScheme::MapBlocks() {
    const uint32_t n = NumBlocksProgGet();
    const uint64_t dev = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_efs_map.Clear(s);
        uint64_t j = 0;
        for (uint32_t k = 0; k < m_code_blocks && k < m_efs_map.Blocks(); ++k) m_efs_map.Set(s, k, NextGood(s, j, dev));
        if (m_kind == bbm::EfsKind::kSkip) {
            for (uint32_t k = m_code_blocks; k < m_fs_img_start && k < m_efs_map.Blocks(); ++k) {
                const uint32_t b = NextGood(s, j, m_fs_dev_start);
                m_efs_map.Set(s, k, b);
                if (b == NO_BLOCK) bbm::SelectRange(*this, bbm::kSelectErase, k, k, false);
            }
        }
        j = m_fs_dev_start;
        bool past_device = false;
        for (uint32_t k = m_fs_img_start; k < n; ++k) {
            const uint32_t b = NextGood(s, j, dev);
            past_device = past_device || b == NO_BLOCK;
            m_efs_map.Set(s, k, b);
        }
        if (past_device) {
            char line[80];
            std::snprintf(line, sizeof line, "Too many bad blocks in the FS partition on DUT%d \n",
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
            m_stop.add(bbm::ReportSocketFailed(*this, s, line));
        }
    }
}

int QualcommEfsScheme::BadBlocksReadNotify() {
    const int base = BBMgr_Qualcomm::BadBlocksReadNotify();
    if (base != 0) return base;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        char line[128];
        if (CheckSocket(s, line, sizeof line)) m_stop.add(bbm::ReportSocketFailed(*this, s, line));
    }
    // A stop leaves the maps as they were.
    if (m_stop.result == 0) MapBlocks();
    const int result = m_stop.result;
    m_stop.result = 0;
    return result;
}

int QualcommEfsScheme::BB_InitialHandleBBMark() {
    m_stop.result = 0;
    return BBMgr_Qualcomm::BB_InitialHandleBBMark();
}
