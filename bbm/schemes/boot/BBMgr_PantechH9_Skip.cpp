/*
 * Lays a device out in three fixed partitions and builds, for each socket, a logical-to-physical
 * block map that skips listed bad blocks within each of them. The same walk records the bad blocks
 * it passes in a generated system block, which is then coded into eight page images. Initialize
 * checks the settings and allocates the maps; BadBlocksReadNotify fills maps and images once the
 * bad blocks are known. After that, BlockNumTranslate answers from the maps, and PageDataGet
 * serves the images as the first eight pages of block 0.
 */
#include "bbm/schemes/boot/BBMgr_PantechH9_Skip.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/schemes/boot/BBMgr_PantechH9_Skip_code.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_PantechH9_Skip, 118, "Pantech Bad Block Management", "..\\BBMgr_PantechH9_Skip")

namespace {

constexpr uint32_t kSystemBlockBytes = 16384;
constexpr uint32_t kImagePages = 8;
constexpr uint32_t kImagePageBytes = 2112;
// A list takes 2048 bytes: 8 for the leading id, 4 for the count and 8 for the closing id leave
// 2028, which is 507 entries of 4 bytes.
constexpr uint32_t kListRoom = 507;  // entries of a drive's list
constexpr uint32_t kData1Start = 384;
constexpr uint32_t kData2Start = 1024;
constexpr uint32_t kData2End = 2047;  // exclusive
constexpr uint32_t kBootMax = 384;
constexpr uint32_t kData1Max = 640;
constexpr uint32_t kData2Max = 1023;
constexpr uint32_t kMinBlocks = 2048;
constexpr uint32_t kListBase = 2560;
constexpr uint32_t kListBytes = 2048;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kCodedBytes = 520;
constexpr const char* kMapText = "Device Block in block map exceeds device FS start.";

// One partition record, with offset its byte position in the system block. The second record below
// starts at 6144 / 16 = block 384 and is 10240 / 16 = 640 blocks long, so it ends at block 1024,
// where the third begins.
struct Record {
    uint32_t offset;
    uint32_t start;
    uint32_t length;
};
// Starts and lengths in sixteenths of a block; fixed by the target's layout.
constexpr Record kRecords[3] = {{528, 16, 6128}, {692, 6144, 10240}, {856, 16384, 16384}};

}  // namespace

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_nand_nfs_id = "OKNFS1S0";
const char* const BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER = "OKNFS_SYS_FAT_100S";

void BBMgr_PantechH9_Skip::ReleaseOwned() {
    m_system.Release(*this);
    m_image.Release(*this);
    m_maps.Release(*this);
}

void BBMgr_PantechH9_Skip::Initialize() {
    // The fixed layout needs its three partitions, 2048 + 64-byte pages and
    // the eight pages of the system block.
    if (m_dev_blocks < kMinBlocks || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64 ||
        m_pages_per_blk < kImagePages) {
        Raise(553, __LINE__, kFile,
              "Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages and 8 pages per block");
    }
    // A drive's list holds 507 blocks.
    bbm::InRange(*this, "BB: max allowed", m_blk_bad_max, 0, kListRoom, kFile, __LINE__);
    m_boot_size = bbm::Required(*this, m_sBootDMSSSize, __LINE__, kFile);
    m_data1_size = bbm::Required(*this, m_sData1Size, __LINE__, kFile);
    m_data2_size = bbm::Required(*this, m_sData2Size, __LINE__, kFile);
    if (m_boot_size > kBootMax) Raise(553, __LINE__, kFile, "Too many bytes in Boot and DMSS Code");
    if (m_data1_size > kData1Max) Raise(553, __LINE__, kFile, "Data 1 Size too large");
    if (m_data2_size > kData2Max) Raise(553, __LINE__, kFile, "Data 2 Size too large");
    m_data1_start = kData1Start;
    m_data2_start = kData2Start;
    m_data2_end = kData2End;
    m_maps.Ensure(*this, m_dev_blocks, bbm::Source::kHostMemory);

    // Deselects the unused tail of each partition. A full partition gives an empty range: with a
    // data 1 size of 640 the second call runs from 1024 to 1023 and changes nothing.
    bbm::SelectRange(*this, bbm::kSelectProgram, m_boot_size, m_data1_start - 1, false);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_data1_start + m_data1_size, m_data2_start - 1, false);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_data2_start + m_data2_size, m_data2_end - 1, false);
    // Block 0 carries the generated system block, so it is selected again after the ranges above;
    // a boot size of 0 would have deselected it.
    bbm::SelectRange(*this, bbm::kSelectProgram, 0, 0, true);
    bbm::SelectCommit(*this);

    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

