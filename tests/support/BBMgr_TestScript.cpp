/*
 * Answers the hooks of a bad-block scheme from a script the test fills in, and logs the calls as
 * they come. A hook first appends its name and inputs to the script's call list, then looks for a
 * scripted answer; without one it falls back to the skip scheme, the base or a fixed default. The
 * script is one object for the whole process, reached by tests through CurrentScript and by scheme
 * objects through m_script. The registration at the end makes the scheme known to the registry
 * under its own key and id.
 */
#include "tests/support/BBMgr_TestScript.h"

#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"

namespace bbmtest {

namespace {

// Answers and logged calls stay here from one scheme object to the next until a test calls Clear.
TestScript g_script;

// Addresses change from run to run, so the log keeps 1 for a pointer and 0 for null, which a test
// can compare.
int64_t Ptr(const void* p) { return p == nullptr ? 0 : 1; }

}  // namespace

// Scheme objects keep a pointer to this same object, so an answer changed after construction is
// seen at the next hook call. Clear assigns in place and leaves those pointers valid.
TestScript& CurrentScript() { return g_script; }

BB_SCHEME_CLASS_CHECK(BBMgr_TestScript);

// Returns copies, so calls logged later do not disturb a result the test still holds. The name
// must match exactly, and an operation that was not called gives an empty vector.
std::vector<ScriptCall> TestScript::CallsOf(const std::string& op) const {
    std::vector<ScriptCall> out;
    for (const ScriptCall& c : calls) {
        if (c.op == op) out.push_back(c);
    }
    return out;
}

BBMgr_TestScript::BBMgr_TestScript(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                   uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                   uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_script(&g_script) {
    // Record writes through m_script, so the pointer has to be set in the initializer list above,
    // before this line.
    Record("Construct");
}

BadBlockMgr* BBMgr_TestScript::Construct(BB_SCHEME_PARAMS* params) {
    // The trailing 0 is the constructor's last parameter, bb_mark_offset.
    return new (ALIGNED_BUF) BBMgr_TestScript(BB_SCHEME_ARGS(params), 0);
}

BBMgr_TestScript::~BBMgr_TestScript() {
    // The log belongs to the script and not to this object, so the test can still find this entry
    // once the scheme is gone.
    Record("Destruct");
    dbgprintf("BBMgr_TestScript: dtor\n");
}

// Can be const because it changes the script behind the pointer, not the object. Hooks record
// before they do their work, so when one hook calls another the outer call stands first in the
// log.
void BBMgr_TestScript::Record(const char* op, std::vector<int64_t> args) const {
    m_script->calls.push_back(ScriptCall{op, std::move(args)});
}

void BBMgr_TestScript::Initialize() {
    Record("Initialize");
    // The qualified name goes straight to BadBlockMgr and bypasses an Initialize that BBMgr_Skip
    // may have.
    if (m_script->call_base_initialize) BadBlockMgr::Initialize();
}

void BBMgr_TestScript::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    Record("BlockNumTranslate", {logical});
    if (m_script->translate) {
        // The function writes into the caller's array; slots it leaves alone keep what the caller
        // put there.
        m_script->translate(logical, physical);
    } else {
        BBMgr_Skip::BlockNumTranslate(logical, physical);
    }
}

uint32_t BBMgr_TestScript::NumBlocksProgGet() {
    Record("NumBlocksProgGet");
    // Tests whether a value is set, not what it is, so a scripted 0 is an answer too.
    return m_script->num_blocks_prog ? *m_script->num_blocks_prog : BBMgr_Skip::NumBlocksProgGet();
}

uint32_t BBMgr_TestScript::NumBlocksReadGet() {
    Record("NumBlocksReadGet");
    // The fallback is a virtual call back into this class. With num_blocks_prog set to 10 and
    // num_blocks_read unset, it returns 10 and the log gains NumBlocksReadGet followed by
    // NumBlocksProgGet.
    return m_script->num_blocks_read ? *m_script->num_blocks_read : NumBlocksProgGet();
}

uint32_t BBMgr_TestScript::NumWordsProgPerPageGet(uint32_t block, uint32_t page) {
    Record("NumWordsProgPerPageGet", {block, page});
    if (m_script->words_prog_per_page) return *m_script->words_prog_per_page;
    return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}

uint32_t BBMgr_TestScript::NumWordsReadPerPageGet(uint32_t block, uint32_t page) {
    Record("NumWordsReadPerPageGet", {block, page});
    if (m_script->words_read_per_page) return *m_script->words_read_per_page;
    return BadBlockMgr::NumWordsReadPerPageGet(block, page);
}

void BBMgr_TestScript::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    Record("PageDataGet", {block, page});
    const auto it = m_script->pages.find({block, page});
    // An entry for exactly this block and page wins over any_page; the base is asked when neither
    // exists.
    const PageAnswer* answer = it != m_script->pages.end() ? &it->second
                               : m_script->any_page       ? &*m_script->any_page
                                                          : nullptr;
    if (answer == nullptr) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    mode = answer->mode;
    // All four slots are written in both modes. An offset of 0 or more wins over ptr:
    // window_offset[2] = 4096 gives socket 2 the address beg_data_p + 4096, while a socket left at
    // -1 gets its ptr, which may be null.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        pointer[s] = answer->window_offset[s] >= 0 ? window.beg_data_p + answer->window_offset[s] : answer->ptr[s];
}

