#include "bbm/schemes/boot/BBMgr_Skip_Avaya.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Bch8Spare_code.h"
#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"

// The destructor's line is the plain skip's, then the plain skip's own, as it always has been.
BB_DEFINE_SCHEME_AS(BBMgr_Skip_Avaya, "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\n", 267, "Skip Avaya",
                    "..\\BBMgr_Skip_Avaya")

namespace {

constexpr uint32_t kMagic = 0xB005F1ADu;
constexpr uint32_t kHeaderAlloc = 1812;
constexpr uint32_t kHeadersBytes = 4 * BBMgr_Skip_Avaya::kHeaderBytes;
constexpr uint32_t kEntryBytes = 28;
constexpr uint32_t kCodedBytes = 512;
constexpr const char* kNames[BBMgr_Skip_Avaya::kHeaderEntries] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                                 "k1",    "root0", "root1", "AvayaFS"};

void SettingName(char* out, size_t n, uint32_t partition, const char* field) {
    std::snprintf(out, n, "QMP Partition %u %s", static_cast<unsigned>(partition), field);
}

[[noreturn]] void OutOfRange(const BadBlockMgr& mgr, uint32_t partition, const char* field, uint16_t line) {
    char name[48];
    SettingName(name, sizeof name, partition, field);
    char msg[96];
    std::snprintf(msg, sizeof msg, "Parameter out of range: %s", name);
    mgr.Raise(553, line, kFile, msg);
}

// The BCH-8 parity of 512 bytes: 13 bytes, highest coefficient first.
void bch_ecc(const uint8_t* data, uint8_t* parity) {
    codeparams cp{};
    decparams dp{};
    initialize_BCH(&cp, &dp);
    bch_compute_checks(&cp, data, parity);
}

}  // namespace

void BBMgr_Skip_Avaya::ReleaseOwned() {
    m_pages.Release(*this);
    bbm::ReleaseBytes(*this, m_header_p, bbm::Source::kHostMemory);
    m_header_p = nullptr;
}

// The plain skip's walk, whose errors name the plain skip's file.
void BBMgr_Skip_Avaya::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, "..\\BBMgr_Skip", __LINE__);
}

void BBMgr_Skip_Avaya::Initialize() {
    BadBlockMgr::Initialize();
    // The header and its four codes need 512-byte quarters and 16 spare bytes each.
    if (m_mainarea_sz_bytes % 4 != 0 || m_mainarea_sz_bytes / 4 < kCodedBytes || m_spare_sz_bytes / 4 < 16) {
        Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    }
    for (uint32_t n = 0; n < kPartitions; ++n) {
        char name[48];
        // The header needs the first nine partitions.
        const bool needed = n < kHeaderEntries;
        SettingName(name, sizeof name, n + 1, "Start");
        m_start[n] = needed ? bbm::Required(*this, name, __LINE__, kFile) : bbm::Optional(*this, name, NO_BLOCK);
        SettingName(name, sizeof name, n + 1, "End");
        m_end[n] = needed ? bbm::Required(*this, name, __LINE__, kFile) : bbm::Optional(*this, name, NO_BLOCK);
        SettingName(name, sizeof name, n + 1, "Length");
        m_length[n] = bbm::Optional(*this, name, 0);
    }
    for (uint32_t n = 0; n < kPartitions; ++n) {
        if (!Used(n)) continue;
        // Used partitions come first, each inside the device and holding its length.
        if (n > 0 && !Used(n - 1)) OutOfRange(*this, n + 1, "Start", __LINE__);
        if (m_end[n] >= m_dev_blocks) OutOfRange(*this, n + 1, "End", __LINE__);
        if (m_start[n] > m_end[n]) OutOfRange(*this, n + 1, "Start", __LINE__);
        if (m_length[n] > m_end[n] - m_start[n] + 1) OutOfRange(*this, n + 1, "Length", __LINE__);
    }

    // The gaps, from partition 16 down: each partition's unused rest and the
    // blocks before the next one, and everything after the last one.
    const auto off = [this](uint64_t first, uint64_t end) -> uint32_t {
        if (first >= end) return 0;
        bbm::SelectRange(*this, bbm::kSelectProgram, static_cast<uint32_t>(first), static_cast<uint32_t>(end - 1),
                         false);
        return static_cast<uint32_t>(end - first);
    };
    for (uint32_t k = kPartitions; k-- > 0;) {
        m_gap[k] = 0;
        if (Used(k)) {
            const uint64_t from = k == 0 ? 0 : uint64_t{m_start[k - 1]} + m_length[k - 1];
            m_gap[k] += off(from, m_start[k]);
            if (k == kPartitions - 1) m_gap[k] += off(uint64_t{m_start[k]} + m_length[k], m_dev_blocks);
        } else if (k > 0 && Used(k - 1)) {
            m_gap[k] += off(uint64_t{m_start[k - 1]} + m_length[k - 1], m_dev_blocks);
        }
        bbm::SelectCommit(*this);
    }

    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", static_cast<unsigned>(m_blocksize));
    bbm::SelectRange(*this, bbm::kSelectProgram, 0, 0, true);
    bbm::SelectCommit(*this);

    for (uint32_t n = 0; n + 1 < kPartitions && Used(n); ++n) {
        if (!Used(n + 1) || m_start[n + 1] == m_end[n] + 1) continue;
        m_flashapi_p->EvtLogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
        char line[120];
        std::snprintf(line, sizeof line, "Partition %d start %d not contiguous with Parition %d end %d\n",
                      static_cast<int>(n + 1), static_cast<int>(m_start[n + 1]), static_cast<int>(n),
                      static_cast<int>(m_end[n]));
        m_flashapi_p->EvtLogPost(line);
        Raise(40, __LINE__, kFile, nullptr);
    }

    if (m_header_p == nullptr) {
        m_header_p = bbm::AllocBytes(*this, kHeaderAlloc, bbm::Source::kHostMemory);
        if (m_header_p == nullptr) Raise(553, __LINE__, kFile, bbm::kNoMemoryText);
    }
    if (m_pages.Page(0) == nullptr) {
        m_pages.Ensure(*this, m_page_sz_bytes + 100, bbm::Source::kHostMemory);
        m_pages.Fill(0xFF);
    }
}

