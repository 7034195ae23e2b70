#include "bbm/schemes/replacement/gbbm22_core.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSettings.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace gbbm {

namespace {
constexpr uint32_t kPartitionTableBytes = kMaxPartitions * kPartitionRecordBytes;
constexpr uint32_t kTextBytes = 257;
// PCB block numbers n.
constexpr uint32_t kFirstUpcb = 2;
constexpr uint32_t kSecondUpcb = 3;
constexpr uint32_t kFirstLpcb = 4;
constexpr uint32_t kSecondLpcb = 5;
const char* const kPartitionFields[4] = {"ID", "Attribute", "Start", "Length"};
}  // namespace

const V22Variant kSmdVariant = {{4, 2, 0, 254, 4}, 7, true};
const V22Variant kPiaVariant = {{4, 2, 0, 127, 1}, 5, false};

V22Core::V22Core(uint8_t bus_width, const V22Variant& variant) : m_bus_width(bus_width), m_variant(variant) {
    std::memset(m_EPIAInf, 0xFF, sizeof m_EPIAInf);
}

void V22Core::Release(const BadBlockMgr& mgr) {
    pages.Release(mgr);
    bbm::ReleaseBytes(mgr, m_partition_table_p, bbm::Source::kHeap);
    m_partition_table_p = nullptr;
}

void V22Core::InitializePartInfo(BadBlockMgr& mgr, const char* file) {
    m_NumOfPartEntry = bbm::Required(mgr, "NumOfPartEntry", __LINE__, file);
    // The partition arrays and the partition page hold 31.
    if (m_NumOfPartEntry > kMaxPartitions) mgr.Raise(553, __LINE__, file, "NumOfPartEntry exceeds 31");
    uint32_t* fields[4] = {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart,
                           m_dwDevicePartitionLength};
    char name[40];
    for (uint32_t n = 0; n < m_NumOfPartEntry; ++n) {
        for (int f = 0; f < 4; ++f) {
            std::snprintf(name, sizeof name, "Partition %u %s", n + 1, kPartitionFields[f]);
            fields[f][n] = bbm::Required(mgr, name, __LINE__, file);
        }
    }
}

void V22Core::ReadEpia(BadBlockMgr& mgr, const char* file) {
    m_EPIAID = bbm::Required(mgr, "EPIAID", __LINE__, file);
    m_EPIASize = bbm::Required(mgr, "EPIASize", __LINE__, file);
    std::memset(m_EPIAInf, 0xFF, sizeof m_EPIAInf);
    const char* const names[2] = {"EPIAInf1", "EPIAInf2"};
    char text[kTextBytes];
    for (int i = 0; i < 2; ++i) {
        // Cleared first: a missing or short text leaves zeros, not old bytes.
        std::memset(text, 0x00, sizeof text);
        char* p = text;
        mgr.FlashApi()->SFStringGet(names[i], &p);
        if (p == nullptr) p = text;
        std::memcpy(m_EPIAInf + kEpiaTextBytes * i, p, kEpiaTextBytes);
    }
}

uint32_t V22Core::ReadBeforeBase(BadBlockMgr& mgr, const char* file) {
    if (m_variant.smd) {
        InitializePartInfo(mgr, file);
    } else {
        m_parts.ReadUntilMissing(mgr, file);
    }
    return ReadPcbReserve(mgr, m_variant.plan, file, areas);
}

void V22Core::ReadAfterBase(BadBlockMgr& mgr, const char* file) {
    if (mgr.PageSize() == 1024 || mgr.PageSize() == 2048) Require2KComposition(mgr, file);
    if (m_variant.smd) {
        void* space = nullptr;
        const uint32_t size = mgr.FlashApi()->WorkSpaceGet(&space);
        if (space == nullptr || size < uint64_t{m_variant.kinds} * MAX_SOCKET_NUM * mgr.PageBytes())
            mgr.Raise(545, __LINE__, file, "Work space too small for PCB pages");
        pages.LayIn(mgr, static_cast<uint8_t*>(space), m_variant.kinds);
    } else {
        pages.EnsureHeap(mgr, m_variant.kinds);
    }
    if (m_partition_table_p == nullptr) {
        m_partition_table_p = bbm::AllocBytes(mgr, kPartitionTableBytes, bbm::Source::kHeap);
        if (m_partition_table_p == nullptr) mgr.Raise(553, __LINE__, file, "No enough memory m_partition_table_p");
    }
    std::memset(m_partition_table_p, 0xFF, kPartitionTableBytes);
    ReadAreas(mgr, file, areas);
    PostUnlockedStart(mgr, areas);
    if (m_variant.smd) ReadEpia(mgr, file);
    CheckAreas(mgr, areas, file);
    // The logical PCB blocks, wherever the UBA starts.
    SelectPcbBlocks(mgr, areas.uba_blocks, kPcbBlocks);
}

