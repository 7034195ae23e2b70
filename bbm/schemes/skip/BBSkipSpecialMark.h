// The skip schemes whose factory bad-block mark is not the standard one: a
// mark description in host memory tells the core's scan which spare words
// to examine. Built once, at the first Initialize that gets through.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BBMarkDesc.h"

namespace bbm {

struct SpecialMarkRule {
    uint32_t entries;  // codes of the description, the end code included
    // Spare words that always hold the mark.
    const uint32_t* positions;
    uint32_t position_count;
    // The mandatory "Bad Block Marker Offset" names one more position, and on
    // a 16-bit bus "Bad Block Mark Masks" chooses which half of the word counts.
    bool offset_setting;
    bool wide_bus;  // 16-bit devices served
    // Built before the base Initialize, so a width error precedes any base error.
    bool before_base;
};

}  // namespace bbm

class BBSkipSpecialMark : public BBSkipBase {
public:
    BBSkipSpecialMark(const BB_SCHEME_PARAMS& p, const bbm::SpecialMarkRule& rule) : BBSkipBase(p), m_rule(rule) {}
    ~BBSkipSpecialMark() override;

    void Initialize() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

private:
    void BuildDescription();

    const bbm::SpecialMarkRule& m_rule;
    bbm::MarkDesc m_bb_mark_desc;
    uint8_t m_desc_done = 0;  // every code set
};
