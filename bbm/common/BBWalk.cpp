/*
 * Finds physical blocks from a socket's bad-block list. The skip walk and its wrappers count list
 * entries inside a window, while the Nth-good and run searches step block by block and ask
 * IsListed. The list must not hold a block twice: entries are counted, so a duplicate would push
 * the skip walk too far.
 */
#include "bbm/common/BBWalk.h"

namespace bbm {

namespace {

uint32_t CountIn(const BadBlockMgr& mgr, int s, uint64_t lo, uint64_t hi) {
    const BadBlkEntry* list = mgr.List(s);
    if (list == nullptr || lo > hi) return 0;
    uint32_t n = 0;
    const uint32_t listed = mgr.Listed(s);
    for (uint32_t i = 0; i < listed; ++i) {
        const uint64_t b = list[i].block;
        if (b >= lo && b <= hi) ++n;
    }
    return n;
}

}  // namespace

uint32_t CountListed(const BadBlockMgr& mgr, int s, uint32_t lo, uint32_t hi) {
    return CountIn(mgr, s, lo, hi);
}

// Moves c up by the bad blocks found in the last window, then looks only at the blocks just added.
// With logical 5, start 0 and blocks 3 and 6 listed: 0..5 holds one, so c = 6; 6..6 holds one, so
// c = 7; 7..7 holds none and 7 is the result.
uint32_t SkipWalk(const BadBlockMgr& mgr, int s, uint32_t logical, uint32_t start) {
    // 64-bit so that a walk near the top of the 32-bit range cannot wrap; each
    // round looks at a new window, so it ends after at most Listed + 1 rounds.
    uint64_t c = logical;
    uint64_t low = start;
    for (;;) {
        const uint32_t k = CountIn(mgr, s, low, c);
        if (k == 0) break;
        low = c + 1;
        c += k;
    }
    return c >= NO_BLOCK ? NO_BLOCK : static_cast<uint32_t>(c);
}

void WalkAnyDut(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start,
                const char* file, uint16_t line) {
    bool beyond = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = SkipWalk(mgr, s, logical, start);
        // The raise waits for the end of the loop, so physical is filled for every socket first.
        if (physical[s] >= mgr.DevBlocks()) beyond = true;
    }
    if (beyond) mgr.Raise(40, line, file != nullptr ? file : kFrameworkFile, nullptr);
}

uint32_t WalkOrNone(const BadBlockMgr& mgr, int s, uint32_t logical, uint32_t start, uint32_t limit) {
    const uint32_t b = SkipWalk(mgr, s, logical, start);
    if (b >= limit || b >= mgr.DevBlocks()) return NO_BLOCK;
    return b;
}

uint32_t NthGoodDown(const BadBlockMgr& mgr, int s, uint32_t k, uint32_t top, uint32_t floor) {
    if (mgr.DevBlocks() == 0) return NO_BLOCK;
    if (top >= mgr.DevBlocks()) top = mgr.DevBlocks() - 1;
    if (top < floor) return NO_BLOCK;
    for (uint32_t b = top;; --b) {
        if (!mgr.IsListed(s, b)) {
            if (k == 0) return b;
            --k;
        }
        // Tested before the step, so a floor of 0 cannot wrap b.
        if (b == floor) break;
    }
    return NO_BLOCK;
}

uint32_t NthGoodUp(const BadBlockMgr& mgr, int s, uint32_t k, uint32_t from, uint32_t ceil) {
    if (ceil > mgr.DevBlocks()) ceil = mgr.DevBlocks();
    for (uint32_t b = from; b < ceil; ++b) {
        if (!mgr.IsListed(s, b)) {
            if (k == 0) return b;
            --k;
        }
    }
    return NO_BLOCK;
}

uint32_t FirstRun(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t from, uint32_t ceil) {
    if (ceil > mgr.DevBlocks()) ceil = mgr.DevBlocks();
    if (n == 0) return from < ceil ? from : NO_BLOCK;
    uint32_t run = 0;
    for (uint32_t b = from; b < ceil; ++b) {
        run = mgr.IsListed(s, b) ? 0 : run + 1;
        // With n = 3 and the run complete at b = 9, the start is 7.
        if (run == n) return b + 1 - n;
    }
    return NO_BLOCK;
}

}  // namespace bbm