void V22Core::Calculate(const BadBlockMgr& mgr, BadBlkEntry* const lists[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        CalculateReplacementBlks(mgr, s, lists[s], areas, m_variant.plan, pcb_blk[s]);
        dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s,
                  static_cast<int>(pcb_blk[s][kFirstUpcb]), s, static_cast<int>(pcb_blk[s][kFirstLpcb]));
    }
}

int V22Core::BuildPages(BadBlockMgr& mgr, const char* file) {
    if (!m_variant.smd) m_parts.WriteRecords(mgr, m_partition_table_p, file);
    const uint32_t entries = m_variant.smd ? m_NumOfPartEntry : m_parts.num;
    for (uint32_t n = 0; m_variant.smd && n < m_NumOfPartEntry; ++n) {
        uint8_t* rec = m_partition_table_p + kPartitionRecordBytes * n;
        store_le32(rec, m_dwDevicePartitionID[n]);
        store_le32(rec + 4, m_dwDevicePartitionAttribute[n]);
        store_le32(rec + 8, m_dwDevicePartitionStart[n]);
        store_le32(rec + 12, m_dwDevicePartitionLength[n]);
    }
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t k : {kPartitionPage, kUnlockedMap, kLockedMap, kEpiaPage})
            if (k < m_variant.kinds) std::memset(pages.Page(k, s), 0xFF, pages.Bytes());
        if (MapTooSmall(mgr, s, m_variant.plan, tally)) continue;
        // Chosen before any content: the content does not fit the smaller pages.
        SpareForm form = ChooseSpareForm(mgr, SpareForm::k1K16, file);
        if (form == SpareForm::k2K && !m_variant.smd) form = SpareForm::k2KCode;
        const uint32_t* pcb = pcb_blk[s];
        for (uint32_t k = 0; k < m_variant.kinds; ++k) {
            uint8_t* buf = pages.Page(k, s);
            std::memset(buf, 0xFF, pages.Bytes());
            switch (k) {
                case kUnlockedHeader:
                    WritePcbHeader(buf, false, pcb[kSecondUpcb]);
                    break;
                case kPartitionPage:
                    WriteXsrPartitionPage(buf, kXsrVersion, m_partition_table_p, entries);
                    break;
                case kLockedHeader:
                    // The PIA file's locked header names the block it is written into.
                    WritePcbHeader(buf, true, pcb[m_variant.smd ? kSecondLpcb : kFirstLpcb]);
                    break;
                case kUnlockedMap:
                case kLockedMap:
                    WritePcbMap(
                        buf, mgr.MainBytes(), m_variant.plan.map_sectors, mgr.List(s), mgr.Listed(s),
                        k == kUnlockedMap ? UnlockedMap(areas) : LockedMap(areas, m_variant.plan),
                        areas.rba_start);
                    break;
                case kSecondUnlockedHeader:
                    WritePcbHeader(buf, false, pcb[kFirstUpcb]);
                    break;
                default:
                    WriteEpiaPage(buf, m_EPIAID, m_EPIASize, m_EPIAInf);
                    break;
            }
            FinishPage(mgr, buf, static_cast<SpecialBlock>(k), form, areas);
        }
    }
    return tally.result;
}

void V22Core::Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                        const char* file) const {
    if (logical >= ProgBlocks()) mgr.Raise(40, __LINE__, file, nullptr);
    if (logical >= areas.uba_blocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = pcb_blk[s][logical - areas.uba_blocks];
        return;
    }
    uint64_t p = uint64_t{logical} + areas.uba_start;
    if (areas.uba_start <= areas.rba_start && areas.rba_start <= p) p += areas.rba_blocks;
    if (p >= mgr.DevBlocks()) mgr.Raise(553, __LINE__, file, "effective block number exceeds device size");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = UserBlock(mgr, s, static_cast<uint32_t>(p));
}

