#include "bbm/BadBlockMgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/include/SchemeRegistry.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

using bbm::kFrameworkFile;

const char* const BadBlockMgr::m_spec_func_BB_type = kSchemeSettingName;
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";

namespace {

constexpr const char* kNoMemory = "No Enough memory allocated\n";

// The most list entries a socket may have; beyond it the allocation is refused.
constexpr uint64_t kMaxListEntries = 0x01000000u;

}  // namespace

BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                         uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                         uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_area_start(die_area_start),
      m_die_image_start(die_image_start),
      m_whole_max_bytes(whole_max_bytes),
      m_die_area_end(die_area_end),
      m_die_image_end(die_image_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_page_size2(page_size),
      m_spare_size(spare_size),
      m_page_words(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * data_width / 8),
      m_spare_sz_bytes(spare_size * data_width / 8),
      m_page_sz_bytes2((data_width / 8) * (page_size + spare_size)),
      m_page_sz_bytes((data_width / 8) * (page_size + spare_size)),
      m_dev_word_size(data_width / 8),
      m_data_width(data_width),
      m_spare_enable(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_is_initialized(0),
      m_flashapi_p(flashapi_p),
      m_bad_blk_list{nullptr, nullptr, nullptr, nullptr},
      m_bad_blk_listed{0, 0, 0, 0},
      m_usBadBlkFound{0, 0, 0, 0},
      m_bad_blk_entries(0),
      m_is_subscheme(0),
      m_bb_mark_offset(bb_mark_offset) {}

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& p, uint32_t bb_mark_offset)
    : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size,
                  p.flashapi_p, p.data_width, p.die_area_start, p.die_image_start, p.die_area_end,
                  p.die_image_end, p.whole_max_bytes, bb_mark_offset) {}

const char* BadBlockMgr::SchemeFile() const { return kFrameworkFile; }

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    FreeLists();
}

void BadBlockMgr::Raise(uint32_t code, uint16_t line, const char* file, const char* text) const {
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

// ---------------------------------------------------------------- placement

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
    // AlignedBufGet raises 31 itself when the buffer is exhausted; without a
    // host it only prints, and a constructor must never run on null.
    void* p = LM_Phapi::AlignedBufGet(static_cast<uint32_t>(size), kSchemeObjectAlign);
    if (p == nullptr) ExcErrorMsg(31, __LINE__, kFrameworkFile, "unable to alloc scheme object");
    return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) {
    if (p != nullptr) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void*) noexcept {}

void BadBlockMgr::DeleteObj(BadBlockMgr* scheme) {
    if (scheme == nullptr) return;
    scheme->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(scheme);
}

// ---------------------------------------------------------------- lists

void BadBlockMgr::FreeLists() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_bad_blk_list[s];
        m_bad_blk_list[s] = nullptr;
    }
    m_bad_blk_entries = 0;
}

void BadBlockMgr::AllocateLists() {
    const uint64_t want = uint64_t{m_blk_bad_max} + 1;
    bool present = true;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) present = present && m_bad_blk_list[s] != nullptr;
    // A repeated Initialize keeps the lists while their size holds.
    if (present && want == m_bad_blk_entries) return;
    if (want > kMaxListEntries) Raise(553, __LINE__, kFrameworkFile, kNoMemory);

    BadBlkEntry* fresh[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        fresh[s] = new (std::nothrow) BadBlkEntry[static_cast<size_t>(want)]();
        if (fresh[s] == nullptr) {
            for (int t = 0; t < s; ++t) delete[] fresh[t];
            Raise(553, __LINE__, kFrameworkFile, kNoMemory);
        }
    }
    // The size changed (a scheme set m_blk_bad_max anew): the entries that
    // fit move over; the found counts stay.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint32_t keep = 0;
        if (m_bad_blk_list[s] != nullptr) {
            keep = m_bad_blk_listed[s];
            if (keep > m_bad_blk_entries) keep = m_bad_blk_entries;
            if (keep > want) keep = static_cast<uint32_t>(want);
            for (uint32_t i = 0; i < keep; ++i) fresh[s][i] = m_bad_blk_list[s][i];
        }
        m_bad_blk_listed[s] = keep;
        delete[] m_bad_blk_list[s];
        m_bad_blk_list[s] = fresh[s];
    }
    m_bad_blk_entries = static_cast<uint32_t>(want);
}

