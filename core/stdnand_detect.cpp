// Initial bad-block detection: the default mark scan, the scheme's page check
// and table read with their fallback, and the special mark descriptions.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
// Used when TwoCommandRead() is false: such devices reach the spare area by this command instead
// of by a column past the main area.
constexpr uint8_t kCmdReadSpare = 0x50;

// Indexed by the nonzero result of PageReadSetup, so that result must stay within 1 to 3. Slot 0
// only keeps the numbering aligned.
const char* const kReadFailText[4] = {
    "",
    "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
    "BusyWait(m_read_timeout, READ, addr) != 0\n",
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
};
const char* const kTableReadFailText[4] = {
    "",
    "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
    "BusyWait(m_read_timeout, READ, addr) != 0\n",
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n",
};
}  // namespace

// ---------------------------------------------------------------- mark pages

void StdNand::ComputeMarkPages() {
    // Counts the option bits 0x10, 0x20 and 0x40, each of which selects one mark page. 0x50 gives
    // 1 + 0 + 1 = 2 pages; with none set, two pages are used, which GetRealBBMarkPage maps to 0
    // and 1.
    const uint32_t bits = (m_parms_p->devOptions >> 4) & 0x7u;
    if (bits == 0) {
        m_MarkPageNum = 2;
        return;
    }
    m_MarkPageNum = static_cast<int>((bits & 1u) + ((bits >> 1) & 1u) + ((bits >> 2) & 1u));
}

int StdNand::GetBBMarkPages(int) { return m_MarkPageNum; }

// Maps the k-th mark page to its page in the block. Bit 0x40 puts page 0 first, bit 0x10 puts the
// last page at the end, and bit 0x20 takes what remains. With all three set and 64 pages, k = 0,
// 1, 2 gives 0, 62, 63. The order of the tests matters, since the 0x20 line would otherwise catch
// every k.
int StdNand::GetRealBBMarkPage(int, int k) {
    const uint32_t opts = m_parms_p->devOptions;
    if ((opts & 0x40u) && k == 0) return 0;
    if ((opts & 0x10u) && k == m_MarkPageNum - 1) return static_cast<int>(m_PagesPerBlk) - 1;
    if (opts & 0x20u) return static_cast<int>(m_PagesPerBlk) - 2;
    return k;
}

// MarkColumn and BadMarkCompare both rely on this test. They must agree, or a description would be
// walked from the wrong column.
bool StdNand::SmallPage16() const { return m_DataWidth == 16 && m_PageSize < 1024; }

uint32_t StdNand::MarkColumn() {
    // A mark description walks the spare from its first word; the 16-bit
    // small-page description carries the mark position itself.
    const bool described = m_bb_mgr_p->HasSpecialBBmark() || SmallPage16();
    uint32_t column = described ? 0 : m_BadBlkmarkOffset;
    // A two-command read counts columns from the start of the main area, so the page size is
    // added: mark offset 0 on a 2048-word page becomes column 2048. The spare command counts from
    // the spare itself, so offset 5 stays 5.
    if (TwoCommandRead()) column += m_PageSize;
    return column;
}

// ---------------------------------------------------------------- the scan

int StdNand::BadBlockMemUpdate(uint8_t* info) {
    // Fills info with one byte per block, whose low four bits name the DUTs where the block is
    // bad. The scheme's own table or page check runs first if configured, and DefaultScan runs if
    // that was not used or gave no answer and fallback is allowed. Returns 0, or 1 on failure.
    FlashProgAPI* api = m_flash_api_p;
    // Set before any scan because BadMarkCompare and OwnBlockHolders use the word order to decide
    // which half of a 16-bit word holds a byte.
    m_bImageWordsHighFirst = api->OptionGet(8) ? 1 : 0;
    api->ScanFailSet(0);
    board::spin(5000);

    if (ResetDevice()) {
        api->ScanFailSet(1);
        return 1;
    }
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool filled = false;
    if (m_BBDetection != 0 && m_BBMarkStyle != BBMARK_DEFAULT) {
        CELow();
        if (m_BBMarkStyle == BBMARK_TABLE)
            TableRead();
        else
            PageCheck();
        if (ActiveDUTMaskGet() == 0) {
            dbgprintf("No active sockets left!\n");
            api->ScanFailSet(1);
            return 1;
        }
        // TableRead and PageCheck return 0 even when they stop early, so success is judged here,
        // by whether the scheme can deliver the bad block info.
        if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
            dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            // The scheme's answer stands, and DefaultScan must not run over it.
            filled = true;
        } else if (m_BBDetection > 1) {
            api->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
            // The scheme's reads may have stopped midway, so the device is reset before the
            // default scan takes over.
            if (ResetDevice()) {
                api->ScanFailSet(1);
                return 1;
            }
        } else {
            api->EvtLogPost("BB mark style As error met\n");
            MisCompare(AlgorithmTypes::DEV_OP_BBDETECT, static_cast<uint8_t>(ActiveDUTMaskGet()), 0, 0);
            api->ScanFailSet(1);
            return 1;
        }
    }

    int result = 0;
    if (!filled) {
        // A 2 means the scan broke off and the later entries of info were not written. A 1 means a
        // mark read timed out, but the scan still went through the remaining blocks.
        const int r = DefaultScan(info);
        if (r == 2) {
            SetCmpMask(m_DefaultMarkMask);
            api->ScanFailSet(1);
            return 1;
        }
        result = r;
    }
    if (ResetDevice()) result = 1;
    SetCmpMask(m_DefaultMarkMask);
    api->ScanFailSet(1);
    return result;
}

