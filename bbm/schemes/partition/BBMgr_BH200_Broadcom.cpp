#include "bbm/schemes/partition/BBMgr_BH200_Broadcom.h"

#include <cstdio>

#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_BH200_Broadcom, 86, "BroadCom XOR Remapping", "..\\BBMgr_BH200_Broadcom")
BB_QMP_MEMBER(BBMgr_BH200_Broadcom, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kSpare, bbm::MarkUse::kNever)

namespace {

constexpr uint32_t kXor = 0x1FC00000u;
constexpr uint32_t kWindow = 0x20000000u;  // the target's 512 MiB

}  // namespace

uint32_t BBMgr_BH200_Broadcom::BlockBytes() const { return m_page_size * m_dev_word_size * m_pages_per_blk; }

void BBMgr_BH200_Broadcom::SetStartOffset() {
    const uint32_t total = BlockBytes() * m_dev_blocks;
    if (total <= 0x08000000u) {
        m_dwStartOffset = 0x18000000u;
    } else if (total <= 0x10000000u) {
        m_dwStartOffset = 0x10000000u;
    }
}

uint32_t BBMgr_BH200_Broadcom::PhysicalOf(uint32_t v) const {
    const uint32_t bs = BlockBytes();
    return ((v * bs + m_dwStartOffset) ^ kXor) / bs;
}

uint32_t BBMgr_BH200_Broadcom::LogicalOf(uint32_t b) const {
    const uint32_t bs = BlockBytes();
    return ((b * bs ^ kXor) - m_dwStartOffset) / bs;
}

void BBMgr_BH200_Broadcom::ReadPartitionSettings() {
    QmpPartitionScheme::ReadPartitionSettings();
    SetStartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", m_dev_blocks, m_dwStartOffset);
    // Every block a partition may use has to lie in the window and on the
    // device, before anything is selected.
    const uint32_t window_blocks = kWindow / BlockBytes();
    for (uint32_t j = 0; j < m_parts.count; ++j) {
        const bbm::PartitionSpan& p = m_parts.part[j];
        if (!p.used) continue;
        // Start past End is the table check's to refuse.
        if (p.start > p.end) continue;
        bool inside = p.end < window_blocks;
        for (uint32_t v = p.start; inside && v <= p.end; ++v) inside = PhysicalOf(v) < m_dev_blocks;
        if (!inside) {
            char text[80];
            std::snprintf(text, sizeof text, "XOR window: partition %d maps outside the device.", static_cast<int>(j));
            Raise(553, __LINE__, SchemeFile(), text);
        }
    }
}

void BBMgr_BH200_Broadcom::Initialize() {
    QmpPartitionScheme::Initialize();
    for (auto& r : m_remapped) r.Ensure(*this, m_blk_bad_max * 4, SchemeFile());
}

uint32_t BBMgr_BH200_Broadcom::Remap(int s) {
    uint8_t* r = m_remapped[s].Bytes();
    const BadBlkEntry* list = List(s);
    if (r == nullptr || list == nullptr) return 0;
    uint32_t n = Listed(s);
    if (n > m_remapped[s].Size() / 4) n = m_remapped[s].Size() / 4;
    // Insertion into ascending order as each block is converted.
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t v = LogicalOf(list[k].block);
        uint32_t i = k;
        for (; i > 0 && load_le32(r + 4 * (i - 1)) > v; --i) store_le32(r + 4 * i, load_le32(r + 4 * (i - 1)));
        store_le32(r + 4 * i, v);
    }
    return n;
}

void BBMgr_BH200_Broadcom::MapBlocks() {
    SetStartOffset();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_maps.Clear(s);
        const uint32_t n = Remap(s);
        const uint8_t* r = m_remapped[s].Bytes();
        for (uint32_t j = 0; j < m_parts.count; ++j) {
            const bbm::PartitionSpan& p = m_parts.part[j];
            m_bad_counts.n[s][j] = 0;
            if (!p.used) continue;
            uint32_t bad = 0;
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t v = load_le32(r + 4 * k);
                bad += v >= p.start && v <= p.end ? 1 : 0;
            }
            m_bad_counts.n[s][j] = bad;
            if (bad > p.Reserve()) {
                char line[96];
                std::snprintf(line, sizeof line, m_variant.reserve_text, static_cast<int>(j),
                              static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
                m_stop.add(bbm::ReportSocketFailed(*this, s, line));
            }
            const uint32_t next = m_parts.NextUsed(j);
            uint32_t limit = p.end;
            if (next < m_parts.count && m_parts.part[next].start - 1 < limit) limit = m_parts.part[next].start - 1;
            // The skip walk in target numbers; the map holds device blocks.
            uint32_t k = 0;
            uint64_t v = p.start;
            for (uint64_t l = p.start; l <= p.end; ++l, ++v) {
                while (k < n && load_le32(r + 4 * k) < p.start) ++k;
                while (k < n && load_le32(r + 4 * k) == v) {
                    ++v;
                    ++k;
                }
                const bool none = (l < p.DataEnd() && v > limit) || v > p.end;
                m_maps.Set(s, static_cast<uint32_t>(l), none ? NO_BLOCK : PhysicalOf(static_cast<uint32_t>(v)));
            }
        }
    }
}
