/*
 * Turns partition settings into a choice of programmed blocks and builds, for each socket, two
 * table pages that record its bad blocks. Initialize reads the settings, selects the blocks,
 * allocates the table buffer and fills it with empty tables. Each scan then ends in
 * BadBlocksReadNotify, which refills the block maps, checks the capacity and enters the bad blocks
 * in the tables. PageDataGet hands the finished pages out as page 0 of the last two logical
 * blocks. All of them share m_table_p, and while it is null the table steps are left out.
 */
#include "bbm/schemes/boot/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/schemes/boot/BBMgr_Skip_MX51_code.h"
#include "bbm/tables/Bbt2Map.h"

// The base's debug line follows the scheme's own, as it always has.
BB_DEFINE_SCHEME_AS(BBMgr_Skip_iMX51_2Kpage, "BBMgr_Skip_iMX51_2Kpage: dtor\nBBMgr_Skip: dtor\n", 197,
                    "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage")

namespace {

constexpr const char* kPageSizeText = "BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.";
constexpr uint32_t kMapBytes = 512;  // two bits for each of 2048 blocks
// 512 map bytes and the 8 signature bytes; the code covers exactly these and is stored right
// behind them, in bytes 520 to 527.
constexpr uint32_t kCodedBytes = 520;
constexpr uint8_t kMirrorSig[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kMainSig[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF};

[[noreturn]] void OutOfRange(const BadBlockMgr& mgr, const char* name, uint16_t line) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Parameter out of range: %s", name);
    mgr.Raise(553, line, kFile, msg);
}

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& p) : MxMapScheme(p) {
    uint32_t v = 0;
    if (!MarkOffsetSetting(&v)) return;
    // The mark must lie inside the spare area.
    if (v >= m_spare_sz_bytes) BadMarkOffset(__LINE__);
    // Reached only with a setting present; without one the base's mark offset stays in force.
    m_bb_mark_offset = v;
}

void BBMgr_Skip_iMX51_2Kpage::ReleaseOwned() {
    m_pages.Release(*this);
    bbm::ReleaseBytes(*this, m_table_p, bbm::Source::kHostMemory);
    // Null tells TablePage, PageDataGet and BadBlocksReadNotify that there are no tables.
    m_table_p = nullptr;
}

uint8_t* BBMgr_Skip_iMX51_2Kpage::Table(int s, uint32_t copy) const {
    // Two pages per socket in a row, so socket 1, copy 1 is page 3 of the buffer.
    return m_table_p + (uint64_t{static_cast<uint32_t>(s)} * 2 + copy) * m_page_sz_bytes;
}

const uint8_t* BBMgr_Skip_iMX51_2Kpage::TablePage(int s, uint32_t copy) const {
    return m_table_p == nullptr ? nullptr : Table(s, copy);
}

