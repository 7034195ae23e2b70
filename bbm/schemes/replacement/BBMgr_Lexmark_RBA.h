// Lexmark RBA: a reserved block area at the device end; the k-th bad block
// (ascending) is replaced by block Nx - k. Block 0 carries a header merged
// into page 0 and the table of (replacement, bad block) pairs in one page,
// each with a Hamming code and a CRC byte in its sector's spare. An earlier
// programming's table is read back instead of the factory marks.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

// ecc = (Y << 16) | X of the split-word Hamming code, crc = the low byte of
// the CRC-16 (0x8408 reflected, init 0xFFFF), both over the 512 bytes with
// every 4-byte group reversed.
void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc);

class BBMgrLexmarkRBA : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgrLexmarkRBA)
    explicit BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, 0) {}

    BB_REPLACEMENT_SCHEME_SLOTS
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint8_t** pages) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;
    int ErrorBitsAllowedPerSector(int block) override;
    int TotallyErrorBitsAllowedInBlock(int block) override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t flag);

    static constexpr uint32_t kMaxPairs = 64;  // what the read-back sees

    uint32_t TablePage() const { return m_mainarea_sz_bytes == 512 ? 30u : 63u; }
    // Byte of the table page where the pairs start.
    uint32_t PairsAt() const { return m_mainarea_sz_bytes == 512 ? 0u : 1024u; }
    // The most bad blocks a socket may have.
    uint32_t Limit() const;

private:
    void ReleaseOwned();
    void ReadSettings();
    // 32-bit field in the swap mode's byte order.
    void StoreField(uint8_t* p, uint32_t v) const;
    uint32_t LoadField(const uint8_t* p) const;
    void BuildTable(int s);
    void MergePage(int s, uint32_t page, const uint8_t* image);

    uint32_t m_dwRsvBlocks = 0;
    uint32_t m_dwRsvNextBlk = 0;
    uint32_t m_dwSwapMode = 2;
    bbm::DutPages m_pTableBuf;
    bbm::DutPages m_pRepBlk;  // LE32 per list entry
    uint32_t m_dwMfrID = 0;
    uint32_t m_dwDevID = 0;
    uint32_t m_dwTableOffset = 0;
    uint32_t m_dwTableOffsetSpare = 0;
    uint32_t m_dwTableRead[MAX_SOCKET_NUM] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t* m_BadBlockInfo_p = nullptr;
    bbm::DutPages m_pPageBuf;
    uint32_t m_dwMaxErrBitsPerBlock = 0xFFFFFFFFu;
    uint32_t m_dwNoErrBitsStart = 0;
    uint32_t m_dwNoErrBitsNum = 0;
    // Sockets with more bad blocks than the limit: image pages only.
    bool m_failed[MAX_SOCKET_NUM] = {false, false, false, false};
};
