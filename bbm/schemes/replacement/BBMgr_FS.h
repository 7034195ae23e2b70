// File System style: the image at its own blocks, the top m_blk_bad_max
// blocks as the reserved block area (RBA), and every listed bad block of a
// socket replaced by a good RBA block. The replacements are recorded from
// byte 8 of block 0 page 0, where the target's file system reads them.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/replacement/ReplacementSchemeSlots.h"

class BBMgrFS : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgrFS)
    using BadBlockMgr::BadBlockMgr;

    BB_REPLACEMENT_SCHEME_SLOTS

    // Builds every socket's replacements and map; 1 when the host asked to stop.
    int BMPBufferGenerate();

    uint32_t RbaStart() const { return m_usRBAStartNo; }
    const uint8_t* Map(int s) const { return m_fs_map.Page(s); }

    static constexpr uint32_t kImageHeadBytes = 8;
    static constexpr uint32_t kRecordBytes = 4;

private:
    void ReleaseOwned();
    // The replacements of socket s in its list; false when one lies beyond
    // the device or the records do not fit the page.
    bool Replace(int s);
    void WriteMap(int s, bool records);

    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_page_buf_size = 0;
    bbm::DutPages m_fs_map;
    bbm::DutPages m_fs_map_page0;
};
