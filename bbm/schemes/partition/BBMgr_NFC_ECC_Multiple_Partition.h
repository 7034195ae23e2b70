// The generic multiple-partition scheme with its own 64-entry mark
// description (spare bytes 0 and 53) on every page size, and bad blocks
// filled with zeros.
#pragma once

#include "bbm/common/BBMarkDesc.h"
#include "bbm/schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
    BB_SCHEME_MEMBERS(BBMgr_NFC_ECC_Multiple_Parition)
    explicit BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& p);

    int FillBadBlocksWithZeros() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    const bbm::MarkDesc& NfcMark() const { return m_nfc_mark; }

private:
    void ReleaseOwned();

    bbm::MarkDesc m_nfc_mark;
};
