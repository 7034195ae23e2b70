// HYUNDAI: image blocks at their own numbers; each bad user block replaced
// by a block taken downwards from the top of the reserved block area at the
// device end; the replacement list as a Bad Block Information page in page 0
// of the two table blocks D - 2 and D - 1, with a Hamming code in the spare.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"
#include "bbm/schemes/replacement/Rba4Lge.h"

class BBMgrHYUNDAI : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgrHYUNDAI)
    explicit BBMgrHYUNDAI(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0) {}

    BB_REPLACEMENT_SCHEME_SLOTS

    // The complemented pair-layout Hamming code of the 512 bytes in order.
    static void Calculate_ECC(const uint8_t* sector, uint8_t out[3]);

    uint32_t RbaStart() const { return m_usRBAStart; }
    uint32_t Capacity() const { return m_dwRsvAreaBlocks; }
    BB_RBA4LGE_MEMBERS

    uint32_t m_usRBAStart = 0;
    uint32_t m_dwRsvAreaBlocks = 0;
    uint32_t m_dwUserBlkStart = 0;
    uint32_t m_dwLastUserBlk = 0;
    bbm::DutPages m_pPageBuf;
    uint16_t m_dwBadBlkCnt[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    bbm::SocketBlockMaps m_pdwBlockMap;
    uint32_t m_dwTableLogBlk1 = 0;
    uint32_t m_dwTableLogBlk2 = 0;
};
