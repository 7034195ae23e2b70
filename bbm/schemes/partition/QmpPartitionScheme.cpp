#include "bbm/schemes/partition/QmpPartitionScheme.h"

#include "bbm/schemes/partition/SelectionWriter.h"

QmpPartitionScheme::QmpPartitionScheme(const BB_SCHEME_PARAMS& p, const bbm::QmpVariant& variant)
    : BBMgr_Qualcomm(p), m_variant(variant) {}

QmpPartitionScheme::~QmpPartitionScheme() { m_mark.Release(*this); }

void QmpPartitionScheme::ReadPartitionSettings() {
    bbm::ReadBlockPartitions(*this, m_variant.prefix, kPartitions, m_parts, SchemeFile());
}

void QmpPartitionScheme::Initialize() {
    BBMgr_Qualcomm::Initialize();
    ReadPartitionSettings();
    bbm::PartitionRules rules;
    rules.generic_start_length = m_variant.generic_checks;
    bbm::ValidatePartitions(*this, m_parts, rules, SchemeFile());

    bbm::SelectionWriter sel(*this);
    switch (m_variant.selection) {
        case bbm::QmpSelection::kRuns:
            sel.QmpRuns(m_parts);
            break;
        case bbm::QmpSelection::kRunsNoLastTailNoCommit:
            sel.QmpRuns(m_parts, false, false);
            break;
        case bbm::QmpSelection::kDeselectAllThenData:
            sel.DeselectAllThenData(m_parts);
            break;
    }

    m_maps.Ensure(*this, SchemeFile());

    uint32_t entries = m_spare_sz_bytes;
    if (m_variant.mark_length == bbm::MarkLength::kFixed64) entries = 64;
    if (m_variant.mark_length == bbm::MarkLength::kByMainSize) {
        if (m_mainarea_sz_bytes == 512) entries = 16;
        if (m_mainarea_sz_bytes == 2048) entries = 64;
        if (m_mainarea_sz_bytes == 4096) entries = 224;
    }
    if (m_variant.mark_use == bbm::MarkUse::kNever) return;
    bbm::BuildMarkDescription(*this, m_mark, m_variant.mark, entries, bbm::Source::kHostMemory, SchemeFile());
}

void QmpPartitionScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_maps.Translate(logical, physical);
}

uint32_t QmpPartitionScheme::NumBlocksProgGet() { return m_dev_blocks; }

void QmpPartitionScheme::MapBlocks() {
    bbm::MapPartitionsForward(*this, m_parts, m_variant.reserve_text, m_maps, m_bad_counts, m_stop);
}

int QmpPartitionScheme::BadBlocksReadNotify() {
    const int base = BBMgr_Qualcomm::BadBlocksReadNotify();
    if (base == 0) MapBlocks();
    // Every socket is mapped and reported before a stop takes effect.
    const int result = base != 0 ? base : m_stop.result;
    m_stop.result = 0;
    return result;
}

int QmpPartitionScheme::BB_InitialHandleBBMark() {
    m_stop.result = 0;
    return BBMgr_Qualcomm::BB_InitialHandleBBMark();
}

int QmpPartitionScheme::HasSpecialBBmark() {
    switch (m_variant.mark_use) {
        case bbm::MarkUse::kSmallPages:
            return m_page_size <= 512 ? 1 : 0;
        case bbm::MarkUse::kLargePages:
            return m_page_size > 512 ? 1 : 0;
        case bbm::MarkUse::kNever:
            return 0;
        case bbm::MarkUse::kAlways:
            break;
    }
    return 1;
}

uint16_t* QmpPartitionScheme::GetSpecialBBmark() { return m_mark.Codes(); }
