/*
 * Puts a bad-block table into page 15 of logical block 0 and fails sockets with too many bad
 * blocks at the start of the device. Initialize checks that the table fits and sets both buffers
 * to 0xFF. After a scan MapBlocks copies the bad-block list into the entry buffer and records its
 * length; OwnPage composes the finished page from these when page 15 is requested. A page
 * requested before the first scan therefore carries an empty list.
 */
#include "bbm/schemes/table_page/BBMgr_Skip_PalmOne.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Crc.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_Skip_PalmOne, 39, "Skip PalmOne", "..\\BBMgr_Skip_PalmOne")

namespace {

Crc& Bzip2() {
    static Crc crc;
    return crc;
}

}  // namespace

void BBMgr_Skip_PalmOne::ReleaseOwned() {
    m_table_page_p.Release(*this);
    m_table_entries_p.Release(*this);
}

// The table is shared by all instances, so it is built on first use. calc_crc calls this too,
// because it is static and may run before an Initialize.
void BBMgr_Skip_PalmOne::crc32_init() {
    Crc& c = Bzip2();
    if (!c.Ready()) c.Init(Crc::kCrc32Bzip2);
}

uint32_t BBMgr_Skip_PalmOne::calc_crc(const uint8_t* data, uint32_t length) {
    if (length < 4) return 0;
    crc32_init();
    return Bzip2().Compute(data, length - 4) ^ load_be32(data + length - 4);
}

void BBMgr_Skip_PalmOne::Initialize() {
    // The table page must exist and hold a full list.
    if (m_pages_per_blk <= kTablePage) Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    // The 12 bytes are the start signature, the count and the end signature. A main area of 2048
    // leaves room for (2048 - 12) / 4 = 509 entries.
    if (uint64_t{12} + uint64_t{4} * m_blk_bad_max > m_page_size) {
        Raise(553, __LINE__, kFile, "Parameter out of range: BB: max allowed");
    }
    m_sig_start = kSignature;
    m_sig_end = kEndSignature;
    for (uint32_t& c : m_table_count) c = 0;
    // One byte per device word, as the page layout counts them.
    m_table_page_p.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    m_table_entries_p.Ensure(*this, m_dev_blocks * 2, bbm::Source::kHostMemory);
    m_table_page_p.Fill(0xFF);
    m_table_entries_p.Fill(0xFF);
    // With a main area of 2048 the CRC starts at 2049 and spare byte 0 stays 0xFF; with 512 it
    // starts at 512.
    m_crc_after_spare0 = m_page_size == 2048;
    crc32_init();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_PalmOne::BuildTablePage(int s) {
    uint8_t* page = m_table_page_p.Page(s);
    const uint8_t* entries = m_table_entries_p.Page(s);
    const uint32_t main = m_page_size;
    const uint32_t n = m_table_count[s];
    std::memset(page, 0xFF, m_table_page_p.Bytes());
    store_le32(page, m_sig_start);
    store_le32(page + 4, n);
    for (uint32_t k = 0; k < n; ++k) std::memcpy(page + 8 + 4 * k, entries + 4 * k, 4);
    // The end signature directly follows the last entry: with two entries at bytes 8 and 12 it
    // lands at byte 16.
    store_le32(page + 8 + 4 * n, m_sig_end);
    // The CRC covers the main area with its 0xFF filling, so it comes after the signatures and
    // entries.
    const uint32_t crc = calc_crc(page, main);
    store_le32(page + (m_crc_after_spare0 ? main + 1 : main / 4 * 4), crc);
}

bool BBMgr_Skip_PalmOne::OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* pointer[MAX_SOCKET_NUM]) {
    if (block != 0 || page != kTablePage) return false;
    // Rebuilding on request picks up the entries and counts of the latest scan.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
    m_table_page_p.HandOut(mode, pointer);
    return true;
}

void BBMgr_Skip_PalmOne::MapBlocks(bbm::FailTally& tally) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* entries = m_table_entries_p.Page(s);
        const uint32_t listed = m_bad_blk_listed[s];
        uint32_t early = 0;
        for (uint32_t i = 0; i < listed; ++i) {
            const uint32_t b = m_bad_blk_list[s][i].block;
            if (uint64_t{4} * (i + 1) <= m_table_entries_p.Bytes()) store_le32(entries + 4 * i, b & 0xFFFFu);
            // Only physical blocks 0 to 3 count as early. The third one reports the socket and a
            // fourth reports it again.
            if (b < 4) {
                ++early;
                if (early == 3 || early == 4) {
                    char line[64];
                    std::snprintf(line, sizeof line, "Too many early bad blocks on Skt%d",
                                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
                    tally.add(bbm::ReportSocketFailed(*this, s, line));
                }
            }
        }
        m_table_count[s] = listed;
    }
}

int BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    bbm::FailTally tally;
    // The mapping runs even if the base failed, so the table follows the current list; the base's
    // result takes precedence.
    MapBlocks(tally);
    // The host's answer to the early-block report counts like the base's.
    return r != 0 ? r : tally.result;
}
