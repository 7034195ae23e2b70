#include "bbm/schemes/replacement/BBMgr_Lexmark_RBA.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Crc.h"
#include "bbm/codes/EccGen.h"
#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBAlloc.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgrLexmarkRBA, 222, "Lexmark RBA style", "..\\BBMgr_Lexmark_RBA")

namespace {

const Crc& Crc16() {
    static const Crc crc(Crc::kCrc16Mcrf4xx);
    return crc;
}

// Header fields merged into page 0: offset and length.
constexpr uint32_t kHeaderRuns[3][2] = {{0x44, 12}, {0x68, 8}, {0x84, 4}};
constexpr uint32_t kPairsInTable = 0xB0;

}  // namespace

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc) {
    uint8_t w[512];
    for (uint32_t i = 0; i < 512; i += 4) {
        for (uint32_t j = 0; j < 4; ++j) w[i + j] = data[i + 3 - j];
    }
    const HammingParts parts(w, 512);
    *ecc = (uint32_t{EccGen3SplitY(parts, 9)} << 16) | EccGen3SplitX(parts, 9);
    *crc = static_cast<uint8_t>(Crc16().Compute(w, 512));
}

void BBMgrLexmarkRBA::ReleaseOwned() {
    m_pTableBuf.Release(*this);
    m_pRepBlk.Release(*this);
    m_pPageBuf.Release(*this);
    bbm::ReleaseBytes(*this, m_BadBlockInfo_p, bbm::Source::kHostMemory);
    m_BadBlockInfo_p = nullptr;
}

void BBMgrLexmarkRBA::ReadSettings() {
    struct Mandatory {
        const char* name;
        uint32_t* value;
        const char* missing;
    };
    const Mandatory need[3] = {
        {"Lex: Manufactory ID", &m_dwMfrID, "Missed Special Feature 'Lex: Manufactory ID'"},
        {"Lex: Device ID", &m_dwDevID, "Missed Special Feature 'Lex: Device ID'"},
        {"Lex: Number of Reserved blocks", &m_dwRsvBlocks, "Missed Special Feature 'Lex: Number of Reserved blocks'"},
    };
    for (const Mandatory& m : need) {
        if (!m_flashapi_p->SFValueGet(m.name, m.value)) Raise(553, __LINE__, kFile, m.missing);
    }
    if (m_dwRsvBlocks > m_dev_blocks) {
        Raise(553, __LINE__, kFile, "the value of 'Lex: Number of Reserved blocks' is over range!");
    }
    m_dwRsvNextBlk = m_dev_blocks;
    m_flashapi_p->SFValueGet("Lex: Next Block of Reserved Area", &m_dwRsvNextBlk);
    // Replacements Nx - k must stay inside the reserved area and the device.
    if (m_dwRsvNextBlk > m_dev_blocks || m_dwRsvNextBlk < uint64_t{m_dev_blocks} - m_dwRsvBlocks + 1) {
        Raise(553, __LINE__, kFile, "the value of 'Lex: Next Block of Reserved Area' is over range!");
    }
    m_dwSwapMode = 2;
    m_flashapi_p->SFValueGet("Lex: Data Swap Mode", &m_dwSwapMode);
    m_dwMaxErrBitsPerBlock = 0xFFFFFFFFu;
    m_dwNoErrBitsStart = 0;
    m_dwNoErrBitsNum = 0;
    m_flashapi_p->SFValueGet("Max Error Bits Per Block", &m_dwMaxErrBitsPerBlock);
    m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &m_dwNoErrBitsStart);
    m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &m_dwNoErrBitsNum);
    char line[200];
    std::snprintf(line, sizeof line, "Only #%d error-bits allowed at maximum per block\n",
                  static_cast<int>(m_dwMaxErrBitsPerBlock));
    MgrLogMsg(line, 200);
    std::snprintf(line, sizeof line, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                  static_cast<int>(m_dwNoErrBitsNum), static_cast<int>(m_dwNoErrBitsStart));
    MgrLogMsg(line, 200);
}

