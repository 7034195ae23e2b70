// The skip schemes for MLC devices: the plain skip, but some image pages are
// never programmed. Which ones is each scheme's page rule; reads see them all.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

namespace bbm {

struct MlcPageRule {
    // Pages of logical block 0 left out of program and verify (the target's
    // boot loader keeps them for itself).
    const uint32_t* block0_pages;
    uint32_t block0_page_count;
    // Programming leaves out every page whose image data is all 0xFF, so an
    // erased-looking page stays erased; verify still compares it.
    bool blank_pages;
};

}  // namespace bbm

class BBSkipMlc : public BBSkipBase {
public:
    BBSkipMlc(const BB_SCHEME_PARAMS& p, const bbm::MlcPageRule& rule);
    ~BBSkipMlc() override;

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;

private:
    bool LeftOut(uint32_t block, uint32_t page, const uint8_t* data) const;

    const bbm::MlcPageRule& m_rule;
    // One page of 0xFF bytes the image pages are compared with.
    bbm::SharedPage m_blank_page;
};
