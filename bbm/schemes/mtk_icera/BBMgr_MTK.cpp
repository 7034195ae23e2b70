#include "bbm/schemes/mtk_icera/BBMgr_MTK.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/BBSettings.h"
#include "bbm/schemes/mtk_icera/MtkCodes.h"
#include "bbm/schemes/mtk_icera/MtkPages.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_MTK, 99, "MTK File Trans format", "..\\BBMgr_MTK")

namespace {

constexpr const char* kBeyondDevice = "Partition Address exceeds device size.";
constexpr const char* kTooManyLogical = "Too many FS logical blocks for the FS regions.";
constexpr const char* kTableBeyondImage = "Image Error: FS placement table beyond the image end.";
constexpr const char* kTooManyBad = "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n";
constexpr const char* kTableDoesNotFit = "FS placement table does not fit on DUT%d \n";
constexpr const char* kCodeReachesFs = "FS Image start after %d, on DUT%d, currently %d \n";
constexpr const char* kEnfb = "ENFB";

int SocketOf(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }

}  // namespace

BBMgr_MTK::BBMgr_MTK(const BB_SCHEME_PARAMS& p) : BBMgr_Qualcomm(p) { dbgprintf("BBMgr_MTK: ctor\n"); }

void BBMgr_MTK::ReleaseOwned() {
    m_dwBlockMap.Release(*this);
    m_page_buf_p.Release(*this);
    for (uint32_t*& counts : m_BadBlksInRegion) {
        delete[] counts;
        counts = nullptr;
    }
}

void BBMgr_MTK::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    CheckLayout();
    Allocate();
    Select();
}

void BBMgr_MTK::ReadPartitions() {
    bool chosen = false;
    // No partition with CodeFlag 0: no FS area, every block on the skip walk.
    m_FS_Start = m_dev_blocks;
    m_has_fs = 0;
    m_Codepart_num = 0;
    m_region_num = 0;
    m_logical_blk_num = 0;
    for (uint32_t j = 0; j < 16; ++j) {
        char name[48];
        const int n = static_cast<int>(j + 1);
        std::snprintf(name, sizeof name, "MTK Partition %d Start", n);
        m_dwPartitionStartBlock[j] = bbm::Required(*this, name, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MTK Partition %d Size", n);
        m_dwPartitionSize[j] = bbm::Required(*this, name, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MTK Partition %d CodeFlag", n);
        m_dwPartitionCodeFlag[j] = bbm::Required(*this, name, __LINE__, kFile);
        std::snprintf(name, sizeof name, "MTK Partition %d MFlag", n);
        m_dwPartitionMFlag[j] = bbm::Required(*this, name, __LINE__, kFile);
        if (m_dwPartitionStartBlock[j] > m_dev_blocks && Defined(j)) Raise(553, __LINE__, kFile, kBeyondDevice);
        if (chosen || m_dwPartitionCodeFlag[j] != 0) continue;
        chosen = true;
        if (!Defined(j)) continue;
        m_FS_Start = m_dwPartitionStartBlock[j];
        m_has_fs = 1;
        m_region_num = m_dwPartitionSize[j] / bbm::kMtkRegionBlocks;
        m_Codepart_num = j;
        m_logical_blk_num = m_dwPartitionMFlag[j];
    }
    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_region_num),
              static_cast<int>(m_logical_blk_num), static_cast<int>(m_Codepart_num));
}

void BBMgr_MTK::CheckLayout() {
    const uint64_t n = m_dev_blocks;
    for (uint32_t j = 0; j < m_Codepart_num; ++j) {
        if (!Defined(j)) continue;
        const uint64_t start = m_dwPartitionStartBlock[j];
        if (start >= n || start + m_dwPartitionSize[j] > n) Raise(553, __LINE__, kFile, kBeyondDevice);
    }
    if (m_has_fs == 0) return;
    const uint64_t f = m_FS_Start;
    const uint64_t r = m_region_num;
    const uint64_t l = m_logical_blk_num;
    if (f >= n || f + bbm::kMtkRegionBlocks * r > n || f + l + r > n) Raise(553, __LINE__, kFile, kBeyondDevice);
    if (l > bbm::kMtkRegionSlots * r) Raise(553, __LINE__, kFile, kTooManyLogical);
}

