#include "bbm/schemes/partition/BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "bbm/schemes/partition/QmpPartitionScheme.h"
#include "bbm/schemes/partition/SelectionWriter.h"

BB_DEFINE_SCHEME(BBMgr_MTK_MTD_MP, 213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP")

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    for (uint32_t i = 0; i < kPartitions; ++i) {
        m_PhyStartBlock[i] = NO_BLOCK;
        m_DataBlocks[i] = 0;
        m_DataStartBlock[i] = 0;
    }
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

void BBMgr_MTK_MTD_MP::CheckOverlaps() const {
    for (uint32_t i = 0; i < kPartitions; ++i) {
        for (uint32_t j = i + 1; j < kPartitions; ++j) {
            if (!Used(i) || !Used(j) || m_DataBlocks[i] == 0 || m_DataBlocks[j] == 0) continue;
            const uint64_t a = m_PhyStartBlock[i];
            const uint64_t b = m_PhyStartBlock[j];
            if (a < b + m_DataBlocks[j] && b < a + m_DataBlocks[i]) {
                char text[64];
                std::snprintf(text, sizeof text, "Partition %d data overlaps partition %d.", static_cast<int>(j),
                              static_cast<int>(i));
                Raise(553, __LINE__, kFile, text);
            }
        }
    }
}

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const uint64_t block_bytes = uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk;
    bbm::PartitionSettingsReader reader(*this, kFile);
    for (uint32_t i = 0; i < kPartitions; ++i) {
        uint32_t start = NO_BLOCK;
        uint32_t size = 0;
        const bool has_start = reader.Optional("Partition %d Physical Start", i, &start);
        reader.Optional("Partition %d Data Size", i, &size);
        m_PhyStartBlock[i] = has_start ? static_cast<uint32_t>(start / block_bytes) : NO_BLOCK;
        m_DataBlocks[i] = static_cast<uint32_t>(size / block_bytes);
        m_DataStartBlock[i] = i == 0 ? 0 : m_DataStartBlock[i - 1] + m_DataBlocks[i - 1];
        if (!Used(i)) continue;
        char line[112];
        std::snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                      static_cast<int>(i), static_cast<int>(m_PhyStartBlock[i]),
                      static_cast<int>(m_DataStartBlock[i]), static_cast<int>(m_DataBlocks[i]));
        m_flashapi_p->EvtLogPost(line);
    }
    CheckOverlaps();
    bbm::SelectionWriter sel(*this);
    const uint32_t n = NumBlocksProgGet();
    for (uint32_t b = 0; b < n; ++b) {
        if (m_flashapi_p->SectorEnableGet(1, b) && PartitionOf(b) == kPartitions) sel.Off(b, uint64_t{b} + 1, false);
    }
    sel.Commit();
    m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

uint32_t BBMgr_MTK_MTD_MP::PartitionOf(uint32_t b) const {
    for (uint32_t j = 0; j < kPartitions; ++j) {
        if (Used(j) && b >= m_DataStartBlock[j] && uint64_t{b} < uint64_t{m_DataStartBlock[j]} + m_DataBlocks[j]) {
            return j;
        }
    }
    return kPartitions;
}

uint32_t BBMgr_MTK_MTD_MP::Limit(uint32_t i) const {
    uint64_t limit = m_dev_blocks;  // none below the device end
    for (uint32_t j = 0; j < kPartitions; ++j) {
        if (j != i && Used(j) && m_PhyStartBlock[j] > m_PhyStartBlock[i] && m_PhyStartBlock[j] < limit) {
            limit = m_PhyStartBlock[j];
        }
    }
    return static_cast<uint32_t>(limit - 1);
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(uint32_t b, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint32_t j = PartitionOf(b);
    if (j == kPartitions) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(b));
        Raise(40, __LINE__, kFile, nullptr);
    }
    const uint32_t start = m_PhyStartBlock[j];
    // Past the device an active socket ends the operation (in the base walk);
    // another socket, or one pushed into the next partition, has no block.
    BlockNumTranslate_Skip(b - m_DataStartBlock[j] + start, physical, start);
    const uint32_t limit = Limit(j);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (physical[s] > limit || physical[s] >= m_dev_blocks) physical[s] = NO_BLOCK;
    }
}

uint32_t BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

uint32_t BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MTK_MTD_MP::PushedIntoNext(int s, uint32_t j) const {
    if (!Used(j) || m_DataBlocks[j] == 0) return false;
    const uint32_t limit = Limit(j);
    // The device end is the base walk's to refuse.
    if (limit + 1 == m_dev_blocks) return false;
    const uint32_t start = m_PhyStartBlock[j];
    return bbm::SkipWalk(*this, s, start + m_DataBlocks[j] - 1, start) > limit;
}

int BBMgr_MTK_MTD_MP::BadBlocksReadNotify() {
    if (const int base = BadBlockMgr::BadBlocksReadNotify(); base != 0) return base;
    bbm::FailTally stop;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t j = 0; j < kPartitions; ++j) {
            if (!PushedIntoNext(s, j)) continue;
            char line[96];
            std::snprintf(line, sizeof line, bbm::kReserveDutText, static_cast<int>(j),
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
            stop.add(bbm::ReportSocketFailed(*this, s, line));
        }
    }
    return stop.result;
}
