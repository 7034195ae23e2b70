// Skip_MX51: the MX31 boot area on 4096 + 224-byte pages in 538-byte units
// with a 14-byte BCH code, four fixed fields, and a BADT page: page 0 of the
// block the structure's last used entry names receives each socket's list of
// bad blocks.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/boot/MxBootMaps.h"

class BBMgr_Skip_MX51 : public bbm::MxBootScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MX51)
    explicit BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    // The logical block whose page 0 is the BADT page; NO_BLOCK for none.
    uint32_t BadtBlock() const { return m_badt_block; }

private:
    void ReleaseOwned();
    void FinishCopy(int s, uint8_t* copy, bbm::FailTally& tally) override;
    void BuildBadtPage(int s, uint8_t* page) const;

    bbm::MarkDesc m_desc;
    uint32_t m_badt_block = NO_BLOCK;
    uint8_t m_badt_sig[4] = {};                 // the image's first bytes of the BADT page
    uint8_t m_badt_ok[MAX_SOCKET_NUM] = {};     // the socket's signature check passed
    bbm::DutPages m_pages;
};
