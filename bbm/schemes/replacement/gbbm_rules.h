// What every GBBM scheme shares besides its pages: the area settings and
// their checks, the choice of the PCB blocks and of the replacements from the
// reserved block area (RBA), the map limit, the spare form by page size and
// the per-socket PCB page buffers. A variant is a Plan and its own page rules.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/gbbm_pages.h"

namespace gbbm {

// The area settings and the user block count they leave.
struct Areas {
    uint32_t rba_start = 0;
    uint32_t rba_blocks = 0;
    uint32_t uba_start = 0;
    uint32_t uba_blocks = 0;
    uint32_t unlocked_start = 0;
};

// How a variant lays its PCB blocks and replacements out.
struct Plan {
    uint32_t bottom_pcb;    // PCB blocks taken from the RBA start upwards
    uint32_t top_pcb;       // PCB blocks taken from the device end downwards
    uint32_t locked_floor;  // listed blocks below it get no replacement
    uint32_t map_limit;     // a socket listing more is failed before its pages are built
    uint32_t map_sectors;   // 512-byte sectors of a block map
    uint32_t PcbBlocks() const { return bottom_pcb + top_pcb; }
};

constexpr uint32_t kMaxPcbBlocks = 6;

// First step of Initialize: "Unlocked area: Start block" and "RBA area: Number
// of blocks"; an RBA without room for the PCB blocks is refused before the
// base Initialize. Returns the bad-block allowance (RBA blocks - PCB blocks).
uint32_t ReadPcbReserve(BadBlockMgr& mgr, const Plan& plan, const char* file, Areas& a);
// "RBA area: Start block", "RBA area: Number of blocks" and "UBA area: Start
// block", with their event-log lines.
void ReadAreas(BadBlockMgr& mgr, const char* file, Areas& a);
void PostUnlockedStart(const BadBlockMgr& mgr, const Areas& a);
// The family's Initialize checks in their order, then the user block count
// (refused when the image is too small for it); sums in 64 bits.
void CheckAreas(const BadBlockMgr& mgr, Areas& a, const char* file);
// Pages that need the 2 KB composition need 2048 main and 64 spare bytes.
void Require2KComposition(const BadBlockMgr& mgr, const char* file);
// Program (group 1) and erase (group 0) on for logical first .. first + n - 1.
void SelectPcbBlocks(const BadBlockMgr& mgr, uint32_t first, uint32_t n);

// Words per page of the family: PCB blocks always with their spare.
uint32_t ProgWords(const BadBlockMgr& mgr, uint32_t block, const Areas& a);
uint32_t ReadWords(const BadBlockMgr& mgr);

// The PCB blocks of socket s (pcb[0 .. bottom) from the RBA start up, then
// pcb[bottom .. bottom + top) from the device end down, each the next good
// block) and the replacement of every listed block: locked ones from below
// the lowest top PCB block downwards, unlocked ones from above the highest
// bottom PCB block upwards, RBA blocks themselves.
void CalculateReplacementBlks(const BadBlockMgr& mgr, int s, BadBlkEntry* list, const Areas& a, const Plan& plan,
                              uint32_t pcb[kMaxPcbBlocks]);
// The physical block of user block `logical` on socket s.
uint32_t UserBlock(const BadBlockMgr& mgr, int s, uint32_t physical);

// The map selections.
MapSelect UnlockedMap(const Areas& a);
MapSelect LockedMap(const Areas& a, const Plan& plan);

// True (and the socket reported) when socket s lists more than the map holds.
bool MapTooSmall(const BadBlockMgr& mgr, int s, const Plan& plan, bbm::FailTally& tally);

// The spare written after a page's content, by main words per page.
// k2KCode: the 2 KB form with bytes 8-11 the sector's own 4-byte code
// (complemented pair layout, then F0 or A0 for the parity of all its bits).
enum class SpareForm : uint8_t { kNone, k512, k1K16, k2K, k2KCode };
// 256 words: 552 "Under development."; other sizes than 512, 1024 and 2048:
// 552 "Not defined spare area.". `form_512_16` is the variant's form for 512
// words on a 16-bit bus.
SpareForm ChooseSpareForm(const BadBlockMgr& mgr, SpareForm form_512_16, const char* file);
// Spare by form, then the target byte order, over the whole buffer.
void FinishPage(const BadBlockMgr& mgr, uint8_t* buf, SpecialBlock kind, SpareForm form, const Areas& a);

// The per-socket PCB page buffers of `kinds` kinds, a work page per socket
// and the shared blank page; buffers of one page (main and spare).
class PcbBuffers {
public:
    // Kind buffers and work pages on the heap (those absent).
    void EnsureHeap(const BadBlockMgr& mgr, uint32_t kinds);
    // Kind buffers laid one after the other in `space`; work pages and blank
    // page on the heap.
    void LayIn(const BadBlockMgr& mgr, uint8_t* space, uint32_t kinds);
    void FillAll(uint8_t v);
    void Release(const BadBlockMgr& mgr);

    uint8_t* Page(uint32_t kind, int s) const;
    uint8_t* Work(int s) const { return work_.Page(s); }
    const uint8_t* Blank() const { return blank_.Page(); }
    uint32_t Bytes() const { return bytes_; }

    // Hand-outs: the socket's kind buffers, its work pages, or the blank page.
    void HandKind(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t kind) const;
    void HandWork(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM]) const;
    void HandBlank(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], bool set) const;

    static constexpr uint32_t kMaxKinds = 7;

private:
    void EnsureWork(const BadBlockMgr& mgr);

    bbm::DutPages heap_[kMaxKinds];
    uint8_t* laid_[kMaxKinds][MAX_SOCKET_NUM] = {};
    bool in_space_ = false;
    uint32_t kinds_ = 0;
    bbm::DutPages work_;
    bbm::SharedPage blank_;
    uint32_t bytes_ = 0;
};

}  // namespace gbbm

// The slots every GBBM scheme class declares after BB_SCHEME_MEMBERS, in slot
// order; the class holds `gbbm::Areas m_areas` and defines NumBlocksProgGet
// (user blocks + its PCB blocks), Initialize, BlockNumTranslate, PageDataGet,
// PCBBufferGenerate and CalculateReplacementBlks. A read job reads the user
// blocks only (GBBM_SCHEME_SLOTS_READING: `read_blocks` blocks; _OF: areas
// held elsewhere); the PCB pages are built at every power-up.
#define GBBM_SCHEME_SLOTS GBBM_SCHEME_SLOTS_OF(m_areas, m_areas.uba_blocks)
#define GBBM_SCHEME_SLOTS_READING(read_blocks) GBBM_SCHEME_SLOTS_OF(m_areas, read_blocks)
#define GBBM_SCHEME_SLOTS_OF(areas, read_blocks)                                                         \
    void Initialize() override;                                                                          \
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;                \
    uint32_t NumBlocksReadGet() override { return read_blocks; }                                         \
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t) override {                                 \
        return gbbm::ProgWords(*this, block, areas);                                                     \
    }                                                                                                    \
    uint32_t NumWordsReadPerPageGet(uint32_t, uint32_t) override { return gbbm::ReadWords(*this); }      \
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], \
                     ImagePageInfo& window) override;                                                    \
    int BadBlocksReadNotify() override {                                                                 \
        const int r = BadBlockMgr::BadBlocksReadNotify();                                                \
        return r != 0 ? r : PCBBufferGenerate();                                                         \
    }                                                                                                    \
    void NewImageDataNotify() override {}                                                                \
    virtual int PCBBufferGenerate();                                                                     \
    virtual int CalculateReplacementBlks();
