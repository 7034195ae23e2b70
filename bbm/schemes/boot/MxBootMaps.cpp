/*
 * Keeps a logical-to-physical block map per socket and, for the boot schemes, a copy of the
 * image's boot pages per socket with block numbers rewritten from that map. InitBootArea checks
 * the geometry, selects the blocks, fetches the boot pages and remembers their entries as logical
 * numbers. NewDevicesNotify restores the socket copies from the image, BadBlocksReadNotify refills
 * the maps and patches the copies, and PageDataGet serves them. Because the logical numbers are
 * kept apart, each scan translates the image's values and not those of an earlier device.
 */
#include "bbm/schemes/boot/MxBootMaps.h"

#include <cstring>

#include "bbm/common/BBImage.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm {

MxMapScheme::~MxMapScheme() {
    // Host memory would otherwise stay taken for the rest of the host's life.
    m_maps.Release(*this);
}

void MxMapScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_maps.Translate(logical, physical);
}

uint32_t MxMapScheme::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t MxMapScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void MxMapScheme::EnsureMaps() { m_maps.Ensure(*this, m_dev_blocks, Source::kHostMemory); }

void MxMapScheme::FillMaps(uint32_t top_blocks, uint32_t limits[MAX_SOCKET_NUM]) {
    m_maps.Clear();
    // Clamped to 0 so that a maximum above the device size does not wrap.
    const uint32_t skip_blocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint32_t top[kMaxTopBlocks];
        uint32_t limit = m_dev_blocks;
        for (uint32_t i = 0; i < top_blocks; ++i) {
            top[i] = NthGoodDown(*this, s, i, m_dev_blocks - 1, 0);
            // The good blocks are found from the top down, so the last one assigned is the lowest.
            // Without limits the walk may run to the end of the device.
            if (limits != nullptr) limit = top[i];
        }
        if (limits != nullptr) limits[s] = limit;
        for (uint32_t lb = 0; lb < skip_blocks; ++lb) m_maps.Set(s, lb, WalkOrNone(*this, s, lb, 0, limit));
        // Set after the walk, so the top logical blocks win where a small maximum makes the two
        // ranges overlap. With 1024 blocks and block 1023 bad, logical 1023 goes to 1022 and
        // logical 1022 to 1021.
        for (uint32_t i = 0; i < top_blocks; ++i) m_maps.Set(s, m_dev_blocks - 1 - i, top[i]);
    }
}

bool MxMapScheme::MarkOffsetSetting(uint32_t* v) const {
    return m_flashapi_p != nullptr && m_flashapi_p->SFValueGet("Bad Block Marker Offset", v);
}

void MxMapScheme::BadMarkOffset(uint16_t line) const {
    Raise(553, line, SchemeFile(), "Invalid setting for \"BB Marker Offset\"");
}

void MxMapScheme::RefusePageSize(const char* text, uint16_t line) const {
    dbgprintf("%s\n", text);
    m_flashapi_p->EvtLogPost(text);
    // Raise does not return, so both messages have to go out first.
    Raise(40, line, SchemeFile(), text);
}

MxBootScheme::MxBootScheme(const BB_SCHEME_PARAMS& p, const MxBootVariant& variant)
    : MxMapScheme(p), m_variant(variant) {
    uint32_t v = 0;
    if (!MarkOffsetSetting(&v)) return;
    for (uint32_t i = 0; i < m_variant.mark_count; ++i) {
        if (v != m_variant.marks[i].value) continue;
        // The page size matters only for a value on the variant's list; other values leave the
        // mark offset as it was.
        if (m_page_size != m_variant.mark_page_words) BadMarkOffset(__LINE__);
        m_bb_mark_offset = m_variant.marks[i].offset;
    }
}