void BBMgr_MTK::Allocate() {
    m_dwBlockMap.Ensure(*this, m_dev_blocks, "No enough memory m_dwBlockMap", kFile);
    m_page_buf_p.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap, "No enough memory m_page_buf_p", kFile);
    m_page_buf_p.Fill(0xFF);
    for (uint32_t*& counts : m_BadBlksInRegion) {
        delete[] counts;
        counts = nullptr;
        if (m_has_fs == 0) continue;
        counts = new (std::nothrow) uint32_t[m_region_num + 1]();
        if (counts == nullptr) Raise(553, __LINE__, kFile, "No enough memory m_BadBlksInRegion");
    }
}

uint32_t BBMgr_MTK::CodeEnd() const {
    uint32_t end = NO_BLOCK;
    for (uint32_t j = 0; j < m_Codepart_num; ++j) {
        if (!Defined(j)) continue;
        const uint32_t e = m_dwPartitionStartBlock[j] + m_dwPartitionSize[j];
        if (end == NO_BLOCK || e > end) end = e;
    }
    return end;
}

void BBMgr_MTK::Select() {
    for (uint32_t j = 0; j < m_Codepart_num; ++j) {
        if (Defined(j)) bbm::SelectRange(*this, bbm::kSelectProgram, m_dwPartitionStartBlock[j],
                                         m_dwPartitionStartBlock[j], true);
    }
    if (m_has_fs == 0) return;
    const uint32_t f = m_FS_Start;
    const uint32_t l = m_logical_blk_num;
    const uint32_t r = m_region_num;
    if (r > 0) bbm::SelectRange(*this, bbm::kSelectProgram, f + l, f + l + r - 1, true);
    // Without a code partition the blocks before the FS area keep the
    // operator's selection.
    const uint32_t end = CodeEnd();
    if (end != NO_BLOCK && end < f) {
        dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(end), static_cast<int>(f));
        bbm::SelectRange(*this, bbm::kSelectProgram, end, f - 1, false);
    }
    if (f + l + r < m_dev_blocks) {
        dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(f + l + r), static_cast<int>(m_dev_blocks));
        bbm::SelectRange(*this, bbm::kSelectProgram, f + l + r, m_dev_blocks - 1, false);
    }
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_MTK::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

uint32_t BBMgr_MTK::BadInRegion(int s, uint32_t r) const {
    if (m_BadBlksInRegion[s] == nullptr || r >= m_region_num) return 0;
    return m_BadBlksInRegion[s][r];
}

int BBMgr_MTK::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    m_failed.Clear();
    bbm::FailTally tally;
    if (m_has_fs != 0) {
        const uint32_t last = m_FS_Start + bbm::kMtkRegionBlocks * m_region_num;
        const int allowed = static_cast<int>(bbm::kMtkRegionSlots * m_region_num - m_logical_blk_num);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (m_region_num == 0) break;
            const int count = static_cast<int>(bbm::CountListed(*this, s, m_FS_Start, last - 1));
            if (count <= allowed) continue;
            char line[128];
            std::snprintf(line, sizeof line, kTooManyBad, count, SocketOf(s), allowed);
            m_failed.Report(*this, s, line, tally);
        }
    }
    if (tally.result != 0) return tally.result;
    return MapBlocks();
}

int BBMgr_MTK::MapBlocks() {
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBlockMap.Clear(s);
        if (!m_failed.Has(s)) MapSocket(s, tally);
        if (m_failed.Has(s)) m_dwBlockMap.Clear(s);
    }
    return tally.result;
}

int BBMgr_MTK::MapSocket(int s, bbm::FailTally& tally) {
    char line[128];
    const uint32_t f = m_FS_Start;
    // Blocks the operator programs below the FS area must stay below it.
    uint32_t must_fit = 0;
    if (m_has_fs != 0) {
        const uint32_t end = CodeEnd();
        must_fit = m_Codepart_num == 0 ? f : (end == NO_BLOCK ? 0 : end);
    }
    const uint32_t reached = bbm::MtkMapCodeArea(*this, s, f, must_fit, m_dwBlockMap);
    if (reached != NO_BLOCK) {
        std::snprintf(line, sizeof line, kCodeReachesFs, static_cast<int>(f), SocketOf(s), static_cast<int>(reached));
        m_failed.Report(*this, s, line, tally);
        return tally.result;
    }
    if (m_has_fs == 0) return tally.result;
    const bbm::MtkFsArea fs{f, m_region_num, m_logical_blk_num};
    const bbm::ImageTable table(*this, 553, kTableBeyondImage);
    const uint64_t at = uint64_t{f + m_logical_blk_num + m_region_num} * BlockBytes();
    if (!bbm::MtkPlaceFs(*this, s, fs, table, at, m_dwBlockMap, m_BadBlksInRegion[s])) {
        std::snprintf(line, sizeof line, kTableDoesNotFit, SocketOf(s));
        m_failed.Report(*this, s, line, tally);
    }
    return tally.result;
}

