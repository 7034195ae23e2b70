// The QMP partitions in their v2.1 form: the number of partitions is a
// setting, partitions are numbered from 0, and the image may hold whole
// blocks of other data before the partition data ("QMP Data Offset").
#pragma once

#include <cstdint>

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class QmpV21Scheme : public QmpPartitionScheme {
public:
    QmpV21Scheme(const BB_SCHEME_PARAMS& p, const bbm::QmpVariant& variant);
    ~QmpV21Scheme() override;

    void Initialize() override;

    uint32_t PartitionCount() const { return m_max; }
    const bbm::PartitionSpan& Partition(uint32_t j) const { return m_v21[j]; }
    // Image blocks ahead of the partition data.
    uint32_t OffsetBlocks() const { return m_off; }

protected:
    void MapBlocks() override;

private:
    void ReadTable();
    void Select() const;
    bool Listed(int s, uint32_t block) const;
    void MapOneToOne(int s, const bbm::PartitionSpan& p);
    bool OverReserve(const bbm::PartitionSpan& p, uint32_t bad) const;
    uint32_t NextUsed(uint32_t j) const;
    void Walk(int s, uint32_t j);
    bool DataWithoutBlock(int s, const bbm::PartitionSpan& p) const;

    bbm::PartitionSpan* m_v21 = nullptr;  // heap, m_capacity entries
    uint32_t m_capacity = 0;
    uint32_t m_max = 0;
    uint32_t m_off = 0;
};

// The constructor of a registered v2.1 member on its mark rule and knobs.
#define BB_QMP_V21_MEMBER(Class, mark_rule, signed_reserve_check, first_block_for_block)                       \
    namespace {                                                                                              \
    const bbm::QmpVariant k##Class##Variant = [] {                                                           \
        bbm::QmpVariant v{"QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false, mark_rule, \
                          bbm::MarkLength::kFixed64, bbm::MarkUse::kAlways};                                 \
        v.signed_reserve = signed_reserve_check;                                                             \
        v.first_one_to_one = first_block_for_block;                                                          \
        return v;                                                                                            \
    }();                                                                                                     \
    }                                                                                                        \
    Class::Class(const BB_SCHEME_PARAMS& p) : QmpV21Scheme(p, k##Class##Variant) {}
