#include "bbm/schemes/partition/SmpPartitionScheme.h"

#include <cstdio>

#include "bbm/common/BBSettings.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "bbm/schemes/partition/PartitionMarks.h"
#include "bbm/schemes/partition/SelectionWriter.h"
#include "bbm/schemes/partition/SkipWalkPairs.h"
#include "bbm/schemes/partition/QmpPartitionScheme.h"

namespace {

constexpr uint32_t kMarkEntries = 64;

}  // namespace

SmpPartitionScheme::SmpPartitionScheme(const BB_SCHEME_PARAMS& p, const bbm::SmpVariant& variant)
    : BBSkipBase(p), m_variant(variant) {}

SmpPartitionScheme::~SmpPartitionScheme() { m_mark.Release(*this); }

bool SmpPartitionScheme::HasMark() const {
    return m_variant.kind == bbm::SmpKind::kMaster || m_variant.kind == bbm::SmpKind::kV21;
}

void SmpPartitionScheme::ReadPartitions() {
    const uint32_t n = bbm::Required(*this, "SMP Partition Number", __LINE__, SchemeFile());
    if (n > m_variant.max_parts) {
        char text[64];
        std::snprintf(text, sizeof text, "SMP Partition Number %d exceeds %d.", static_cast<int>(n),
                      static_cast<int>(m_variant.max_parts));
        Raise(553, __LINE__, SchemeFile(), text);
    }
    static const char* const kNames[3] = {"SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length"};
    bbm::PartitionSettingsReader reader(*this, SchemeFile());
    m_parts.count = n;
    const uint32_t ppb = m_pages_per_blk;
    for (uint32_t j = 0; j < n; ++j) {
        uint32_t v[3];
        reader.RequiredSet(kNames, 3, j + 1, v, __LINE__);
        bbm::PartitionSpan& s = m_parts.part[j];
        s.start = v[0] / ppb;
        s.end = v[1] / ppb;
        s.length = v[2] / ppb + (v[2] % ppb != 0 ? 1 : 0);
        s.size = s.end - s.start + 1;
        s.used = true;
        if (s.end >= m_dev_blocks) Raise(553, __LINE__, SchemeFile(), "Partition End Address exceeds device size.");
    }
    // The boot partition keeps exactly one reserve block, whatever its Length.
    if (m_variant.kind == bbm::SmpKind::kOmapBoot && n > 0) m_parts.part[0].length = m_parts.part[0].size - 1;
    bbm::ValidatePartitions(*this, m_parts, bbm::PartitionRules{}, SchemeFile());
    // A partition's reserve is taken out of the selection up to its End, so
    // the next partition may not start inside it.
    for (uint32_t j = 1; j < n; ++j) {
        if (m_parts.part[j].start <= m_parts.part[j - 1].end) Raise(553, __LINE__, SchemeFile(), "Partition overlap.");
    }
}

void SmpPartitionScheme::Select() {
    bbm::SelectionWriter sel(*this);
    const uint32_t n = m_parts.count;
    uint32_t lowest_tail = 0;
    if (m_variant.kind == bbm::SmpKind::kOmapBoot) {
        const bbm::PartitionSpan& boot = m_parts.part[0];
        sel.On(boot.start, boot.end);
        sel.Off(boot.end, uint64_t{boot.end} + 1, true);
        lowest_tail = 1;
    }
    for (uint32_t j = n; j-- > lowest_tail;) {
        const bbm::PartitionSpan& p = m_parts.part[j];
        sel.Off(p.DataEnd(), uint64_t{p.end} + 1, true);
    }
    if (HasMark()) {
        uint64_t k = 0;
        for (uint32_t j = 0; j < n; ++j) {
            sel.Off(k, m_parts.part[j].start, false);
            if (uint64_t{m_parts.part[j].end} + 1 > k) k = uint64_t{m_parts.part[j].end} + 1;
        }
        sel.Off(k, m_dev_blocks, false);
    }
    sel.Commit();
}

void SmpPartitionScheme::CopyBootBlock() {
    void* space = nullptr;
    const uint32_t have = m_flashapi_p->WorkSpaceGet(&space);
    const uint64_t need = uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    if (space == nullptr || have < need) {
        Raise(545, __LINE__, SchemeFile(), "Work Space not large enough, check Database !!!");
    }
    m_boot_blk_buf = static_cast<uint8_t*>(space);
    uint8_t* dst = m_boot_blk_buf;
    const uint32_t len = static_cast<uint32_t>(need);
    if (m_flashapi_p->ImageBufGet(0, &dst, len) < len) Raise(552, __LINE__, SchemeFile(), "ImageBufGet Failed");
}

