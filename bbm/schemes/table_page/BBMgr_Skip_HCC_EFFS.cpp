/*
 * Replaces the last page of logical block 0 with a page listing the socket's bad blocks; other
 * pages come from the image. Initialize refuses geometries the fixed layout cannot hold and takes
 * the buffer, the scan notification fills it per socket, and OwnPage hands it out. Two check
 * values protect the page, the outer one covering the inner, so they are computed last.
 */
#include "bbm/schemes/table_page/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "bbm/codes/Crc.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_Skip_HCC_EFFS, 166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS")

namespace {

constexpr uint8_t kHeadMarker[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr uint8_t kSpareMarker[4] = {0x53, 0x74, 0x98, 0x78};
constexpr uint32_t kSpareBytesUsed = 12;

const Crc& Check() {
    static const Crc crc(Crc::kCrc32Hcc);
    return crc;
}

}  // namespace

uint32_t BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(const uint8_t* data, uint32_t n) {
    return Check().Compute(data, n);
}

// Example: byte 1 with only bit 0 set is k = 8 and adds 9 * 0xFFFF = 0x8FFF7. The largest term,
// 16384 * 0xFFFF, still fits in 32 bits.
uint32_t BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(const uint8_t* main2048) {
    uint32_t acc = 0;
    for (uint32_t byte = 0; byte < kMainBytes; ++byte) {
        const uint32_t v = main2048[byte];
        if (v == 0) continue;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            // Byte 4i + q holds bits 8q .. 8q + 7 of little-endian word i.
            if ((v >> bit) & 1u) acc ^= (8 * byte + bit + 1) * 0xFFFFu;
        }
    }
    return acc;
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
    // The page layout is fixed: a 2048-byte main area, 12 spare bytes, at most
    // 1019 16-bit entries.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytesUsed || m_blk_bad_max > kMaxEntries ||
        m_dev_blocks > 0x10000u) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    BadBlockMgr::Initialize();
    m_list_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(int s) {
    uint8_t* page = m_list_page.Page(s);
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, kHeadMarker, 4);
    // The clamp keeps the entries in the main area: entry 1018 ends at byte 10 + 2 * 1019 = 2048,
    // where the spare begins.
    const uint32_t n = m_bad_blk_listed[s] <= kMaxEntries ? m_bad_blk_listed[s] : kMaxEntries;
    store_le16(page + 8, static_cast<uint16_t>(n));
    for (uint32_t k = 0; k < n; ++k) store_le16(page + 10 + 2 * k, static_cast<uint16_t>(m_bad_blk_list[s][k].block));
    // Covers bytes 8 to 2047, so the count and entries must already be stored. The spare check
    // below also covers this value and must follow it.
    store_le32(page + 4, CalculateECC_Page63_CRC32(page + 8, kMainBytes - 8));
    std::memcpy(page + kMainBytes + 8, kSpareMarker, 4);
    store_le32(page + kMainBytes + 4, CalculateECC_SpareArea(page));
}

bool BBMgr_Skip_HCC_EFFS::OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM]) {
    if (block != 0 || page + 1 != m_pages_per_blk) return false;
    m_list_page.HandOut(mode, pointer);
    return true;
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    // The pages are rebuilt even when the base returns a failure, which is still passed on.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildListPage(s);
    return r;
}