bool BadBlockMgr::IsListed(int s, uint32_t block) const {
    const BadBlkEntry* list = m_bad_blk_list[s];
    if (list == nullptr) return false;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        if (list[i].block == block) return true;
    }
    return false;
}

// ---------------------------------------------------------------- defaults

void BadBlockMgr::Initialize() {
    if (m_is_subscheme == 0) {
        uint32_t start = 0;
        uint32_t count = 0;
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &start)) start = 0;
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &count)) count = 0;
        // Compared without forming start + count, which could wrap.
        if (count > m_dev_blocks || start > m_dev_blocks - count) {
            Raise(553, __LINE__, kFrameworkFile, "NeededGoodBlock area exceeds device size.");
        }
        m_needed_good_blk_start = start;
        m_needed_good_blk_size = count;
    } else {
        // Sub-scheme block numbers are shifted; the composite checks the area.
        m_needed_good_blk_start = 0;
        m_needed_good_blk_size = 0;
    }

    m_spare_enable = 1;
    uint32_t spare = 0;
    if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare)) {
        static const char* const kWords[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
        const char* word = spare < sizeof(kWords) / sizeof(kWords[0]) ? kWords[spare] : "unkonw option";
        char line[64];
        std::snprintf(line, sizeof line, "Spare Area settings = %s", word);
        m_flashapi_p->EvtLogPost(line);
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
    }

    AllocateLists();

    m_is_initialized = 1;
    if (LM_Phapi::m_initialized == 0) theLM_Phapi.Initialize();
    LM_Phapi::m_BBMgr_p = this;
}

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_spare_enable != 0 ? m_spare_size : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page) {
    return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    uint8_t* p = bbm::ImagePagePtr(*this, window, block, page);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = p;
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    DATA_MODE_E mode = DATA_MODE_GANG;
    uint8_t* p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, p, window);
    pointer = p[0];
}

int BadBlockMgr::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (m_is_initialized == 0) Raise(32, __LINE__, kFrameworkFile, "not intialized");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((socket_mask & (1u << s)) == 0) continue;
        if (m_bad_blk_listed[s] <= m_blk_bad_max && m_bad_blk_listed[s] < m_bad_blk_entries) {
            BadBlkEntry& e = m_bad_blk_list[s][m_bad_blk_listed[s]];
            e.block = block;
            ++m_bad_blk_listed[s];
        }
        ++m_usBadBlkFound[s];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(uint8_t*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
    if (m_is_initialized == 0) Raise(32, __LINE__, kFrameworkFile, "not intialized");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bad_blk_list[s] != nullptr) {
            for (uint32_t i = 0; i < m_bad_blk_entries; ++i) m_bad_blk_list[s][i] = BadBlkEntry{0, 0};
        }
        m_bad_blk_listed[s] = 0;
        m_usBadBlkFound[s] = 0;
    }
}

int BadBlockMgr::BadBlocksReadNotify() {
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        char msg[96];
        bool finding = false;
        if (m_bad_blk_listed[s] > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", skt,
                          static_cast<int>(m_bad_blk_listed[s] + 1));
            m_bad_blk_listed[s] = m_blk_bad_max;
            finding = true;
        } else if (m_is_subscheme == 0 && m_bad_blk_list[s] != nullptr) {
            for (uint32_t i = 0; i < m_bad_blk_listed[s] && !finding; ++i) {
                const uint32_t b = m_bad_blk_list[s][i].block;
                if (b == 0) {
                    if (m_block0_fails_socket == 0) continue;
                    std::snprintf(msg, sizeof msg, "Block 0 is bad on Skt%d", skt);
                    finding = true;
                } else if (b >= m_needed_good_blk_start && b - m_needed_good_blk_start < m_needed_good_blk_size) {
                    std::snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d", skt);
                    finding = true;
                }
            }
        }
        if (finding) tally.add(bbm::ReportSocketFailed(*this, s, msg));
    }
    return tally.result;
}

