// Motorola NAND: good data blocks stay at their own address, each bad data
// block is replaced by a good block of the reserve above the data area, and
// five table blocks in the five highest good blocks of each socket carry a
// two-bit bad-block table (NFI, BBT0, BBT1) and a 16-bit replacement map
// (BBM0, BBM1), with a word-wise Hamming code and a marker in the spare.
#pragma once

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/table_page/TablePageScheme.h"

// The 3-byte Hamming code of 512 bytes read as 256 16-bit words (word i =
// byte 2i + 256 * byte 2i+1 on an 8-bit device, the other way round on a
// 16-bit one): [y3 y2 y1 y0 CP6 CP4 CP2 CP0] [x3 x2 x1 x0 CP7 CP5 CP3 CP1]
// [x7 x6 x5 x4 y7 y6 y5 y4], not complemented.
void ECC_Hamming_3BYTE(const uint8_t* data512, uint32_t word_bytes, uint8_t out[3]);

class BBMgr_Motorola_NAND : public bbm::TablePageScheme<BBSkipBase> {
    BB_SCHEME_MEMBERS(BBMgr_Motorola_NAND)
    using TablePageScheme::TablePageScheme;

    void Initialize() override;
    int BadBlocksReadNotify() override;
    // Data blocks in place or on their replacement, then the table blocks.
    using BBSkipBase::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    int HasSpecialBBmark() override { return 1; }
    uint16_t* GetSpecialBBmark() override { return m_mark.Codes(); }

    virtual void MapTableGenerate(bbm::FailTally& tally);
    virtual uint32_t FindReplacement(uint32_t block, uint32_t position, int s);
    virtual void UPDATE_BBT(uint32_t block, int s);
    virtual void UPDATE_BBM(uint32_t block, uint32_t replacement, int s);
    virtual void InsertTableMarker(uint8_t* page, uint32_t table);

    // Table blocks, counted from the first: NFI, BBT0, BBT1, BBM0, BBM1.
    static constexpr uint32_t kTables = 5;
    uint32_t BbtPages() const { return m_bbt_pages; }
    uint32_t BbmPages() const { return m_bbm_pages; }
    const uint8_t* BbtBuffer(int s) const { return m_bbt.Page(s); }
    const uint8_t* BbmBuffer(int s) const { return m_bbm.Page(s); }

protected:
    bool OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) override;

private:
    void ReleaseOwned();
    // The first table block's logical number (img - max - 5).
    uint32_t FirstTableLogical() const { return m_logical_blocks - kTables; }
    uint32_t ReserveBase() const { return m_dev_blocks - m_blk_bad_max - kTables; }
    void InsertCodes(uint8_t* page) const;

    uint32_t m_logical_blocks = m_img_blocks > m_blk_bad_max ? m_img_blocks - m_blk_bad_max : 0;
    uint32_t m_bbt_pages = 0;
    uint32_t m_bbm_pages = 0;
    uint32_t m_marker_len = 4;
    // R = m_dev_blocks - m_blk_bad_max - 1
    uint32_t m_last_data = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max - 1 : 0;
    bbm::SharedPage m_blank;
    bbm::DutPages m_bbt;
    bbm::DutPages m_bbm;
    bbm::MarkDesc m_mark;
};
