// The abstract base of every bad-block scheme: per-socket lists of the blocks
// reported bad, the default of every scheme operation, the services schemes
// call on themselves, and the registry through which the operator's setting
// selects a scheme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/LM_Phapi.h"
#include "core/include/FlashProgAPI.h"

// How factory bad blocks are found.
enum BBMARK_STYLE_E : int {
    BBMARK_DEFAULT = 0,    // mark byte at the mark offset of the mark pages
    BBMARK_PAGECHECK = 1,  // the scheme chooses and judges the pages
    BBMARK_TABLE = 2,      // the scheme reads a table an earlier programming wrote
};

// Codes of a non-standard bad-block mark, one per spare word read from the
// mark offset on, ending at the first kSpecialMarkEnd.
typedef uint16_t SpecialBBmarkDesc;
constexpr uint16_t kSpecialMarkIgnore = 0;
constexpr uint16_t kSpecialMarkWordAnd = 1;
constexpr uint16_t kSpecialMarkWordOr = 2;
constexpr uint16_t kSpecialMarkLowAnd = 3;
constexpr uint16_t kSpecialMarkLowOr = 4;
constexpr uint16_t kSpecialMarkHighAnd = 5;
constexpr uint16_t kSpecialMarkHighOr = 6;
constexpr uint16_t kSpecialMarkEnd = 15;

// The answer of a translation for a socket that has no block.
constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;

// Schemes take far less than this of the module object buffer; three must fit
// beside the core's objects.
constexpr uint32_t kSchemeObjectMaxBytes = 3072;
constexpr uint32_t kSchemeObjectAlign = 8;

enum ALIGNED_BUF_E : uint32_t { ALIGNED_BUF = 1 };

namespace bbm {
// The file text the framework's own errors name.
constexpr const char* kFrameworkFile = "..\\BadBlockMgr";
}  // namespace bbm

// One list entry: the block and a word derived schemes keep per block
// (replacement schemes store the replacement there). The base zeroes it.
struct BadBlkEntry {
    uint32_t block;
    uint32_t companion;
};

class BadBlockMgr {
public:
    struct BB_SCHEME_PARAMS {
        uint32_t dev_blocks;
        uint32_t img_blocks;
        uint32_t pages_per_blk;
        uint32_t blk_bad_max;
        uint32_t page_size;   // main-area words per page
        uint32_t spare_size;  // spare-area words per page
        FlashProgAPI* flashapi_p;
        uint8_t data_width;  // bits, 8 or 16
        uint32_t die_area_start;
        uint32_t die_image_start;
        uint32_t die_area_end;
        uint32_t die_image_end;
        uint32_t whole_max_bytes;  // 0: only the single-range size check
    };

    enum DATA_MODE_E : uint32_t {
        DATA_MODE_GANG = 0,  // pointer 0 serves all sockets
        DATA_MODE_SET = 1,   // pointer n serves socket n
    };

    enum BB_SUPPORT_QUERY_E : uint32_t {
        BB_QUERY_NAME = 0,
        BB_QUERY_UNIQUE_ID = 1,
        BB_QUERY_FILE_NAME = 2,
        BB_QUERY_CONSTRUCTOR = 3,
    };

    typedef BadBlockMgr* (*ConstructFn)(BB_SCHEME_PARAMS* params);
    typedef bool (*QueryFn)(BB_SUPPORT_QUERY_E query, void** answer);

    static constexpr int kMaxSchemes = 256;
    // Registry storage; plain data so it is valid before any initialiser runs.
    struct SchemeTable {
        QueryFn fn[kMaxSchemes];
        uint32_t key[kMaxSchemes];
        int count;
    };

    BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    // The same from the record the core fills in.
    explicit BadBlockMgr(const BB_SCHEME_PARAMS& p, uint32_t bb_mark_offset = 0);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // ---- the scheme operations, in table order ----
    virtual void Initialize();
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) = 0;
    virtual uint32_t NumBlocksProgGet() = 0;
    virtual uint32_t NumBlocksReadGet() = 0;
    virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
    virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);
    virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                             ImagePageInfo& window);
    virtual void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window);
    virtual int ReportBadBlock(uint16_t socket_mask, uint32_t block);
    virtual int ReportBackBadBlock(uint8_t* bad_block_info);
    virtual void NewDevicesNotify();
    virtual int BadBlocksReadNotify();
    virtual void NewImageDataNotify();
    virtual uint32_t GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    virtual int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* masks, int* flags);
    virtual void CleanUpGetBlocksToMarkBad(int* count, uint32_t** blocks);
    virtual int FillBadBlocksWithZeros();
    virtual int EraseBadBlockBeforeFillWithZeros();
    virtual int HasSpecialBBmark();
    virtual uint16_t* GetSpecialBBmark();
    virtual int GetNumBlocksPreProg();
    virtual uint32_t GetPreProgBlock(uint32_t index, uint32_t* aux);
    virtual void BlockNumTranslate_Skip(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
    virtual void BBMgr_SwapEndian(uint8_t* src, uint32_t bytes, uint8_t* dst, uint8_t width);
    virtual int BBMDisturbBlankCheck();
    virtual void BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t words, uint8_t width);
    virtual int BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask);
    virtual uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    // Each page a byte buffer, every 16-bit device word high byte first.
    virtual int BB_TableAnalyzeResult(int index, uint8_t** pages);
    virtual int BB_TableGetNumPages();
    virtual int BB_GetBadBlockInfo(uint8_t* bad_block_info);
    virtual uint32_t GetPIValue(uint32_t* values, uint32_t n);
    virtual int QueryExpOnChipECCState(int block);
    virtual int NeedBBMStyleErase();
    virtual int ErrorBitsAllowedPerSector(int block);
    virtual int TotallyErrorBitsAllowedInBlock(int block);
    virtual ~BadBlockMgr();
    // The file text a scheme's errors name; the scheme kit defines it.
    virtual const char* SchemeFile() const;

    // ---- placement in the module object buffer ----
    static void* operator new(size_t size, ALIGNED_BUF_E tag);
    // Releases the element when a constructor raises.
    static void operator delete(void* p, ALIGNED_BUF_E tag);
    // Needed by the virtual destructor; schemes are never deleted this way.
    static void operator delete(void* p) noexcept;
    // Destroys the scheme without freeing and releases its buffer element.
    static void DeleteObj(BadBlockMgr* scheme);

    // ---- registry and factory ----
    static int AddBBScheme(QueryFn query);
    static int AddBBScheme(QueryFn query, uint32_t order_key);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name = nullptr);
    static int GetAllBBSchemes();
    static bool GetBBSchemeCallBack(int unique_id, QueryFn* out);
    static bool BBSchemeGetName(QueryFn query, const char** name);
    static bool BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);

    // The same operations on a given table (the registry is one of them).
    static SchemeTable& Registry();
    static int AddBBSchemeTo(SchemeTable& table, QueryFn query, uint32_t order_key);
    static int GetAllBBSchemesOf(const SchemeTable& table);
    // One listing line as GetAllBBSchemes writes it; false for a query failure.
    static bool SchemeListLine(QueryFn query, char* out, uint32_t out_size);

    // ---- base services ----
    bool SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
    static uint32_t SocketNumChange(uint32_t n);
    uint32_t UserDataSizeCheck(uint32_t max_bytes);
    void MgrLogMsg(const char* text, int length);

    // Raises through the host; never returns.
    [[noreturn]] void Raise(uint32_t code, uint16_t line, const char* file, const char* text) const;

    // ---- read access for helpers, the core and tests ----
    FlashProgAPI* FlashApi() const { return m_flashapi_p; }
    uint32_t DevBlocks() const { return m_dev_blocks; }
    uint32_t ImgBlocks() const { return m_img_blocks; }
    uint32_t PagesPerBlk() const { return m_pages_per_blk; }
    uint32_t PageSize() const { return m_page_size; }
    uint32_t SpareSize() const { return m_spare_size; }
    uint32_t PageWords() const { return m_page_words; }
    uint32_t MainBytes() const { return m_mainarea_sz_bytes; }
    uint32_t SpareBytes() const { return m_spare_sz_bytes; }
    uint32_t PageBytes() const { return m_page_sz_bytes; }
    uint32_t DevWordSize() const { return m_dev_word_size; }
    uint8_t DataWidth() const { return m_data_width; }
    uint32_t SpareEnable() const { return m_spare_enable; }
    uint32_t BlkBadMax() const { return m_blk_bad_max; }
    uint32_t NeededGoodStart() const { return m_needed_good_blk_start; }
    uint32_t NeededGoodSize() const { return m_needed_good_blk_size; }
    bool IsInitialized() const { return m_is_initialized != 0; }
    const BadBlkEntry* List(int s) const { return m_bad_blk_list[s]; }
    uint32_t Listed(int s) const { return m_bad_blk_listed[s]; }
    uint32_t Found(int s) const { return m_usBadBlkFound[s]; }
    uint32_t ListEntries() const { return m_bad_blk_entries; }
    bool IsListed(int s, uint32_t block) const;
    // Sub-scheme mode of the composite scheme: no required-good area, no
    // block-0 check.
    void SetSubscheme(bool on) { m_is_subscheme = on ? 1 : 0; }
    bool IsSubscheme() const { return m_is_subscheme != 0; }
    // A block the scheme itself writes with a zero byte where the scans look
    // for marks, known on a device by OwnBlockText() at byte 0 of its page 0:
    // the scans count it good on a socket holding that text. NO_BLOCK: none.
    uint32_t OwnBlock() const { return m_own_block; }
    const char* OwnBlockText() const { return m_own_block_text; }
    uint32_t OwnBlockTextBytes() const { return m_own_block_text_bytes; }

    // Setting names shared by schemes.
    static const char* const m_spec_func_BB_type;
    static const char* const m_spec_func_spare_area_type;
    static const char* const m_spec_func_needed_good_blk_start;
    static const char* const m_spec_func_needed_good_blk_size;
    static const char* const m_spec_func_RBA_start;
    static const char* const m_spec_func_RBA_size;
    static const char* const m_spec_func_UBA_start;

    static constexpr uint32_t kLogLineMax = 85;