// Both pages of every socket for an empty map: signature and code.
void BBMgr_Skip_iMX51_2Kpage::EmptyTables() {
    std::memset(m_table_p, 0xFF, size_t{2} * MAX_SOCKET_NUM * m_page_sz_bytes);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(Table(s, 0) + kMapBytes, kMirrorSig, sizeof kMirrorSig);
        std::memcpy(Table(s, 1) + kMapBytes, kMainSig, sizeof kMainSig);
        // The code comes last because it covers both the map and the signature.
        for (uint32_t c = 0; c < 2; ++c) ECC_Skip_iMX51_8BYTE(Table(s, c), Table(s, c) + kCodedBytes);
    }
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    const uint32_t n = bbm::Required(*this, "SMP Partition Number", __LINE__, kFile);
    // The upper limit also bounds the index into the partition arrays below.
    bbm::InRange(*this, "SMP Partition Number", n, 1, kMaxPartitions, kFile, __LINE__);
    // Partition addresses count main-area bytes only, so the spare area is not part of the block
    // size.
    const uint64_t bsize = uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    if (bsize == 0) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    for (uint32_t i = 0; i < n; ++i) {
        char start_name[40];
        char end_name[40];
        char length_name[40];
        std::snprintf(start_name, sizeof start_name, "SMP Partition %u Start", static_cast<unsigned>(i + 1));
        std::snprintf(end_name, sizeof end_name, "SMP Partition %u End", static_cast<unsigned>(i + 1));
        std::snprintf(length_name, sizeof length_name, "SMP Partition %u Length", static_cast<unsigned>(i + 1));
        const uint64_t start = bbm::Required(*this, start_name, __LINE__, kFile);
        const uint64_t end = bbm::Required(*this, end_name, __LINE__, kFile);
        const uint64_t length = bbm::Required(*this, length_name, __LINE__, kFile);
        // Byte addresses to blocks, in 64 bits so that End + 1 cannot wrap.
        const uint64_t start_blk = start / bsize;
        // End is the address of the last byte. With blocks of 0x20000 bytes, End 0x3FFFF gives 2
        // and thus end block 1, while 0x3FFFE gives 1 and thus end block 0: a block that is not
        // wholly covered is dropped.
        const uint64_t end_next = (end + 1) / bsize;  // End block + 1
        // Length rounds up instead, so that a partly filled last block is still programmed.
        const uint64_t length_blk = (length + bsize - 1) / bsize;
        if (end_next > m_dev_blocks) Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
        // Zero has to be refused before the next check subtracts 1 from it.
        if (end_next == 0) OutOfRange(*this, end_name, __LINE__);
        if (start_blk > end_next - 1) OutOfRange(*this, start_name, __LINE__);
        const uint64_t size = end_next - start_blk;
        if (length_blk > size) OutOfRange(*this, length_name, __LINE__);
        m_start[i] = static_cast<uint32_t>(start_blk);
        m_end[i] = static_cast<uint32_t>(end_next - 1);
        m_length[i] = static_cast<uint32_t>(length_blk);
        m_size[i] = static_cast<uint32_t>(size);
    }
    m_partitions = n;
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_mainarea_sz_bytes != 2048) RefusePageSize(kPageSizeText, __LINE__);
    // The map bytes cover 2048 blocks; the page must hold map, signature and code.
    if (m_dev_blocks > 4 * kMapBytes || m_dev_blocks < 2 || m_page_sz_bytes < kCodedBytes + 8) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    EnsureMaps();

    for (uint32_t i = 0; i < m_partitions; ++i) {
        // With a length of 0 the last block would come out as one below the start, so nothing is
        // switched on and the next call takes the whole partition.
        if (m_length[i] > 0) {
            bbm::SelectRange(*this, bbm::kSelectProgram, m_start[i], m_start[i] + m_length[i] - 1, true);
        }
        // The unused tail: start 10, length 4 and end 19 switch blocks 10 to 13 on and 14 to 19
        // off.
        bbm::SelectRange(*this, bbm::kSelectProgram, m_start[i] + m_length[i], m_end[i], false);
    }
    bbm::SelectRange(*this, bbm::kSelectProgram, m_end[m_partitions - 1] + 1, m_dev_blocks - 3, false);
    // The two table blocks are switched on whatever the partitions ask for.
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 2, m_dev_blocks - 1, true);
    bbm::SelectCommit(*this);

    // A buffer from an earlier call is kept, but its tables are emptied again below.
    if (m_table_p == nullptr) {
        m_table_p = bbm::AllocBytes(*this, 2 * MAX_SOCKET_NUM * m_page_sz_bytes, bbm::Source::kHostMemory);
        if (m_table_p == nullptr) Raise(553, __LINE__, kFile, bbm::kNoMemoryText);
    }
    EmptyTables();
    m_pages.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, bbm::kNoMemoryText);
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                          uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    // Only page 0 of the last two blocks is replaced; for everything else the base's answer
    // stands.
    if (m_table_p == nullptr || page != 0 || block + 2 < m_dev_blocks || block >= m_dev_blocks) return;
    // On a device of 2048 blocks, block 2046 gets the mirror page and block 2047 the main page.
    const uint32_t copy = block == m_dev_blocks - 2 ? 0 : 1;
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = Table(s, copy);
}

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    // The skip area stays below the lower table block.
    FillMaps(2, m_limit);
    // A maximum as large as the device gives 0 rather than wrapping, and the check below is then
    // left out because skip_blocks - 1 would wrap.
    const uint32_t skip_blocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    bbm::FailTally tally;
    // The 2 added to the skip area are the good blocks that the table pair takes.
    if (skip_blocks > 0) bbm::CapacityCheck(*this, tally, 0, skip_blocks - 1, m_limit, skip_blocks + 2);

    // The tables start empty at every scan, so a block bad on an earlier
    // device is not kept.
    if (m_table_p == nullptr) return tally.result;
    EmptyTables();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= m_dev_blocks) continue;
            bbm::Bbt2Map::Clear(Table(s, 0), b);
            bbm::Bbt2Map::Clear(Table(s, 1), b);
        }
        // Clearing entries changed the coded bytes, so the code from EmptyTables no longer fits
        // and is computed anew.
        for (uint32_t c = 0; c < 2; ++c) ECC_Skip_iMX51_8BYTE(Table(s, c), Table(s, c) + kCodedBytes);
    }
    // The tables are complete even when the capacity check has failed a socket; only the result
    // tells of it.
    return tally.result;
}
