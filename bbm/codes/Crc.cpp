/*
 * Runs a message through a table-driven CRC register. Init fixes one of two alignments: with
 * reflected input the register sits at the low end and shifts right, otherwise it sits at the top
 * of 32 bits and shifts left. Update relies on that choice for its tables and start value, and
 * Finish undoes it, so a register value is meaningful only with the parameters that produced it,
 * after a successful Init.
 */
#include "bbm/codes/Crc.h"

#include "core/include/ByteOrder.h"

namespace {

// Reverses the low width bits: 0x1021 at width 16 becomes 0x8408.
uint32_t Reflect(uint32_t v, int width) {
    uint32_t r = 0;
    for (int i = 0; i < width; ++i) {
        r = (r << 1) | ((v >> i) & 1u);
    }
    return r;
}

uint32_t WidthMask(int width) {
    // Width 32 is split off because shifting a 32-bit 1 by 32 is undefined.
    return width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}

}  // namespace


bool Crc::Init(const Params& p) {
    // Cleared first and set last, so Ready() is false after a rejected width.
    m_width = 0;
    if (p.width < 8 || p.width > 32) {
        return false;
    }
    const uint32_t mask = WidthMask(p.width);
    m_refin = p.refin;
    m_refout = p.refout;
    m_xorout = p.xorout & mask;
    if (p.refin) {
        const uint32_t rpoly = Reflect(p.poly & mask, p.width);
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t r = v;
            for (int b = 0; b < 8; ++b) {
                r = (r & 1u) ? (r >> 1) ^ rpoly : r >> 1;
            }
            m_table[0][v] = r;
        }
        for (int k = 1; k < kSlices; ++k) {
            for (uint32_t v = 0; v < 256; ++v) {
                const uint32_t prev = m_table[k - 1][v];
                m_table[k][v] = (prev >> 8) ^ m_table[0][prev & 0xFF];
            }
        }
        m_start = Reflect(p.init & mask, p.width);
    } else {
        const int shift = 32 - p.width;
        const uint32_t apoly = (p.poly & mask) << shift;
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t r = v << 24;
            for (int b = 0; b < 8; ++b) {
                r = (r & 0x80000000u) ? (r << 1) ^ apoly : r << 1;
            }
            m_table[0][v] = r;
        }
        m_start = (p.init & mask) << shift;
    }
    m_width = p.width;
    return true;
}

uint32_t Crc::Update(uint32_t reg, const uint8_t* p, size_t n) const {
    const auto& t0 = m_table[0];
    if (!m_refin) {
        for (size_t i = 0; i < n; ++i) {
            reg = (reg << 8) ^ t0[(reg >> 24) ^ p[i]];
        }
        return reg;
    }
    size_t i = 0;
    if (m_width == 32) {
        // The lookups of the words that do not depend on the register are
        // done first and XORed as a tree; only the first word of each
        // sixteen bytes waits for the register. Two steps a pass let the
        // second step's independent loads overlap the first step's chain.
        const auto& t = m_table;
        // Contribution of four message bytes with k more bytes after them in the step. The lowest
        // byte of w comes first and has k + 3 bytes behind it, hence slice k + 3.
        const auto word = [&t](int k, uint32_t w) {
            return (t[k + 3][w & 0xFF] ^ t[k + 2][(w >> 8) & 0xFF]) ^ (t[k + 1][(w >> 16) & 0xFF] ^ t[k][w >> 24]);
        };
        const auto rest = [&](const uint8_t* q) {
            return (word(8, load_le32(q + 4)) ^ word(4, load_le32(q + 8))) ^ word(0, load_le32(q + 12));
        };
        for (; i + 32 <= n; i += 32) {
            const uint32_t b = load_le32(p + i + 4), c = load_le32(p + i + 8), d = load_le32(p + i + 12);
            const uint32_t x = (word(8, b) ^ word(4, c)) ^ word(0, d);
            const uint32_t f = load_le32(p + i + 20), g = load_le32(p + i + 24), h = load_le32(p + i + 28);
            const uint32_t y = (word(8, f) ^ word(4, g)) ^ word(0, h);
            // word(12, ...) ^ x is the register after the first sixteen bytes; it is XORed into
            // the next word just as reg was into the first.
            const uint32_t e = word(12, reg ^ load_le32(p + i)) ^ x ^ load_le32(p + i + 16);
            reg = word(12, e) ^ y;
        }
        // At most 31 bytes remain, so each shorter step runs at most once: 31 = 16 + 8 + 4 + 3.
        if (i + 16 <= n) {
            reg = word(12, reg ^ load_le32(p + i)) ^ rest(p + i);
            i += 16;
        }
        // Short tails (a 152-byte sector leaves 8) take the same tables.
        if (i + 8 <= n) {
            reg = word(4, reg ^ load_le32(p + i)) ^ word(0, load_le32(p + i + 4));
            i += 8;
        }
        if (i + 4 <= n) {
            reg = word(0, reg ^ load_le32(p + i));
            i += 4;
        }
    }
    for (; i < n; ++i) {
        reg = (reg >> 8) ^ t0[(reg ^ p[i]) & 0xFF];
    }
    return reg;
}

uint32_t Crc::Finish(uint32_t reg) const {
    uint32_t v = m_refin ? reg : reg >> (32 - m_width);
    // A reflected register already holds the reflected result, so the bits are reversed only when
    // the two flags differ.
    if (m_refin != m_refout) {
        v = Reflect(v, m_width);
    }
    return (v ^ m_xorout) & WidthMask(m_width);
}