// Reads the pages the scheme names and hands it one copy per DUT. Any failure just ends the loop;
// what was learned stays in the scheme and is fetched later through BB_GetBadBlockInfo.
int StdNand::TableRead() {
    FlashProgAPI* api = m_flash_api_p;
    // Two bytes for each bus read, on 8-bit devices as well, because each read is stored as a
    // 16-bit value: 2112 reads need 4224 bytes.
    const uint32_t bytes = 2 * m_PageWords;
    uint8_t* pages[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i) {
        pages[i] = HostAlloc(bytes);
        if (!pages[i]) {
            // Frees the buffers already obtained before raising, as the release at the end of the
            // method is not reached.
            for (int k = 0; k < i; ++k) api->MemFree(pages[k]);
            api->ScanFailSet(1);
            Raise(553, __LINE__, "No enough memory allocated\n");
        }
        std::memset(pages[i], 0, bytes);
    }
    const uint32_t limit = m_PagesPerBlk * m_DevBlocks;
    // The page count is asked for again on each turn, so the scheme may change it after analysing
    // a page. The limit, one turn per page of the device, keeps the loop finite whatever count it
    // reports.
    for (uint32_t i = 0; i < limit && static_cast<int>(i) < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(static_cast<int>(i), block, page);
        // A location from device data may point anywhere.
        if (block < 0 || static_cast<uint32_t>(block) >= m_DevBlocks || page < 0 ||
            static_cast<uint32_t>(page) >= m_PagesPerBlk) {
            dbgprintf("BB_TableQueryPage: blk %d page %d out of range\n", block, page);
            break;
        }
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(static_cast<uint32_t>(block), nullptr, dieBlocks, dies);
        SwitchToDie(dies[0], nullptr);
        if (SafetyIDCheck(block) == 0) break;
        // The die is selected again so that the read does not depend on what the ID check left
        // selected.
        SwitchToDie(dies[0], nullptr);
        const int fail = PageReadSetup(static_cast<uint32_t>(block), dieBlocks, static_cast<uint32_t>(page));
        if (fail) {
            dbgprintf("%s", kTableReadFailText[fail]);
            break;
        }
        for (uint32_t w = 0; w < m_PageWords; ++w) {
            m_nand_api_p->SetDataPins(0xFFFF, true);
            (void)GangRead();
            // The gang read clocks the word out of all DUTs at once, then each DUT's own register
            // is fetched. Storing high byte first makes 0x1234 the bytes 0x12, 0x34 on any host.
            for (int d = 0; d < 4; ++d) store_be16(pages[d] + 2 * w, bus::Reg16(m_DutReadReg[d]).read());
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(static_cast<int>(i), pages) == 0) break;
    }
    for (uint8_t* p : pages) api->MemFree(p);
    return 0;
}