void BBMgr_PantechH9_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks || !m_maps.Present()) Raise(40, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = m_maps.Get(s, logical);
        // NO_BLOCK marks a logical block in a partition's unused tail, or one the walk could not
        // place on the device. One such socket fails the call for all of them.
        if (physical[s] == NO_BLOCK) {
            Raise(553, __LINE__, kFile, "A bad block (unused) padding sector is being translated.");
        }
    }
}

void BBMgr_PantechH9_Skip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                       uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    // The product is formed in 64 bits, so large block numbers cannot wrap past the image-size
    // check.
    const uint64_t off = (uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes;
    if (off >= uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes || block >= NumBlocksProgGet() ||
        page >= m_pages_per_blk) {
        Raise(40, __LINE__, kFile, nullptr);
    }
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block),
              static_cast<int>(page));
    // The base call comes first because HandOut below replaces its mode and pointers for the
    // generated pages. Other pages, and block 0 before the images exist, keep what the base gave.
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != 0 || page >= kImagePages || m_image.Page(0) == nullptr) return;
    m_image.HandOut(mode, pointer, page * kImagePageBytes);
    // A row needs 11 characters for the offset, 48 for 16 bytes and one for the ending zero, 60 in
    // all, so it fits in 64.
    char line[16 * 3 + 16];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        dbgprintf("\n\n\n SKT num = %d\n\n", s);
        const uint8_t* p = pointer[s];
        for (uint32_t i = 0; i < kImagePageBytes; i += 16) {
            int n = std::snprintf(line, sizeof line, "\n%08X :", static_cast<unsigned>(i));
            for (uint32_t k = 0; k < 16 && n > 0 && static_cast<size_t>(n) < sizeof line; ++k) {
                n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X ", p[i + k]);
            }
            dbgprintf("%s", line);
        }
        dbgprintf("\n");
    }
}

int BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
    // The base call runs before the maps are built, and a nonzero result from it is passed on with
    // maps and images left as they were.
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    BMPBufferGenerate();
    return 0;
}

// The order of the four steps matters. The buffers are blanked first, then the fixed fields are
// written and the list counters zeroed, then the walk appends bad blocks and stores the counts,
// and the image is coded last from the finished system block.
void BBMgr_PantechH9_Skip::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        init_system_block(s);
        fill_h9_system_parameters(s);
        MapBlocks(s);
        gen_nand_system_block_image(s);
    }
}

void BBMgr_PantechH9_Skip::init_system_block(int s) {
    if (m_system.Page(s) == nullptr) m_system.Ensure(*this, kSystemBlockBytes, bbm::Source::kHostMemory);
    if (m_image.Page(s) == nullptr) {
        m_image.Ensure(*this, kImagePages * kImagePageBytes, bbm::Source::kHostMemory);
    }
    // Refilled on each run, so entries of an earlier, longer bad-block list cannot remain.
    std::memset(m_system.Page(s), 0xFF, kSystemBlockBytes);
    std::memset(m_image.Page(s), 0xFF, kImagePages * kImagePageBytes);
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(int s) {
    uint8_t* sb = m_system.Page(s);
    const size_t ver = std::strlen(m_OKNFS_SYS_VER) + 1;  // with its zero byte
    std::memcpy(sb, m_OKNFS_SYS_VER, ver);
    store_le32(sb + 512, 3);
    store_le32(sb + 516, 13);
    store_le32(sb + 520, 11);
    for (const Record& rec : kRecords) {
        store_le32(sb + rec.offset, 0x00010001u);
        store_le32(sb + rec.offset + 4, rec.start);
        store_le32(sb + rec.offset + 8, rec.length);
    }
    // Each drive's list has its id at both ends, the count at byte 8 and entries from byte 12. The
    // count stays 0 until MapBlocks has finished walking.
    for (uint32_t d = 0; d < 3; ++d) {
        uint8_t* list = sb + kListBase + kListBytes * d;
        std::memcpy(list, m_nand_nfs_id, 8);
        store_le32(list + 8, 0);
        std::memcpy(list + kListBytes - 8, m_nand_nfs_id, 8);
        m_count[s][d] = 0;
    }
    // The version text is repeated at the start of the last 512 bytes: 16384 - 512 = 15872.
    std::memcpy(sb + 15872, m_OKNFS_SYS_VER, ver);
}

// Takes a physical block: 383 belongs to drive 0, 384 and 1023 to drive 1, and 1024 to drive 2.
uint32_t BBMgr_PantechH9_Skip::getLogicalPartion(uint32_t block) {
    return block < kData1Start ? 0 : block < kData2Start ? 1 : 2;
}

void BBMgr_PantechH9_Skip::add_bad_block(int s, uint32_t drive, uint32_t block) {
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(drive), static_cast<int>(block));
    // The list's room is never passed (at most `max` blocks are listed).
    if (m_count[s][drive] >= kListRoom) return;
    uint8_t* list = m_system.Page(s) + kListBase + kListBytes * drive;
    // Entries use sixteenths of a block like the records, so block 400 is stored as 6400.
    store_le32(list + 12 + 4 * m_count[s][drive], 16 * block);
    ++m_count[s][drive];
}

