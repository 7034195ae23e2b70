#include "bbm/schemes/replacement/BBMgr_GBBM2.h"

#include <cstring>

#include "bbm/common/BBSettings.h"

BB_DEFINE_SCHEME(BBMgr_GBBM2, 33, "Samsung GBBM2", "..\\BBMgr_GBBM2")

namespace {
// PCB blocks as logical block UBA blocks + i.
constexpr uint32_t kUpcb1 = 0;
constexpr uint32_t kUpcb2 = 1;
constexpr uint32_t kLpcb = 2;
constexpr uint32_t kKinds = 5;
}  // namespace

const gbbm::Plan BBMgr_GBBM2::kPlan = {2, 1, 0, 127, 1};

void BBMgr_GBBM2::Initialize() {
    m_blk_bad_max = gbbm::ReadPcbReserve(*this, kPlan, kFile, m_areas);
    BadBlockMgr::Initialize();
    if (m_page_size == 1024) gbbm::Require2KComposition(*this, kFile);
    m_pages.EnsureHeap(*this, kKinds);
    gbbm::ReadAreas(*this, kFile, m_areas);
    // Required by the target's layout, not used here.
    bbm::Required(*this, "OS: Start block", __LINE__, kFile);
    bbm::Required(*this, "OS: Number of blocks", __LINE__, kFile);
    gbbm::PostUnlockedStart(*this, m_areas);
    gbbm::CheckAreas(*this, m_areas, kFile);
    gbbm::SelectPcbBlocks(*this, NumBlocksReadGet(), NumBlocksProgGet() - NumBlocksReadGet());
}

int BBMgr_GBBM2::CalculateReplacementBlks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint32_t pcb[gbbm::kMaxPcbBlocks];
        gbbm::CalculateReplacementBlks(*this, s, m_bad_blk_list[s], m_areas, kPlan, pcb);
        m_UPCB1_blk[s] = pcb[0];
        m_UPCB2_blk[s] = pcb[1];
        m_LPCB_blk[s] = pcb[2];
    }
    return 0;
}

int BBMgr_GBBM2::PCBBufferGenerate() {
    const int r = CalculateReplacementBlks();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_pages.Page(gbbm::kUnlockedMap, s), 0xFF, m_pages.Bytes());
        std::memset(m_pages.Page(gbbm::kLockedMap, s), 0xFF, m_pages.Bytes());
        if (gbbm::MapTooSmall(*this, s, kPlan, tally)) continue;
        // Chosen before any content: the content does not fit the smaller pages.
        const gbbm::SpareForm form = gbbm::ChooseSpareForm(*this, gbbm::SpareForm::kNone, kFile);
        for (uint32_t k = 0; k < kKinds; ++k) {
            uint8_t* buf = m_pages.Page(k, s);
            std::memset(buf, 0xFF, m_pages.Bytes());
            if (k == gbbm::kUnlockedHeader) gbbm::WritePcbHeader(buf, false, m_UPCB2_blk[s]);
            if (k == gbbm::kLockedHeader) gbbm::WritePcbHeader(buf, true, m_LPCB_blk[s]);
            if (k == gbbm::kUnlockedMap || k == gbbm::kLockedMap) {
                const gbbm::MapSelect sel =
                    k == gbbm::kUnlockedMap ? gbbm::UnlockedMap(m_areas) : gbbm::LockedMap(m_areas, kPlan);
                gbbm::WritePcbMap(buf, m_mainarea_sz_bytes, kPlan.map_sectors, m_bad_blk_list[s], Listed(s), sel,
                                  m_areas.rba_start);
            }
            gbbm::FinishPage(*this, buf, static_cast<gbbm::SpecialBlock>(k), form, m_areas);
        }
    }
    return tally.result;
}

void BBMgr_GBBM2::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical >= NumBlocksProgGet()) Raise(40, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical < m_areas.uba_blocks) {
            physical[s] = gbbm::UserBlock(*this, s, logical + m_areas.uba_start);
            continue;
        }
        const uint32_t i = logical - m_areas.uba_blocks;
        physical[s] = i == kUpcb1 ? m_UPCB1_blk[s] : i == kUpcb2 ? m_UPCB2_blk[s] : m_LPCB_blk[s];
    }
}

void BBMgr_GBBM2::Compose2K(int s, uint32_t i, uint32_t page, ImagePageInfo& window) {
    uint8_t* work = m_pages.Work(s);
    const uint8_t* blank = m_pages.Blank();
    if (page == 1) {
        gbbm::ArrangeMapV2(work, m_mainarea_sz_bytes,
                           m_pages.Page(i == kUpcb1 ? gbbm::kUnlockedMap : gbbm::kLockedMap, s), blank);
        return;
    }
    if (i == kUpcb1) {
        gbbm::ArrangeHeaderV2(work, m_mainarea_sz_bytes, m_pages.Page(gbbm::kUnlockedHeader, s), blank);
        return;
    }
    // The locked header over the image's page: sectors 2-3 and their groups stay the image's.
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* image[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(m_areas.uba_blocks + i, 0, mode, image, window);
    std::memcpy(work, image[0], m_page_sz_bytes);
    const uint8_t* h = m_pages.Page(gbbm::kLockedHeader, s);
    const gbbm::Piece pieces[4] = {{h, h + m_mainarea_sz_bytes}, {h, h + m_mainarea_sz_bytes}, {}, {}};
    gbbm::Compose2K(work, m_mainarea_sz_bytes, pieces);
}

void BBMgr_GBBM2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    if (block < m_areas.uba_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    const uint32_t i = block - m_areas.uba_blocks;
    if (m_page_size == 512) {
        if (i == kUpcb2 || (i == kUpcb1 && (page == 2 || page == 3))) {
            m_pages.HandBlank(mode, pointer, true);
        } else if (i == kLpcb && (page == 2 || page == 3)) {
            BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        } else {
            const bool header = page < 2;
            const bool unlocked = i == kUpcb1;
            m_pages.HandKind(mode, pointer,
                             header ? (unlocked ? gbbm::kUnlockedHeader : gbbm::kLockedHeader)
                                    : (unlocked ? gbbm::kUnlockedMap : gbbm::kLockedMap));
        }
        return;
    }
    if (m_page_size == 1024) {
        if (i == kUpcb2 || page >= 2) {
            m_pages.HandBlank(mode, pointer, true);
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) Compose2K(s, i, page, window);
        m_pages.HandWork(mode, pointer);
        return;
    }
    if (m_page_size == 2048 || m_page_size == 256) Raise(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
    Raise(552, __LINE__, kFile, "Not defined spare area.");
}