void BBMgr_MTK::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = m_dwBlockMap.MapAt(s, logical);
        if (physical[s] == NO_BLOCK) dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), s);
    }
    m_failed.Translate(physical);
}

void BBMgr_MTK::SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool pattern, int value) {
    const bbm::MtkSparePage page{main, spare, m_page_size, m_mainarea_sz_bytes, m_spare_sz_bytes};
    bbm::MtkSpare::Write(pattern ? bbm::MtkForm::kPattern : bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(),
                         bbm::MtkLayout::kMtk, page, static_cast<uint32_t>(value));
}

void BBMgr_MTK::GetECCVal(const uint8_t* data, uint8_t* out) { bbm::mtk::GetECCVal(data, out); }

uint32_t BBMgr_MTK::SwapEndian(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint16_t BBMgr_MTK::SwapEndian(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

template <typename Fields>
void BBMgr_MTK::Generate(DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], bool pattern, Fields fields) {
    const uint8_t* image = pointer[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* page = m_page_buf_p.Page(s);
        if (page == nullptr || m_failed.Has(s)) continue;
        std::memset(page, 0xFF, m_page_buf_p.Bytes());
        if (image != nullptr) std::memcpy(page, image, m_page_sz_bytes);
        const uint32_t value = fields(s, page);
        SetSpareAreaValues(page, page + m_mainarea_sz_bytes, pattern, static_cast<int>(value));
    }
    m_page_buf_p.HandOut(mode, pointer);
    m_failed.Pages(mode, pointer);
}

int BBMgr_MTK::MapPartitionAt(uint32_t block) const {
    for (uint32_t j = 0; j < m_Codepart_num; ++j) {
        if (Defined(j) && m_dwPartitionStartBlock[j] == block && m_dwPartitionCodeFlag[j] == 1 &&
            m_dwPartitionMFlag[j] == 1) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

void BBMgr_MTK::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                            ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    const uint32_t f = m_FS_Start;
    if (block == 0 && page == 0) {
        Generate(mode, pointer, false, [this](int s, uint8_t* p) {
            uint16_t values[6];
            for (uint32_t k = 1; k <= 6; ++k) {
                values[k - 1] = k < m_dwPartitionSize[0] ? static_cast<uint16_t>(m_dwBlockMap.MapAt(s, k)) : 0;
            }
            bbm::MtkBootBlockTable(p, values);
            return 0u;
        });
        return;
    }
    if (block < f) {
        if (m_Codepart_num > 1 && Defined(1) && block == m_dwPartitionStartBlock[1] && page == m_pages_per_blk - 1) {
            Generate(mode, pointer, false, [this](int s, uint8_t* p) {
                uint32_t values[bbm::kMtkPartitions];
                const char* tags[bbm::kMtkPartitions];
                for (uint32_t i = 0; i < bbm::kMtkPartitions; ++i) {
                    values[i] = Defined(i) ? m_dwBlockMap.MapAt(s, m_dwPartitionStartBlock[i]) : 0;
                    tags[i] = m_dwPartitionMFlag[i] == 1 ? kEnfb : nullptr;
                }
                const bbm::MtkListSpec spec{1, m_Codepart_num, values, tags, 160, 2, m_Codepart_num - 1};
                bbm::MtkListRecords(p, spec);
                return 0u;
            });
            return;
        }
        const int j = MapPartitionAt(block);
        const uint32_t n = m_page_size / 4;
        if (j >= 0 && uint64_t{page} * n <= m_dwPartitionSize[j]) {
            Generate(mode, pointer, false, [this, j, n, page](int s, uint8_t* p) {
                bbm::MtkBlockMapPage(p, m_dwBlockMap, s, m_dwPartitionStartBlock[j], m_dwPartitionSize[j], n, page);
                return 0u;
            });
        }
        return;
    }
    const uint32_t first_pattern = f + m_logical_blk_num;
    if (m_has_fs != 0 && page == 0 && block >= first_pattern && block - first_pattern < m_region_num) {
        const uint32_t r = block - first_pattern;
        Generate(mode, pointer, true, [this, r](int s, uint8_t* p) {
            const uint32_t v = BadInRegion(s, r) + bbm::kMtkPatternBase;
            dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", s, static_cast<int>(r),
                      static_cast<int>(BadInRegion(s, r)), static_cast<int>(v));
            bbm::MtkPatternPage(p, v);
            return v;
        });
    }
}