void SmpPartitionScheme::Initialize() {
    if (m_variant.kind == bbm::SmpKind::kV21) {
        m_special_start = bbm::Optional(*this, "SWP: Special Range Start Block", 509);
        m_special_end = bbm::Optional(*this, "SWP: Special Range End Block", 3708);
        const uint64_t span = uint64_t{m_special_end} + 1 - m_special_start;
        if (uint64_t{m_special_end} + 1 < m_special_start) {
            Raise(553, __LINE__, SchemeFile(), "SWP: Special Range End Block lies below its Start Block.");
        }
        if (span % 2 != 0) Raise(553, __LINE__, SchemeFile(), "The special Range must have even number of blocks!");
    }
    BBSkipBase::Initialize();
    ReadPartitions();
    Select();
    m_maps.Ensure(*this, SchemeFile());
    if (HasMark()) {
        bbm::BuildMarkDescription(*this, m_mark, bbm::MarkRule::kQmp, kMarkEntries, bbm::Source::kHostMemory,
                                  SchemeFile());
    }
    if (m_variant.kind == bbm::SmpKind::kOmapBoot) CopyBootBlock();
}

void SmpPartitionScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_maps.Translate(logical, physical);
}

uint32_t SmpPartitionScheme::NumBlocksProgGet() { return m_dev_blocks; }

void SmpPartitionScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (m_variant.kind != bbm::SmpKind::kOmapBoot || m_boot_blk_buf == nullptr || block > m_parts.part[0].end ||
        page >= m_pages_per_blk) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    mode = DATA_MODE_SET;
    uint8_t* copy = m_boot_blk_buf + uint64_t{page} * m_page_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = m_maps.Get(s, block) != NO_BLOCK ? copy : nullptr;
}

void SmpPartitionScheme::MapPairs(int s, uint32_t j) {
    const bbm::PartitionSpan& p = m_parts.part[j];
    if (p.start > m_special_start || m_special_end > p.end || m_special_end < m_special_start) return;
    const uint32_t next = m_parts.NextUsed(j);
    uint32_t limit = p.end;
    if (next < m_parts.count && m_parts.part[next].start - 1 < limit) limit = m_parts.part[next].start - 1;
    const bbm::WalkBounds b{p.start, p.DataEnd(), limit};
    bbm::WalkCursor c;
    c.phys = p.start;
    bbm::SkipWalkSingles(*this, s, p.start, m_special_start - p.start, b, c, m_maps);
    bbm::SkipWalkPairs(*this, s, m_special_start, (m_special_end - m_special_start + 1) / 2, b, c, m_maps);
    bbm::SkipWalkSingles(*this, s, m_special_end + 1, p.end - m_special_end, b, c, m_maps);
    // A bad pair costs two blocks while the reserve check counts one: data
    // pushed past the partition fails the socket too.
    if (c.clipped && m_bad_counts.n[s][j] <= p.Reserve()) {
        char line[96];
        std::snprintf(line, sizeof line, bbm::kReserveDutText, static_cast<int>(j),
                      static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
        m_stop.add(bbm::ReportSocketFailed(*this, s, line));
    }
}

void SmpPartitionScheme::MapBlocks() {
    bbm::MapPartitionsForward(*this, m_parts, bbm::kReserveDutText, m_maps, m_bad_counts, m_stop);
    if (m_variant.kind != bbm::SmpKind::kV21) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t j = 0; j < m_parts.count; ++j) MapPairs(s, j);
    }
}

int SmpPartitionScheme::BadBlocksReadNotify() {
    int result = BBSkipBase::BadBlocksReadNotify();
    if (result == 0) {
        MapBlocks();
        result = m_stop.result;  // every socket mapped and reported first
    }
    m_stop.result = 0;
    return result;
}

int SmpPartitionScheme::BB_InitialHandleBBMark() {
    m_stop.result = 0;
    return BBSkipBase::BB_InitialHandleBBMark();
}

int SmpPartitionScheme::HasSpecialBBmark() { return HasMark() ? 1 : 0; }

uint16_t* SmpPartitionScheme::GetSpecialBBmark() { return HasMark() ? m_mark.Codes() : nullptr; }