void BBMgrLexmarkRBA::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    if (m_mainarea_sz_bytes == 512) {
        m_dwTableOffset = 0x3C00;
        m_dwTableOffsetSpare = 0x3DE0;
    } else if (m_mainarea_sz_bytes == 2048) {
        m_dwTableOffset = 0x1FC00;
        m_dwTableOffsetSpare = 0x20BC0;
    } else {
        Raise(553, __LINE__, kFile, "Lex: page size not supported");
    }
    if (m_dwRsvBlocks != 0) {
        bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - m_dwRsvBlocks, m_dev_blocks - 1, false);
    }
    bbm::SelectCommit(*this);

    const uint32_t reps = (m_dwRsvBlocks != 0 ? m_dwRsvBlocks : 1) * 4;
    m_pRepBlk.Ensure(*this, reps, bbm::Source::kHostMemory);
    if (m_pTableBuf.Page(0) == nullptr) {
        m_pTableBuf.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
        m_pTableBuf.Fill(0xFF);
    }
    m_pPageBuf.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    if (m_BadBlockInfo_p == nullptr) {
        m_BadBlockInfo_p = bbm::AllocBytes(*this, m_dev_blocks, bbm::Source::kHostMemory);
        if (m_BadBlockInfo_p == nullptr) Raise(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
    }
}

uint32_t BBMgrLexmarkRBA::NumBlocksProgGet() {
    const uint32_t user = m_dev_blocks - m_dwRsvBlocks;
    return m_img_blocks < user ? m_img_blocks : user;
}

uint32_t BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BBMgrLexmarkRBA::Limit() const {
    uint32_t limit = m_dwRsvBlocks < kMaxPairs ? m_dwRsvBlocks : kMaxPairs;
    const uint32_t room = m_dwRsvNextBlk - (m_dev_blocks - m_dwRsvBlocks);
    return room < limit ? room : limit;
}

void BBMgrLexmarkRBA::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgrLexmarkRBA::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t n = m_bad_blk_listed[s];
        const uint8_t* reps = m_pRepBlk.Page(s);
        uint32_t p = logical;
        // Every chain ends within n steps; a longer one has no block.
        for (uint32_t step = 0;; ++step) {
            uint32_t i = 0;
            while (i < n && m_bad_blk_list[s][i].block != p) ++i;
            if (i == n) break;
            if (m_failed[s] || step > n || reps == nullptr || i >= m_dwRsvBlocks) {
                p = NO_BLOCK;
                break;
            }
            p = load_le32(reps + 4 * i);
        }
        if (p != NO_BLOCK && p >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
        physical[s] = p;
    }
}

void BBMgrLexmarkRBA::StoreField(uint8_t* p, uint32_t v) const {
    if (m_dwSwapMode == 2) {
        store_le32(p, v);
    } else if (m_dwSwapMode == 1) {
        store_le16(p, static_cast<uint16_t>(v >> 16));
        store_le16(p + 2, static_cast<uint16_t>(v));
    } else {
        store_be32(p, v);
    }
}

uint32_t BBMgrLexmarkRBA::LoadField(const uint8_t* p) const {
    if (m_dwSwapMode == 2) return load_le32(p);
    if (m_dwSwapMode == 1) return (uint32_t{load_le16(p)} << 16) | load_le16(p + 2);
    return load_be32(p);
}

void BBMgrLexmarkRBA::BuildTable(int s) {
    const uint32_t n = m_bad_blk_listed[s];
    uint8_t* reps = m_pRepBlk.Page(s);
    uint8_t* t = m_pTableBuf.Page(s);
    std::memset(t, 0xFF, m_pTableBuf.Bytes());
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = m_bad_blk_list[s][i].block;
        uint32_t k = 0;
        for (uint32_t j = 0; j < n; ++j) k += m_bad_blk_list[s][j].block <= b ? 1u : 0u;
        const uint32_t rep = m_dwRsvNextBlk - k;
        store_le32(reps + 4 * i, rep);
        StoreField(t + kPairsInTable + 4 * i, rep + 65536u * b);
    }
    const uint32_t words = m_page_size;
    StoreField(t + 0x44, (m_dwMfrID & 0xFFu) + 256u * (m_dwDevID & 0xFFu));
    StoreField(t + 0x48, words * m_pages_per_blk);
    StoreField(t + 0x4C, m_dev_blocks * words * m_pages_per_blk);
    StoreField(t + 0x68, m_blk_bad_max);
    StoreField(t + 0x6C, m_dwTableOffset);
    StoreField(t + 0x84, m_mainarea_sz_bytes);
}

