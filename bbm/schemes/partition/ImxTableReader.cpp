/*
 * Scans the top four physical blocks for table pages and gathers what they list into one array
 * shared by all sockets. Begin clears the results, QueryPage names the page for an index, Analyze
 * takes the pages read there, and GetBadBlockInfo hands the array over at the end. Ensure has to
 * come first, because without the array Analyze and GetBadBlockInfo return 0.
 */
#include "bbm/schemes/partition/ImxTableReader.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/tables/ImxNfcTablePage.h"
#include "core/LM_Phapi.h"

namespace bbm {

void ImxTableReader::Ensure(const BadBlockMgr& mgr, const char* file) {
    bits_.Ensure(mgr, mgr.DevBlocks(), file, kMallocFailedText);
}

void ImxTableReader::Begin() {
    found_index_ = -1;
    if (bits_.Bytes() != nullptr) std::memset(bits_.Bytes(), 0, bits_.Size());
    // Block 0 stands for "no table found", which no table block can be on a device of more than
    // four blocks.
    for (uint32_t& b : found_block_) b = 0;
}

int ImxTableReader::QueryPage(const BadBlockMgr& mgr, int index, int& block, int& page) {
    if (index < 0 || index >= kPages) return 0;
    // With 1024 blocks, indexes 0 to 3 give blocks 1020 to 1023.
    block = static_cast<int>(mgr.DevBlocks()) - kPages + index;
    page = 0;
    return 1;
}

int ImxTableReader::Analyze(const BadBlockMgr& mgr, int index, uint8_t** pages, DutPages& work,
                            const ImxDebugGate& gate, const TableReadTexts& texts) {
    const uint32_t dev = mgr.DevBlocks();
    const uint32_t block = dev - kPages + static_cast<uint32_t>(index);
    const int words = static_cast<int>(mgr.MainBytes() / mgr.DevWordSize());
    if (texts.searching != nullptr) {
        if (index == 0) gate.Line(1, texts.searching, index, block, words);
        if (index < 10) gate.Line(3, texts.searching, index, block, words);
    }
    if (index < 0 || index >= kPages || bits_.Bytes() == nullptr) return 0;
    const uint16_t active = ActiveDUTMaskGet();
    const bool width16 = mgr.DevWordSize() == 2;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // An active socket passed over here at every index for lack of page data ends up counted
        // as having no table.
        if (((active >> s) & 1u) == 0 || pages == nullptr || pages[s] == nullptr) continue;
        uint8_t* page = work.Page(s);
        const bool valid = ImxNfcTablePage::Read(pages[s], mgr.PageWords(), width16, page, work.Bytes());
        gate.Line(2, texts.hello, s, block, index, words, active, s, page[512], page[513]);
        if (!valid) continue;
        const int skt = static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1));
        gate.Line(1, texts.found, skt, static_cast<int>(block), index);
        const bool own = ImxNfcTablePage::Decode(page, work.Bytes(), mgr.MainBytes(), dev, block, bits_.Bytes(), s);
        if (own && gate.At(1)) {
            gate.Line(1, texts.own, skt, static_cast<int>(block), index);
            const uint32_t target = texts.select_read_block ? block : dev - 1;
            SelectRange(mgr, kSelectErase, target, target, true);
            SelectRange(mgr, kSelectProgram, target, target, true);
            SelectCommit(mgr);
        }
        // A later index overwrites an earlier one, so a socket keeps its last valid block, while
        // found_index_ is shared by all sockets.
        found_block_[s] = block;
        found_index_ = index;
    }
    return 1;
}

int ImxTableReader::GetBadBlockInfo(const BadBlockMgr& mgr, uint8_t* info, FailTally& stop) const {
    if (info == nullptr || bits_.Bytes() == nullptr || found_index_ < 0) return 0;
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // If sockets 0 and 1 are active and only 0 had a table, socket 1 is reported. The array is
        // still copied and 1 returned, so the failure shows only in the tally.
        if (((active >> s) & 1u) == 0 || found_block_[s] != 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", found_index_);
        stop.add(ReportSocketFailed(mgr, s, line, 0x4242, 1));
    }
    std::memcpy(info, bits_.Bytes(), mgr.DevBlocks());
    return 1;
}

}  // namespace bbm
