#include "bbm/schemes/replacement/gbbm_partinfo.h"

#include <cstdio>

#include "bbm/common/BBSettings.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace gbbm {

namespace {
const char* const kFields[4] = {"Partition %d ID", "Partition %d Attribute", "Partition %d Start",
                                "Partition %d Length"};

void ReadOne(void* ctx, bbm::PartitionSettingsReader& reader, uint32_t i) {
    PartInfo& p = *static_cast<PartInfo*>(ctx);
    uint32_t* fields[4] = {p.id, p.attribute, p.start, p.length};
    for (int f = 0; f < 4; ++f) fields[f][i] = reader.Required(kFields[f], i + 1, __LINE__);
    dbgprintf(
        "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
        "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
        static_cast<int>(i), p.id[i], p.attribute[i], p.start[i], p.length[i]);
}
}  // namespace

void PartInfo::ReadUntilMissing(BadBlockMgr& mgr, const char* file) {
    bbm::PartitionSettingsReader reader(mgr, file);
    read = reader.UntilMissing(kMaxPartitions, ReadOne, this);
    if (read < kMaxPartitions) {
        char line[160];
        std::snprintf(line, sizeof line, "Partition info number is %d \n", static_cast<int>(read));
        mgr.FlashApi()->EvtLogPost(line);
        // With none read there is no last partition: zeros.
        const uint32_t k = read == 0 ? 0 : read - 1;
        const bool any = read != 0;
        std::snprintf(line, sizeof line,
                      "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                      static_cast<int>(read), any ? id[k] : 0u, any ? attribute[k] : 0u, any ? start[k] : 0u,
                      any ? length[k] : 0u);
        mgr.FlashApi()->EvtLogPost(line);
    }
    uint32_t n = 1;
    for (uint32_t i = 0; i < read; ++i)
        if (start[i] != 0 && length[i] != 0) ++n;
    num = static_cast<uint8_t>(n < read ? n : read);
    dbgprintf("m_partition_num = %d\n", static_cast<int>(num));
}

void PartInfo::WriteRecords(BadBlockMgr& mgr, uint8_t* table, const char* file) const {
    const uint64_t block_bytes = uint64_t{mgr.PagesPerBlk()} * mgr.MainBytes();
    for (uint32_t i = 0; i < num; ++i) {
        const bool bytes = bbm::Required(mgr, "Partition Table Format start size", __LINE__, file) != 0;
        uint8_t* rec = table + kPartitionRecordBytes * i;
        store_le32(rec, id[i]);
        store_le32(rec + 4, attribute[i]);
        store_le32(rec + 8, bytes ? static_cast<uint32_t>(start[i] / block_bytes) : start[i]);
        store_le32(rec + 12, bytes ? static_cast<uint32_t>(length[i] / block_bytes) : length[i]);
    }
}

}  // namespace gbbm
