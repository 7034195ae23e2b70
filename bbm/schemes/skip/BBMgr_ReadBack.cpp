#include "bbm/schemes/skip/BBMgr_ReadBack.h"

#include <cstdio>

#include "bbm/common/BBImage.h"

BB_DEFINE_SCHEME(BBMgr_ReadBack, 140, "BBM_ReadBack", "..\\BBMgr_ReadBack")

namespace {

constexpr const char* kBanner[] = {
    "BBMgr_ReadBack::Initialize()\n",
    "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
    "This BBM can only be used for 'Load Master' or 'Read Job'\n",
    "If you machine get dead while read or verify, Please ask Quorvel Algo Engineer\n",
    "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
    "\nAnd, it's prefered to close the 'partial download' feature\n",
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
};

constexpr const char* kReadBadLines[] = {
    "As enabled to read the bad block, Please pay attention to the below settings:\n",
    "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
    "___2nd, Verify may have errors because of the error-bits;\n\n",
};

}  // namespace

void BBMgr_ReadBack::ReleaseOwned() { m_bb_mark_desc.Release(*this); }

void BBMgr_ReadBack::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    for (const char* line : kBanner) api->EvtLogPost(line);
    BadBlockMgr::Initialize();

    m_read_bad_blocks = 0;
    m_move_read_blocks = 0;
    m_read_from = 0;
    m_read_count = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    m_default_mark_style = 1;

    uint32_t v = 0;
    if (api->SFValueGet("BBM RB: Read Bad Blocks", &v)) m_read_bad_blocks = v != 0 ? 1 : 0;
    if (api->SFValueGet("BBM RB: Move Read Blocks", &v)) m_move_read_blocks = v != 0 ? 1 : 0;

    if (api->SFValueGet("BBM RB: Read Chip Blocks From", &v)) {
        const uint32_t limit = m_move_read_blocks != 0 ? m_dev_blocks : m_read_count;
        m_read_from = v < limit ? v : 0;
    }

    uint32_t t = 0;
    const bool have_total = api->SFValueGet("BBM RB: Total Read Blocks", &t);
    const uint64_t end = uint64_t{t} + m_read_from;
    if (m_move_read_blocks != 0) {
        if (have_total) {
            m_read_count = (t != 0 && t <= m_img_blocks && end <= m_dev_blocks) ? t : m_dev_blocks - m_read_from;
        }
        // Without a total the default count would run past the device end.
        if (m_read_count > m_dev_blocks - m_read_from) m_read_count = m_dev_blocks - m_read_from;
        if (m_read_count > m_img_blocks) m_read_count = m_img_blocks;
    } else if (have_total) {
        m_read_count = (t != 0 && end <= m_read_count) ? t : m_read_count - m_read_from;
    }

    uint32_t style = 0;
    if (api->SFValueGet("BBM RB: BB Mark Style", &style)) {
        m_default_mark_style = style == 0 ? 1 : 0;
        if (style != 0) {
            uint32_t loc = 0;
            if (!api->SFValueGet("BBM RB: BB Mark Location", &loc)) {
                Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
            }
            if (loc >= m_spare_size) Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");
            // Built anew: the codes past the mark depend on the location.
            m_bb_mark_desc.Release(*this);
            m_bb_mark_desc.Create(*this, m_spare_size + 10, bbm::Source::kHostMemory);
            m_bb_mark_desc.Set(*this, loc, static_cast<uint16_t>(style), "BBM RB: BB Mark Location");
            for (uint32_t i = loc + 1; i <= m_spare_size; ++i) m_bb_mark_desc.Terminate(i);
            char line[96];
            std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n",
                          static_cast<int>(loc), style);
            api->EvtLogPost(line);
        }
    }

    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_read_bad_blocks != 0) {
        for (const char* line : kReadBadLines) api->EvtLogPost(line);
    }
    const int from = static_cast<int>(m_read_from);
    const int last = static_cast<int>(m_read_from + m_read_count - 1);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  from, last);
    api->EvtLogPost(line);
    if (m_move_read_blocks != 0) {
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      from, last, static_cast<int>(m_read_count - 1));
    } else {
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n",
                      from, last);
    }
    api->EvtLogPost(line);
    api->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
        "range!\n");
}

uint64_t BBMgr_ReadBack::DeviceBlockOf(uint32_t block) const {
    return m_move_read_blocks != 0 ? uint64_t{block} + m_read_from : block;
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint64_t dev = DeviceBlockOf(logical);
    const uint32_t b = dev < m_dev_blocks ? static_cast<uint32_t>(dev) : NO_BLOCK;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = b;
    if (m_read_bad_blocks != 0 || b == NO_BLOCK) return;
    // A bad block is left out on its socket; block 0 would hold other data.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (IsListed(s, b)) {
            physical[s] = NO_BLOCK;
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", s, static_cast<int>(logical));
        }
    }
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
    if (m_move_read_blocks != 0) return m_read_count;
    return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

uint32_t BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ReadBack::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    pointer = nullptr;
    // Blocks outside the range read are left out of the image; only the
    // others need (and get) a checked place in the window.
    if (m_move_read_blocks == 0) {
        if (block < m_read_from || block - m_read_from >= m_read_count) {
            if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(block));
            return;
        }
    } else if (block >= m_read_count) {
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(block));
        return;
    }
    uint8_t* p = bbm::ImagePagePtr(*this, window, block, page);
    if (m_read_bad_blocks == 0) {
        const uint64_t dev = DeviceBlockOf(block);
        for (int s = 0; s < MAX_SOCKET_NUM && dev < m_dev_blocks; ++s) {
            if (IsListed(s, static_cast<uint32_t>(dev))) {
                if (page == 0) {
                    dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, static_cast<int>(block));
                }
                return;
            }
        }
    }
    pointer = p;
}

void BBMgr_ReadBack::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    uint8_t* p = nullptr;
    PageDataGetRead(block, page, p, window);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = p;
}

int BBMgr_ReadBack::BadBlocksReadNotify() { return 0; }

int BBMgr_ReadBack::HasSpecialBBmark() { return m_default_mark_style == 0 && m_bb_mark_desc.Ready() ? 1 : 0; }

uint16_t* BBMgr_ReadBack::GetSpecialBBmark() { return m_bb_mark_desc.Codes(); }
