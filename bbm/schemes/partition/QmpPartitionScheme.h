// The QMP partition pattern: up to 16 block partitions from mandatory
// settings, each partition's data on its own good blocks from its Start, the
// blocks without data taken out of the selection, and a special mark
// description. The registered members differ only by a QmpVariant.
#pragma once

#include <cstdint>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/schemes/partition/PartitionMarks.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

namespace bbm {

enum class QmpSelection : uint8_t {
    kRuns,                  // gaps, reserves and tails out, a commit per partition
    kRunsNoLastTailNoCommit,
    kDeselectAllThenData,   // no commit
};

enum class MarkLength : uint8_t {
    kSpare,       // the spare's bytes
    kFixed64,
    kByMainSize,  // 16, 64, 224 for 512, 2048, 4096 main bytes, else the spare's bytes
};

enum class MarkUse : uint8_t { kAlways, kSmallPages, kLargePages, kNever };

struct QmpVariant {
    const char* prefix;        // "QMP Partition": "<prefix> %d Start" etc.
    const char* reserve_text;  // partition index from 0, socket number
    QmpSelection selection;
    bool generic_checks;       // Start and Start + Length checked against the device first
    MarkRule mark;
    MarkLength mark_length;
    MarkUse mark_use;
    // The v2.1 members.
    bool signed_reserve = false;    // the reserve check signed: a Length over its Size fails
    bool first_one_to_one = false;  // partition 0 block for block; block 7 must be good
};

constexpr const char* kReserveSktText = "Not enough blocks in partition %d on SKT %d \n";
constexpr const char* kReserveDutText = "Not enough blocks in partition %d on DUT%d \n";

}  // namespace bbm

class QmpPartitionScheme : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t kPartitions = 16;

    QmpPartitionScheme(const BB_SCHEME_PARAMS& p, const bbm::QmpVariant& variant);
    ~QmpPartitionScheme() override;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    int BadBlocksReadNotify() override;
    int BB_InitialHandleBBMark() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    bool IsPartitionUsed(uint32_t index) const { return index < kPartitions && m_parts.part[index].used; }
    const bbm::PartitionTable& Partitions() const { return m_parts; }
    uint32_t BadCount(int s, uint32_t index) const { return m_bad_counts.n[s][index]; }
    const bbm::MarkDesc& Mark() const { return m_mark; }

protected:
    // The partition settings; a member that reads more extends it.
    virtual void ReadPartitionSettings();
    virtual void MapBlocks();

    const bbm::QmpVariant& m_variant;
    bbm::PartitionTable m_parts;
    bbm::PartitionBadCounts m_bad_counts;
    bbm::SocketSkipMaps m_maps;
    bbm::MarkDesc m_mark;
    // Set when the host answers a socket report with stop.
    bbm::FailTally m_stop;
};

// The constructor of a registered member: the class on its variant, given
// as the QmpVariant's fields.
#define BB_QMP_MEMBER(Class, ...)                                                 \
    namespace {                                                                   \
    const bbm::QmpVariant k##Class##Variant{__VA_ARGS__};                         \
    }                                                                             \
    Class::Class(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, k##Class##Variant) {}
