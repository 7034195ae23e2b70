// The reworked i.MX member: tables always, the top four logical blocks of the
// table partition on the four highest good blocks, lines on the debug port.
#pragma once

#include "bbm/schemes/partition/ImxNfcScheme.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public ImxNfcScheme {
    BB_SCHEME_MEMBERS(BBMgr_GMPF_NFC_IMX25_BBT)
    explicit BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_PARAMS& p);
};
