// RBALGE25: the HYUNDAI design for a device of more than 1985 blocks of
// 2048 + 64-byte pages: user blocks shifted up by one so that physical block
// 0 carries the one table page (logical 1976), the reserve fixed from block
// 1984 to the device end, 32-bit fields, and a BCH parity over GF(2^14) per
// 512-byte sector in the spare.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"
#include "bbm/schemes/replacement/Rba4Lge.h"

class BBMgrRBALGE25 : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgrRBALGE25)
    explicit BBMgrRBALGE25(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0) {}

    BB_REPLACEMENT_SCHEME_SLOTS

    static constexpr uint32_t kRbaStart = 1984;
    static constexpr uint32_t kTableLogBlk = 1976;
    static constexpr uint32_t kSignature = 0x8192A5A7u;

    // Parity of the 512-byte sector followed by nine 0xFF bytes.
    static void nand_calculate_ecc_BRCM_bch(const uint8_t* sector, uint8_t parity[7]);

    BB_RBA4LGE_MEMBERS

    uint32_t m_usRBAStart = kRbaStart;
    uint32_t m_dwRsvAreaBlocks = 0;
    uint32_t m_dwUserBlkStart = 1;
    uint32_t m_dwLastUserBlk = kRbaStart - 1;
    bbm::DutPages m_pPageBuf;
    uint32_t m_dwBadBlkCnt[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_dwReDirectBlkIdx[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    bbm::SocketBlockMaps m_pdwBlockMap;
    uint32_t m_dwTableLogBlk = kTableLogBlk;
};
