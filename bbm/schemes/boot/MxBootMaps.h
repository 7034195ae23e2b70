// What the MX boot-structure schemes share.
//
// MxMapScheme: per-socket block maps that the translation reads, filled at
// every scan with the skip walk below the device's last `max` blocks and the
// socket's highest good blocks for the top logical blocks; every device block
// is programmed and read.
//
// MxBootScheme on top: the image's boot area, whose first block starts with a
// DPS structure, sits in the four top logical blocks. The first pages of that
// block are copied once per socket into the work space, rewritten there from
// the socket's maps and served for all four top blocks. A variant descriptor
// gives what the MX31 and MX51 layouts do differently.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/boot/DpsStructure.h"

namespace bbm {

class MxMapScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;

protected:
    static constexpr uint32_t kMaxTopBlocks = 4;

    ~MxMapScheme() override;

    // The maps once, every entry NO_BLOCK.
    void EnsureMaps();
    // Logical blocks below device - max by the skip walk, logical D - 1 - i
    // (i < top_blocks <= kMaxTopBlocks) on the socket's (i + 1)-th highest good block, all
    // others NO_BLOCK. With `limits` the walk stays below the lowest of those
    // blocks, which it returns per socket.
    void FillMaps(uint32_t top_blocks, uint32_t limits[MAX_SOCKET_NUM] = nullptr);
    // "Bad Block Marker Offset" when set.
    bool MarkOffsetSetting(uint32_t* v) const;
    [[noreturn]] void BadMarkOffset(uint16_t line) const;
    // A page size the layout cannot take: debug line, event line, 40.
    [[noreturn]] void RefusePageSize(const char* text, uint16_t line) const;

    SocketBlockMaps m_maps;
};

// A "Bad Block Marker Offset" value and the mark offset it gives.
struct MarkChoice {
    uint32_t value;
    uint32_t offset;
};

struct MxBootVariant {
    uint32_t copy_pages;  // pages of the boot block copied and served
    uint32_t copy_bytes;  // their bytes in the layout's pages
    uint64_t (*main_offset)(uint64_t data_offset);  // the page layout
    bool select_skip_area;    // the skip area switched on (else the user's choice)
    bool post_bad_signature;  // a wrong signature also posted and printed
    uint32_t mark_page_words;  // the main area the mark choices need
    const MarkChoice* marks;
    uint32_t mark_count;
};

class MxBootScheme : public MxMapScheme {
public:
    static constexpr uint32_t kBootBlocks = 4;

    MxBootScheme(const BB_SCHEME_PARAMS& p, const MxBootVariant& variant);

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;

    // Socket s's copy of the boot pages in the work space (tests read it).
    const uint8_t* SocketCopy(int s) const {
        return m_work_space_p == nullptr ? nullptr : m_work_space_p + m_variant.copy_bytes * (s + 1);
    }

protected:
    // After the variant's own checks: the geometry (553 unless `geometry_ok`
    // and the block holds the copied pages), the gap, the selection, the
    // image's boot pages with their signature and entries, the copies.
    void InitBootArea(bool geometry_ok);
    // The variant's last words on socket s's rewritten copy: its own fields
    // and codes, and the reports of anything the socket cannot take.
    virtual void FinishCopy(int s, uint8_t* copy, FailTally& tally) = 0;
    // The image's boot pages into every socket's copy.
    void CopyToSockets();

    uint64_t Field(uint64_t data_offset) const { return m_variant.main_offset(data_offset); }
    uint32_t Gap() const { return m_dev_blocks - m_blk_bad_max - kBootBlocks; }
    uint32_t Boot() const { return m_dev_blocks - kBootBlocks; }

    const MxBootVariant& m_variant;
    uint32_t m_entry_a[DpsStructure::kEntries] = {};
    uint32_t m_entry_b[DpsStructure::kEntries] = {};
    uint8_t* m_work_space_p = nullptr;  // the image's copy, then one per socket
    uint32_t m_last_b[MAX_SOCKET_NUM] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};  // the last entry's block
};

}  // namespace bbm
