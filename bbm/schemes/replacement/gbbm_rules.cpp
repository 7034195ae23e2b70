#include "bbm/schemes/replacement/gbbm_rules.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "platform/ose/ose.h"

namespace gbbm {

namespace {
const char* const kUnlockedStartName = "Unlocked area: Start block";

bool Listed(const BadBlockMgr& mgr, int s, uint32_t block) { return mgr.IsListed(s, block); }

// The next good block from `b` on, walking down (or up).
uint32_t GoodDown(const BadBlockMgr& mgr, int s, uint32_t b) {
    while (Listed(mgr, s, b)) --b;
    return b;
}
uint32_t GoodUp(const BadBlockMgr& mgr, int s, uint32_t b) {
    while (Listed(mgr, s, b)) ++b;
    return b;
}
}  // namespace

uint32_t ReadPcbReserve(BadBlockMgr& mgr, const Plan& plan, const char* file, Areas& a) {
    a.unlocked_start = bbm::Required(mgr, kUnlockedStartName, __LINE__, file);
    a.rba_blocks = bbm::Required(mgr, BadBlockMgr::m_spec_func_RBA_size, __LINE__, file);
    // The allowance below would wrap and size the lists by it.
    if (a.rba_blocks < plan.PcbBlocks())
        mgr.Raise(553, __LINE__, file, "RBA area: Number of blocks too small for the PCB blocks");
    return a.rba_blocks - plan.PcbBlocks();
}

void ReadAreas(BadBlockMgr& mgr, const char* file, Areas& a) {
    FlashProgAPI* api = mgr.FlashApi();
    char line[96];
    a.rba_start = bbm::Required(mgr, BadBlockMgr::m_spec_func_RBA_start, __LINE__, file);
    a.rba_blocks = bbm::Required(mgr, BadBlockMgr::m_spec_func_RBA_size, __LINE__, file);
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(a.rba_start),
                  static_cast<int>(a.rba_blocks));
    api->EvtLogPost(line);
    a.uba_start = bbm::Required(mgr, BadBlockMgr::m_spec_func_UBA_start, __LINE__, file);
    std::snprintf(line, sizeof line, "m_usUBAStartNo=%d", static_cast<int>(a.uba_start));
    api->EvtLogPost(line);
}

void PostUnlockedStart(const BadBlockMgr& mgr, const Areas& a) {
    char line[64];
    std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%d", static_cast<int>(a.unlocked_start));
    mgr.FlashApi()->EvtLogPost(line);
}

void CheckAreas(const BadBlockMgr& mgr, Areas& a, const char* file) {
    const uint64_t dev = mgr.DevBlocks();
    const uint64_t rba_end = uint64_t{a.rba_start} + a.rba_blocks;
    if (mgr.ImgBlocks() > dev) mgr.Raise(553, __LINE__, file, "Image blks exceed device blks");
    if (a.uba_start >= dev) mgr.Raise(553, __LINE__, file, "UBA area exceeds device size.");
    if (rba_end > dev) mgr.Raise(553, __LINE__, file, "RBA area exceeds device size.");
    if (rba_end != dev) mgr.Raise(553, __LINE__, file, "RBA area is not at the end of the device");
    if (a.rba_start <= a.uba_start && a.uba_start <= rba_end)
        mgr.Raise(553, __LINE__, file, "UBA start block is in RBA area.");
    if (a.unlocked_start < a.uba_start) mgr.Raise(553, __LINE__, file, "Start of second partition is below UBA start");
    if (a.unlocked_start >= a.rba_start)
        mgr.Raise(553, __LINE__, file, "Start of second partition overlaps with RBA area");
    // The user block count would wrap.
    if (mgr.ImgBlocks() < uint64_t{a.rba_blocks} + a.uba_start)
        mgr.Raise(553, __LINE__, file, "Image blks too few for UBA and RBA areas");
    a.uba_blocks = mgr.ImgBlocks() - (a.rba_blocks + a.uba_start);
}

void Require2KComposition(const BadBlockMgr& mgr, const char* file) {
    // The composition writes four 512-byte sectors and four 16-byte groups.
    if (mgr.MainBytes() != 4 * kSectorBytes || mgr.SpareBytes() < 4 * kGroupBytes)
        mgr.Raise(553, __LINE__, file, "Page geometry not supported by this bad block scheme");
}

void SelectPcbBlocks(const BadBlockMgr& mgr, uint32_t first, uint32_t n) {
    for (uint32_t b = first; b < first + n; ++b) {
        bbm::SelectRange(mgr, bbm::kSelectProgram, b, b, true);
        bbm::SelectRange(mgr, bbm::kSelectErase, b, b, true);
    }
    bbm::SelectCommit(mgr);
}

uint32_t ProgWords(const BadBlockMgr& mgr, uint32_t block, const Areas& a) {
    if (block < a.uba_blocks && mgr.SpareEnable() == 0) return mgr.PageSize();
    return mgr.PageSize() + mgr.SpareSize();
}

uint32_t ReadWords(const BadBlockMgr& mgr) {
    return mgr.SpareEnable() == 1 ? mgr.PageSize() + mgr.SpareSize() : mgr.PageSize();
}