void MxBootScheme::InitBootArea(bool geometry_ok) {
    // Boot() and the range limit below subtract kBootBlocks from the device size, so a smaller
    // device must be refused first.
    if (!geometry_ok || m_pages_per_blk < m_variant.copy_pages || m_dev_blocks <= kBootBlocks) {
        Raise(553, __LINE__, SchemeFile(), "Not supported NAND GEOMETRY ");
    }
    // The gap and the boot area must lie inside the device.
    InRange(*this, "BB: max allowed", m_blk_bad_max, 0, m_dev_blocks - kBootBlocks, SchemeFile(), __LINE__);
    // With 1024 blocks and a maximum of 20, gap is 1000 and boot is 1020: blocks 1000 to 1019 stay
    // off.
    const uint32_t gap = Gap();
    const uint32_t boot = Boot();
    EnsureMaps();

    // The gap off from its first block and the boot area on, so that no
    // logical block of the skip area can reach a boot copy.
    if (m_variant.select_skip_area && gap > 0) SelectRange(*this, kSelectProgram, 0, gap - 1, true);
    SelectRange(*this, kSelectProgram, gap, boot - 1, false);
    SelectRange(*this, kSelectProgram, boot, m_dev_blocks - 1, true);
    SelectCommit(*this);

    const uint32_t bytes = m_variant.copy_bytes;
    // One part for the image's pages and one for each socket; the first stays as the source for
    // CopyToSockets.
    m_work_space_p = WorkSpaceRequire(*this, uint64_t{bytes} * (MAX_SOCKET_NUM + 1));
    ImageFetch(*this, uint64_t{m_page_sz_bytes} * m_pages_per_blk * boot, m_work_space_p, bytes);
    for (uint32_t i = 0; i < 4; ++i) {
        if (m_work_space_p[i] == DpsStructure::kSignature[i]) continue;
        if (m_variant.post_bad_signature) {
            m_flashapi_p->EvtLogPost("Wrong DPS Signature in data file");
            dbgprintf("Wrong DPS Signature.\n");
        }
        Raise(40, __LINE__, SchemeFile(), nullptr);
    }
    for (uint32_t j = 0; j < DpsStructure::kEntries; ++j) {
        m_entry_a[j] = load_le32(m_work_space_p + Field(DpsStructure::EntryA(j)));
        m_entry_b[j] = load_le32(m_work_space_p + Field(DpsStructure::EntryB(j)));
        // The target ignores such an entry, so its block number is not checked here and not
        // translated at a scan.
        if (m_entry_a[j] == DpsStructure::kUnusedA) continue;
        // A block number must name a block that holds image data.
        const uint32_t b = m_entry_b[j];
        if (b >= m_dev_blocks || (b >= gap && b < boot)) RaiseBootBlockNumber(*this, b, __LINE__);
    }
    CopyToSockets();
}

void MxBootScheme::CopyToSockets() {
    if (m_work_space_p == nullptr) return;
    const uint32_t bytes = m_variant.copy_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(m_work_space_p + bytes * (s + 1), m_work_space_p, bytes);
}

void MxBootScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    if (m_work_space_p != nullptr && block >= Boot() && block < m_dev_blocks && page < m_variant.copy_pages) {
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // The first part is the image's own, hence s + 1.
            pointer[s] = m_work_space_p + m_variant.copy_bytes * (s + 1) + page * m_page_sz_bytes;
        }
        return;
    }
    // Later pages of the boot blocks, and all other blocks, come from the base.
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

void MxBootScheme::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    // Every scan starts again from the image's pages.
    CopyToSockets();
}

int MxBootScheme::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    FillMaps(kBootBlocks);
    if (m_work_space_p == nullptr) return 0;
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* copy = m_work_space_p + m_variant.copy_bytes * (s + 1);
        // The walk fills four logical blocks more than Gap(), so this one has an entry unless the
        // socket runs out of good blocks: with 1024 blocks and a maximum of 20 it covers 0 to
        // 1003, and the field takes the entry of 1000.
        store_le32(copy + Field(DpsStructure::kBlockField), m_maps.Get(s, Gap()));
        store_le32(copy + Field(DpsStructure::kCountField), m_bad_blk_listed[s]);
        for (uint32_t j = 0; j < DpsStructure::kEntries; ++j) {
            if (m_entry_a[j] == DpsStructure::kUnusedA) continue;
            // After the loop this holds the physical block of the last used entry, where
            // FinishCopy can read it.
            m_last_b[s] = m_maps.Get(s, m_entry_b[j]);
            store_le32(copy + Field(DpsStructure::EntryB(j)), m_last_b[s]);
        }
        // Must follow the rewriting, since the variant's codes have to match the final bytes.
        FinishCopy(s, copy, tally);
    }
    return tally.result;
}

}  // namespace bbm
