#include "bbm/schemes/partition/BBMgr_NFC_ECC_Multiple_Partition.h"

BB_DEFINE_SCHEME(BBMgr_NFC_ECC_Multiple_Parition, 129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition")

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& p) : BBMgr_GenericMPF(p) {
    bbm::BuildMarkDescription(*this, m_nfc_mark, bbm::MarkRule::kFixedNfc, 0, bbm::Source::kHeap, kFile);
}

void BBMgr_NFC_ECC_Multiple_Parition::ReleaseOwned() { m_nfc_mark.Release(*this); }

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }

int BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_nfc_mark.Codes(); }
