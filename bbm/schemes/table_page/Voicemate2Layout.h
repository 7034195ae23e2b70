// The layout the two Voicemate2 schemes share: fixed block ranges with the
// bad blocks skipped inside them, runs of consecutive good blocks found per
// socket, regions of 398 blocks, the management page recording where each
// range and run begins, and the address tables copied into the work space
// and rewritten per socket. The two schemes differ only in the data of their
// Voicemate2Variant.
#pragma once

#include <cstdint>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

namespace bbm {

// The 24-bit Hamming code of the management page halves (n = 128) and of
// one table word (n = 4), as a 32-bit value 00 b1 b2 b3.
uint32_t Voicemate2Ecc(const uint8_t* data, uint32_t n);

struct Voicemate2Variant {
    static constexpr uint32_t kMaxRuns = 10;
    static constexpr uint32_t kAreas = 3;
    static constexpr uint32_t kMaxRunTables = 2;
    // A block holding a run table and the block after it its codes: both
    // held from `slot` on, the socket copies from slot + 2.
    struct RunTable {
        uint32_t block;
        uint32_t slot;
        uint32_t run;  // the run whose start + 2 every table word is moved to
    };

    // The runs of good blocks from block 65 on, each at or after the end of
    // the one before; logical 65 on are laid over them in order.
    uint32_t run_lengths[kMaxRuns];
    uint32_t runs;
    // The runs stay below this block; logical blocks from the runs' end up
    // to it have none, the block itself is fixed.
    uint32_t run_ceil;
    // Skip areas from each start up to the next, the last up to the regions.
    uint32_t area_starts[kAreas];
    // Blocks after the regions, a skip area of their own (0: none).
    uint32_t tail;
    uint32_t regions;  // the count a language setting may change
    RunTable run_tables[kMaxRunTables];
    uint32_t run_table_count;
    uint32_t region_first_slot;
};

class Voicemate2Layout {
public:
    static constexpr uint32_t kRegionBlocks = 398;
    static constexpr uint32_t kMaxRegions = 5;
    static constexpr uint32_t kMaxList = 200;
    static constexpr uint32_t kMgmtBlock = 65;
    static constexpr uint32_t kMaxHeld = 34;  // image blocks held in the work space

    explicit Voicemate2Layout(const Voicemate2Variant& v) : m_v(v), m_regions(v.regions) {}
    void SetRegions(uint32_t regions) { m_regions = regions; }

    // Initialize before the base's: checks, work space, image copies, selection.
    void Initialize(BadBlockMgr& mgr, const char* file);
    void NewDevices(BadBlockMgr& mgr);
    // After the base checks passed: management pages, patched copies,
    // capacity check. Returns the stop answer.
    int AfterScan(BadBlockMgr& mgr);
    // True when the page is the scheme's own (management page or a held copy).
    bool PageData(const BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                  uint8_t* pointer[MAX_SOCKET_NUM]) const;
    void Release(const BadBlockMgr& mgr) { m_mgmt.Release(mgr); }

    uint32_t RegionBase(const BadBlockMgr& mgr, uint32_t m) const;
    uint32_t MinDevBlocks() const;
    uint64_t WorkSpaceSlots() const { return 10 * uint64_t{m_v.run_table_count} + 30 * uint64_t{m_regions}; }
    uint32_t Map(const BadBlockMgr& mgr, int s, uint32_t logical) const;

    const uint8_t* MgmtPage(int s) const { return m_mgmt.Page(s); }
    uint32_t RunStart(int s, uint32_t i) const { return m_dyn_start[s][i]; }
    uint32_t PairA(int s, uint32_t m) const { return m_region_pairs[s][m][0]; }
    uint32_t PairB(int s, uint32_t m) const { return m_region_pairs[s][m][1]; }

private:
    struct Held {
        uint32_t block;
        uint16_t src_slot;
        uint16_t copy_slot[MAX_SOCKET_NUM];
    };

    uint8_t* Slot(uint32_t i) const { return m_work_space_p + uint64_t{i} * m_wb; }
    void AddHeld(uint32_t block, uint32_t src, const uint32_t copy[MAX_SOCKET_NUM]);
    // The first logical block after the runs.
    uint32_t RunsEnd() const;
    // The management page's index of the first area start, after the runs' entries.
    uint32_t AreasIndex() const;
    uint32_t RegionsEnd(const BadBlockMgr& mgr) const { return mgr.DevBlocks() - m_v.tail; }
    void FindRuns(const BadBlockMgr& mgr, int s);
    uint32_t RegionMap(const BadBlockMgr& mgr, int s, uint32_t m, uint32_t c) const;
    void WriteMgmt(const BadBlockMgr& mgr, int s);
    // Every word of a held table naming a device block, in each socket's copy,
    // moved to that socket's target block (null: the word's block as that
    // socket maps it), with its code in the copy of `ecc`.
    void PatchTable(const BadBlockMgr& mgr, const Held& table, const Held& ecc, const uint32_t target[MAX_SOCKET_NUM]);
    void PatchRegionTables(const BadBlockMgr& mgr);
    void PutIndex(uint8_t* page, uint32_t index, uint32_t block) const;
    void CapacityCheck(const BadBlockMgr& mgr, FailTally& tally) const;
    const Held* FindHeld(uint32_t block) const;

    const Voicemate2Variant& m_v;
    uint32_t m_regions;
    uint32_t m_mb = 0;  // main bytes of a block: a block address is block x m_mb
    uint32_t m_wb = 0;  // whole-block bytes: one work-space slot
    uint8_t* m_work_space_p = nullptr;
    DutPages m_mgmt;
    uint32_t m_dyn_start[MAX_SOCKET_NUM][Voicemate2Variant::kMaxRuns] = {};
    uint32_t m_region_pairs[MAX_SOCKET_NUM][kMaxRegions][2] = {};
    Held m_held[kMaxHeld] = {};
    uint32_t m_held_count = 0;
};

// The scheme over the layout: every device block programmed, the management
// pages and held copies handed out in place of the image's.
class Voicemate2Scheme : public TablePageScheme<BBMgr_Skip> {
public:
    Voicemate2Scheme(const BB_SCHEME_PARAMS& p, const Voicemate2Variant& v) : TablePageScheme(p), m_layout(v) {}
    ~Voicemate2Scheme() override { m_layout.Release(*this); }

    void Initialize() override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    using BBSkipBase::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    static uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t n) { return Voicemate2Ecc(data, n); }
    const Voicemate2Layout& Layout() const { return m_layout; }

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override {
        return m_layout.PageData(*this, block, page, mode, pointer);
    }
    Voicemate2Layout m_layout;
};

}  // namespace bbm
