#include "bbm/tables/ImxNfcTablePage.h"

#include <cstring>

#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/tables/Bbt2Map.h"

namespace bbm {

namespace {

constexpr uint8_t kMainHead[16] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8,
                                   0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr uint8_t kMirrorHead[16] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8,
                                     0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
constexpr uint8_t kValid[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

}  // namespace

void ImxNfcTablePage::Start(uint8_t* page, uint32_t bytes, Copy copy) {
    std::memset(page, 0xFF, bytes);
    std::memcpy(page + kSigAt, copy == Copy::kMain ? kMainHead : kMirrorHead, 16);
}

uint32_t ImxNfcTablePage::MarkBad(uint8_t* page, uint32_t b) {
    const uint32_t at = MapOffset(b / 4);
    Bbt2Map::Clear(page + at, b % 4);
    return at;
}

bool ImxNfcTablePage::SelfCheck(const uint8_t* page, uint32_t* index, uint8_t* written, uint8_t* computed) {
    uint8_t parity[9];
    ComputeNFC_ECC(page, parity, 0);
    for (uint32_t k = 0; k < 9; ++k) {
        if (parity[k] == page[kParityAt + k]) continue;
        *index = k;
        *written = page[kParityAt + k];
        *computed = parity[k];
        return false;
    }
    return true;
}

void ImxNfcTablePage::Seal(uint8_t* page, uint32_t bytes, bool width16, bool second_parity) {
    if (width16) {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            const uint8_t a = page[i];
            page[i] = page[i + 1];
            page[i + 1] = a;
        }
    }
    ComputeNFC_ECC(page, page + kParityAt, 0);
    if (second_parity) ComputeNFC_ECC(page, page + kSecondParityAt, kSecondSector);
}

void ImxNfcTablePage::Build(uint8_t* page, uint32_t bytes, Copy copy, const uint32_t* bad, uint32_t n, bool width16,
                            bool second_parity) {
    Start(page, bytes, copy);
    for (uint32_t i = 0; i < n; ++i) {
        if (bad[i] < kMaxBlocks) MarkBad(page, bad[i]);
    }
    Seal(page, bytes, width16, second_parity);
}

bool ImxNfcTablePage::Read(const uint8_t* words, uint32_t n_words, bool width16, uint8_t* out, uint32_t out_bytes) {
    std::memset(out, 0xFF, out_bytes);
    for (uint32_t w = 0; w < n_words; ++w) {
        if (width16) {
            if (2 * w + 1 >= out_bytes) break;
            out[2 * w] = words[2 * w + 1];
            out[2 * w + 1] = words[2 * w];
        } else {
            if (w >= out_bytes) break;
            out[w] = words[2 * w + 1];
        }
    }
    return out_bytes >= kSigAt + sizeof kValid && std::memcmp(out + kSigAt, kValid, sizeof kValid) == 0;
}

bool ImxNfcTablePage::Decode(const uint8_t* page, uint32_t page_bytes, uint32_t main_bytes, uint32_t dev,
                             uint32_t own_block, uint8_t* out_bits, int s) {
    bool own = false;
    for (uint32_t k = 0; k < main_bytes && k < kMaxBlocks / 4 && uint64_t{4} * k < dev; ++k) {
        const uint32_t at = MapOffset(k);
        if (at >= page_bytes) break;
        if (page[at] == 0xFF) continue;
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t b = 4 * k + j;
            // A device whose block count is no multiple of 4 has no block there.
            if (b >= dev || Bbt2Map::Get(page + at, j) != 0) continue;
            if (b == own_block) {
                own = true;
                continue;
            }
            out_bits[b] = static_cast<uint8_t>(out_bits[b] | (1u << s));
        }
    }
    return own;
}

}  // namespace bbm
