// The layout the two Voicemate2 schemes share: fixed block ranges with the
// bad blocks skipped inside them, runs of consecutive good blocks found per
// socket, regions of 398 blocks, the management page recording where each
// range and run begins, and the address tables copied into the work space
// and rewritten per socket. The two schemes differ only in the Variant.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"

namespace bbm {

// The 24-bit Hamming code of the management page halves (n = 128) and of
// one table word (n = 4), as a 32-bit value 00 b1 b2 b3.
uint32_t Voicemate2Ecc(const uint8_t* data, uint32_t n);

class Voicemate2Layout {
public:
    enum Variant : uint8_t { kV51 = 0, kV65 = 1 };

    static constexpr uint32_t kRegionBlocks = 398;
    static constexpr uint32_t kMaxRegions = 5;
    static constexpr uint32_t kMaxList = 200;
    static constexpr uint32_t kMgmtBlock = 65;
    static constexpr uint32_t kMaxHeld = 34;  // image blocks held in the work space

    void Setup(Variant v, uint32_t languages) {
        m_variant = v;
        m_regions = v == kV51 ? 3 : languages;
    }

    // Initialize before the base's: checks, work space, image copies, selection.
    void Initialize(BadBlockMgr& mgr, const char* file);
    void NewDevices(BadBlockMgr& mgr);
    // After the base checks passed: management pages, patched copies,
    // capacity check. Returns the stop answer.
    int AfterScan(BadBlockMgr& mgr);
    void Translate(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const;
    // True when the page is the scheme's own (management page or a held copy).
    bool PageData(const BadBlockMgr& mgr, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                  uint8_t* pointer[MAX_SOCKET_NUM]) const;
    void Release(const BadBlockMgr& mgr) { m_mgmt.Release(mgr); }

    uint32_t RegionBase(const BadBlockMgr& mgr, uint32_t m) const;
    uint32_t MinDevBlocks() const;
    uint64_t WorkSpaceSlots() const { return m_variant == kV51 ? 100 : 20 + 30 * uint64_t{m_regions}; }
    uint32_t Map(const BadBlockMgr& mgr, int s, uint32_t logical) const;

    const uint8_t* MgmtPage(int s) const { return m_mgmt.Page(s); }
    // The work-space copy of socket s of a held image block; null otherwise.
    uint8_t* HeldCopy(const BadBlockMgr& mgr, uint32_t block, int s) const;
    uint32_t RunStart(int s, uint32_t i) const { return m_dyn_start[s][i]; }
    uint32_t PairA(int s, uint32_t m) const { return m_region_pairs[s][m][0]; }
    uint32_t PairB(int s, uint32_t m) const { return m_region_pairs[s][m][1]; }

private:
    struct Held {
        uint32_t block;
        uint16_t src_slot;
        uint16_t copy_slot[MAX_SOCKET_NUM];
    };

    uint8_t* Slot(const BadBlockMgr& mgr, uint32_t i) const;
    void AddHeld(uint32_t block, uint32_t src, const uint32_t copy[MAX_SOCKET_NUM]);
    void FindRuns(const BadBlockMgr& mgr, int s);
    uint32_t RegionMap(const BadBlockMgr& mgr, int s, uint32_t m, uint32_t c) const;
    void WriteMgmt(const BadBlockMgr& mgr, int s);
    void PatchRegionTables(const BadBlockMgr& mgr);
    // The run table held at m_held[held], its codes in the block after it.
    void PatchRunTable(const BadBlockMgr& mgr, uint32_t held, const uint32_t target[MAX_SOCKET_NUM]);
    void PutIndex(uint8_t* page, uint32_t index, uint32_t block) const;
    void CapacityCheck(const BadBlockMgr& mgr, FailTally& tally) const;
    const Held* FindHeld(uint32_t block) const;

    Variant m_variant = kV51;
    uint32_t m_regions = 3;
    uint32_t m_mb = 0;  // main bytes of a block: a block address is block x m_mb
    uint32_t m_wb = 0;  // whole-block bytes: one work-space slot
    uint8_t* m_work_space_p = nullptr;
    DutPages m_mgmt;
    // uid 51: pairs 0..6 then the triple; uid 65: the single block, pairs 1..7, quads 1 and 2.
    uint32_t m_dyn_start[MAX_SOCKET_NUM][10] = {};
    uint32_t m_region_pairs[MAX_SOCKET_NUM][kMaxRegions][2] = {};
    Held m_held[kMaxHeld] = {};
    uint32_t m_held_count = 0;
};

}  // namespace bbm