void CalculateReplacementBlks(const BadBlockMgr& mgr, int s, BadBlkEntry* list, const Areas& a, const Plan& plan,
                              uint32_t pcb[kMaxPcbBlocks]) {
    uint32_t down = mgr.DevBlocks();
    for (uint32_t i = 0; i < plan.top_pcb; ++i) {
        down = GoodDown(mgr, s, down - 1);
        pcb[plan.bottom_pcb + i] = down;
    }
    uint32_t up = a.rba_start;
    for (uint32_t i = 0; i < plan.bottom_pcb; ++i) {
        up = GoodUp(mgr, s, up);
        pcb[i] = up++;
    }
    --down;
    const uint32_t n = mgr.Listed(s);
    for (uint32_t i = 0; i < n; ++i) {
        BadBlkEntry& e = list[i];
        if (e.block >= a.rba_start) {
            e.companion = e.block;
        } else if (e.block >= a.unlocked_start) {
            up = GoodUp(mgr, s, up);
            e.companion = up++;
        } else if (e.block >= plan.locked_floor) {
            down = GoodDown(mgr, s, down);
            e.companion = down--;
        }
    }
}

uint32_t UserBlock(const BadBlockMgr& mgr, int s, uint32_t physical) {
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t n = mgr.Listed(s);
    for (uint32_t i = 0; i < n; ++i)
        if (list[i].block == physical) return list[i].companion;
    return physical;
}

MapSelect UnlockedMap(const Areas& a) { return MapSelect{a.unlocked_start, a.rba_start}; }
MapSelect LockedMap(const Areas& a, const Plan& plan) { return MapSelect{plan.locked_floor, a.unlocked_start}; }

bool MapTooSmall(const BadBlockMgr& mgr, int s, const Plan& plan, bbm::FailTally& tally) {
    const uint32_t n = mgr.Listed(s);
    if (n <= plan.map_limit) return false;
    char line[80];
    std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(n), s + 1);
    tally.add(bbm::ReportSocketFailed(mgr, s, line));
    return true;
}

SpareForm ChooseSpareForm(const BadBlockMgr& mgr, SpareForm form_512_16, const char* file) {
    switch (mgr.PageSize()) {
        case 512:
            return mgr.DataWidth() == 16 ? form_512_16 : SpareForm::k512;
        case 1024:
        case 2048:
            return SpareForm::k2K;
        case 256:
            mgr.Raise(552, __LINE__, file, "Under development.");
        default:
            dbgprintf("m_page_size = %d\n", static_cast<int>(mgr.PageSize()));
            mgr.Raise(552, __LINE__, file, "Not defined spare area.");
    }
}

void FinishPage(const BadBlockMgr& mgr, uint8_t* buf, SpecialBlock kind, SpareForm form, const Areas& a) {
    uint8_t* spare = buf + mgr.MainBytes();
    switch (form) {
        case SpareForm::k512:
            WriteSpare512(buf, mgr.MainBytes(), mgr.SpareBytes(), kind,
                          SpareNumbers{a.rba_start, mgr.PagesPerBlk(), mgr.DevBlocks()});
            break;
        case SpareForm::k1K16:
            WriteSpare1K16(spare, mgr.SpareBytes());
            break;
        case SpareForm::k2K:
            WriteSpare2K(spare, mgr.SpareBytes());
            break;
        case SpareForm::k2KCode:
            WriteSpare2K(spare, mgr.SpareBytes());
            if (mgr.SpareBytes() >= 12) {
                EccGen3To(buf, true, spare + 8);
                spare[11] = HammingParts(buf, kSectorBytes).parity ? 0xA0 : 0xF0;
            }
            break;
        case SpareForm::kNone:
            break;
    }
    ToTargetOrder(mgr, buf, mgr.PageBytes());
}

// ---- buffers ----

void PcbBuffers::EnsureWork(const BadBlockMgr& mgr) {
    work_.Ensure(mgr, bytes_, bbm::Source::kHeap, "No enough memory m_work_page_p");
    blank_.Ensure(mgr, bytes_, bbm::Source::kHeap, "No enough memory m_blank_page_p");
}

void PcbBuffers::EnsureHeap(const BadBlockMgr& mgr, uint32_t kinds) {
    bytes_ = mgr.PageBytes();
    kinds_ = kinds;
    in_space_ = false;
    for (uint32_t k = 0; k < kinds; ++k)
        heap_[k].Ensure(mgr, bytes_, bbm::Source::kHeap, "No enough memory m_pcb_page_p");
    EnsureWork(mgr);
    FillAll(0xFF);
}

void PcbBuffers::LayIn(const BadBlockMgr& mgr, uint8_t* space, uint32_t kinds) {
    bytes_ = mgr.PageBytes();
    kinds_ = kinds;
    in_space_ = true;
    for (uint32_t k = 0; k < kinds; ++k)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) laid_[k][s] = space + (uint64_t{k} * MAX_SOCKET_NUM + s) * bytes_;
    EnsureWork(mgr);
    FillAll(0xFF);
}

void PcbBuffers::FillAll(uint8_t v) {
    for (uint32_t k = 0; k < kinds_; ++k)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memset(Page(k, s), v, bytes_);
    work_.Fill(v);
    blank_.Fill(v);
}

void PcbBuffers::Release(const BadBlockMgr& mgr) {
    for (bbm::DutPages& p : heap_) p.Release(mgr);
    work_.Release(mgr);
    blank_.Release(mgr);
    kinds_ = 0;
}

uint8_t* PcbBuffers::Page(uint32_t kind, int s) const { return in_space_ ? laid_[kind][s] : heap_[kind].Page(s); }

void PcbBuffers::HandKind(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t kind) const {
    mode = BadBlockMgr::DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) ptr[s] = Page(kind, s);
}

void PcbBuffers::HandWork(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM]) const {
    work_.HandOut(mode, ptr);
}

void PcbBuffers::HandBlank(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], bool set) const {
    blank_.HandOut(mode, ptr);
    if (set) mode = BadBlockMgr::DATA_MODE_SET;
}

}  // namespace gbbm
