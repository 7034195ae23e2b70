// The load-module configuration and algorithm signature sections. Both are
// constant-initialised so the module file carries their bytes.
#include <cstddef>
#include <cstdint>

#include "core/include/LoadModule.h"

namespace {

constexpr char kLmconTitle[] = "OSE load module";
constexpr char kLmconText[] =
    "OSE_LM_IDENTITY=9D2A57E1\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=9D2A57E1\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
constexpr uint32_t kLmconTextLen = sizeof(kLmconText) - 1;
static_assert(kLmconTextLen == 270, "configuration text length");

constexpr uint32_t kTitleOffset = 36;
constexpr uint32_t kTextOffset = 68;
constexpr uint32_t kTextArea = 0x1000;


constexpr void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

constexpr LmSectionLmcon build_lmcon() {
    LmSectionLmcon out{};
    put_be32(out.bytes + 0, kLmconMagic);
    put_be32(out.bytes + 4, kTextArea);
    put_be32(out.bytes + 8, kLmconTextLen);
    for (uint32_t i = 0; kLmconTitle[i] != 0; ++i) out.bytes[kTitleOffset + i] = static_cast<uint8_t>(kLmconTitle[i]);
    for (uint32_t i = 0; i < kLmconTextLen; ++i) out.bytes[kTextOffset + i] = static_cast<uint8_t>(kLmconText[i]);
    return out;
}

#if defined(__clang__)
#define NANDPROG_COMPILER_ID __VERSION__
#else
#define NANDPROG_COMPILER_ID "GCC " __VERSION__
#endif

constexpr char kSigTitle[] = "Quorvel Corporation Algorithm";
constexpr uint32_t kSigTitleField = 40;
constexpr char kSigOs[] = "OS=OSE 4.3.1\nCompiler=";
constexpr char kCompiler[] = NANDPROG_COMPILER_ID;
constexpr char kDate[] = __DATE__;  // "Mmm dd yyyy", day padded with a blank
constexpr char kTime[] = __TIME__;
constexpr char kSigTail[] =
    "\nEncryption=1\nSignature=1B41F75BF3D3291E1D6E9DEEB4407E3AD7FE59CA6C19DB53BDD45DEBA9";

constexpr LmSectionAlgoSig build_sig() {
    LmSectionAlgoSig out{};
    uint32_t n = 0;
    for (uint32_t i = 0; kSigTitle[i] != 0; ++i) out.bytes[n++] = static_cast<uint8_t>(kSigTitle[i]);
    n = kSigTitleField;
    // The whole text must leave at least one zero byte at the end.
    constexpr uint32_t kLimit = kAlgoSigSize - 1;
    auto put = [&](char c) {
        if (n < kLimit) out.bytes[n++] = static_cast<uint8_t>(c);
    };
    for (uint32_t i = 0; kSigOs[i] != 0; ++i) put(kSigOs[i]);
    // Room kept for the fixed lines after the compiler text.
    constexpr uint32_t kAfterCompiler = 1 + 10 + 20 + (sizeof(kSigTail) - 1);
    for (uint32_t i = 0; kCompiler[i] != 0 && n + kAfterCompiler < kLimit; ++i) {
        if (kCompiler[i] != '\n' && kCompiler[i] != '\r') put(kCompiler[i]);
    }
    for (const char c : "\nBuilddate=") {
        if (c != 0) put(c);
    }
    put(kDate[0]);
    put(kDate[1]);
    put(kDate[2]);
    put(' ');
    if (kDate[4] != ' ') put(kDate[4]);
    put(kDate[5]);
    for (uint32_t i = 6; kDate[i] != 0; ++i) put(kDate[i]);
    put(' ');
    for (uint32_t i = 0; kTime[i] != 0; ++i) put(kTime[i]);
    for (uint32_t i = 0; kSigTail[i] != 0; ++i) put(kSigTail[i]);
    return out;
}

}  // namespace

#define NANDPROG_RETAIN __attribute__((used, retain))

__attribute__((section(".lmcon"), aligned(4))) NANDPROG_RETAIN LmSectionLmcon lm_configuration = build_lmcon();
__attribute__((section(".algo_sig"), aligned(4))) NANDPROG_RETAIN extern const LmSectionAlgoSig lm_algo_signature =
    build_sig();
