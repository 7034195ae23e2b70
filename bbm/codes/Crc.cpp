#include "bbm/codes/Crc.h"

#include "core/include/ByteOrder.h"

namespace {

uint32_t Reflect(uint32_t v, int width) {
    uint32_t r = 0;
    for (int i = 0; i < width; ++i) {
        r = (r << 1) | ((v >> i) & 1u);
    }
    return r;
}

uint32_t WidthMask(int width) {
    return width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}

}  // namespace


bool Crc::Init(const Params& p) {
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
        const auto& t = m_table;
        for (; i + 16 <= n; i += 16) {
            const uint32_t a = reg ^ load_le32(p + i);
            const uint32_t b = load_le32(p + i + 4);
            const uint32_t c = load_le32(p + i + 8);
            const uint32_t d = load_le32(p + i + 12);
            reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
                  t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
                  t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
                  t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        }
    }
    for (; i < n; ++i) {
        reg = (reg >> 8) ^ t0[(reg ^ p[i]) & 0xFF];
    }
    return reg;
}

uint32_t Crc::Finish(uint32_t reg) const {
    uint32_t v = m_refin ? reg : reg >> (32 - m_width);
    if (m_refin != m_refout) {
        v = Reflect(v, m_width);
    }
    return (v ^ m_xorout) & WidthMask(m_width);
}
