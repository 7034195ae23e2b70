// The Generic MPF partitions with the U-Boot bad-block table: the main table
// in page 0 of the last block, the mirror in page 0 of the block before, both
// blocks fixed; factory bad blocks found by a page check of three bytes.
#pragma once

#include <cstdint>

#include "bbm/schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
    BB_SCHEME_MEMBERS(BBMgr_MPF_Uboot)
    explicit BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_InitialHandleBBMark() override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;

    virtual void GetBlankPage(DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]);
    virtual void GetBBTable(int type, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]);
    virtual void GenerateBBTable(int type, uint8_t* page, const BadBlkEntry* list, uint32_t count);
    virtual void InsertECCInPage(uint8_t* page);
    virtual void PopulateSubPageBuffer(uint32_t i, const uint8_t* page, uint8_t* message);
    virtual void CopyECCToPageBuffer(uint32_t i, uint8_t* page, const uint8_t* parity);
    virtual void RearrangePageBuffer(uint8_t* page);

private:
    void ReleaseOwned();

    uint8_t* m_blank = nullptr;
    uint8_t* m_page[MAX_SOCKET_NUM] = {};
    uint16_t* m_expected = nullptr;
    uint16_t* m_mask = nullptr;
    uint8_t* m_bad_info = nullptr;  // per block the sockets whose page check failed
};
