#include "bbm/schemes/skip/BBSkipSpecialMark.h"

#include "bbm/common/BBSettings.h"

namespace {
constexpr const char* kOffsetName = "BB Marker Offset";
}  // namespace

BBSkipSpecialMark::~BBSkipSpecialMark() { m_bb_mark_desc.Release(*this); }

void BBSkipSpecialMark::Initialize() {
    if (m_rule.before_base) BuildDescription();
    BadBlockMgr::Initialize();
    if (!m_rule.before_base) BuildDescription();
}

void BBSkipSpecialMark::BuildDescription() {
    if (m_desc_done != 0) return;
    uint32_t offset = 0;
    uint32_t masks = 0;
    if (m_rule.offset_setting) {
        offset = bbm::Required(*this, "Bad Block Marker Offset", __LINE__, SchemeFile());
        masks = bbm::Optional(*this, "Bad Block Mark Masks", 0);
    }
    uint16_t code = kSpecialMarkLowAnd;
    if (m_dev_word_size == 2 && m_rule.wide_bus) {
        // Which half of the 16-bit word holds the mark; anything else would
        // examine no word at all and read every block as good.
        static const uint16_t kByMasks[] = {kSpecialMarkWordAnd, kSpecialMarkLowAnd, kSpecialMarkHighAnd};
        if (masks > 2) Raise(553, __LINE__, SchemeFile(), "Invalid setting for \"Bad Block Mark Masks\"");
        code = kByMasks[masks];
    } else if (m_dev_word_size != 1) {
        Raise(553, __LINE__, SchemeFile(), "device data width specified niether 16 nor 8!?");
    }

    m_bb_mark_desc.Create(*this, m_rule.entries, bbm::Source::kHostMemory);
    // An offset at or past the end code is refused rather than overwritten;
    // it is set first so that a refusal leaves the array untouched.
    if (m_rule.offset_setting) m_bb_mark_desc.Set(*this, offset, code, kOffsetName);
    for (uint32_t i = 0; i < m_rule.position_count; ++i) {
        m_bb_mark_desc.Set(*this, m_rule.positions[i], code, kOffsetName);
    }
    m_desc_done = 1;
}

int BBSkipSpecialMark::HasSpecialBBmark() { return m_desc_done != 0 ? 1 : 0; }

uint16_t* BBSkipSpecialMark::GetSpecialBBmark() { return m_desc_done != 0 ? m_bb_mark_desc.Codes() : nullptr; }
