/*
 * Keeps a ring of stream bytes, each with the time it becomes valid, and fills it by sector loads
 * or by prefetching a half. Bytes are stored at once and their stamps carry the simulated delay,
 * so users of the buffer have to compare stamps with their own clock. Loads report through the
 * shared registers: errors, the load pointer and the time the engine stays busy.
 */
#include "platform/fpga/StreamEngine.h"

#include <algorithm>
#include <cstring>

#include "platform/fpga/FaultHooks.h"
#include "platform/fpga/Registers.h"
#include "platform/fpga/StateMachine.h"

namespace fpga {

uint32_t StreamEngine::StreamRegion::read(uint32_t off, unsigned w) {
    // Steps that are already due must run before the processor sees the buffer.
    m->machine.advance(now());
    return peek(off, w);
}

void StreamEngine::StreamRegion::write(uint32_t off, unsigned, uint32_t) {
    m->log.count(now(), -1, "write to stream buffer", fmt("processor write at stream buffer offset 0x%X", off));
}

uint32_t StreamEngine::StreamRegion::peek(uint32_t off, unsigned w) {
    uint32_t v = 0;
    // Big-endian: bytes 0x12, 0x34 read with w = 2 give 0x1234. The offset wraps at the buffer's
    // end, and stamps are not consulted.
    for (unsigned i = 0; i < w; ++i) v = v << 8 | m->sbuf[(off + i) % kStreamBytes];
    return v;
}

void StreamEngine::StreamRegion::poke(uint32_t off, unsigned w, uint32_t v) {
    for (unsigned i = 0; i < w; ++i) m->sbuf[(off + i) % kStreamBytes] = static_cast<uint8_t>(v >> (8 * (w - 1 - i)));
}

StreamEngine::StreamEngine(nand::NandArray& d, Registers& regs, FaultHooks& h, StateMachine& sm)
    : log(d.diag()), r(regs), hooks(h), machine(sm) {}

void StreamEngine::put_stream(uint32_t at, const uint8_t* p, uint32_t n, uint64_t valid_t) {
    // In at most two runs: up to the buffer's end, then from its start.
    while (n != 0) {
        at %= kStreamBytes;
        const uint32_t run = std::min(n, kStreamBytes - at);
        // With n = 512 and 100 bytes left before the end, the first pass copies 100 bytes and the
        // second 412 from offset 0.
        std::memcpy(sbuf.data() + at, p, run);
        std::fill(stamp.begin() + at, stamp.begin() + at + run, valid_t);
        at += run;
        p += run;
        n -= run;
    }
}

void StreamEngine::load_start(uint64_t t) {
    if (!r.has_vq) return;
    if (t < r.vq_busy_until) {
        log.count(t, -1, "load while busy", "stream load started while a load is busy");
        return;
    }
    r.vq_err = 0;
    // The six-bit field holds the count less one, so 0 loads one sector and 0x3F loads 64.
    const uint32_t n = ((r.vq_ctrl >> 24) & 0x3F) + 1;
    const bool wrap = (r.vq_ctrl & kVqWrap) != 0;
    uint8_t sector[512];
    uint32_t k = 0;
    for (; k < n; ++k) {
        if (!wrap && r.vq_ptr + 512 > kStreamBytes) {
            r.vq_err |= kVqErrOverrun;
            break;
        }
        if (src == nullptr) {
            std::memset(sector, 0xFF, sizeof sector);
        } else if (!src->read_sector(sector)) {
            r.vq_err |= kVqErrSource;
            break;
        }
        // Sectors become valid one after another; those stored before an error stay in the buffer,
        // with the pointer just past them.
        put_stream(r.vq_ptr % kStreamBytes, sector, 512, t + kLoadStartNs + (k + 1) * kSectorNs);
        r.vq_ptr = wrap ? (r.vq_ptr + 512) % kStreamBytes : r.vq_ptr + 512;
    }
    // A load that stops before its first sector still takes one sector time. A hang never ends, so
    // later loads are refused as busy.
    r.vq_busy_until = hooks.hook_load_hang ? kNever : t + kLoadStartNs + uint64_t{std::max<uint32_t>(k, 1)} * kSectorNs;
    r.vq_err |= hooks.hook_load_err;
}

void StreamEngine::prefetch(const uint8_t* data, uint32_t bytes, int half) {
    const uint64_t t = now();
    bytes = std::min<uint32_t>(bytes, 0x2000);
    const uint32_t at = static_cast<uint32_t>(half & 1) * 0x2000;
    // Busy time covers 16 sectors even for short data: 0x300 bytes get two stamps, one and two
    // sector times after the start delay.
    const uint64_t done = t + kLoadStartNs + 16 * kSectorNs;
    for (uint32_t k = 0; k < bytes; k += 512) {
        const uint32_t n = std::min<uint32_t>(512, bytes - k);
        put_stream(at + k, data + k, n, t + kLoadStartNs + (k / 512 + 1) * kSectorNs);
    }
    r.vq_half = static_cast<uint32_t>(half & 1);
    r.vq_err = 0;
    // A load still in progress, or hung, keeps its later end time.
    r.vq_busy_until = std::max(r.vq_busy_until > t ? r.vq_busy_until : 0, done);
}

void StreamEngine::invalidate() { std::fill(stamp.begin(), stamp.end(), kNever); }

}  // namespace fpga
