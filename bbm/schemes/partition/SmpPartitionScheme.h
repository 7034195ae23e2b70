// The SMP partition pattern: partitions given in pages, each partition's data
// on its own good blocks from its first block, its reserve at its end. The
// registered members differ by an SmpVariant: the partition limit, how the
// selection is taken, the boot copy of the OMAP member and the paired range
// of V21.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"

namespace bbm {

enum class SmpKind : uint8_t {
    kMaster,      // reserves and gaps out, a mark description
    kOmapBoot,    // partition 1 carries copies of the image's first block
    kNoOmapBoot,  // reserves out only
    kV21,         // the master with a paired range
};

struct SmpVariant {
    uint32_t max_parts;  // 28 or 16
    SmpKind kind;
};

}  // namespace bbm

class SmpPartitionScheme : public BBSkipBase {
public:
    SmpPartitionScheme(const BB_SCHEME_PARAMS& p, const bbm::SmpVariant& variant);
    ~SmpPartitionScheme() override;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int BB_InitialHandleBBMark() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    const bbm::PartitionTable& Partitions() const { return m_parts; }
    uint32_t BadCount(int s, uint32_t index) const { return m_bad_counts.n[s][index]; }

private:
    bool HasMark() const;
    void ReadPartitions();
    void Select();
    void CopyBootBlock();
    void MapBlocks();
    void MapPairs(int s, uint32_t j);

    const bbm::SmpVariant& m_variant;
    bbm::PartitionTable m_parts;
    bbm::PartitionBadCounts m_bad_counts;
    bbm::SocketSkipMaps m_maps;
    bbm::MarkDesc m_mark;
    bbm::FailTally m_stop;
    uint8_t* m_boot_blk_buf = nullptr;  // the host's work space
    uint32_t m_special_start = 0;
    uint32_t m_special_end = 0;
};

#define BB_SMP_MEMBER(Class, ...)                                                 \
    namespace {                                                                   \
    const bbm::SmpVariant k##Class##Variant{__VA_ARGS__};                         \
    }                                                                             \
    Class::Class(const BB_SCHEME_PARAMS& p) : SmpPartitionScheme(p, k##Class##Variant) {}