void BadBlockMgr::NewImageDataNotify() {}

uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }

int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, uint8_t*, int*) { return 2; }

void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}

int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }

int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }

int BadBlockMgr::HasSpecialBBmark() { return 0; }

uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }

int BadBlockMgr::GetNumBlocksPreProg() { return 0; }

uint32_t BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return 0xFFFFFFFFu; }

int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }

int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }

int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }

int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }

uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }

int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }

int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }

int BadBlockMgr::BB_TableAnalyzeResult(int, uint8_t**) { return 0; }

int BadBlockMgr::BB_TableGetNumPages() { return 0; }

int BadBlockMgr::BB_GetBadBlockInfo(uint8_t*) { return 0; }

uint32_t BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }

int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }

int BadBlockMgr::NeedBBMStyleErase() { return 0; }

int BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }

int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

// ---------------------------------------------------------------- services

bool BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file) {
    if (!m_flashapi_p->SFValueGet(name, value)) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "Missing parameter: %s", name != nullptr ? name : "");
        Raise(553, line, file, msg);
    }
    return true;
}

uint32_t BadBlockMgr::SocketNumChange(uint32_t n) { return 5 - n; }

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bool beyond = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = bbm::SkipWalk(*this, s, logical, start);
        if (physical[s] >= m_dev_blocks) beyond = true;
    }
    if (!beyond) return;
    // Only an active socket that walks past the device is an error.
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (physical[s] >= m_dev_blocks && (active & (1u << s)) != 0) Raise(40, __LINE__, kFrameworkFile, nullptr);
    }
}

void BadBlockMgr::BBMgr_SwapEndian(uint8_t* src, uint32_t bytes, uint8_t* dst, uint8_t width) {
    if (dst == nullptr) dst = src;
    if (src == nullptr) Raise(553, __LINE__, kFrameworkFile, "wrong parameters 1\n");
    if (width == 0) width = static_cast<uint8_t>(m_dev_word_size * 8);
    if (bytes == 0) bytes = m_page_sz_bytes;
    switch (width) {
        case 8:
            if (dst != src) std::memmove(dst, src, bytes);
            return;
        case 16:
            if (bytes % 2 != 0) Raise(553, __LINE__, kFrameworkFile, "wrong parameters A\n");
            for (uint32_t i = 0; i < bytes; i += 2) {
                const uint8_t a = src[i];
                const uint8_t b = src[i + 1];
                dst[i] = b;
                dst[i + 1] = a;
            }
            return;
        case 32:
            if (bytes % 4 != 0) Raise(553, __LINE__, kFrameworkFile, "wrong parameters A\n");
            for (uint32_t i = 0; i < bytes; i += 4) {
                const uint8_t a = src[i];
                const uint8_t b = src[i + 1];
                const uint8_t c = src[i + 2];
                const uint8_t d = src[i + 3];
                dst[i] = d;
                dst[i + 1] = c;
                dst[i + 2] = b;
                dst[i + 3] = a;
            }
            return;
        default:
            Raise(553, __LINE__, kFrameworkFile, "wrong parameters 2\n");
    }
}

