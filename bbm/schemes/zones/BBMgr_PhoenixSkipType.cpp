#include "bbm/schemes/zones/BBMgr_PhoenixSkipType.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_PhoenixSkipType, 203, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType")

namespace {
constexpr uint32_t kFsStart = 8;    // first block of the file-system partition
constexpr uint32_t kBootImage = 4;  // image blocks of the boot partition
constexpr uint32_t kFsAllowanceCap = 20;
}  // namespace

const char* const BBMgr_PhoenixSkipType::m_spec_func_fs_length = "Phoenix FileSystem Partition Length";

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {
    dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

void BBMgr_PhoenixSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    const uint32_t d = m_dev_blocks;
    // Both partitions must exist, and the file-system image must fit its
    // partition (else the selection and the allowance would wrap).
    const uint32_t fs_blocks = d > kFsStart ? d - kFsStart : 0;
    const uint32_t dflt = fs_blocks > m_blk_bad_max ? fs_blocks - m_blk_bad_max : 0;
    const uint32_t length = bbm::Optional(*this, m_spec_func_fs_length, dflt);
    if (d <= kFsStart || length > fs_blocks) {
        bbm::InRange(*this, m_spec_func_fs_length, length, 0, 0, kFile, __LINE__);
    }

    m_part_start[0] = 0;
    m_part_end[0] = kFsStart - 1;
    m_part_length[0] = kBootImage;
    m_part_max_bad[0] = kBootImage;
    m_part_start[1] = kFsStart;
    m_part_end[1] = d - 1;
    m_part_length[1] = length;
    const uint32_t spare = fs_blocks - length;
    m_part_max_bad[1] = spare < kFsAllowanceCap ? spare : m_blk_bad_max;

    const uint32_t last_selected = length + kBootImage - 1;
    bbm::SelectRange(*this, 1, 0, last_selected, true);
    bbm::SelectRange(*this, 1, last_selected + 1, d - 1, false);
    bbm::SelectCommit(*this);

    m_maps.Ensure(*this, d * 4, bbm::Source::kHostMemory);
    if (m_data_width == 16) {
        m_flashapi_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function "
            "under 16bit mode.\n");
    }
}

uint32_t BBMgr_PhoenixSkipType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

void BBMgr_PhoenixSkipType::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint8_t* map = m_maps.Page(s);
        physical[s] = map != nullptr && logical < m_dev_blocks ? load_be32(map + 4 * logical) : NO_BLOCK;
    }
}

void BBMgr_PhoenixSkipType::BuildMap(int s) {
    uint8_t* map = m_maps.Page(s);
    if (map == nullptr) return;
    std::memset(map, 0xFF, m_maps.Bytes());
    for (int part = 0; part < kParts; ++part) {
        const uint32_t end = m_part_end[part];
        uint32_t j = m_part_start[part];
        // The file-system partition's first image block is logical 4.
        uint32_t k = part == 0 ? j : j - kBootImage;
        for (; k <= end; ++k, ++j) {
            while (j <= end && IsListed(s, j)) ++j;
            // Past the partition's end there is no block (the walk would
            // reach the next partition or leave the device).
            store_be32(map + 4 * k, j <= end ? j : NO_BLOCK);
        }
    }
}

int BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (int part = 0; part < kParts; ++part) {
            const uint32_t n = bbm::CountListed(*this, s, m_part_start[part], m_part_end[part]);
            m_part_bad_count[s][part] = n;
            if (n <= m_part_max_bad[part]) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Not enough blocks in partition %d on skt %d \n", part,
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
            tally.add(bbm::ReportSocketFailed(*this, s, line));
        }
        BuildMap(s);
    }
    return tally.result;
}