protected:
    uint32_t m_dev_blocks;
    uint32_t m_img_blocks;
    uint32_t m_die_area_start;
    uint32_t m_die_image_start;
    uint32_t m_whole_max_bytes;
    uint32_t m_die_area_end;
    uint32_t m_die_image_end;
    uint32_t m_pages_per_blk;
    uint32_t m_page_size;
    uint32_t m_page_size2;
    uint32_t m_spare_size;
    uint32_t m_page_words;
    uint32_t m_mainarea_sz_bytes;
    uint32_t m_spare_sz_bytes;
    uint32_t m_page_sz_bytes2;
    uint32_t m_page_sz_bytes;
    uint32_t m_dev_word_size;
    uint8_t m_data_width;
    uint32_t m_spare_enable;
    uint32_t m_blk_bad_max;
    uint32_t m_needed_good_blk_start;
    uint32_t m_needed_good_blk_size;
    uint8_t m_is_initialized;
    FlashProgAPI* m_flashapi_p;
    BadBlkEntry* m_bad_blk_list[MAX_SOCKET_NUM];
    uint32_t m_bad_blk_listed[MAX_SOCKET_NUM];
    uint32_t m_usBadBlkFound[MAX_SOCKET_NUM];
    uint32_t m_bad_blk_entries;
    uint8_t m_is_subscheme;
    // 0: a listed block 0 is expected (the target boots from it regardless)
    // and the default checks pass it over.
    uint8_t m_block0_fails_socket = 1;
    uint32_t m_bb_mark_offset;
    uint32_t m_own_block = NO_BLOCK;
    const char* m_own_block_text = nullptr;
    uint32_t m_own_block_text_bytes = 0;

private:
    void AllocateLists();
    void FreeLists();
};

// The 13 construction values of a record, in constructor order.
#define BB_SCHEME_ARGS(p)                                                                           \
    (p)->dev_blocks, (p)->img_blocks, (p)->pages_per_blk, (p)->blk_bad_max, (p)->page_size,          \
        (p)->spare_size, (p)->flashapi_p, (p)->data_width, (p)->die_area_start, (p)->die_image_start, \
        (p)->die_area_end, (p)->die_image_end, (p)->whole_max_bytes

// Checks every scheme class must pass to live in the module object buffer.
#define BB_SCHEME_CLASS_CHECK(Class)                                                  \
    static_assert(sizeof(Class) <= kSchemeObjectMaxBytes, #Class " too large");       \
    static_assert(alignof(Class) <= kSchemeObjectAlign, #Class " alignment too large")