bool V22Core::Compose2K(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t page) {
    const uint8_t* blank = pages.Blank();
    const uint32_t main = mgr.MainBytes();
    uint8_t* work = pages.Work(s);
    const bool wide = mgr.PageSize() == 2048;
    if (n == kSecondUpcb && !wide) return false;
    if (page == 0) {
        const uint8_t* a = pages.Page(n == kFirstLpcb   ? kLockedHeader
                                        : n == kFirstUpcb ? kUnlockedHeader
                                                          : kSecondUnlockedHeader,
                                        s);
        const uint8_t* b = n == kFirstLpcb ? pages.Page(kPartitionPage, s)
                           : wide          ? pages.Page(kEpiaPage, s)
                                           : blank;
        ArrangeV22(work, main, a, 0, b, 0, blank);
        return true;
    }
    // Page 1: map sectors 0 and 1. A socket whose map reaches sectors 2-3
    // lists more than the map limit and was failed, so page 2 stays blank.
    if (page != 1) return false;
    const uint8_t* m = pages.Page(n == kFirstLpcb ? kLockedMap : kUnlockedMap, s);
    ArrangeV22(work, main, m, 0, m, kSectorBytes, blank);
    return true;
}

bool V22Core::ComposePia2K(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t page) {
    if ((n != kFirstUpcb && n != kFirstLpcb) || page > 1) return false;
    const uint32_t main = mgr.MainBytes();
    uint8_t* work = pages.Work(s);
    const bool locked = n == kFirstLpcb;
    if (page == 1) {
        ArrangeMapV2(work, main, pages.Page(locked ? kLockedMap : kUnlockedMap, s), pages.Blank());
    } else if (!locked) {
        ArrangeHeaderV2(work, main, pages.Page(kUnlockedHeader, s), pages.Blank());
    } else {
        // Locked header twice, then the partition page twice, each with its own spare group.
        const uint8_t* h = pages.Page(kLockedHeader, s);
        const uint8_t* p = pages.Page(kPartitionPage, s);
        const Piece pieces[4] = {{h, h + main}, {h, h + main}, {p, p + main}, {p, p + main}};
        ::gbbm::Compose2K(work, main, pieces);
    }
    return true;
}

void V22Core::PageData(BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                       uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window, const char* file) {
    if (block < areas.uba_blocks) {
        mgr.BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    const uint32_t n = block - areas.uba_blocks;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(n));
    if (mgr.PageSize() != 512 && mgr.PageSize() != 1024 && mgr.PageSize() != 2048) {
        if (mgr.PageSize() == 256) mgr.Raise(552, __LINE__, file, "Under development.");
        dbgprintf("mgr.PageSize() = %d\n", static_cast<int>(mgr.PageSize()));
        mgr.Raise(552, __LINE__, file, "Not defined spare area.");
    }
    if (n < kFirstUpcb) {
        pages.HandBlank(mode, pointer, false);
        return;
    }
    const bool pcb = n == kFirstUpcb || n == kFirstLpcb;
    const bool locked = n == kFirstLpcb;
    if (mgr.PageSize() == 512 && m_bus_width == 8) {
        if (!pcb || (!locked && (page == 2 || page == 3))) {
            pages.HandBlank(mode, pointer, true);
        } else if (page < 2) {
            pages.HandKind(mode, pointer, locked ? kLockedHeader : kUnlockedHeader);
        } else if (page < 4) {
            pages.HandKind(mode, pointer, kPartitionPage);
        } else {
            pages.HandKind(mode, pointer, locked ? kLockedMap : kUnlockedMap);
        }
        return;
    }
    if (mgr.PageSize() == 512) {
        if (pcb && page >= 4) {
            pages.HandBlank(mode, pointer, false);
            return;
        }
        uint32_t kind = page == 0 ? kUnlockedHeader : page == 1 ? kPartitionPage : kUnlockedMap;
        if (locked && kind != kPartitionPage) kind = page == 0 ? kLockedHeader : kLockedMap;
        if (!pcb || (!locked && page == 1)) {
            pages.HandBlank(mode, pointer, true);
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            Compose1K16(pages.Work(s), pages.Page(kind, s), mgr.PageBytes());
        pages.HandWork(mode, pointer);
        return;
    }
    const auto compose = [&](int s) {
        return m_variant.smd ? Compose2K(mgr, s, n, page) : ComposePia2K(mgr, s, n, page);
    };
    if (n == kSecondLpcb || !compose(0)) {
        pages.HandBlank(mode, pointer, true);
        return;
    }
    for (int s = 1; s < MAX_SOCKET_NUM; ++s) compose(s);
    pages.HandWork(mode, pointer);
}

}  // namespace gbbm
