// The spare bytes of the pages the MediaTek schemes generate: each sector's
// code, a sum over the spare (normal form) or a value (pattern form). Every
// spare byte the form does not name keeps the image's value.
#pragma once

#include <cstdint>

namespace bbm {

enum class MtkForm : uint8_t { kNormal, kPattern };
// kMtk: the MTK spare layout; kEcc2: the MTK ECC2 spare layout.
enum class MtkLayout : uint8_t { kMtk, kEcc2 };

// Who writes the layout: the File Trans / FDM 4.5 schemes, or the WCT
// schemes (whose pattern form codes all four sectors, and carries no value
// with FMD5).
struct MtkVariant {
    enum Kind : uint8_t { kFileTrans, kWct };
    Kind kind = kFileTrans;
    bool fmd5 = false;

    static MtkVariant FileTrans() { return MtkVariant{}; }
    static MtkVariant Wct(bool fmd5) { return MtkVariant{kWct, fmd5}; }
};

// The page the layout is written for.
struct MtkSparePage {
    const uint8_t* main;
    uint8_t* spare;
    uint32_t page_words;   // main-area device words (m_page_size)
    uint32_t main_bytes;
    uint32_t spare_bytes;
};

class MtkSpare {
public:
    // The four-sector forms are those of a 2048 main area: counted in device
    // words for the File Trans schemes, in bytes for WCT. `value` goes into
    // the pattern form of the MTK layout only.
    static void Write(MtkForm form, MtkVariant variant, MtkLayout layout, const MtkSparePage& page,
                      uint32_t value = 0);

    // Sum mod 2^16 of the spare's little-endian words but the last, stored in the last.
    static void StoreSum(uint8_t* spare, uint32_t spare_bytes);

private:
    static void WriteMtk(MtkForm form, MtkVariant variant, bool four, const MtkSparePage& page, uint32_t value);
    static void WriteEcc2(MtkForm form, MtkVariant variant, bool four, const MtkSparePage& page);
};

}  // namespace bbm
