#include "bbm/schemes/skip/BBMgr_Block0OnlyType.h"

#include "bbm/common/BBSelect.h"

BB_DEFINE_SCHEME(BBMgr_Block0OnlyType, 209, "Block 0 Only", "..\\BBMgr_Block0OnlyType")

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

void BBMgr_Block0OnlyType::Initialize() {
    BBMgr_Skip::Initialize();
    // Every block but 0 leaves the program selection, the last device block
    // included; erase keeps the user's selection.
    bbm::SelectRange(*this, bbm::kSelectProgram, 0, 0, true);
    bbm::SelectRange(*this, bbm::kSelectProgram, 1, m_dev_blocks - 1, false);
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
