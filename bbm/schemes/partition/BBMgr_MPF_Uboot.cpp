#include "bbm/schemes/partition/BBMgr_MPF_Uboot.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/tables/UbootTablePage.h"

BB_DEFINE_SCHEME(BBMgr_MPF_Uboot, 184, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot")

namespace {

using bbm::UbootTablePage;

// The page check compares these three bytes whole, the high byte of the rest.
constexpr uint32_t kMarkWords[3] = {512, 517, 2048};

}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& p) : BBMgr_GenericMPF(p) {}

void BBMgr_MPF_Uboot::ReleaseOwned() {
    delete[] m_blank;
    for (auto& pg : m_page) {
        delete[] pg;
        pg = nullptr;
    }
    delete[] m_expected;
    delete[] m_mask;
    delete[] m_bad_info;
    m_blank = nullptr;
    m_expected = m_mask = nullptr;
    m_bad_info = nullptr;
}

void BBMgr_MPF_Uboot::Initialize() {
    // The sector layout is fixed to this page; the text goes where the file
    // name would.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != UbootTablePage::kMain ||
        m_page_sz_bytes != UbootTablePage::kBytes) {
        Raise(553, __LINE__, "Device geometry not supported by this scheme.", nullptr);
    }
    BBMgr_GenericMPF::Initialize();
    // A block count that is no multiple of 4 still needs its last byte.
    if ((uint64_t{m_dev_blocks} + 3) / 4 > m_mainarea_sz_bytes) {
        Raise(553, __LINE__, "Bad block manager does not support creating tables larger than 1 page.", nullptr);
    }
    if (m_blank == nullptr) {
        const uint32_t words = UbootTablePage::kBytes;
        m_blank = new (std::nothrow) uint8_t[UbootTablePage::kBytes];
        for (auto& pg : m_page) pg = new (std::nothrow) uint8_t[UbootTablePage::kBytes];
        m_expected = new (std::nothrow) uint16_t[words];
        m_mask = new (std::nothrow) uint16_t[words];
        m_bad_info = new (std::nothrow) uint8_t[m_dev_blocks];
        bool ok = m_blank != nullptr && m_expected != nullptr && m_mask != nullptr && m_bad_info != nullptr;
        for (auto* pg : m_page) ok = ok && pg != nullptr;
        if (!ok) {
            ReleaseOwned();
            Raise(553, __LINE__, "Not Enough Available memory.", nullptr);
        }
        std::memset(m_blank, 0xFF, UbootTablePage::kBytes);
        for (uint32_t w = 0; w < words; ++w) {
            m_expected[w] = 0x00FF;
            m_mask[w] = 0x00FF;
        }
        for (uint32_t w : kMarkWords) m_mask[w] = 0;
        std::memset(m_bad_info, 0, m_dev_blocks);
    }
    for (uint32_t b = m_dev_blocks - 2; b < m_dev_blocks; ++b) {
        m_flashapi_p->SectorEnableSet(1, b, 1);
        m_flashapi_p->SectorEnableCommit();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::BlockNumTranslate(logical, physical);
        return;
    }
    // The tables' blocks are fixed; a socket with one of them bad has none.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = IsListed(s, logical) ? NO_BLOCK : logical;
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    if (page != 0) {
        GetBlankPage(mode, pointer);
        return;
    }
    GetBBTable(static_cast<int>(m_dev_blocks - block), mode, pointer);
    for (auto* pg : m_page) InsertECCInPage(pg);
}

int BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const int result = BBMgr_GenericMPF::BadBlocksReadNotify();
    bbm::FailTally stop;
    char line[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkEntry* list = List(s);
        const uint32_t n = list != nullptr ? Listed(s) : 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t b = list[k].block;
            if (b + 4 < m_dev_blocks) continue;
            std::snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d", s,
                          static_cast<int>(b));
            stop.add(bbm::ReportSocketFailed(*this, s, line, 0, 0, AlgorithmTypes::DEV_OP_BBDETECT));
            break;
        }
    }
    return result != 0 ? result : stop.result;
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
    page = index;
    std::memcpy(expected, m_expected, UbootTablePage::kBytes * sizeof *expected);
    std::memcpy(mask, m_mask, UbootTablePage::kBytes * sizeof *mask);
    return 1;
}

uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* results) {
    const uint16_t v = results[kMarkWords[0]] & results[kMarkWords[1]] & results[kMarkWords[2]];
    if (v != 0 && block >= 0 && static_cast<uint32_t>(block) < m_dev_blocks) {
        m_bad_info[block] = static_cast<uint8_t>(v & 0xFF);
    }
    return 0;
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    BBMgr_GenericMPF::BB_InitialHandleBBMark();
    if (m_bad_info != nullptr) std::memset(m_bad_info, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    if (m_bad_info == nullptr || bad_block_info == nullptr) return 0;
    std::memcpy(bad_block_info, m_bad_info, m_dev_blocks);
    return 1;
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) {
    mode = DATA_MODE_GANG;
    pointer[0] = m_blank;
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM]) {
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        GenerateBBTable(type, m_page[s], List(s), List(s) != nullptr ? Listed(s) : 0);
        pointer[s] = m_page[s];
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, uint8_t* page, const BadBlkEntry* list, uint32_t count) {
    std::vector<uint32_t> bad(count);
    for (uint32_t k = 0; k < count; ++k) bad[k] = list[k].block;
    UbootTablePage::Generate(page, type, bad.data(), count);
}

void BBMgr_MPF_Uboot::InsertECCInPage(uint8_t* page) {
    uint8_t message[528];
    for (uint32_t i = 0; i < UbootTablePage::kMain / 512; ++i) {
        PopulateSubPageBuffer(i, page, message);
        calc_ecc(message, message + 512);
        CopyECCToPageBuffer(i, page, message + 512);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(uint32_t i, const uint8_t* page, uint8_t* message) {
    UbootTablePage::SubPage(i, page, message);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(uint32_t i, uint8_t* page, const uint8_t* parity) {
    UbootTablePage::PutParity(i, page, parity);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(uint8_t* page) { bbm::SectorLayout528(page, UbootTablePage::kBytes); }