int BBMgrLexmarkRBA::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    const uint32_t limit = Limit();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_failed[s] = m_bad_blk_listed[s] > limit;
        if (m_failed[s]) {
            char line[96];
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(m_bad_blk_listed[s]), 4 - s, static_cast<int>(limit));
            tally.add(bbm::ReportSocketFailed(*this, s, line));
            continue;
        }
        BuildTable(s);
    }
    return tally.result;
}

// The socket's header or pairs over the image page, then the sector's spare.
void BBMgrLexmarkRBA::MergePage(int s, uint32_t page, const uint8_t* image) {
    uint8_t* buf = m_pPageBuf.Page(s);
    const uint8_t* t = m_pTableBuf.Page(s);
    std::memcpy(buf, image, m_page_sz_bytes);
    uint32_t sector = 0;
    uint32_t spare = 0;
    if (page == 0) {
        for (const auto& run : kHeaderRuns) std::memcpy(buf + run[0], t + run[0], run[1]);
        spare = m_mainarea_sz_bytes;
    } else {
        sector = PairsAt();
        std::memcpy(buf + sector, t + kPairsInTable, 4 * m_bad_blk_listed[s]);
        spare = m_mainarea_sz_bytes + (m_mainarea_sz_bytes == 512 ? 0u : 32u);
    }
    uint32_t ecc = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(buf + sector, &ecc, &crc);
    uint8_t* sp = buf + spare;
    sp[0] = 0x00;
    sp[1] = sp[2] = sp[3] = crc;
    for (uint32_t i = 0; i < 3; ++i) store_le32(sp + 4 + 4 * i, ecc);
}

void BBMgrLexmarkRBA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != 0 || (page != 0 && page != TablePage())) return;
    m_pPageBuf.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    uint8_t* image = pointer[0];
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_failed[s]) {
            pointer[s] = image;
            continue;
        }
        MergePage(s, page, image);
        pointer[s] = m_pPageBuf.Page(s);
    }
}

void BBMgrLexmarkRBA::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, pointer, window);
}

int BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
    for (uint32_t& r : m_dwTableRead) r = 0xFFFFFFFFu;
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = 0;
    page = static_cast<int>(TablePage());
    return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, uint8_t** pages) {
    if (index != 0) return 0;
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (((active >> s) & 1u) == 0 || pages == nullptr || pages[s] == nullptr) continue;
        uint8_t* t = m_pTableBuf.Page(s);
        std::memset(t, 0xFF, m_pTableBuf.Bytes());
        BBTable_Flexmemcpy(t, pages[s], 0, 0);
        BBMgr_SwapEndian(t, 0, nullptr, 0);
        for (uint32_t e = 0; e < kMaxPairs; ++e) {
            const uint32_t bad = LoadField(t + PairsAt() + 4 * e) >> 16;
            if (bad == 0xFFFF) continue;
            if (bad >= m_dev_blocks) {
                dbgprintf("Lex: table entry %d names block %d beyond the device\n", static_cast<int>(e),
                          static_cast<int>(bad));
                continue;
            }
            m_BadBlockInfo_p[bad] = static_cast<uint8_t>(m_BadBlockInfo_p[bad] | (1u << s));
        }
        m_dwTableRead[s] = 0;
    }
    return 1;
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    if (bad_block_info == nullptr || m_BadBlockInfo_p == nullptr) return 0;
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (((active >> s) & 1u) != 0 && m_dwTableRead[s] != 0) return 0;
    }
    std::memcpy(bad_block_info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int block) {
    const int64_t start = static_cast<int32_t>(m_dwNoErrBitsStart);
    const int64_t num = static_cast<int32_t>(m_dwNoErrBitsNum);
    if (start <= block && block < start + num) return 0;
    return static_cast<int>(0xFFFFFFFFu);
}

int BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int) { return static_cast<int>(m_dwMaxErrBitsPerBlock); }
