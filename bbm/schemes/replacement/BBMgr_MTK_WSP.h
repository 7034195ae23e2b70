// WSP NAND training: user blocks at their own numbers, each bad user block
// replaced by the next free block of the reserved block area (RBA) at the
// device end, and two table blocks (the two highest good blocks) whose pages
// carry the next free RBA block, the BitMaskTable of good user blocks and the
// BadBlkTable, each page with a 22-bit parity per 256 bytes in the spare.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_MTK_WSP)
    using BadBlockMgr::BadBlockMgr;

    BB_REPLACEMENT_SCHEME_SLOTS
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void NewImageDataNotify() override {}
    virtual bool CalculateReplacementBlks();

    // The parity words of each 256-byte chunk of the first 2048 main bytes
    // into the spare at 8, 12, 24, 28, 40, 44, 56, 60 (chunks that fit).
    void UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare) const;
    // Bit i (i < 11) = XOR of the chunk's bits whose index has bit i set
    // (odd word) or clear (even word); index = 8 * byte + bit.
    static uint16_t calculate_ecc1(const uint8_t* chunk256);
    static uint16_t calculate_ecc2(const uint8_t* chunk256);

    uint32_t RbaStart() const { return m_usRBAStartNo; }
    uint32_t UserBlocks() const { return m_dwUserBlocks; }
    uint32_t NextRba(int s) const { return m_dwNextRBABlk[s]; }
    uint32_t TableBlock(int s, int k) const { return m_dwTableBlk[s][k]; }
    const uint8_t* BitMask(int s) const { return m_pBitMaskTable.Page(s); }
    const uint8_t* BadTable(int s) const { return m_pBadBlkTable.Page(s); }

private:
    void ReleaseOwned();
    // Pages 0, 3 and the BadBlkTable pages carry content of their own.
    bool IsTablePage(uint32_t page) const;
    void TableContent(int s, uint32_t page, uint8_t* buf) const;

    uint8_t m_ucDataWidth = m_data_width;
    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_usUBAStartNo = 0;
    uint32_t m_usBitMaskSize = 0;
    uint32_t m_usBBTSize = 0;
    uint32_t m_dwPageBytes = 0;
    uint32_t m_dwNextRBABlk[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    uint32_t m_dwUserBlocks = 0;
    bbm::DutPages m_pBadBlkTable;
    bbm::DutPages m_pBitMaskTable;
    bbm::DutPages m_pPageBuf;
    uint32_t m_dwTableBlk[MAX_SOCKET_NUM][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const char* m_unlocked_start_name = "Unlocked area: Start block";
    const char* m_bbt_size_name = "Bad Block Table Size";
    const char* m_bitmask_size_name = "Bit Mask Table Size";
};
