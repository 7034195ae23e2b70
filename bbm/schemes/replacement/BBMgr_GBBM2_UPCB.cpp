#include "bbm/schemes/replacement/BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSettings.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_GBBM2_UPCB, 28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB")
GBBM2_DEFINE_SLOTS(BBMgr_GBBM2_UPCB, gbbm::SpareForm::k512)

void BBMgr_GBBM2_UPCB::ReleaseOwned() {
    m_pages.Release(*this);
    m_extra_page.Release(*this);
}

void BBMgr_GBBM2_UPCB::Initialize() {
    m_blk_bad_max = gbbm::ReadPcbReserve(*this, kPlan, kFile, m_areas);
    BadBlockMgr::Initialize();
    gbbm::ReadV2Settings(*this, m_pages, m_areas, true, true, kFile);
    m_extra_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap, "No enough memory m_extra_page_p");
    ReadLpcbLocation();
    gbbm::CheckV2Areas(*this, m_areas, kFile);
}

void BBMgr_GBBM2_UPCB::ReadLpcbLocation() {
    const uint32_t v = bbm::Required(*this, "LPCB location in image file", __LINE__, kFile);
    char line[80];
    switch (v) {
        case 0:
            std::snprintf(line, sizeof line, "m_LPCB_Location=0, Next block after UPCB#2");
            break;
        case 1:
            std::snprintf(line, sizeof line, "m_LPCB_Location=1, Last block of device image");
            break;
        case 2:
            std::snprintf(line, sizeof line, "m_LPCB_Location=2, Last block of device image (DLL handle)");
            break;
        default:
            std::snprintf(line, sizeof line, "Error: m_LPCB_Location = %d is larger than 2", static_cast<int>(v));
            break;
    }
    m_flashapi_p->EvtLogPost(line);
    // 2 and above work as 0.
    m_LPCB_Location = v == 1 ? 1 : 0;
}

uint64_t BBMgr_GBBM2_UPCB::ImageOffset(uint32_t block, uint32_t page) const {
    if (page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    const uint64_t off = (uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes;
    if (off >= uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes) Raise(40, __LINE__, kFile, nullptr);
    return off;
}

uint8_t* BBMgr_GBBM2_UPCB::InWindow(uint64_t offset, const ImagePageInfo& window) const {
    if (window.beg_data_p == nullptr || window.end_data_p == nullptr || window.end_data_p < window.beg_data_p ||
        offset < window.beg_offset_lo)
        return nullptr;
    const uint64_t rel = offset - window.beg_offset_lo;
    const uint64_t len = static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1;
    if (rel > len || m_page_sz_bytes > len - rel) return nullptr;
    return window.beg_data_p + rel;
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                        uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    const uint64_t off = ImageOffset(block, page);
    uint8_t* p = InWindow(off, window);
    if (p == nullptr) {
        uint8_t* own = m_extra_page.Page();
        uint8_t* got_p = own;
        const uint32_t got =
            off > 0xFFFFFFFFu ? 0 : m_flashapi_p->ImageBufGet(static_cast<uint32_t>(off), &got_p, m_page_sz_bytes);
        if (got == 0) Raise(40, __LINE__, kFile, nullptr);
        const uint32_t kept = got < m_page_sz_bytes ? got : m_page_sz_bytes;
        if (got_p != own) std::memmove(own, got_p, kept);
        // Bytes the host did not deliver are never stale.
        std::memset(own + kept, 0xFF, m_page_sz_bytes - kept);
        p = own;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    if (m_LPCB_Location != 1 || block != m_areas.uba_blocks + gbbm::kLpcb) {
        BadBlockMgr::PageDataGetRead(block, page, pointer, window);
        return;
    }
    // Read data go only into the window: the scheme's own page would lose them.
    pointer = InWindow(ImageOffset(m_dev_blocks - 1, page), window);
    if (pointer == nullptr) Raise(40, __LINE__, kFile, nullptr);
}

void BBMgr_GBBM2_UPCB::ComposeHeader(uint32_t i, ImagePageInfo& window) {
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* image[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    if (i == gbbm::kLpcb && m_LPCB_Location == 1) {
        PageDataGetExtra(m_dev_blocks - 1, 0, mode, image, window);
    } else {
        BadBlockMgr::PageDataGet(m_areas.uba_blocks + i, 0, mode, image, window);
    }
    const bool swap = gbbm::TargetSwap(*this);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* work = m_pages.Work(s);
        const gbbm::SpecialBlock kind = i == gbbm::kLpcb ? gbbm::kLockedHeader : gbbm::kUnlockedHeader;
        gbbm::HeaderOverImage(work, m_mainarea_sz_bytes, m_page_sz_bytes, image[0], m_pages.Page(kind, s));
        if (i != gbbm::kUpcb2) continue;
        // UPCB#2 names UPCB#1 in both header sectors.
        for (uint32_t at : {10u, 512u + 10u}) {
            const uint16_t b = static_cast<uint16_t>(m_pcb.upcb1[s]);
            if (swap) store_be16(work + at, b);
            else store_le16(work + at, b);
        }
    }
}

void BBMgr_GBBM2_UPCB::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (gbbm::HandV2Page(*this, m_pages, m_areas.uba_blocks, block, page, mode, pointer, window, kFile)) return;
    const uint32_t i = block - m_areas.uba_blocks;
    if (m_page_size == 1024 || m_page_size == 2048) {
        if (page >= 2) {
            m_pages.HandBlank(mode, pointer, false);
            return;
        }
        if (page == 0) {
            ComposeHeader(i, window);
        } else {
            const gbbm::SpecialBlock map = i == gbbm::kLpcb ? gbbm::kLockedMap : gbbm::kUnlockedMap;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                gbbm::ArrangeMapV2(m_pages.Work(s), m_mainarea_sz_bytes, m_pages.Page(map, s), m_pages.Blank());
        }
        m_pages.HandWork(mode, pointer);
        return;
    }
    if (m_page_size == 256) Raise(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
    Raise(552, __LINE__, kFile, "Not defined spare area.");
}
