#include "bbm/schemes/replacement/gbbm2_blocks.h"

#include <cstring>

#include "bbm/common/BBSettings.h"

namespace gbbm {

void ReadV2Settings(BadBlockMgr& mgr, PcbBuffers& pages, Areas& a, bool os, bool compose_2048, const char* file) {
    if (mgr.PageSize() == 1024 || (compose_2048 && mgr.PageSize() == 2048)) Require2KComposition(mgr, file);
    pages.EnsureHeap(mgr, kV2Kinds);
    ReadAreas(mgr, file, a);
    if (os) {
        // Required by the target's layout, not used here.
        bbm::Required(mgr, "OS: Start block", __LINE__, file);
        bbm::Required(mgr, "OS: Number of blocks", __LINE__, file);
    }
    PostUnlockedStart(mgr, a);
}

void CheckV2Areas(BadBlockMgr& mgr, Areas& a, const char* file) {
    CheckAreas(mgr, a, file);
    SelectPcbBlocks(mgr, a.uba_blocks, 3);
}

void V2Pcb::Calculate(const BadBlockMgr& mgr, BadBlkEntry* const lists[MAX_SOCKET_NUM], const Areas& a,
                      const Plan& plan) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint32_t pcb[kMaxPcbBlocks];
        CalculateReplacementBlks(mgr, s, lists[s], a, plan, pcb);
        upcb1[s] = pcb[0];
        upcb2[s] = pcb[1];
        lpcb[s] = pcb[2];
    }
}

void V2Pcb::Translate(const BadBlockMgr& mgr, const Areas& a, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                      const char* file) const {
    if (logical >= a.uba_blocks + 3) mgr.Raise(40, __LINE__, file, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical < a.uba_blocks) {
            physical[s] = UserBlock(mgr, s, logical + a.uba_start);
            continue;
        }
        const uint32_t i = logical - a.uba_blocks;
        physical[s] = i == kUpcb1 ? upcb1[s] : i == kUpcb2 ? upcb2[s] : lpcb[s];
    }
}

int BuildV2Pages(const BadBlockMgr& mgr, PcbBuffers& pages, const Areas& a, const Plan& plan, const V2Pcb& pcb,
                 SpareForm form_512_16, const char* file) {
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(pages.Page(kUnlockedMap, s), 0xFF, pages.Bytes());
        std::memset(pages.Page(kLockedMap, s), 0xFF, pages.Bytes());
        if (MapTooSmall(mgr, s, plan, tally)) continue;
        // Chosen before any content: the content does not fit the smaller pages.
        const SpareForm form = ChooseSpareForm(mgr, form_512_16, file);
        for (uint32_t k = 0; k < kV2Kinds; ++k) {
            uint8_t* buf = pages.Page(k, s);
            std::memset(buf, 0xFF, pages.Bytes());
            if (k == kUnlockedHeader) WritePcbHeader(buf, false, pcb.upcb2[s]);
            if (k == kLockedHeader) WritePcbHeader(buf, true, pcb.lpcb[s]);
            if (k == kUnlockedMap || k == kLockedMap) {
                const MapSelect sel = k == kUnlockedMap ? UnlockedMap(a) : LockedMap(a, plan);
                WritePcbMap(buf, mgr.MainBytes(), plan.map_sectors, mgr.List(s), mgr.Listed(s), sel, a.rba_start);
            }
            FinishPage(mgr, buf, static_cast<SpecialBlock>(k), form, a);
        }
    }
    return tally.result;
}

void HandV2Page512(BadBlockMgr& mgr, const PcbBuffers& pages, uint32_t block, uint32_t i, uint32_t page,
                   BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (i == kUpcb2 || (i == kUpcb1 && (page == 2 || page == 3))) {
        pages.HandBlank(mode, pointer, true);
    } else if (i == kLpcb && (page == 2 || page == 3)) {
        mgr.BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    } else {
        const bool header = page < 2;
        const bool unlocked = i == kUpcb1;
        pages.HandKind(mode, pointer,
                       header ? (unlocked ? kUnlockedHeader : kLockedHeader) : (unlocked ? kUnlockedMap : kLockedMap));
    }
}

void HeaderOverImage(uint8_t* work, uint32_t main_bytes, uint32_t page_bytes, const uint8_t* image,
                     const uint8_t* h) {
    std::memcpy(work, image, page_bytes);
    const Piece pieces[4] = {{h, h + main_bytes}, {h, h + main_bytes}, {}, {}};
    Compose2K(work, main_bytes, pieces);
}

bool HandV2Page(BadBlockMgr& mgr, const PcbBuffers& pages, uint32_t uba_blocks, uint32_t block, uint32_t page,
                BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window,
                const char* file) {
    if (block >= uba_blocks + 3 || page >= mgr.PagesPerBlk()) mgr.Raise(40, __LINE__, file, nullptr);
    if (block < uba_blocks) {
        mgr.BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return true;
    }
    if (mgr.PageSize() != 512) return false;
    HandV2Page512(mgr, pages, block, block - uba_blocks, page, mode, pointer, window);
    return true;
}

}  // namespace gbbm
