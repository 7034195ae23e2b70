#include "bbm/codes/HammingParts.h"

#include "core/include/ByteOrder.h"

namespace {

inline uint32_t Parity64(uint64_t v) {
    return static_cast<uint32_t>(__builtin_parityll(v));
}

// Up to this many 8-byte words go through the word-parallel form.
constexpr uint32_t kMaxWords = 128;

}  // namespace

HammingParts::HammingParts(const uint8_t* data, uint32_t n) {
    if (n % 8 != 0 || n / 8 > kMaxWords) {
        uint32_t acc = 0;
        uint8_t c = 0;
        for (uint32_t i = 0; i < n; ++i) {
            acc ^= i & (0u - Parity8(data[i]));
            c = static_cast<uint8_t>(c ^ data[i]);
        }
        lines = acc;
        col = c;
        parity = Parity8(c) != 0;
        return;
    }
    // Words of 8 bytes, byte q of a word at bits 8q..8q+7 (little-endian
    // assembly, so the result does not depend on the host's byte order).
    // Index bits 0..2 select the byte inside a word; the word-index bits come
    // from a butterfly: at each level the odd entries add to that bit's
    // accumulator and neighbours merge, 2 XORs per word in all.
    uint64_t level[kMaxWords / 2];
    const uint32_t words = n / 8;
    uint64_t acc[8] = {};
    uint32_t count = 0;
    for (uint32_t j = 0; j + 1 < words; j += 2) {
        const uint64_t a = load_le64(data + 8 * j);
        const uint64_t b = load_le64(data + 8 * j + 8);
        acc[0] ^= b;
        level[count++] = a ^ b;
    }
    if (words % 2 != 0) {
        level[count++] = load_le64(data + 8 * (words - 1));
    }
    int bit = 1;
    while (count > 1) {
        uint32_t next = 0;
        for (uint32_t j = 0; j + 1 < count; j += 2) {
            acc[bit] ^= level[j + 1];
            level[next++] = level[j] ^ level[j + 1];
        }
        if (count % 2 != 0) {
            level[next++] = level[count - 1];
        }
        count = next;
        ++bit;
    }
    const uint64_t total = words != 0 ? level[0] : 0;
    uint32_t l = Parity64(total & 0xFF00FF00FF00FF00ull) | (Parity64(total & 0xFFFF0000FFFF0000ull) << 1) |
                 (Parity64(total & 0xFFFFFFFF00000000ull) << 2);
    for (int b = 0; b < bit; ++b) {
        l |= Parity64(acc[b]) << (3 + b);
    }
    lines = l;
    uint64_t f = total ^ (total >> 32);
    f ^= f >> 16;
    f ^= f >> 8;
    col = static_cast<uint8_t>(f);
    parity = Parity64(total) != 0;
}

uint32_t HammingParts::cp(int i) const {
    static const uint8_t kMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    return Parity8(static_cast<uint8_t>(col & kMasks[i]));
}

uint8_t HammingParts::cpBits() const {
    uint32_t v = 0;
    for (int i = 0; i < 6; ++i) {
        v |= cp(i) << i;
    }
    return static_cast<uint8_t>(v);
}

uint8_t HammingParts::pairByte(int k) const {
    uint32_t v = 0;
    for (int j = 3; j >= 0; --j) {
        v = (v << 2) | (x(k + j) << 1) | y(k + j);
    }
    return static_cast<uint8_t>(v);
}