void BBMgr_TestScript::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    Record("PageDataGetRead", {block, page});
    const auto it = m_script->read_pages.find({block, page});
    // Presence of the key decides, so a null pointer stored for a page is handed out as the
    // answer.
    if (it != m_script->read_pages.end()) {
        pointer = it->second;
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, pointer, window);
}

int BBMgr_TestScript::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    Record("ReportBadBlock", {socket_mask, block});
    // The base runs even when the answer is scripted, so it still learns of the bad block; the
    // script replaces just the return value.
    const int base = BadBlockMgr::ReportBadBlock(socket_mask, block);
    return m_script->report_bad_block ? *m_script->report_bad_block : base;
}

int BBMgr_TestScript::ReportBackBadBlock(uint8_t* bad_block_info) {
    Record("ReportBackBadBlock", {Ptr(bad_block_info)});
    // Unlike ReportBadBlock, a scripted answer here replaces the base call altogether.
    return m_script->report_back_bad_block ? *m_script->report_back_bad_block
                                           : BadBlockMgr::ReportBackBadBlock(bad_block_info);
}

void BBMgr_TestScript::NewDevicesNotify() {
    Record("NewDevicesNotify");
    BadBlockMgr::NewDevicesNotify();
}

int BBMgr_TestScript::BadBlocksReadNotify() {
    Record("BadBlocksReadNotify");
    return m_script->bad_blocks_read_notify ? *m_script->bad_blocks_read_notify
                                            : BadBlockMgr::BadBlocksReadNotify();
}

// Logs and does nothing else; no inherited handler is run.
void BBMgr_TestScript::NewImageDataNotify() { Record("NewImageDataNotify"); }

uint32_t BBMgr_TestScript::GetBadBlockMarkOffset() {
    Record("GetBadBlockMarkOffset");
    return m_script->mark_offset ? *m_script->mark_offset : BadBlockMgr::GetBadBlockMarkOffset();
}

void BBMgr_TestScript::PostBadBlockInfo() {
    Record("PostBadBlockInfo");
    BadBlockMgr::PostBadBlockInfo();
}

int BBMgr_TestScript::GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* masks, int* flags) {
    Record("GetBlocksToMarkBad");
    // A scripted answer leaves count, blocks, masks and flags untouched, so the caller's starting
    // values stand.
    return m_script->blocks_to_mark_bad ? *m_script->blocks_to_mark_bad
                                        : BadBlockMgr::GetBlocksToMarkBad(count, blocks, masks, flags);
}

void BBMgr_TestScript::CleanUpGetBlocksToMarkBad(int* count, uint32_t** blocks) {
    Record("CleanUpGetBlocksToMarkBad");
    // Goes to the base even if GetBlocksToMarkBad was answered by the script, in which case count
    // and blocks arrive as the caller set them.
    BadBlockMgr::CleanUpGetBlocksToMarkBad(count, blocks);
}

int BBMgr_TestScript::FillBadBlocksWithZeros() {
    Record("FillBadBlocksWithZeros");
    // When unset, the answer is a fixed 0 and the base is not asked.
    return m_script->fill_bad_blocks_with_zeros.value_or(0);
}

int BBMgr_TestScript::EraseBadBlockBeforeFillWithZeros() {
    Record("EraseBadBlockBeforeFillWithZeros");
    return m_script->erase_before_fill.value_or(0);
}

int BBMgr_TestScript::HasSpecialBBmark() {
    Record("HasSpecialBBmark");
    return m_script->special_mark.empty() ? 0 : 1;
}

uint16_t* BBMgr_TestScript::GetSpecialBBmark() {
    Record("GetSpecialBBmark");
    // Points into the script's vector, so it holds until the test changes special_mark or clears
    // the script.
    return m_script->special_mark.empty() ? nullptr : m_script->special_mark.data();
}

int BBMgr_TestScript::GetNumBlocksPreProg() {
    Record("GetNumBlocksPreProg");
    return static_cast<int>(m_script->pre_prog.size());
}