void BBMgr_Skip_Avaya::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block == 0 && page == 0 && m_pages.Page(0) != nullptr) {
        m_pages.HandOut(mode, pointer);
        return;
    }
    mode = DATA_MODE_GANG;
}

int BBMgr_Skip_Avaya::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    if (m_header_p == nullptr || m_pages.Page(0) == nullptr) return 0;
    GenerateHead();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildPage(s);
    return 0;
}

void BBMgr_Skip_Avaya::GenerateHead() {
    std::memset(m_header_p, 0, kHeadersBytes);
    const uint64_t bsize = m_blocksize;
    uint32_t first[MAX_SOCKET_NUM];
    uint32_t last[kHeaderEntries][MAX_SOCKET_NUM];
    BlockNumTranslate(m_start[0], first);
    for (uint32_t j = 0; j < kHeaderEntries; ++j) BlockNumTranslate(m_end[j], last[j]);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* h = m_header_p + kHeaderBytes * s;
        store_le32(h, kMagic);
        store_le32(h + 4, kHeaderEntries);
        uint64_t start = uint64_t{first[s]} * bsize;
        for (uint32_t j = 0; j < kHeaderEntries; ++j) {
            const int64_t blocks = static_cast<int64_t>(last[j][s]) - static_cast<int64_t>(start / bsize) + 1;
            const uint64_t size = uint64_t{m_length[j]} * bsize;
            // Every value must fit its 32-bit word.
            if (blocks <= 0 || static_cast<uint64_t>(blocks) * bsize > 0xFFFFFFFFu || start > 0xFFFFFFFFu ||
                size > 0xFFFFFFFFu) {
                OutOfRange(*this, j + 1, "End", __LINE__);
            }
            const uint64_t extent = static_cast<uint64_t>(blocks) * bsize;
            uint8_t* e = h + 8 + kEntryBytes * j;
            store_le32(e, static_cast<uint32_t>(start));
            store_le32(e + 4, static_cast<uint32_t>(size));
            store_le32(e + 8, static_cast<uint32_t>(extent));
            std::memcpy(e + 12, kNames[j], std::strlen(kNames[j]));
            start += extent;
        }
    }
}

void BBMgr_Skip_Avaya::BuildPage(int s) {
    uint8_t* page = m_pages.Page(s);
    const uint32_t main = m_mainarea_sz_bytes;
    const uint32_t spare = m_spare_sz_bytes;
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, m_header_p + kHeaderBytes * s, kHeaderBytes);
    uint8_t* sp = page + main;
    sp[1] = 0x85;
    sp[2] = 0x19;
    for (uint32_t q = 0; q < 4; ++q) bch_ecc(page + q * (main / 4), sp + 3 + q * (spare / 4));
}
