// Access to the host's image: the checked pointer of a page inside the image
// window, and reads of image bytes by offset.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// The page's address inside the window. Raises 40 (no text) when the block,
// the page or the image offset is out of range, or when the page does not lie
// wholly inside the window (both bounds).
uint8_t* ImagePagePtr(BadBlockMgr& mgr, const ImagePageInfo& window, uint32_t block, uint32_t page);

// Reads len image bytes at offset into dst. Fewer bytes raise `code` with
// `text`, or by default 40 "Image does not hold block %d".
uint32_t ImageFetch(const BadBlockMgr& mgr, uint64_t offset, uint8_t* dst, uint32_t len, uint32_t code = 40,
                    const char* text = nullptr);

// The host work space of at least `bytes`, else 545.
uint8_t* WorkSpaceRequire(const BadBlockMgr& mgr, uint64_t bytes, uint32_t* size = nullptr);

}  // namespace bbm
