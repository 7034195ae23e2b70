#include "bbm/schemes/replacement/BBMgr_GBBM2.h"

BB_DEFINE_SCHEME(BBMgr_GBBM2, 33, "Samsung GBBM2", "..\\BBMgr_GBBM2")
GBBM2_DEFINE_SLOTS(BBMgr_GBBM2, gbbm::SpareForm::kNone)

void BBMgr_GBBM2::Initialize() {
    m_blk_bad_max = gbbm::ReadPcbReserve(*this, kPlan, kFile, m_areas);
    BadBlockMgr::Initialize();
    gbbm::ReadV2Settings(*this, m_pages, m_areas, true, false, kFile);
    gbbm::CheckV2Areas(*this, m_areas, kFile);
}

void BBMgr_GBBM2::Compose2K(int s, uint32_t i, uint32_t page, ImagePageInfo& window) {
    uint8_t* work = m_pages.Work(s);
    const uint8_t* blank = m_pages.Blank();
    if (page == 1) {
        gbbm::ArrangeMapV2(work, m_mainarea_sz_bytes,
                           m_pages.Page(i == gbbm::kUpcb1 ? gbbm::kUnlockedMap : gbbm::kLockedMap, s), blank);
        return;
    }
    if (i == gbbm::kUpcb1) {
        gbbm::ArrangeHeaderV2(work, m_mainarea_sz_bytes, m_pages.Page(gbbm::kUnlockedHeader, s), blank);
        return;
    }
    // The locked header over the image's page: sectors 2-3 and their groups stay the image's.
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* image[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(m_areas.uba_blocks + i, 0, mode, image, window);
    gbbm::HeaderOverImage(work, m_mainarea_sz_bytes, m_page_sz_bytes, image[0], m_pages.Page(gbbm::kLockedHeader, s));
}

void BBMgr_GBBM2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    if (gbbm::HandV2Page(*this, m_pages, m_areas.uba_blocks, block, page, mode, pointer, window, kFile)) return;
    const uint32_t i = block - m_areas.uba_blocks;
    if (m_page_size == 1024) {
        if (i == gbbm::kUpcb2 || page >= 2) {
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