// Gives each logical block in first..last - 1 the next unlisted physical block from `from` on, and
// returns one past the last block used. With first 0, last 3 and block 1 listed, the map is 0, 2,
// 3 and the result is 4. Bad blocks after the last one needed are not recorded, and an empty range
// returns `from`.
uint32_t BBMgr_PantechH9_Skip::WalkPartition(int s, uint32_t first, uint32_t last, uint32_t from) {
    uint32_t p = from;
    for (uint32_t b = first; b < last; ++b) {
        while (p < m_dev_blocks && IsListed(s, p)) {
            add_bad_block(s, getLogicalPartion(p), p);
            ++p;
        }
        m_maps.Set(s, b, p < m_dev_blocks ? p : NO_BLOCK);
        ++p;
    }
    return p;
}

void BBMgr_PantechH9_Skip::MapBlocks(int s) {
    dbgprintf("MapBlocks Function In Socket Count = %d\n", s);
    std::memset(m_maps.Bytes(s), 0xFF, size_t{m_dev_blocks} * 4);
    // The result may equal the next partition's start but not pass it. A boot size of 384 with one
    // bad block below 384 ends at 385 and raises.
    if (WalkPartition(s, 0, m_boot_size, 0) > m_data1_start) Raise(553, __LINE__, kFile, kMapText);
    if (WalkPartition(s, m_data1_start, m_data1_start + m_data1_size, m_data1_start) > m_data2_start) {
        Raise(553, __LINE__, kFile, kMapText);
    }
    // This walk runs to the programmed block count, not to the data 2 size. Blocks that find no
    // place on the device become NO_BLOCK, which BlockNumTranslate refuses.
    WalkPartition(s, m_data2_start, NumBlocksProgGet(), m_data2_start);
    for (uint32_t d = 0; d < 3; ++d) store_le32(m_system.Page(s) + kListBase + kListBytes * d + 8, m_count[s][d]);
}

// Spreads each 2048-byte piece of the system block over four 528-byte sectors, 512 data bytes and
// 16 further bytes each, giving a 2112-byte page.
void BBMgr_PantechH9_Skip::gen_nand_system_block_image(int s) {
    const uint8_t* sb = m_system.Page(s);
    uint8_t* out = m_image.Page(s);
    uint8_t w[kImagePageBytes];
    for (uint32_t i = 0; i < kImagePages; ++i) {
        std::memset(w, 0xFF, sizeof w);
        for (uint32_t k = 0; k < 4; ++k) std::memcpy(w + kSectorBytes * k, sb + 2048 * i + 512 * k, 512);
        if (i < 2) {
            // Data bytes 2000..2003 travel in sector 0's spare bytes.
            std::memcpy(w + 512, sb + 2048 * i + 2000, 4);
            // Page byte 2048 is where the spare area begins. It lies 464 bytes into sector 3 (3 *
            // 528 + 464), which is data byte 3 * 512 + 464 = 2000, so the four bytes just saved
            // are blanked here.
            std::memset(w + 2048, 0xFF, 4);
        }
        // Coding comes last, so its input already holds the moved and blanked bytes.
        for (uint32_t k = 0; k < 4; ++k) {
            shm_gen_ecc520(w + kSectorBytes * k, out + kImagePageBytes * i + kSectorBytes * k);
        }
    }
}
