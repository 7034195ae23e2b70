#include "bbm/schemes/replacement/BBMgr_GBBM22_SMDImageFormat.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSettings.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_GBBM22_SMDImageFormat, 95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat")

namespace {
constexpr uint32_t kKinds = 7;
constexpr uint32_t kPartitionTableBytes = gbbm::kMaxPartitions * gbbm::kPartitionRecordBytes;
constexpr uint32_t kTextBytes = 257;
// PCB block numbers n.
constexpr uint32_t kFirstUpcb = 2;
constexpr uint32_t kSecondUpcb = 3;
constexpr uint32_t kFirstLpcb = 4;
constexpr uint32_t kSecondLpcb = 5;
const char* const kPartitionFields[4] = {"ID", "Attribute", "Start", "Length"};
}  // namespace

const gbbm::Plan BBMgr_GBBM22_SMDImageFormat::kPlan = {4, 2, 0, 254, 4};

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p, 0), m_bus_width(p.data_width) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
    std::memset(m_EPIAInf, 0xFF, sizeof m_EPIAInf);
}

void BBMgr_GBBM22_SMDImageFormat::ReleaseOwned() {
    m_pages.Release(*this);
    bbm::ReleaseBytes(*this, m_partition_table_p, bbm::Source::kHeap);
    m_partition_table_p = nullptr;
}

void BBMgr_GBBM22_SMDImageFormat::InitializePartInfo() {
    m_NumOfPartEntry = bbm::Required(*this, "NumOfPartEntry", __LINE__, kFile);
    // The partition arrays and the partition page hold 31.
    if (m_NumOfPartEntry > gbbm::kMaxPartitions) Raise(553, __LINE__, kFile, "NumOfPartEntry exceeds 31");
    uint32_t* fields[4] = {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart,
                           m_dwDevicePartitionLength};
    char name[40];
    for (uint32_t n = 0; n < m_NumOfPartEntry; ++n) {
        for (int f = 0; f < 4; ++f) {
            std::snprintf(name, sizeof name, "Partition %u %s", n + 1, kPartitionFields[f]);
            fields[f][n] = bbm::Required(*this, name, __LINE__, kFile);
        }
    }
}

void BBMgr_GBBM22_SMDImageFormat::ReadEpia() {
    m_EPIAID = bbm::Required(*this, "EPIAID", __LINE__, kFile);
    m_EPIASize = bbm::Required(*this, "EPIASize", __LINE__, kFile);
    std::memset(m_EPIAInf, 0xFF, sizeof m_EPIAInf);
    const char* const names[2] = {"EPIAInf1", "EPIAInf2"};
    char text[kTextBytes];
    for (int i = 0; i < 2; ++i) {
        // Cleared first: a missing or short text leaves zeros, not old bytes.
        std::memset(text, 0x00, sizeof text);
        char* p = text;
        m_flashapi_p->SFStringGet(names[i], &p);
        if (p == nullptr) p = text;
        std::memcpy(m_EPIAInf + gbbm::kEpiaTextBytes * i, p, gbbm::kEpiaTextBytes);
    }
}

void BBMgr_GBBM22_SMDImageFormat::Initialize() {
    InitializePartInfo();
    m_blk_bad_max = gbbm::ReadPcbReserve(*this, kPlan, kFile, m_areas);
    BadBlockMgr::Initialize();
    if (m_page_size == 1024 || m_page_size == 2048) gbbm::Require2KComposition(*this, kFile);
    void* space = nullptr;
    const uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (space == nullptr || size < uint64_t{kKinds} * MAX_SOCKET_NUM * m_page_sz_bytes)
        Raise(545, __LINE__, kFile, "Work space too small for PCB pages");
    m_pages.LayIn(*this, static_cast<uint8_t*>(space), kKinds);
    if (m_partition_table_p == nullptr) {
        m_partition_table_p = bbm::AllocBytes(*this, kPartitionTableBytes, bbm::Source::kHeap);
        if (m_partition_table_p == nullptr) Raise(553, __LINE__, kFile, "No enough memory m_partition_table_p");
    }
    std::memset(m_partition_table_p, 0xFF, kPartitionTableBytes);
    gbbm::ReadAreas(*this, kFile, m_areas);
    gbbm::PostUnlockedStart(*this, m_areas);
    ReadEpia();
    gbbm::CheckAreas(*this, m_areas, kFile);
    // The logical PCB blocks, wherever the UBA starts.
    gbbm::SelectPcbBlocks(*this, m_areas.uba_blocks, kPcbBlocks);
}

