/*
 * Registers scheme id 153 and filters the image pages on their way to programming, so that blank
 * ones reach no socket.
 */
#include "bbm/schemes/partition/BBMgr_SkipMPF_MLC.h"

BB_DEFINE_SCHEME(BBMgr_SkipMPF_MLC, 153, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC")
BB_QMP_MEMBER(BBMgr_SkipMPF_MLC, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kFixed64, bbm::MarkUse::kAlways)

namespace {

// True for n = 0 as well; one byte other than 0xFF ends the scan.
bool AllErased(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i] != 0xFF) return false;
    }
    return true;
}

}  // namespace

void BBMgr_SkipMPF_MLC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    mode = DATA_MODE_GANG;
    // An MLC page must not be programmed with all ones: it stays erased. A
    // verify still compares it.
    const uint32_t* op = m_flashapi_p->CurrentOpGet();
    // With no current operation, or any other than programming, the page goes out unchanged.
    if (op == nullptr || op[0] != AlgorithmTypes::DEV_OP_PROGRAM) return;
    // In gang mode pointer[0] stands for the sockets' common page, so one test decides for all of
    // them.
    if (pointer[0] == nullptr || !AllErased(pointer[0], m_page_sz_bytes)) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}
