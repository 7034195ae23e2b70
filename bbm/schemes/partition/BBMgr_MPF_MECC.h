// The i.MX family member with the Hamming code: refused where it would have
// to write table pages, the master without tables otherwise.
#pragma once

#include <cstdint>

#include "bbm/schemes/partition/ImxNfcScheme.h"

class BBMgr_MPF_MECC : public ImxNfcScheme {
    BB_SCHEME_MEMBERS(BBMgr_MPF_MECC)
    explicit BBMgr_MPF_MECC(const BB_SCHEME_PARAMS& p);

    // The EccGen3 code of the 512 bytes at the page start (whatever the
    // offset), split-word layout complemented: out[0..1] the x-word and
    // out[2..3] the y-word, high bytes first. Writes these four bytes only.
    static void ComputeECC_V1(const uint8_t* page, uint8_t* out, int offset);
};
