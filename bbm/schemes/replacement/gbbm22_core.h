// The GBBM v2.2 layout as one part a scheme holds: six PCB blocks per socket
// (four from the RBA start up, two from the device end down), four-sector
// block maps, an XSR partition page from "NumOfPartEntry" partitions and an
// EPIA page, the page buffers laid in the host work space. The scheme keeps
// the base's own steps (the allowance, the base Initialize, the lists).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/replacement/gbbm_partinfo.h"
#include "bbm/schemes/replacement/gbbm_rules.h"

namespace gbbm {

// What a v2.2 scheme builds: SMD image format (EPIA page, second UPCB,
// "NumOfPartEntry" partitions, buffers in the work space) or PIA file
// (partitions until the first missing, heap buffers, its own 2 KB spare code
// and pages, the PCB blocks read back).
struct V22Variant {
    Plan plan;
    uint32_t kinds;  // page buffer kinds per socket
    bool smd;
};
extern const V22Variant kSmdVariant;
extern const V22Variant kPiaVariant;

class V22Core {
public:
    static constexpr uint32_t kPcbBlocks = 6;

    V22Core(uint8_t bus_width, const V22Variant& variant);

    // Before the base Initialize: the partitions; returns the bad-block
    // allowance the base sizes its lists by.
    uint32_t ReadBeforeBase(BadBlockMgr& mgr, const char* file);
    // After it: buffers, area and EPIA settings, checks, the PCB selection.
    void ReadAfterBase(BadBlockMgr& mgr, const char* file);
    void Release(const BadBlockMgr& mgr);

    void Calculate(const BadBlockMgr& mgr, BadBlkEntry* const lists[MAX_SOCKET_NUM]);
    // The page buffers of every socket from the lists as they stand.
    int BuildPages(BadBlockMgr& mgr, const char* file);
    void Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                   const char* file) const;
    // Everything after the request's range check.
    void PageData(BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window, const char* file);

    uint32_t ProgBlocks() const { return areas.uba_blocks + kPcbBlocks; }
    uint32_t ReadBlocks() const { return m_variant.smd ? areas.uba_blocks : ProgBlocks(); }
    uint8_t PartitionNum() const { return m_parts.num; }
    uint32_t PcbBlock(int s, uint32_t n) const { return pcb_blk[s][n]; }

    Areas areas;
    PcbBuffers pages;

private:
    void InitializePartInfo(BadBlockMgr& mgr, const char* file);
    void ReadEpia(BadBlockMgr& mgr, const char* file);
    // A PCB page on 2 KB pages into the socket's work page; false: blank.
    bool Compose2K(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t page);
    bool ComposePia2K(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t page);

    uint8_t m_bus_width;
    const V22Variant& m_variant;
    PartInfo m_parts;
    // Per socket, by PCB block number n.
    uint32_t pcb_blk[MAX_SOCKET_NUM][kPcbBlocks] = {};
    uint32_t m_EPIAID = 0;
    uint32_t m_EPIASize = 0;
    uint8_t m_EPIAInf[kSectorBytes] = {};
    uint32_t m_NumOfPartEntry = 0;
    uint32_t m_dwDevicePartitionID[kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionAttribute[kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionStart[kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionLength[kMaxPartitions] = {};
    uint8_t* m_partition_table_p = nullptr;
};

}  // namespace gbbm

// The class body of a GBBM v2.2 scheme, after BB_SCHEME_MEMBERS; the class
// defines its PageDataGet.
#define GBBM22_SCHEME_CLASS(Class)                                                         \
    explicit Class(const BB_SCHEME_PARAMS& p);                                             \
    GBBM_SCHEME_SLOTS_OF(m_core.areas, m_core.ReadBlocks())                                 \
    uint32_t NumBlocksProgGet() override { return m_core.ProgBlocks(); }                   \
    /* PCB block n (0 to 5) of a socket: two blank, first and second UPCB, */              \
    /* first and second LPCB. */                                                           \
    static constexpr uint32_t kPcbBlocks = gbbm::V22Core::kPcbBlocks;                      \
    uint32_t PcbBlock(int s, uint32_t n) const { return m_core.PcbBlock(s, n); }           \
    const gbbm::Areas& Areas() const { return m_core.areas; }                              \
    const uint8_t* PcbPage(gbbm::SpecialBlock kind, int s) const {                         \
        return m_core.pages.Page(kind, s);                                                 \
    }                                                                                      \
                                                                                           \
private:                                                                                   \
    void ReleaseOwned() { m_core.Release(*this); }                                         \
    gbbm::V22Core m_core;

// The slots of such a class but PageDataGet, in its .cpp after BB_DEFINE_SCHEME.
#define GBBM22_DEFINE_SLOTS(Class, variant)                                                       \
    Class::Class(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0), m_core(p.data_width, variant) {  \
        dbgprintf(#Class "::ctor\n");                                                             \
    }                                                                                             \
    void Class::Initialize() {                                                                    \
        m_blk_bad_max = m_core.ReadBeforeBase(*this, kFile);                                      \
        BadBlockMgr::Initialize();                                                                \
        m_core.ReadAfterBase(*this, kFile);                                                       \
    }                                                                                             \
    int Class::CalculateReplacementBlks() {                                                       \
        m_core.Calculate(*this, m_bad_blk_list);                                                  \
        return 0;                                                                                 \
    }                                                                                             \
    int Class::PCBBufferGenerate() {                                                              \
        const int r = CalculateReplacementBlks();                                                 \
        return r != 0 ? r : m_core.BuildPages(*this, kFile);                                      \
    }                                                                                             \
    void Class::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {          \
        m_core.Translate(*this, logical, physical, kFile);                                        \
    }

// PageDataGet of a v2.2 scheme without a page rule of its own.
#define GBBM22_DEFINE_PAGES(Class)                                                                         \
    void Class::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], \
                            ImagePageInfo& window) {                                                       \
        if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);   \
        m_core.PageData(*this, block, page, mode, pointer, window, kFile);                                 \
    }