int BBMgr_GBBM22_SMDImageFormat::CalculateReplacementBlks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        gbbm::CalculateReplacementBlks(*this, s, m_bad_blk_list[s], m_areas, kPlan, m_pcb_blk[s]);
        dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s,
                  static_cast<int>(m_pcb_blk[s][kFirstUpcb]), s, static_cast<int>(m_pcb_blk[s][kFirstLpcb]));
    }
    return 0;
}

int BBMgr_GBBM22_SMDImageFormat::PCBBufferGenerate() {
    for (uint32_t n = 0; n < m_NumOfPartEntry; ++n) {
        uint8_t* rec = m_partition_table_p + gbbm::kPartitionRecordBytes * n;
        store_le32(rec, m_dwDevicePartitionID[n]);
        store_le32(rec + 4, m_dwDevicePartitionAttribute[n]);
        store_le32(rec + 8, m_dwDevicePartitionStart[n]);
        store_le32(rec + 12, m_dwDevicePartitionLength[n]);
    }
    const int r = CalculateReplacementBlks();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t k : {gbbm::kPartitionPage, gbbm::kUnlockedMap, gbbm::kLockedMap, gbbm::kEpiaPage})
            std::memset(m_pages.Page(k, s), 0xFF, m_pages.Bytes());
        if (gbbm::MapTooSmall(*this, s, kPlan, tally)) continue;
        // Chosen before any content: the content does not fit the smaller pages.
        const gbbm::SpareForm form = gbbm::ChooseSpareForm(*this, gbbm::SpareForm::k1K16, kFile);
        const uint32_t* pcb = m_pcb_blk[s];
        for (uint32_t k = 0; k < kKinds; ++k) {
            uint8_t* buf = m_pages.Page(k, s);
            std::memset(buf, 0xFF, m_pages.Bytes());
            switch (k) {
                case gbbm::kUnlockedHeader:
                    gbbm::WritePcbHeader(buf, false, pcb[kSecondUpcb]);
                    break;
                case gbbm::kPartitionPage:
                    gbbm::WriteXsrPartitionPage(buf, gbbm::kXsrVersion, m_partition_table_p, m_NumOfPartEntry);
                    break;
                case gbbm::kLockedHeader:
                    gbbm::WritePcbHeader(buf, true, pcb[kSecondLpcb]);
                    break;
                case gbbm::kUnlockedMap:
                case gbbm::kLockedMap:
                    gbbm::WritePcbMap(
                        buf, m_mainarea_sz_bytes, kPlan.map_sectors, m_bad_blk_list[s], Listed(s),
                        k == gbbm::kUnlockedMap ? gbbm::UnlockedMap(m_areas) : gbbm::LockedMap(m_areas, kPlan),
                        m_areas.rba_start);
                    break;
                case gbbm::kSecondUnlockedHeader:
                    gbbm::WritePcbHeader(buf, false, pcb[kFirstUpcb]);
                    break;
                default:
                    gbbm::WriteEpiaPage(buf, m_EPIAID, m_EPIASize, m_EPIAInf);
                    break;
            }
            gbbm::FinishPage(*this, buf, static_cast<gbbm::SpecialBlock>(k), form, m_areas);
        }
    }
    return tally.result;
}

void BBMgr_GBBM22_SMDImageFormat::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical >= NumBlocksProgGet()) Raise(40, __LINE__, kFile, nullptr);
    if (logical >= m_areas.uba_blocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_pcb_blk[s][logical - m_areas.uba_blocks];
        return;
    }
    uint64_t p = uint64_t{logical} + m_areas.uba_start;
    if (m_areas.uba_start <= m_areas.rba_start && m_areas.rba_start <= p) p += m_areas.rba_blocks;
    if (p >= m_dev_blocks) Raise(553, __LINE__, kFile, "effective block number exceeds device size");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = gbbm::UserBlock(*this, s, static_cast<uint32_t>(p));
}

