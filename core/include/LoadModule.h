// The load-module entry symbols the platform's loader and tests reach.
#pragma once

#include <cstdint>

constexpr uint32_t kLmconSize = 4164;
constexpr uint32_t kAlgoSigSize = 1052;
constexpr uint32_t kLmconMagic = 0x2BAD4ADA;

extern "C" void lm_alg_main();
struct LmSectionLmcon {
    uint8_t bytes[kLmconSize];
};
struct LmSectionAlgoSig {
    uint8_t bytes[kAlgoSigSize];
};
// Writable: the loader fills in the section's own address at offset 20.
extern LmSectionLmcon lm_configuration;
extern const LmSectionAlgoSig lm_algo_signature;

// Read-only view of the module object buffer for reports and tests.
uint32_t lm_buffer_live_elements();
