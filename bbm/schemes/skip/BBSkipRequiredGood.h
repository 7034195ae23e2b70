// The skip schemes with a required-good area: a bad block inside the area is
// not listed but fails its socket as soon as it is reported. Large-page
// devices only.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

namespace bbm {

struct RequiredGoodRule {
    const char* class_name;  // named by the debug line of an area block
    // The area from the two "Required good block area" settings, both
    // mandatory; otherwise the fixed area below.
    bool from_settings;
    uint32_t start;
    uint32_t blocks;
};

// The one spare size these schemes serve: 553 naming the scheme otherwise.
void RequireLargePageSpare(const BadBlockMgr& mgr, uint16_t line);

}  // namespace bbm

class BBSkipRequiredGood : public BBSkipBase {
public:
    BBSkipRequiredGood(const BB_SCHEME_PARAMS& p, const bbm::RequiredGoodRule& rule)
        : BBSkipBase(p), m_rule(rule) {}

    void Initialize() override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;

private:
    const bbm::RequiredGoodRule& m_rule;
    uint32_t m_good_area_start = 0;
    uint32_t m_good_area_blocks = 0;
};
