#include "bbm/schemes/partition/MixedStyleMap.h"

#include <cstring>

#include "bbm/codes/Rs.h"
#include "bbm/tables/Bbt2Map.h"
#include "bbm/tables/SectorLayout528.h"

namespace {

// Built once, on first use: the field, roots alpha^1..alpha^8 and the table rows.
const Rs& Code() {
    static const Rs rs = [] {
        Rs r;
        r.Init(10, 0x409, 1, 8);
        return r;
    }();
    return rs;
}

constexpr uint32_t kSignatureOffset = 514;
constexpr uint32_t kParityOffset = 518;
const uint8_t kBbt0[4] = {0x42, 0x62, 0x74, 0x30};
const uint8_t kTbb1[4] = {0x31, 0x74, 0x62, 0x42};

using Layout = bbm::SectorLayout528;

bool SignatureOk(const uint8_t* unit) {
    return std::memcmp(unit + kSignatureOffset, kBbt0, 4) == 0 || std::memcmp(unit + kSignatureOffset, kTbb1, 4) == 0;
}

bool ParityOk(const uint8_t* unit) {
    uint8_t parity[mixed_style::kParityBytes];
    mixed_style::RsParity(unit, parity);
    return std::memcmp(unit + kParityOffset, parity, sizeof parity) == 0;
}

}  // namespace

BinaryGaloisField::BinaryGaloisField() { Code(); }

uint32_t BinaryGaloisField::Multiply(uint32_t a, uint32_t b) const { return Code().Mul(a & 0x3FF, b & 0x3FF); }

uint32_t BinaryGaloisField::AlphaFromIndex(uint32_t i) const { return Code().Alpha(i); }

int BinaryGaloisField::Order(int32_t v) {
    if (v < 0) return 31;
    int order = -1;
    for (uint32_t u = static_cast<uint32_t>(v); u != 0; u >>= 1) ++order;
    return order;
}

namespace mixed_style {

void RsSymbols(const uint8_t* data, uint16_t r[8]) {
    const Rs& rs = Code();
    Rs::State s;
    rs.Begin(s);
    for (uint32_t i = 0; i < Layout::kDataBytes; ++i) rs.Feed(s, data[i]);
    for (int i = 0; i < 8; ++i) r[i] = static_cast<uint16_t>(rs.Coef(s, i));
}

void RsParity(const uint8_t* data, uint8_t out[kParityBytes]) {
    uint16_t r[8];
    RsSymbols(data, r);
    uint32_t acc = 0;
    int bits = 0;
    uint32_t o = 0;
    for (int i = 0; i < 8; ++i) {
        acc |= uint32_t{r[i]} << bits;
        bits += 10;
        while (bits >= 8) {
            out[o++] = static_cast<uint8_t>(acc);
            acc >>= 8;
            bits -= 8;
        }
    }
}

uint32_t MapGeometry::PagesPerBlock() const {
    const uint64_t per_page = uint64_t{4} * main_bytes;
    return per_page == 0 ? 0 : static_cast<uint32_t>((uint64_t{blocks} + per_page - 1) / per_page);
}

bool BuildMapPage(uint8_t* page, const MapGeometry& g, uint32_t p, uint32_t table_block, const uint32_t* bad,
                  size_t bad_count) {
    if (g.units == 0 || p >= g.PagesPerBlock()) return false;
    std::memcpy(Layout::Unit(page, 0) + kSignatureOffset, table_block + 1 == g.blocks ? kBbt0 : kTbb1, 4);
    for (uint32_t j = 0; j < g.units; ++j) {
        uint8_t* unit = Layout::Unit(page, j);
        std::memset(unit, 0xFF, Layout::kDataBytes);
        if (j == 1) unit[512] = 0x01;
        const uint64_t first = g.UnitStart(p, j);
        if (first < g.blocks) {
            for (size_t k = 0; k < bad_count; ++k) {
                if (bad[k] >= first && bad[k] < first + kBlocksPerUnit && bad[k] < g.blocks) {
                    bbm::Bbt2Map::Clear(unit, static_cast<uint32_t>(bad[k] - first));
                }
            }
        }
        RsParity(unit, unit + kParityOffset);
    }
    return true;
}

bool ReadMapPage(const uint8_t* page, const MapGeometry& g, uint32_t p, uint8_t* info, uint8_t mark_bit) {
    if (g.units == 0 || p >= g.PagesPerBlock()) return false;
    if (!SignatureOk(Layout::Unit(page, 0))) return false;
    uint32_t read_units = 0;
    for (uint32_t j = 0; j < g.units && g.UnitStart(p, j) < g.blocks; ++j) {
        if (!ParityOk(Layout::Unit(page, j))) return false;
        ++read_units;
    }
    for (uint32_t j = 0; j < read_units; ++j) {
        const uint8_t* unit = Layout::Unit(page, j);
        const uint64_t first = g.UnitStart(p, j);
        for (uint32_t k = 0; k < kBlocksPerUnit && first + k < g.blocks; ++k) {
            if (bbm::Bbt2Map::Get(unit, k) != 3u) info[first + k] = static_cast<uint8_t>(info[first + k] | mark_bit);
        }
    }
    return true;
}

}  // namespace mixed_style