// Walks each block of each die and compares the pages the scheme names with the data and masks it
// supplies. The buffers hold one 16-bit entry per bus read: expected value, mask, and the compare
// result with its DUT bits. The verdicts stay in the scheme.
int StdNand::PageCheck() {
    FlashProgAPI* api = m_flash_api_p;
    const uint32_t bytes = 2 * m_PageWords;
    uint8_t* raw[3] = {nullptr, nullptr, nullptr};
    static const char* const kNoMemory[3] = {"NO enough memory for pcompdata\n", "NO enough memory for pcompmask\n",
                                             "NO enough memory for pcompresult\n"};
    for (int i = 0; i < 3; ++i) {
        raw[i] = HostAlloc(bytes);
        if (!raw[i]) {
            for (int k = 0; k < i; ++k) api->MemFree(raw[k]);
            api->ScanFailSet(1);
            Raise(553, __LINE__, kNoMemory[i]);
        }
        std::memset(raw[i], 0, bytes);
    }
    // Host memory is suitably aligned for any type.
    uint16_t* expected = static_cast<uint16_t*>(static_cast<void*>(raw[0]));
    uint16_t* masks = static_cast<uint16_t*>(static_cast<void*>(raw[1]));
    uint16_t* results = static_cast<uint16_t*>(static_cast<void*>(raw[2]));

    const bool skipAfterBad = (m_parms_p->devOptions & 0x2u) != 0;
    bool stop = false;
    for (uint32_t d = 0; d < DieCount() && !stop; ++d) {
        SwitchToDie(d, nullptr);
        bool skipId = false;
        for (uint32_t block = m_DieInfo_p[d].firstBlock; block <= m_DieInfo_p[d].lastBlock && !stop; ++block) {
            // The ID check is left out only for the block right after a bad one, and only with
            // devOptions bit 0x2 set. A failed check ends the scan on all dies.
            if (!skipId) {
                if (m_parms_p->cmdOptions & (1u << 17)) {
                    CEHigh();
                    CELow();
                }
                if (SafetyIDCheck(static_cast<int>(block)) == 0) {
                    stop = true;
                    break;
                }
            }
            skipId = false;
            uint32_t dieBlocks[4];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            bool badResult = false;
            const int b = static_cast<int>(block);
            for (int j = 0; static_cast<uint32_t>(j) < m_PagesPerBlk && j < m_bb_mgr_p->BB_MarkGetNumPages(b); ++j) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, b, page, expected, masks);
                // The page number comes from the scheme and goes into the device address, so an
                // impossible one ends this block's pages before any read.
                if (page < 0 || static_cast<uint32_t>(page) >= m_PagesPerBlk) {
                    dbgprintf("BB_TableQueryPage: blk %d page %d out of range\n", b, page);
                    break;
                }
                const int fail = PageReadSetup(block, dieBlocks, static_cast<uint32_t>(page));
                if (fail) {
                    dbgprintf("%s", kReadFailText[fail]);
                    break;
                }
                for (uint32_t w = 0; w < m_PageWords; ++w) {
                    // Mask and expected value can differ from word to word, so both are loaded
                    // before the read that uses them.
                    SetCmpMask(masks[w]);
                    SetCmpData(expected[w]);
                    m_nand_api_p->SetDataPins(0xFFFF, true);
                    results[w] = GangRead();
                }
                const uint16_t r = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, b, results);
                // The low byte of r marks the block bad, while a high-byte bit for a still active
                // DUT ends the whole scan. With all four DUTs active, 0x0002 only sets badResult,
                // but 0x0102 also stops.
                if (r & 0xFFu) badResult = true;
                if ((r >> 8) & ActiveDUTMaskGet()) {
                    stop = true;
                    break;
                }
            }
            skipId = skipAfterBad && badResult;
        }
    }
    // The loop leaves the last page's mask in place, so the default has to be put back for later
    // compares.
    SetCmpMask(m_DefaultMarkMask);
    for (uint8_t* p : raw) api->MemFree(p);
    return 0;
}

// Compares the mark at the current column with 0xFFFF and returns one bit per DUT that differs.
// The caller must have set up the read at MarkColumn() first.
uint16_t StdNand::BadMarkCompare() {
    uint16_t mask = m_BBMarkCompMask;
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) mask = m_bImageWordsHighFirst ? 0xFF00 : 0x00FF;
    SetCmpMask(mask);
    SetCmpData(0xFFFF);
    m_nand_api_p->SetDataPins(0xFFFF, true);
    uint16_t r;
    // A description from the scheme wins over the built-in one for 16-bit small pages; a single
    // word is compared only when neither applies.
    if (m_bb_mgr_p->HasSpecialBBmark())
        r = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
    else if (SmallPage16())
        r = SpecialBBmarkCompare(m_BBmark16SmallPage);
    else
        r = GangRead();
    SetCmpMask(m_DefaultMarkMask);
    return r;
}

