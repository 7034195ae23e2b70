// The map code's symbols against libfec's encoder with the same field, roots
// and padding, on random units from fixed seeds.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

extern "C" {
#include <fec.h>
}

#include "bbm/schemes/partition/MixedStyleMap.h"

namespace {

struct FecFree {
    void operator()(void* rs) const { free_rs_int(rs); }
};

TEST(MixedStyleRsOracle, SymbolsAgainstLibfec) {
    std::unique_ptr<void, FecFree> fec(init_rs_int(10, 0x409, 1, 1, 8, 503));
    ASSERT_NE(fec, nullptr);
    std::mt19937 gen(156);
    for (int rep = 0; rep < 60; ++rep) {
        std::vector<uint8_t> unit(512);
        for (auto& b : unit) b = rep == 0 ? 0xFF : rep == 1 ? 0 : static_cast<uint8_t>(gen());
        std::vector<unsigned> data(unit.begin(), unit.end());
        std::vector<unsigned> parity(8);
        encode_rs_int(fec.get(), data.data(), parity.data());
        uint16_t r[8];
        mixed_style::RsSymbols(unit.data(), r);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(unsigned{r[7 - i]}, parity[i]) << "rep " << rep << " i " << i;
    }
}

}  // namespace
