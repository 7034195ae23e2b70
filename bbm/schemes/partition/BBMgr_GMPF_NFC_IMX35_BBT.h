// The master of the i.MX NAND-controller family: tables in the table
// partition's top two blocks, read back at power-up.
#pragma once

#include "bbm/schemes/partition/ImxNfcScheme.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public ImxNfcScheme {
    BB_SCHEME_MEMBERS(BBMgr_GMPF_NFC_IMX35_BBT)
    explicit BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_PARAMS& p);
};