// Reads the mark pages of each block on all DUTs together and writes the result to info. Returns 2
// when an ID check or a reset wait fails, 1 when a mark read timed out, otherwise 0.
int StdNand::DefaultScan(uint8_t* info) {
    const bool skipAfterBad = (m_parms_p->devOptions & 0x2u) != 0;
    const bool resetEachPage = (m_parms_p->opOptions & 0x40u) != 0;
    const bool twoCmd = TwoCommandRead();
    const uint32_t column = MarkColumn();
    // Only the power-up scan fills: the power-down one must not touch blocks
    // that went bad during the job.
    const bool fill = m_bFill00InitialBB && info == m_PrimaryBadBlockInfo_p;
    int result = 0;

    CELow();
    for (uint32_t d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        bool skipId = false;
        for (uint32_t block = m_DieInfo_p[d].firstBlock; block <= m_DieInfo_p[d].lastBlock; ++block) {
            const int b = static_cast<int>(block);
            if (!skipId && SafetyIDCheck(b) == 0) return 2;
            skipId = false;
            uint32_t dieBlocks[4];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            uint16_t bad = 0;
            const int pages = GetBBMarkPages(b);
            for (int k = 0; k < pages; ++k) {
                const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(b, k));
                if (resetEachPage) {
                    CEHigh();
                    CELow();
                    Cmd(kCmdReset);
                    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_BBM, 0, true)) return 2;
                }
                Cmd(twoCmd ? kCmdRead : kCmdReadSpare);
                if (m_parms_p->cmdOptions & 0x10000u) {
                    CEHigh();
                    CELow();
                }
                AddressCycles(column, dieBlocks, page, false);
                if (twoCmd) Cmd(kCmdReadConfirm);
                if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_BBM,
                             DeviceAddrCompute(dieBlocks[0], page) + column, true)) {
                    // Skips this block's other mark pages but not the blocks after it. The 1 is
                    // kept to the end of the scan, which also turns off the own-block test below.
                    result = 1;
                    break;
                }
                board::spin(10);
                if (twoCmd) {
                    Cmd(kCmdRead);
                    if (m_parms_p->cmdOptions & 0x10u) Cmd(kCmdReadConfirm);
                } else {
                    Cmd(kCmdReadSpare);
                }
                const uint16_t r = BadMarkCompare();
                // One bad mark page is enough: DUT bits 0x1 from the first page and 0x4 from the
                // second give 0x5 for the block.
                bad = static_cast<uint16_t>(bad | r);
                for (int dut = 0; dut < 4; ++dut) {
                    if (!(r & (1u << dut))) continue;
                    uint16_t v = bus::Reg16(m_DutReadReg[dut]).read();
                    if (m_DataWidth == 8) v &= 0xFF;
                    if (v)
                        dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %u on DUT%d\n", v, b, page,
                                  dut + 1);
                }
            }
            // DUTs whose copy of this block carries the programmer's own text are not bad. They
            // must be removed before the fill below, which would otherwise program zeros into
            // their mark pages.
            if (result == 0 && (bad & 0xFu))
                bad = static_cast<uint16_t>(bad & ~OwnBlockHolders(block, dieBlocks, bad));
            if (fill && (bad & 0xFu)) FillMarkPagesWithZeros(block, bad);
            info[block] = static_cast<uint8_t>(bad);
            skipId = skipAfterBad && bad != 0;
        }
        SetDutsState(0xFF);
    }
    return result;
}

// Returns those of the given DUTs whose page 0 starts with the own-block text. It returns 0,
// leaving the bad bits as they are, for any other block, a null or empty text, a text longer than
// a page, or a read timeout.
uint16_t StdNand::OwnBlockHolders(uint32_t block, const uint32_t* dieBlocks, uint16_t duts) {
    const char* text = m_bb_mgr_p->OwnBlockText();
    const uint32_t bytes = m_bb_mgr_p->OwnBlockTextBytes();
    const bool wide = m_DataWidth == 16;
    // Rounds up on a 16-bit bus: 9 bytes take 5 reads.
    const uint32_t reads = wide ? (bytes + 1) / 2 : bytes;
    if (block != m_bb_mgr_p->OwnBlock() || text == nullptr || bytes == 0 || reads > m_PageWords) return 0;
    const bool twoCmd = TwoCommandRead();
    Cmd(kCmdRead);
    AddressCycles(0, dieBlocks, 0, false);
    if (twoCmd) Cmd(kCmdReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_BBM, DeviceAddrCompute(dieBlocks[0], 0),
                 true))
        return 0;
    board::spin(10);
    Cmd(kCmdRead);
    if (twoCmd && (m_parms_p->cmdOptions & 0x10u)) Cmd(kCmdReadConfirm);
    // Starts with every suspect DUT and only ever clears bits, so a single wrong word rules a DUT
    // out and the loop ends once none is left.
    uint16_t holders = static_cast<uint16_t>(duts & 0xFu);
    for (uint32_t i = 0; i < bytes && holders; i += wide ? 2 : 1) {
        const uint8_t hi = static_cast<uint8_t>(text[i]);
        const uint8_t lo = i + 1 < bytes ? static_cast<uint8_t>(text[i + 1]) : 0xFF;
        uint16_t want = hi;
        uint16_t mask = 0xFF;
        if (wide) {
            // A text of odd length leaves the last word's other byte unchecked.
            want = m_bImageWordsHighFirst ? static_cast<uint16_t>(hi << 8 | lo) : static_cast<uint16_t>(lo << 8 | hi);
            mask = i + 1 < bytes ? 0xFFFF : (m_bImageWordsHighFirst ? 0xFF00 : 0x00FF);
        }
        m_nand_api_p->SetDataPins(0xFFFF, true);
        (void)GangRead();
        for (int dut = 0; dut < 4; ++dut) {
            if (!(holders & (1u << dut))) continue;
            const uint16_t v = bus::Reg16(m_DutReadReg[dut]).read();
            if ((v & mask) != (want & mask)) holders = static_cast<uint16_t>(holders & ~(1u << dut));
        }
    }
    return holders;
}

