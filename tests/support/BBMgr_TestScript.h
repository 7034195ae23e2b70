// A scheme whose every operation answers from a script the test sets and
// records its calls, so the core's tests can drive each scheme hook. It is
// registered only in test binaries, under an id no real scheme uses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BBMgr_Skip.h"

namespace bbmtest {

constexpr uint32_t kTestSchemeId = 999;
constexpr const char* kTestSchemeName = "Test Script Scheme";
constexpr uint32_t kTestSchemeKey = 100000;

struct ScriptCall {
    std::string op;
    std::vector<int64_t> args;
};

// One page answer of PageDataGet: the mode and the four pointers (null
// pointers allowed in both modes).
struct PageAnswer {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    std::array<uint8_t*, MAX_SOCKET_NUM> ptr{};
    // When set for a socket: the pointer is this byte offset into the
    // window handed to PageDataGet (a page of the data file) instead of ptr.
    std::array<int64_t, MAX_SOCKET_NUM> window_offset{-1, -1, -1, -1};
};

struct PreProgBlock {
    uint32_t block;
    uint32_t aux;
};

// Unset entries keep the behaviour of the skip scheme and the base.
struct TestScript {
    bool call_base_initialize = true;
    std::function<void(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM])> translate;
    std::optional<uint32_t> num_blocks_prog;
    std::optional<uint32_t> num_blocks_read;
    std::optional<uint32_t> words_prog_per_page;
    std::optional<uint32_t> words_read_per_page;
    std::map<std::pair<uint32_t, uint32_t>, PageAnswer> pages;      // (block, page)
    std::optional<PageAnswer> any_page;                              // every other page
    std::map<std::pair<uint32_t, uint32_t>, uint8_t*> read_pages;   // PageDataGetRead
    std::optional<int> report_bad_block;
    std::optional<int> report_back_bad_block;
    std::optional<int> bad_blocks_read_notify;
    std::optional<uint32_t> mark_offset;
    std::optional<int> blocks_to_mark_bad;
    std::optional<int> fill_bad_blocks_with_zeros;
    std::optional<int> erase_before_fill;
    std::vector<uint16_t> special_mark;  // HasSpecialBBmark answers 1 when not empty
    std::vector<PreProgBlock> pre_prog;
    std::optional<int> disturb_blank_check;
    std::optional<int> mark_style;
    std::optional<int> initial_handle_mark;
    std::function<int(int index, int block, int& page, uint16_t* expected, uint16_t* mask)> mark_query_page;
    std::function<uint16_t(int index, int block, uint16_t* results)> mark_analyze;
    std::function<int(int block)> mark_num_pages;
    std::function<int(int index, int& block, int& page)> table_query_page;
    std::function<int(int index, uint8_t** pages)> table_analyze;
    std::optional<int> table_num_pages;
    std::function<int(uint8_t* info)> get_bad_block_info;
    std::map<int, int> on_chip_ecc;  // block -> DUT mask
    std::optional<int> bbm_style_erase;
    std::map<int, int> error_bits_per_sector;  // block -> allowance
    std::optional<int> error_bits_per_sector_all;
    std::map<int, int> error_bits_in_block;
    std::optional<int> error_bits_in_block_all;

    std::vector<ScriptCall> calls;
    // Calls of one operation, in order.
    std::vector<ScriptCall> CallsOf(const std::string& op) const;
    void Clear() { *this = TestScript(); }
};

// The script every test-scheme object built from now on answers from.
TestScript& CurrentScript();

class BBMgr_TestScript : public BBMgr_Skip {
public:
    BBMgr_TestScript(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                     uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                     uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    int ReportBackBadBlock(uint8_t* bad_block_info) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    uint32_t GetBadBlockMarkOffset() override;
    void PostBadBlockInfo() override;
    int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* masks, int* flags) override;
    void CleanUpGetBlocksToMarkBad(int* count, uint32_t** blocks) override;
    int FillBadBlocksWithZeros() override;
    int EraseBadBlockBeforeFillWithZeros() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    int GetNumBlocksPreProg() override;
    uint32_t GetPreProgBlock(uint32_t index, uint32_t* aux) override;
    int BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint8_t** pages) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;
    int QueryExpOnChipECCState(int block) override;
    int NeedBBMStyleErase() override;
    int ErrorBitsAllowedPerSector(int block) override;
    int TotallyErrorBitsAllowedInBlock(int block) override;
    ~BBMgr_TestScript() override;

    TestScript& Script() const { return *m_script; }

private:
    void Record(const char* op, std::vector<int64_t> args = {}) const;

    TestScript* m_script;
};

}  // namespace bbmtest
