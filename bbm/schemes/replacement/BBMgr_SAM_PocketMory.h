// Samsung PocketMory: seven operator areas per bank (one, two or four banks):
// a TOC, a pair area, two data areas whose bad blocks are replaced from the
// VFS reserved area, a four-unit area carrying the VFL context, and plain
// areas. Per socket a logical-to-physical map, one VFL context page per bank
// and a unit-state page, every generated page with a 53-bit BCH parity per
// 512-byte sector in the spare.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_SAMSUNG_Pocketmory)
    explicit BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0) {}

    BB_REPLACEMENT_SCHEME_SLOTS

    static constexpr uint32_t kAreas = 7;
    static constexpr uint32_t kCxtBytes = 2012;
    static constexpr uint32_t kListEntries = 800;
    static constexpr uint32_t kUnitStatePage = 126;
    static constexpr uint32_t kParityBytes = 7;
    // VFL context offsets.
    static constexpr uint32_t kCxtCurrentUnit = 140;
    static constexpr uint32_t kCxtBadCount = 144;
    static constexpr uint32_t kCxtBadCountHalf = 150;
    static constexpr uint32_t kCxtList = 152;
    static constexpr uint32_t kCxtBitmap = 1752;
    static constexpr uint32_t kCxtUnits = 2008;

    // The 53-bit parity of len bytes, x^52 at bit 7 of byte 0 (bits 2..0 of
    // byte 6 zero).
    static void enc_reg(const uint8_t* data, uint32_t len, uint8_t parity[kParityBytes]);
    // t(x) x^53 mod g(x) in the parity's alignment.
    static void enc_mult(uint8_t t, uint8_t out[kParityBytes]);
    // Spare bytes of a generated page from its main bytes; flag 1 for the
    // VFL context page, 0 for the unit-state page.
    void MakeSpareData(const uint8_t* main, uint8_t* spare, uint32_t flag) const;
    // 1 when the block is not listed bad on the socket.
    int CheckInitialBad(uint32_t block, int s) const;

    uint32_t Banks() const { return m_dwTotBankNum; }
    // The context of socket s and bank b, as the page carries it (little-endian).
    const uint8_t* Context(int s, uint32_t b) const { return m_pVFLCxt[b].Page(s); }

private:
    void ReleaseOwned();
    void ReadSettings();
    void CheckLayout();
    void SelectBlocks();
    void MakeVFLCxtLs(int s, uint32_t b, bbm::FailTally& tally);
    void MapBlocks(bbm::FailTally& tally);
    void Replace(int s, uint32_t start, uint32_t length);
    bool Bad(int s, uint32_t block) const { return CheckInitialBad(block, s) == 0; }
    uint64_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }

    uint32_t m_dwPad[kAreas] = {};
    bbm::SocketBlockMaps m_pdwBlockMap;
    bbm::DutPages m_pPageBuf;
    bbm::SharedPage m_pBlankPage;
    uint32_t m_dwAreaStart[kAreas] = {};
    uint32_t m_dwAreaEnd[kAreas] = {};
    uint32_t m_dwAreaLength[kAreas] = {};
    uint32_t m_dwAreaOption[kAreas] = {};
    bbm::DutPages m_pVFLCxt[4];  // per bank, one context per socket
    uint32_t m_dwBankPhyStart[4] = {};
    uint32_t m_dwBankLogStart[4] = {};
    uint32_t m_dwTotBankNum = 1;
    uint32_t m_dwPlanes = 1;   // A
    uint32_t m_dwDivisor = 1;  // F
    const char* m_pszAreaLengthName[kAreas] = {};
    const char* m_pszAreaStartName[kAreas] = {};
    const char* m_pszAreaEndName[kAreas] = {};
    const char* m_pszAreaOptionName[kAreas] = {};
};