uint32_t BBMgr_TestScript::GetPreProgBlock(uint32_t index, uint32_t* aux) {
    Record("GetPreProgBlock", {index});
    // With two entries, indexes 0 and 1 come from the script and index 2 goes to the base. The
    // test also keeps the lookups below within the vector.
    if (index >= m_script->pre_prog.size()) return BadBlockMgr::GetPreProgBlock(index, aux);
    if (aux != nullptr) *aux = m_script->pre_prog[index].aux;
    return m_script->pre_prog[index].block;
}

int BBMgr_TestScript::BBMDisturbBlankCheck() {
    Record("BBMDisturbBlankCheck");
    return m_script->disturb_blank_check.value_or(0);
}

int BBMgr_TestScript::BB_QueryStyle() {
    Record("BB_QueryStyle");
    return m_script->mark_style.value_or(BBMARK_DEFAULT);
}

int BBMgr_TestScript::BB_InitialHandleBBMark() {
    Record("BB_InitialHandleBBMark");
    // Defaults to 1, where the neighbouring yes/no hooks default to 0.
    return m_script->initial_handle_mark.value_or(1);
}

int BBMgr_TestScript::BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) {
    Record("BB_MarkQueryPage", {index, block});
    // The function receives the caller's own reference and pointers, so it can fill page, expected
    // and mask itself.
    if (m_script->mark_query_page) return m_script->mark_query_page(index, block, page, expected, mask);
    return BadBlockMgr::BB_MarkQueryPage(index, block, page, expected, mask);
}

uint16_t BBMgr_TestScript::BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) {
    Record("BB_MarkAnalyzePageResult", {index, block});
    if (m_script->mark_analyze) return m_script->mark_analyze(index, block, results);
    return BadBlockMgr::BB_MarkAnalyzePageResult(index, block, results);
}

int BBMgr_TestScript::BB_MarkGetNumPages(int block) {
    Record("BB_MarkGetNumPages", {block});
    return m_script->mark_num_pages ? m_script->mark_num_pages(block) : BadBlockMgr::BB_MarkGetNumPages(block);
}

int BBMgr_TestScript::BB_TableQueryPage(int index, int& block, int& page) {
    Record("BB_TableQueryPage", {index});
    if (m_script->table_query_page) return m_script->table_query_page(index, block, page);
    return BadBlockMgr::BB_TableQueryPage(index, block, page);
}

int BBMgr_TestScript::BB_TableAnalyzeResult(int index, uint8_t** pages) {
    Record("BB_TableAnalyzeResult", {index});
    if (m_script->table_analyze) return m_script->table_analyze(index, pages);
    return BadBlockMgr::BB_TableAnalyzeResult(index, pages);
}

int BBMgr_TestScript::BB_TableGetNumPages() {
    Record("BB_TableGetNumPages");
    return m_script->table_num_pages.value_or(0);
}

int BBMgr_TestScript::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    Record("BB_GetBadBlockInfo", {Ptr(bad_block_info)});
    if (m_script->get_bad_block_info) return m_script->get_bad_block_info(bad_block_info);
    return BadBlockMgr::BB_GetBadBlockInfo(bad_block_info);
}

int BBMgr_TestScript::QueryExpOnChipECCState(int block) {
    Record("QueryExpOnChipECCState", {block});
    // Uses find because operator[] would add an entry for each block asked about.
    const auto it = m_script->on_chip_ecc.find(block);
    return it != m_script->on_chip_ecc.end() ? it->second : 0;
}

int BBMgr_TestScript::NeedBBMStyleErase() {
    Record("NeedBBMStyleErase");
    return m_script->bbm_style_erase.value_or(0);
}

int BBMgr_TestScript::ErrorBitsAllowedPerSector(int block) {
    Record("ErrorBitsAllowedPerSector", {block});
    const auto it = m_script->error_bits_per_sector.find(block);
    // The block's own entry wins, then the value for all blocks, then -1. With {5: 0} and an
    // overall 4, block 5 gets 0 and block 6 gets 4.
    if (it != m_script->error_bits_per_sector.end()) return it->second;
    return m_script->error_bits_per_sector_all.value_or(-1);
}

int BBMgr_TestScript::TotallyErrorBitsAllowedInBlock(int block) {
    Record("TotallyErrorBitsAllowedInBlock", {block});
    const auto it = m_script->error_bits_in_block.find(block);
    if (it != m_script->error_bits_in_block.end()) return it->second;
    return m_script->error_bits_in_block_all.value_or(-1);
}

}  // namespace bbmtest

// Tests that list schemes tell this one apart by its key: conform::RegisteredSchemes passes over
// keys from kTestSchemeKey up, except the unlisted key.
BB_REGISTER_SCHEME_KEYED(bbmtest::kTestSchemeKey, bbmtest::kTestSchemeId, bbmtest::kTestSchemeName,
                         "..\\BBMgr_TestScript", &bbmtest::BBMgr_TestScript::Construct)