void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t words, uint8_t width) {
    if (width == 0) width = static_cast<uint8_t>(m_dev_word_size * 8);
    if (words == 0) words = m_page_words;
    if (dst == nullptr || src == nullptr || (width != 8 && width != 16)) {
        Raise(553, __LINE__, kFrameworkFile, "BBTable_Flexmemcpy Error\n");
    }
    if (width == 16) {
        std::memmove(dst, src, size_t{words} * 2);
        return;
    }
    // The source holds 16-bit words high byte first; an 8-bit device's byte
    // is the low one.
    for (uint32_t k = 0; k < words; ++k) dst[k] = src[2 * size_t{k} + 1];
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t max_bytes) {
    const char* text = m_flashapi_p->InfoStringGet(18);
    uint32_t size = 0;
    if (text != nullptr) {
        for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
            const uint32_t d = static_cast<uint32_t>(*p - '0');
            size = size > (0xFFFFFFFFu - d) / 10 ? 0xFFFFFFFFu : size * 10 + d;
        }
    }
    const char* failure = nullptr;
    uint32_t limit = 0;
    uint32_t tested = size;
    if (m_whole_max_bytes == 0) {
        if (size > max_bytes) {
            failure = "User data image size exceeds maximum available size";
            limit = max_bytes;
        }
    } else {
        const uint32_t die_share = m_die_image_end - m_die_image_start;
        const uint32_t die_range = m_die_area_end - m_die_area_start;
        if (size > m_whole_max_bytes) {
            failure = "Whole user data image size exceeds whole maximum available size on the devic";
            limit = m_whole_max_bytes;
        } else if (die_share > die_range) {
            failure = "User data image size for the Die exceeds maximum available size on the Die";
            tested = die_share;
            limit = die_range;
        } else if (die_share > max_bytes) {
            failure = "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme";
            tested = die_share;
            limit = max_bytes;
        }
    }
    if (failure != nullptr) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s (%d bytes provided, %d bytes max)", failure, static_cast<int>(tested),
                      static_cast<int>(limit));
        Raise(41, __LINE__, kFrameworkFile, msg);
    }
    return size;
}

void BadBlockMgr::PostBadBlockInfo() {
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint32_t listed = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0;
        // Prefix and counts take at most 64 characters, each block " %d," 13.
        const size_t cap = 64 + size_t{listed} * 13;
        char* line = new (std::nothrow) char[cap];
        if (line == nullptr) Raise(553, __LINE__, kFrameworkFile, kNoMemory);
        int len = std::snprintf(line, cap, "Skt%d bad blocks= ", static_cast<int>(SocketNumChange(s + 1)));
        if ((active & (1u << s)) == 0) {
            len += std::snprintf(line + len, cap - len, "<disabled> ");
        } else {
            len += std::snprintf(line + len, cap - len, "<%2d>", static_cast<int>(m_usBadBlkFound[s]));
            if (m_usBadBlkFound[s] > m_bad_blk_listed[s]) {
                len += std::snprintf(line + len, cap - len, " found(only %2d listed)",
                                     static_cast<int>(m_bad_blk_listed[s]));
            }
        }
        for (uint32_t i = 0; i < listed; ++i) {
            len += std::snprintf(line + len, cap - len, " %d,", static_cast<int>(m_bad_blk_list[s][i].block));
        }
        if (static_cast<uint32_t>(len) <= kLogLineMax) {
            m_flashapi_p->EvtLogPost(line);
        } else {
            MgrLogMsg(line, len);
        }
        delete[] line;
    }
}

void BadBlockMgr::MgrLogMsg(const char* text, int length) {
    if (text == nullptr || length < 0) return;
    const uint32_t n = static_cast<uint32_t>(strnlen(text, static_cast<size_t>(length)));
    char piece[kLogLineMax + 1];
    uint32_t pos = 0;
    do {
        uint32_t take = n - pos;
        if (take > kLogLineMax) {
            // Up to and with the last comma that fits; without one, 85 characters.
            take = kLogLineMax;
            for (uint32_t i = kLogLineMax; i > 0; --i) {
                if (text[pos + i - 1] == ',') {
                    take = i;
                    break;
                }
            }
        }
        std::memcpy(piece, text + pos, take);
        piece[take] = 0;
        m_flashapi_p->EvtLogPost(piece);
        pos += take;
    } while (pos < n);
}