bool BBMgr_GBBM22_SMDImageFormat::Compose2K(int s, uint32_t n, uint32_t page) {
    const uint8_t* blank = m_pages.Blank();
    const uint32_t main = m_mainarea_sz_bytes;
    uint8_t* work = m_pages.Work(s);
    const bool wide = m_page_size == 2048;
    if (n == kSecondUpcb && !wide) return false;
    if (page == 0) {
        const uint8_t* a = m_pages.Page(n == kFirstLpcb   ? gbbm::kLockedHeader
                                        : n == kFirstUpcb ? gbbm::kUnlockedHeader
                                                          : gbbm::kSecondUnlockedHeader,
                                        s);
        const uint8_t* b = n == kFirstLpcb ? m_pages.Page(gbbm::kPartitionPage, s)
                           : wide          ? m_pages.Page(gbbm::kEpiaPage, s)
                                           : blank;
        gbbm::ArrangeV22(work, main, a, 0, b, 0, blank);
        return true;
    }
    // Page 1: map sectors 0 and 1. A socket whose map reaches sectors 2-3
    // lists more than the map limit and was failed, so page 2 stays blank.
    if (page != 1) return false;
    const uint8_t* m = m_pages.Page(n == kFirstLpcb ? gbbm::kLockedMap : gbbm::kUnlockedMap, s);
    gbbm::ArrangeV22(work, main, m, 0, m, gbbm::kSectorBytes, blank);
    return true;
}

void BBMgr_GBBM22_SMDImageFormat::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                              uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    if (block < m_areas.uba_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    const uint32_t n = block - m_areas.uba_blocks;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(n));
    if (m_page_size != 512 && m_page_size != 1024 && m_page_size != 2048) {
        if (m_page_size == 256) Raise(552, __LINE__, kFile, "Under development.");
        dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
        Raise(552, __LINE__, kFile, "Not defined spare area.");
    }
    if (n < kFirstUpcb) {
        m_pages.HandBlank(mode, pointer, false);
        return;
    }
    const bool pcb = n == kFirstUpcb || n == kFirstLpcb;
    const bool locked = n == kFirstLpcb;
    if (m_page_size == 512 && m_bus_width == 8) {
        if (!pcb || (!locked && (page == 2 || page == 3))) {
            m_pages.HandBlank(mode, pointer, true);
        } else if (page < 2) {
            m_pages.HandKind(mode, pointer, locked ? gbbm::kLockedHeader : gbbm::kUnlockedHeader);
        } else if (page < 4) {
            m_pages.HandKind(mode, pointer, gbbm::kPartitionPage);
        } else {
            m_pages.HandKind(mode, pointer, locked ? gbbm::kLockedMap : gbbm::kUnlockedMap);
        }
        return;
    }
    if (m_page_size == 512) {
        if (pcb && page >= 4) {
            m_pages.HandBlank(mode, pointer, false);
            return;
        }
        uint32_t kind = page == 0 ? gbbm::kUnlockedHeader : page == 1 ? gbbm::kPartitionPage : gbbm::kUnlockedMap;
        if (locked && kind != gbbm::kPartitionPage) kind = page == 0 ? gbbm::kLockedHeader : gbbm::kLockedMap;
        if (!pcb || (!locked && page == 1)) {
            m_pages.HandBlank(mode, pointer, true);
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            gbbm::Compose1K16(m_pages.Work(s), m_pages.Page(kind, s), m_page_sz_bytes);
        m_pages.HandWork(mode, pointer);
        return;
    }
    if (n == kSecondLpcb || !Compose2K(0, n, page)) {
        m_pages.HandBlank(mode, pointer, true);
        return;
    }
    for (int s = 1; s < MAX_SOCKET_NUM; ++s) Compose2K(s, n, page);
    m_pages.HandWork(mode, pointer);
}
