/*
 * Registers scheme id 261 and replaces page 0 of block 0 with a page composed per socket from the
 * image, the socket's block map and the codes of the main area. Every other page goes out in gang
 * mode as the base delivers it. The maps must be filled before that first page is asked for,
 * because Compose reads them.
 */
#include "bbm/schemes/partition/BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "bbm/codes/Monahans_ECC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_ECC_BL, 261, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL")
// The algorithm's ordinary mark applies: no description is built.
BB_QMP_MEMBER(BBMgr_Skip_ECC_BL, "QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kSpare, bbm::MarkUse::kNever)

namespace {

// The geometry check, the code loop and the spare layout all depend on this count.
constexpr uint32_t kChunks = 8;  // 256-byte chunks of the code, 2048 main bytes

}  // namespace

void SmartMediaEcc21(const uint8_t* data, uint8_t& out0, uint8_t& out1, uint8_t& out2) {
    uint8_t code[3];
    Compute256(data, code);
    out0 = code[0];
    out1 = code[1];
    out2 = code[2];
}

void BBMgr_Skip_ECC_BL::ReleaseOwned() { m_pages.Release(*this); }

void BBMgr_Skip_ECC_BL::ReadPartitionSettings() {
    // The page holds eight 256-byte chunks of bytes and their eight codes.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes < kChunks * 256 || m_spare_sz_bytes < 4 * kChunks) {
        // The limits come to 2048 main bytes and 32 spare bytes, four spare bytes for each of the
        // eight codes.
        Raise(553, __LINE__, kFile, "Device geometry not supported by this scheme.");
    }
    QmpPartitionScheme::ReadPartitionSettings();
}

void BBMgr_Skip_ECC_BL::Initialize() {
    QmpPartitionScheme::Initialize();
    m_pages.Ensure(*this, m_page_sz_bytes + 100, bbm::Source::kHostMemory, bbm::kMallocFailedText, kFile);
}

void BBMgr_Skip_ECC_BL::Compose(int s, const uint8_t* image_page) {
    uint8_t* page = m_pages.Page(s);
    // Starting from 0xFF means the image's own spare bytes are not carried over; what the codes
    // leave free stays 0xFF.
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, image_page, m_mainarea_sz_bytes);
    for (uint32_t i = 0; i < kTableEntries; ++i) {
        // Blocks past the device and blocks without a block read as 0xFF.
        const uint32_t phys = m_maps.Get(s, i + 1);
        // Entry 0 describes logical block 1 and sits at byte 8; entry 31 describes block 32 at
        // byte 39. Physical block 0x123 is stored as 0x23.
        page[kTableAt + i] = static_cast<uint8_t>(phys & 0xFFu);
    }
    uint8_t* spare = page + m_mainarea_sz_bytes;
    for (uint32_t c = 0; c < kChunks; ++c) {
        uint8_t out0 = 0, out1 = 0, out2 = 0;
        // The table lies inside chunk 0, so the codes can be computed only after it is filled in.
        SmartMediaEcc21(page + 256 * c, out0, out1, out2);
        // The first two code bytes are stored swapped. Chunk 7 uses spare bytes 28 to 30, and byte
        // 31 stays 0xFF.
        spare[4 * c] = out1;
        spare[4 * c + 1] = out0;
        spare[4 * c + 2] = out2;
    }
}

void BBMgr_Skip_ECC_BL::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    mode = DATA_MODE_GANG;
    if (block != 0 || page != 0) return;
    // Kept before HandOut, which replaces the pointers with the sockets' own pages.
    const uint8_t* image_page = pointer[0];
    m_pages.HandOut(mode, pointer);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A socket without a physical block for logical block 0, or a call without image data,
        // gets no page.
        if (m_maps.Get(s, 0) == NO_BLOCK || image_page == nullptr) {
            pointer[s] = nullptr;
            continue;
        }
        Compose(s, image_page);
    }
}