// Programs zeros into each mark page of a bad block, so that a later default scan finds a clear
// mismatch with 0xFFFF there. Only DUTs with their bit set in bad are touched, one at a time.
void StdNand::FillMarkPagesWithZeros(uint32_t block, uint16_t bad) {
    uint8_t* zeros = HostAlloc(m_PageBytes);
    if (!zeros) {
        m_flash_api_p->ScanFailSet(1);
        Raise(553, __LINE__, "No Enough Memory!");
    }
    std::memset(zeros, 0, m_PageBytes);
    const uint32_t dieBlocks[4] = {block, block, block, block};
    const int b = static_cast<int>(block);
    for (int dut = 0; dut < 4; ++dut) {
        if (!(bad & (1u << dut))) continue;
        for (int k = 0; k < GetBBMarkPages(b); ++k)
            PageProgramDut(dut, block, dieBlocks, GetRealBBMarkPage(b, k), zeros, m_PageWords);
    }
    m_flash_api_p->MemFree(zeros);
}

// Walks a mark description word by word and folds the answers into one verdict per DUT. Each entry
// covers one spare word, and code 15 ends the list. A null description gives 0, which means no bad
// DUT.
uint16_t StdNand::SpecialBBmarkCompare(const uint16_t* desc) {
    FlashProgAPI* api = m_flash_api_p;
    const uint16_t savedMask = m_CmpMaskShadow;
    uint32_t flagType = 0;
    const bool special = api->SFValueGet("Bad Block Flag Type", &flagType) && flagType != 0;
    if (special) {
        uint32_t flag = 0;
        if (!api->SFValueGet("Special BB flag", &flag)) Raise(552, __LINE__, "Cannot find Special BB mark");
        // The compare now looks for the flag value itself, so a match, not a mismatch, means bad.
        // That is why the answers are inverted below.
        SetCmpData(static_cast<uint16_t>(flag));
    }
    uint16_t verdict = 0;
    bool first = true;
    // At most the words the spare holds: a description without an end code
    // must not read on without bound.
    for (uint32_t i = 0; desc && i < m_SpareSize; ++i) {
        const uint16_t code = desc[i];
        if (code == 15) break;
        // Codes outside 1 to 6 take no part in the verdict, but their word must still be read to
        // keep the device in step with the description.
        if (code < 1 || code > 6) {
            (void)GangRead();
            continue;
        }
        SetCmpMask(code <= 2 ? 0x0000 : (code <= 4 ? 0xFF00 : 0x00FF));
        uint16_t answer = GangRead();
        if (special) {
            // A gang answer of 0x2 becomes 0xD. The inversion also turns a zero from an idle
            // socket into a bad bit, so inactive sockets are cleared next; bit 0 belongs to socket
            // 4 and bit 3 to socket 1.
            answer = static_cast<uint16_t>(~answer & 0xFu);
            for (int dut = 0; dut < 4; ++dut) {
                if (api->SocketStateGet(static_cast<uint16_t>(4 - dut)) != kSocketActive)
                    answer = static_cast<uint16_t>(answer & ~(1u << dut));
            }
        }
        // The first answer is taken as it is, since an AND with the initial 0 would always give 0.
        if (first) {
            verdict = answer;
            first = false;
        } else if (code & 1u) {
            verdict &= answer;
        } else {
            verdict |= answer;
        }
        // Once an odd code brings the verdict to 0 the walk ends, so entries after it are not
        // read.
        if ((code & 1u) && verdict == 0) break;
    }
    SetCmpMask(savedMask);
    // The flag may have replaced the expected value, so the erased value is set again together
    // with the caller's mask.
    SetCmpData(0xFFFF);
    return verdict;
}
