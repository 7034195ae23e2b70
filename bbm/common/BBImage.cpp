/*
 * Turns block and page numbers into checked image addresses, and fetches image bytes or the host
 * work space with a size check. Failures go through mgr.Raise, and the code after a failed check
 * relies on that call not returning.
 */
#include "bbm/common/BBImage.h"

#include <cstdio>

namespace bbm {

namespace {

// a x b, or all ones when it does not fit 64 bits.
uint64_t MulSat(uint64_t a, uint64_t b) {
    // The division tests for overflow before the product is formed; a = 0 is excluded because it
    // would divide by zero.
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

}  // namespace

uint8_t* ImagePagePtr(BadBlockMgr& mgr, const ImagePageInfo& window, uint32_t block, uint32_t page) {
    const uint64_t ppb = mgr.PagesPerBlk();
    const uint64_t page_bytes = mgr.PageBytes();
    if (page >= ppb) mgr.Raise(40, __LINE__, kFrameworkFile, nullptr);
    if (!(block < mgr.NumBlocksProgGet() || block < mgr.NumBlocksReadGet())) {
        mgr.Raise(40, __LINE__, kFrameworkFile, nullptr);
    }
    const uint64_t off = MulSat(uint64_t{block} * ppb + page, page_bytes);
    const uint64_t img_end = MulSat(MulSat(mgr.ImgBlocks(), ppb), page_bytes);
    // A saturated offset is all ones and so is caught here, whatever img_end is.
    if (off >= img_end) mgr.Raise(40, __LINE__, kFrameworkFile, nullptr);
    // The page must lie wholly inside the window, below as well as above.
    const uint64_t win_off = window.beg_offset_lo;
    if (window.beg_data_p == nullptr || window.end_data_p == nullptr || window.end_data_p < window.beg_data_p ||
        off < win_off) {
        mgr.Raise(40, __LINE__, kFrameworkFile, nullptr);
    }
    const uint64_t rel = off - win_off;
    // end_data_p points at the last byte, not past it, hence the + 1.
    const uint64_t win_len = static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1;
    // Comparing against the space left avoids a sum that could overflow: in a 4096-byte window a
    // 2048-byte page passes at rel 2048 and fails at 2049.
    if (rel > win_len || page_bytes > win_len - rel) mgr.Raise(40, __LINE__, kFrameworkFile, nullptr);
    return window.beg_data_p + rel;
}

uint32_t ImageFetch(const BadBlockMgr& mgr, uint64_t offset, uint8_t* dst, uint32_t len, uint32_t code,
                    const char* text) {
    uint32_t got = 0;
    // ImageBufGet takes a 32-bit offset, so a larger one is not truncated but leaves got at 0 and
    // fails below, unless len is 0.
    if (offset <= 0xFFFFFFFFu && dst != nullptr) {
        uint8_t* p = dst;
        got = mgr.FlashApi()->ImageBufGet(static_cast<uint32_t>(offset), &p, len);
    }
    if (got < len) {
        if (text != nullptr) mgr.Raise(code, __LINE__, kFrameworkFile, text);
        const uint64_t block_bytes = uint64_t{mgr.PagesPerBlk()} * mgr.PageBytes();
        // The block number serves only the message; the test keeps a zero geometry from dividing
        // by zero.
        const uint64_t block = block_bytes != 0 ? offset / block_bytes : 0;
        char msg[64];
        std::snprintf(msg, sizeof msg, "Image does not hold block %d", static_cast<int>(block));
        mgr.Raise(code, __LINE__, kFrameworkFile, msg);
    }
    return got;
}

uint8_t* WorkSpaceRequire(const BadBlockMgr& mgr, uint64_t bytes, uint32_t* size) {
    void* buf = nullptr;
    const uint32_t have = mgr.FlashApi()->WorkSpaceGet(&buf);
    if (buf == nullptr || have < bytes) {
        mgr.Raise(545, __LINE__, kFrameworkFile, "Work Space not large enough, check Database !!!");
    }
    if (size != nullptr) *size = have;
    return static_cast<uint8_t*>(buf);
}

}  // namespace bbm
