#include "bbm/schemes/partition/QmpV21Scheme.h"

#include <cstdio>
#include <new>

#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/SelectionWriter.h"

namespace {

constexpr const char* kBlock7Text = "Block#7 is bad on DUT%d \n";

int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

QmpV21Scheme::QmpV21Scheme(const BB_SCHEME_PARAMS& p, const bbm::QmpVariant& variant)
    : QmpPartitionScheme(p, variant) {}

QmpV21Scheme::~QmpV21Scheme() { delete[] m_v21; }

void QmpV21Scheme::ReadTable() {
    const char* file = SchemeFile();
    m_max = bbm::Required(*this, "QMP Max Partitions", __LINE__, file);
    if (m_max == 0) Raise(553, __LINE__, file, "Image Error: Number of Partitions set to 0.");
    char text[96];
    if (m_max > m_dev_blocks) {
        std::snprintf(text, sizeof text, "QMP Max Partitions %d out of range.", Signed(m_max));
        Raise(553, __LINE__, file, text);
    }
    const uint32_t offset = bbm::Required(*this, "QMP Data Offset", __LINE__, file);
    const uint64_t block_bytes = uint64_t{m_page_size + m_spare_size} * m_pages_per_blk;
    if (block_bytes == 0 || offset % block_bytes != 0) {
        Raise(553, __LINE__, file, "This algorithm only supports data beginning at a block offset.");
    }
    m_off = static_cast<uint32_t>(offset / block_bytes);

    if (m_capacity < m_max) {
        delete[] m_v21;
        m_capacity = 0;
        m_v21 = new (std::nothrow) bbm::PartitionSpan[m_max];
        if (m_v21 == nullptr) Raise(553, __LINE__, file, bbm::kMallocFailedText);
        m_capacity = m_max;
    }
    const char* names[3] = {"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length"};
    bbm::PartitionSettingsReader reader(*this, file);
    for (uint32_t j = 0; j < m_max; ++j) {
        uint32_t v[3];
        reader.RequiredSet(names, 3, j, v, __LINE__);
        bbm::PartitionSpan& s = m_v21[j];
        s.start = v[0];
        s.end = v[1];
        s.length = v[2];
        s.size = s.end - s.start + 1;
        s.used = s.start != NO_BLOCK;
        if (s.end != NO_BLOCK && s.end >= m_dev_blocks) {
            Raise(553, __LINE__, file, "Partition End Address exceeds device size.");
        }
    }
    // Past its reserve a partition's last data blocks would have no block.
    for (uint32_t j = 0; j < m_max; ++j) {
        const bbm::PartitionSpan& s = m_v21[j];
        if (s.used && m_off > 0 && int64_t{Signed(s.Reserve())} < int64_t{m_off}) {
            std::snprintf(text, sizeof text, "QMP Data Offset exceeds the reserve of partition %d.", Signed(j));
            Raise(553, __LINE__, file, text);
        }
    }
}

// Blocks before the offset out (twice, as the host has always seen it), then
// every block that holds no used partition's data, one commit.
void QmpV21Scheme::Select() const {
    bbm::SelectionWriter sel(*this);
    const uint32_t dev = m_dev_blocks;
    sel.Off(0, m_off < dev ? m_off : dev, false);
    uint32_t run = 0;
    for (uint32_t b = 0; b < dev; ++b) {
        bool data = false;
        for (uint32_t j = 0; j < m_max && !data && b >= m_off; ++j) {
            const bbm::PartitionSpan& p = m_v21[j];
            const int64_t first = int64_t{Signed(p.start)} + m_off;
            data = p.used && first <= b && b <= first + Signed(p.length) - 1;
        }
        if (data) {
            sel.Off(run, b, false);
            run = b + 1;
        }
    }
    sel.Off(run, dev, false);
    sel.Commit();
}

void QmpV21Scheme::Initialize() {
    BBMgr_Qualcomm::Initialize();
    // Every setting is read and checked before the selection changes.
    ReadTable();
    bbm::BuildMarkDescription(*this, m_mark, m_variant.mark, 64, bbm::Source::kHostMemory, SchemeFile());
    Select();
    m_maps.Ensure(*this, SchemeFile());
}

bool QmpV21Scheme::Listed(int s, uint32_t block) const { return bbm::CountListed(*this, s, block, block) != 0; }

bool QmpV21Scheme::OverReserve(const bbm::PartitionSpan& p, uint32_t bad) const {
    if (m_variant.signed_reserve) return Signed(bad - p.Reserve()) > 0;
    return bad > p.Reserve();
}

uint32_t QmpV21Scheme::NextUsed(uint32_t j) const {
    for (uint32_t k = j + 1; k < m_max; ++k) {
        if (m_v21[k].used) return k;
    }
    return m_max;
}

void QmpV21Scheme::MapOneToOne(int s, const bbm::PartitionSpan& p) {
    const uint32_t last = p.end < m_dev_blocks ? p.end : m_dev_blocks - 1;
    for (uint64_t l = p.start; l <= last; ++l) {
        const int64_t phys = static_cast<int64_t>(l) - m_off;
        const bool none = phys < int64_t{p.start} || Listed(s, static_cast<uint32_t>(phys));
        m_maps.Set(s, static_cast<uint32_t>(l), none ? NO_BLOCK : static_cast<uint32_t>(phys));
    }
}

void QmpV21Scheme::MapBlocks() {
    char line[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_maps.Clear(s);
        const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        uint32_t j = 0;
        if (m_variant.first_one_to_one) {
            if (m_v21[0].used) MapOneToOne(s, m_v21[0]);
            j = 1;
        }
        for (; j < m_max; ++j) {
            const bbm::PartitionSpan& p = m_v21[j];
            if (!p.used) continue;
            std::snprintf(line, sizeof line, m_variant.reserve_text, static_cast<int>(j), dut);
            bool reported = OverReserve(p, bbm::CountListed(*this, s, p.start, p.end));
            if (reported) m_stop.add(bbm::ReportSocketFailed(*this, s, line));
            if (m_variant.first_one_to_one && Listed(s, 7)) {
                char seven[48];
                std::snprintf(seven, sizeof seven, kBlock7Text, dut);
                m_stop.add(bbm::ReportSocketFailed(*this, s, seven));
            }
            Walk(s, j);
            // Data the walk found no block for is never programmed: the
            // socket fails even where the count check let it pass.
            if (!reported && DataWithoutBlock(s, p)) m_stop.add(bbm::ReportSocketFailed(*this, s, line));
        }
    }
}

bool QmpV21Scheme::DataWithoutBlock(int s, const bbm::PartitionSpan& p) const {
    const uint64_t first = uint64_t{p.start} + m_off;
    for (uint64_t l = first; l < first + p.length; ++l) {
        if (l >= m_dev_blocks || l > p.end || m_maps.Get(s, static_cast<uint32_t>(l)) == NO_BLOCK) return true;
    }
    return false;
}

void QmpV21Scheme::Walk(int s, uint32_t j) {
    const bbm::PartitionSpan& p = m_v21[j];
    if (p.start >= m_dev_blocks) return;
    const uint32_t last = p.end < m_dev_blocks ? p.end : m_dev_blocks - 1;
    uint32_t limit = last;
    const uint32_t next = NextUsed(j);
    if (next < m_max && m_v21[next].start - 1 < limit) limit = m_v21[next].start - 1;
    // Image blocks below Start + off have no block of this partition;
    // the data begins on the partition's first good block.
    const uint64_t first = uint64_t{p.start} + m_off;
    for (uint64_t l = p.start; l < first && l <= last; ++l) m_maps.Set(s, static_cast<uint32_t>(l), NO_BLOCK);
    if (first > last) return;
    bbm::SkipWalkForward(*this, s,
                         bbm::ForwardWalk{static_cast<uint32_t>(first), last, p.start, p.start,
                                          first + p.length, limit},
                         m_maps);
}
