/*
 * Logs the line, if given, before reporting the socket as a one-bit mask, and turns the host's 0
 * into true.
 */
#include "bbm/common/BBFailReport.h"

namespace bbm {

bool ReportSocketFailed(const BadBlockMgr& mgr, int s, const char* line, uint32_t addr, uint16_t data, int op) {
    FlashProgAPI* api = mgr.FlashApi();
    if (line != nullptr) api->EvtLogPost(line);
    const uint8_t mask = static_cast<uint8_t>(1u << s);
    return api->MisCompare(static_cast<AlgorithmTypes::DEV_OP_E>(op), mask, addr, data) == 0;
}

}  // namespace bbm
