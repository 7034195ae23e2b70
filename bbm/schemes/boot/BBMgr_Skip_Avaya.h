// Skip Avaya: the plain skip walk over the whole device; up to 16 partitions
// (the QMP setting names) choose the programmed blocks and feed a partition
// header that replaces page 0 of logical block 0 on each socket, giving the
// place and extent of nine named partitions as the socket's bad blocks put
// them, with a BCH-8 code per quarter of the main area in the spare.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_Avaya : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Skip_Avaya)
    using BBSkipBase::BBSkipBase;

    static constexpr uint32_t kPartitions = 16;
    static constexpr uint32_t kHeaderBytes = 428;
    static constexpr uint32_t kHeaderEntries = 9;

    void Initialize() override;
    using BBSkipBase::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;

    const uint8_t* HeaderPage(int s) const { return m_pages.Page(s); }
    uint32_t GapBlocks(uint32_t n) const { return n < kPartitions ? m_gap[n] : 0; }

private:
    void ReleaseOwned();
    bool Used(uint32_t n) const { return m_start[n] != NO_BLOCK; }
    void GenerateHead();
    void BuildPage(int s);

    uint32_t m_start[kPartitions] = {};
    uint32_t m_end[kPartitions] = {};
    uint32_t m_length[kPartitions] = {};
    uint32_t m_gap[kPartitions] = {};
    uint32_t m_blocksize = 0;
    uint8_t* m_header_p = nullptr;  // four headers, one per socket
    bbm::DutPages m_pages;
};
