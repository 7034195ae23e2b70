/*
 * Lays out block partitions for the i.MX schemes and, where the variant and settings call for it,
 * builds bad block table pages for the top of the device. Initialize reads the settings, checks
 * the partitions, commits the selection and builds the mark description. BadBlocksReadNotify then
 * turns the sockets' bad block lists into m_maps, which BlockNumTranslate and PageDataGet read, so
 * it has to run before them. The BB_Table calls work in the other direction and pass table pages
 * to m_reader. m_variant and TopFour() choose between the paths, and m_stop carries a failed
 * placement to the result.
 */
#include "bbm/schemes/partition/ImxNfcScheme.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/schemes/partition/SelectionWriter.h"
#include "bbm/tables/ImxNfcTablePage.h"
#include "core/LM_Phapi.h"

namespace {

// This text and the next are handed to the mapping helpers as formats, so the number and order of
// their %d fields must stay as they are.
constexpr const char* kReserveText = "Not enough blocks in partition %d on DUT%d \n";
constexpr const char* kTooManyText = "Too many bad (%d) blocks in partition %d on DUT%d";
constexpr const char* kWidthText = "device data width specified nither 16 nor 8!?";

}  // namespace

ImxNfcScheme::ImxNfcScheme(const BB_SCHEME_PARAMS& p, const bbm::ImxVariant& variant)
    : BBMgr_Qualcomm(p), m_variant(variant) {}

// Both releases need the manager, so they run here, while the base object still exists.
ImxNfcScheme::~ImxNfcScheme() {
    m_pages.Release(*this);
    m_mark.Release(*this);
}

void ImxNfcScheme::Initialize() {
    // The i.MX25 member has no level: its lines go to the debug port.
    m_gate.Setup(*this, TopFour() ? bbm::ImxDebugGate::Sink::kDebugPort : bbm::ImxDebugGate::Sink::kEventLog);
    char line[128];
    if (TopFour()) {
        line[0] = '\0';
    } else if (m_variant.tables == bbm::ImxTables::kNone) {
        // Read for the variant without tables; QueryExpOnChipECCState compares block numbers with
        // it. The default 0 puts every block at or past the start.
        m_ecc_start = bbm::Optional(*this, "Internal ECC Starting Block #", 0);
        std::snprintf(line, sizeof line, m_variant.version_line, __DATE__, __TIME__, static_cast<int>(m_ecc_start),
                      static_cast<int>(m_gate.Level()));
    } else {
        m_bbt_enabled = bbm::Optional(*this, "BBT Enabled", 0);
        std::snprintf(line, sizeof line, m_variant.version_line, __DATE__, __TIME__,
                      static_cast<int>(m_bbt_enabled), static_cast<int>(m_gate.Level()));
    }
    if (m_variant.version_line != nullptr) m_flashapi_p->EvtLogPost(line);
    BBMgr_Qualcomm::Initialize();

    // Values above 1 would stretch the selection past the last partition.
    if (m_bbt_enabled > 1) Raise(553, __LINE__, SchemeFile(), "BBT Enabled must be 0 or 1.");
    if (m_variant.tables == bbm::ImxTables::kRefusedOff && m_bbt_enabled == 0) {
        Raise(553, __LINE__, SchemeFile(), "MPF MECC cannot build table pages: set BBT Enabled to 1.");
    }
    // Tables are built here when BBT Enabled is 0, not 1. Under kBySetting a value of 1 leaves
    // m_tables false; TopFour() builds them whatever the setting.
    m_tables = (m_variant.tables == bbm::ImxTables::kBySetting && m_bbt_enabled == 0) || TopFour();
    // The page's map has room for 4096 blocks.
    if (m_variant.tables != bbm::ImxTables::kNone && m_dev_blocks > bbm::ImxNfcTablePage::kMaxBlocks) {
        Raise(553, __LINE__, SchemeFile(), "Device geometry not supported by this scheme.");
    }
    uint32_t page_bytes = m_page_sz_bytes;
    // The table page layout needs kBytes even on a device whose own page is smaller, so the buffer
    // takes the larger of the two sizes.
    if (page_bytes < bbm::ImxNfcTablePage::kBytes) page_bytes = bbm::ImxNfcTablePage::kBytes;
    m_pages.Ensure(*this, page_bytes, bbm::Source::kHostMemory, bbm::kMallocFailedText, SchemeFile());
    m_reader.Ensure(*this, SchemeFile());

    bbm::ReadBlockPartitions(*this, "QMP Partition", kPartitions, m_parts, SchemeFile());
    // Select relies on m_last and on the ordering proved here, so the check has to come first.
    CheckPartitions();
    Select();
    m_maps.Ensure(*this, SchemeFile());
    if (TopFour()) {
        BuildMarkTopFour();
    } else {
        BuildMark();
    }
}

// Accepts partitions that are used without a gap from the first one, rise in address and do not
// overlap. It leaves the index of the last used one in m_last, so entries 0 to m_last are all in
// use afterwards.
void ImxNfcScheme::CheckPartitions() {
    const bbm::PartitionSpan* prev = nullptr;
    bool gap = false;
    char text[80];
    for (uint32_t n = 0; n < kPartitions; ++n) {
        const bbm::PartitionSpan& p = m_parts.part[n];
        if (!p.used) {
            // An unused entry is no error by itself; it becomes one when a used entry follows.
            gap = true;
            continue;
        }
        if (gap) {
            std::snprintf(text, sizeof text, "Partition %d used after an unused partition.", static_cast<int>(n + 1));
            Raise(553, __LINE__, SchemeFile(), text);
        }
        // An End equal to the device's blocks would reach past the maps.
        if (p.end >= m_dev_blocks) Raise(553, __LINE__, SchemeFile(), "Partition End Address exceeds device size.");
        // End is inclusive, so a partition of one block has equal start and end.
        if (p.end < p.start) Raise(553, __LINE__, SchemeFile(), "Partition Start address exceeds end address.");
        if (p.size < p.length) {
            Raise(553, __LINE__, SchemeFile(),
                  TopFour() ? "Partition length exceeds part size." : "Partition length exceeds partition size.");
        }
        // Also refuses a shared border block: after a partition ending at 9, a start of 9 fails
        // and 10 passes.
        if (prev != nullptr && p.start <= prev->end) Raise(553, __LINE__, SchemeFile(), "Partition overlap.");
        prev = &p;
        m_last = n;
    }
    if (prev == nullptr) Raise(553, __LINE__, SchemeFile(), "No partition in use.");
    // The reader looks for the tables at the device's top blocks only.
    const bool room = !TopFour() || m_parts.part[m_last].size >= 4;
    // With 4096 blocks the last partition has to end at 4095, since PageDataGet builds tables for
    // the device's top blocks.
    if (m_tables && (m_parts.part[m_last].end != m_dev_blocks - 1 || !room)) {
        std::snprintf(text, sizeof text, "Table partition must end at block %d.", static_cast<int>(m_dev_blocks - 1));
        Raise(553, __LINE__, SchemeFile(), text);
    }
}

// Starts with the whole device switched off, then adds the data blocks of each partition. The last
// partition is treated apart when it holds tables, because its blocks are taken from its end
// instead of its start.
void ImxNfcScheme::Select() {
    bbm::SelectionWriter sel(*this);
    sel.Off(0, m_dev_blocks, false);
    for (uint32_t n = 0; n <= m_last; ++n) {
        const bbm::PartitionSpan& p = m_parts.part[n];
        if (!p.used) continue;
        if (n == m_last && TopFour()) {
            // For an end of 4095 this selects blocks 4092 to 4095; the partition's length setting
            // plays no part.
            bbm::SelectRange(*this, bbm::kSelectProgram, p.end - 3, p.end, true, true);
            continue;
        }
        if (n == m_last && m_tables) {
            // A length of 2 and an end of 4095 select 4094 and 4095. Length 0 is left out because
            // the range would begin one block past its end.
            if (p.length != 0) bbm::SelectRange(*this, bbm::kSelectProgram, p.end - p.length + 1, p.end, true, true);
            continue;
        }
        sel.On(p.start, p.DataEnd());
    }
    sel.Commit();
}

// Fills a 64-entry description in which an entry's index is the position in the page and its code
// tells how to judge it. The default position always gets a code; the settings can add a second
// position and, on 16-bit devices, narrow the test to one byte of the word.
void ImxNfcScheme::BuildMark() {
    // A second Initialize keeps the description already built.
    if (m_mark.Ready()) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) Raise(553, __LINE__, SchemeFile(), kWidthText);
    m_mark.Create(*this, 64, bbm::Source::kHostMemory, bbm::kMallocFailedText);
    const uint32_t valid = bbm::Optional(*this, "Special BB Mark Valid", 0);
    const uint32_t offset = bbm::Optional(*this, "Bad Block Marker Offset", 0);
    const uint32_t masks = bbm::Optional(*this, "Bad Block Mark Masks", 0);
    uint16_t* c = m_mark.Codes();
    if (m_dev_word_size == 1) {
        // A 512-byte page has its default mark at entry 5, other page sizes at entry 0.
        c[m_page_size == 512 ? 5 : 0] = kSpecialMarkLowAnd;
        // The added offset does not replace the default position, so both entries are then tested.
        if (valid != 0) m_mark.Set(*this, offset, kSpecialMarkLowAnd, "BB Marker Offset");
        return;
    }
    // On a 16-bit device the page size counts words, so 256 here matches the 512-byte page of the
    // 8-bit case.
    const bool small = m_page_size == 256;
    c[0] = kSpecialMarkWordAnd;
    // Small pages on a 16-bit device are tested at entry 0 and entry 5.
    if (small) c[5] = kSpecialMarkWordAnd;
    if (valid == 0) return;
    m_mark.Set(*this, offset, kSpecialMarkWordAnd, "BB Marker Offset");
    // Setting 1 picks the low byte, 2 the high byte; any other value leaves the whole-word test in
    // place.
    const uint16_t code = masks == 1 ? kSpecialMarkLowAnd : masks == 2 ? kSpecialMarkHighAnd : 0;
    if (code == 0) return;
    m_mark.Set(*this, offset, code, "BB Marker Offset");
    // The narrower test applies to the default positions too. With masks 1, offset 3 and a large
    // page, entries 3 and 0 both end up as kSpecialMarkLowAnd.
    c[0] = code;
    if (small) c[5] = code;
}

// Unlike BuildMark, this needs no valid flag: the offset setting is always read and defaults to
// the usual position, so an absent setting writes the same entry twice.
void ImxNfcScheme::BuildMarkTopFour() {
    if (m_mark.Ready()) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, SchemeFile(), "device data width specified niether 16 nor 8!?");
    }
    m_mark.Create(*this, 64, bbm::Source::kHostMemory, bbm::kMallocFailedText);
    const uint32_t d = m_dev_word_size == 1 && m_page_size == 512 ? 5 : 0;
    const uint32_t o = bbm::Optional(*this, "Bad Block Marker Offset", d);
    const uint16_t code = m_dev_word_size == 1 ? kSpecialMarkLowAnd : kSpecialMarkWordAnd;
    m_mark.Codes()[d] = code;
    // The offset counts bytes here and is halved for a 16-bit device: byte offset 6 becomes entry
    // 3. BuildMark uses its offset undivided.
    m_mark.Set(*this, m_dev_word_size == 1 ? o : o / 2, code, "BB Marker Offset");
}

void ImxNfcScheme::MapTopFour(int s) {
    // Places four table blocks for the socket inside the last partition and records them in
    // m_maps; a failure is reported through m_stop.
    const bbm::TablePlacement at =
        bbm::PlaceTableBlocks(*this, s, m_parts.part[m_last], m_last,
                              bbm::TableBlocksRule{4, "Too many bad (%d) blocks in part %d on DUT%d"}, m_maps, m_stop);
    for (uint32_t k = 0; k < 4; ++k) {
        // Blocks without a place and blocks that kept their number are not worth a line.
        if (at.physical[k] == NO_BLOCK || at.physical[k] == at.logical[k]) continue;
        m_gate.Line(0, "Mapped socket: %d  BB/PP-table %d blocks to: %d \n",
                    static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(at.logical[k]),
                    static_cast<int>(at.physical[k]));
    }
}

void ImxNfcScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    // Logical numbers are device block numbers, so the last accepted one is m_dev_blocks - 1.
    if (logical > m_dev_blocks - 1) Raise(552, __LINE__, SchemeFile(), "Wrong Block # Passed In");
    m_maps.Translate(logical, physical);
}

// The whole device is the logical range, because partitions keep their device addresses; the
// selection made in Select narrows it down.
uint32_t ImxNfcScheme::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t ImxNfcScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Builds the maps in three steps: the partitions, the blocks outside them, then the table blocks.
// Later steps write into the same m_maps, so the order matters.
int ImxNfcScheme::BadBlocksReadNotify() {
    const int base = BBMgr_Qualcomm::BadBlocksReadNotify();
    // A nonzero result of the base ends the call with the maps untouched by this method.
    if (base != 0) return base;
    bbm::MapPartitionsForward(*this, m_parts, TopFour() ? "Not enough blocks in part %d on DUT%d \n" : kReserveText,
                              m_maps, m_bad_counts, m_stop);
    const bbm::PartitionSpan& table = m_parts.part[m_last];
    char line[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Blocks outside every partition keep their own number, a bad one
        // gets none.
        for (uint32_t b = 0; b < m_dev_blocks; ++b) {
            bool inside = false;
            for (uint32_t n = 0; n <= m_last && !inside; ++n) {
                inside = m_parts.part[n].used && m_parts.part[n].start <= b && b <= m_parts.part[n].end;
            }
            // With partitions 0 to 9 and 20 to 29, block 15 maps to 15, or to NO_BLOCK on a socket
            // that lists it as bad.
            if (!inside) m_maps.Set(s, b, IsListed(s, b) ? NO_BLOCK : b);
        }
        if (TopFour()) {
            MapTopFour(s);
            continue;
        }
        if (!m_tables) continue;
        // Asks for two table blocks; entry 0 is the one meant for the top of the device, which is
        // why it alone is compared with the last block below.
        const bbm::TablePlacement at =
            bbm::PlaceTableBlocks(*this, s, table, m_last, bbm::TableBlocksRule{2, kTooManyText}, m_maps, m_stop);
        if (at.physical[0] != NO_BLOCK && at.physical[0] != m_dev_blocks - 1) {
            std::snprintf(line, sizeof line, "Mapped socket: %d  BB/PP-table blocks to: %d ",
                          static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)),
                          static_cast<int>(at.physical[0]));
            m_flashapi_p->EvtLogPost(line);
        }
    }
    if (!TopFour()) ListPartitions();
    const int result = m_stop.result;
    // Cleared after it is copied, so that this stop is not reported again by a later call.
    m_stop.result = 0;
    return result;
}

// Posts two listings to the event log: the partitions with their bad block counts for active
// sockets, then where each listed bad block number was mapped.
void ImxNfcScheme::ListPartitions() {
    char line[96];
    const uint16_t active = ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) {
        if (((active >> s) & 1u) == 0) continue;
        const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        for (uint32_t j = 0; j <= m_last; ++j) {
            const bbm::PartitionSpan& p = m_parts.part[j];
            if (!p.used) continue;
            // The heading is repeated for each active socket, since entry 0 is always in use. The
            // partition column counts from 0.
            if (j == 0) m_flashapi_p->EvtLogPost("Skt P StartB EndB Size BB");
            std::snprintf(line, sizeof line, "%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(skt),
                          static_cast<unsigned>(j), static_cast<int>(p.start), static_cast<int>(p.end),
                          static_cast<int>(p.length), static_cast<int>(m_bad_counts.n[s][j]));
            m_flashapi_p->EvtLogPost(line);
        }
    }
    // This pass does not look at the active mask; a socket without a list simply adds no lines.
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) {
        const BadBlkEntry* list = List(s);
        const uint32_t n = list != nullptr ? Listed(s) : 0;
        const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        for (uint32_t k = 0; k < n; ++k) {
            // The bad block's number is used as a logical number here, so the second figure is the
            // block that stands in for it, not the bad one.
            std::snprintf(line, sizeof line, "SKT:%d, Blocks mapped %d --> %d", skt, static_cast<int>(list[k].block),
                          static_cast<int>(m_maps.Get(s, list[k].block)));
            m_flashapi_p->EvtLogPost(line);
        }
    }
}

void ImxNfcScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    BBMgr_Qualcomm::PageDataGet(block, page, mode, pointer, window);
    if (m_variant.tables == bbm::ImxTables::kNone) return;
    // Of 4096 blocks just 4094 and 4095 go on; the sum avoids the wraparound that m_dev_blocks - 2
    // would have on a tiny value.
    if (block + 2 < m_dev_blocks) return;
    if (TopFour() && page != 0) {
        // The other pages of the table blocks stay blank.
        m_pages.Fill(0xFF);
        mode = DATA_MODE_GANG;
        // One blank page serves all sockets, as its content does not depend on the socket.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = m_pages.Page(0);
        return;
    }
    if (page != 0) return;
    // No table is lost by leaving here: where the setting is read, a nonzero value has already
    // kept m_tables false.
    if (m_variant.page_line_with_tables_only && m_bbt_enabled != 0) return;
    char line[128];
    if (TopFour()) {
        m_gate.Line(0, "PageDataGet Blk:%d P:%d S:%d\n", static_cast<int>(block), static_cast<int>(page),
                    static_cast<int>(m_page_sz_bytes));
    } else {
        std::snprintf(line, sizeof line, "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block),
                      static_cast<int>(page), static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_bbt_enabled));
        m_flashapi_p->EvtLogPost(line);
    }
    if (!m_tables) return;
    // The i.MX25 member codes the second sector only where its map can reach it.
    const bool second = !TopFour() || m_dev_blocks / 4 > 512;
    const uint32_t ecc_level = TopFour() ? 99 : 1;  // no parity lines there

    using Page = bbm::ImxNfcTablePage;
    // The top block carries the main copy and the block below it the mirror.
    const bool main = block == m_dev_blocks - 1;
    const uint16_t active = ActiveDUTMaskGet();
    // Each socket has its own bad blocks, so each needs its own page.
    mode = DATA_MODE_SET;
    m_pages.Fill(0xFF);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        pointer[s] = nullptr;
        // Inactive sockets, and those with no physical block for this table, keep the null
        // pointer.
        if (((active >> s) & 1u) == 0 || m_maps.Get(s, block) == NO_BLOCK) continue;
        uint8_t* t = m_pages.Page(s);
        Page::Start(t, m_pages.Bytes(), main ? Page::Copy::kMain : Page::Copy::kMirror);
        uint8_t parity[9];
        // This parity feeds the diagnostic line below and is not written into the page.
        ComputeNFC_ECC(t, parity, 0);
        m_gate.Line(ecc_level, "ecc-SanityChk %X %X %X %X %X %X %X %X %X", parity[0], parity[1], parity[2], parity[3],
                    parity[4], parity[5], parity[6], parity[7], parity[8]);
        uint32_t k = 0;
        uint8_t written = 0;
        uint8_t computed = 0;
        // Checks the fresh page's signature before any bad block is entered; a mismatch stops the
        // job rather than letting the table go out.
        if (!Page::SelfCheck(t, &k, &written, &computed)) {
            std::snprintf(line, sizeof line, "BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(k),
                          written, computed);
            m_flashapi_p->EvtLogPost(line);
            Raise(552, __LINE__, SchemeFile(), "Bbt0 Signature has wrong ECC value.");
        }
        const BadBlkEntry* list = List(s);
        const uint32_t n = list != nullptr ? Listed(s) : 0;
        const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t b = list[i].block;
            // Initialize refuses devices with more blocks than the map holds; this keeps a stray
            // list entry from being written outside it.
            if (b >= Page::kMaxBlocks) continue;
            // The byte's offset is returned so the line below can show its value after the change.
            // Four blocks share a byte, and b % 4 tells which of them this is.
            const uint32_t at = Page::MarkBad(t, b);
            m_gate.Line(2,
                        TopFour() ? "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n"
                                  : "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                        static_cast<unsigned>(skt), main ? 1u : 2u, static_cast<int>(b), at, t[at], b % 4);
        }
        // Has to follow the last MarkBad, because the parity would not match a map changed
        // afterwards.
        Page::Seal(t, m_pages.Bytes(), m_dev_word_size == 2, second);
        const uint8_t* p0 = t + Page::kParityAt;
        m_gate.Line(ecc_level + 1, "ecc-tbl0Check %X %X %X %X %X %X %X %X %X", p0[0], p0[1], p0[2], p0[3], p0[4], p0[5], p0[6],
                    p0[7], p0[8]);
        const uint8_t* p1 = t + Page::kSecondParityAt;
        m_gate.Line(ecc_level, "ecc-tbl1Check %X %X %X %X %X %X %X %X %X", p1[0], p1[1], p1[2], p1[3], p1[4], p1[5], p1[6],
                    p1[7], p1[8]);
        pointer[s] = t;
    }
    // Shows two bytes of the first socket's page, which are still 0xFF when that socket got no
    // table.
    m_gate.Line(1, TopFour() ? "Added BB-TABLE in image.bin %d %d %x %x\n" : "Added BB-TABLE in image.bin %d %d %x %x",
                static_cast<int>(block), static_cast<int>(page),
                m_pages.Page(0)[512], m_pages.Page(0)[513]);
}

int ImxNfcScheme::HasSpecialBBmark() { return 1; }

// The description exists only once Initialize has built it.
uint16_t* ImxNfcScheme::GetSpecialBBmark() { return m_mark.Codes(); }

// Depends on the variant and not on BBT Enabled, so the answer is 1 even when no table page is
// built here.
int ImxNfcScheme::GetNumBlocksPreProg() { return m_variant.tables == bbm::ImxTables::kNone || TopFour() ? 0 : 1; }

// Names the top block, where the main table belongs. The index is not looked at, since there is at
// most one such block.
uint32_t ImxNfcScheme::GetPreProgBlock(uint32_t index, uint32_t* aux) {
    if (GetNumBlocksPreProg() == 0) return BBMgr_Qualcomm::GetPreProgBlock(index, aux);
    const uint32_t top = m_dev_blocks - 1;
    // aux may be null; otherwise it needs room for MAX_SOCKET_NUM physical blocks, and the maps
    // must be filled by then.
    if (aux != nullptr) BlockNumTranslate(top, aux);
    char line[64];
    std::snprintf(line, sizeof line, "PreProgram (BB-table) Block # %d ", static_cast<int>(top));
    m_flashapi_p->EvtLogPost(line);
    return top;
}

// Bad blocks are looked up through the BB_Table calls below instead of being scanned mark by mark.
int ImxNfcScheme::BB_QueryStyle() { return BBMARK_TABLE; }

// Resets the reader and any stop left from an earlier run before new table pages arrive.
int ImxNfcScheme::BB_InitialHandleBBMark() {
    m_reader.Begin();
    m_stop.result = 0;
    return 1;
}

int ImxNfcScheme::BB_TableGetNumPages() {
    // The variant without tables asks for no pages, and the two methods further down return 0 for
    // it as well.
    return m_variant.tables == bbm::ImxTables::kNone ? 0 : bbm::ImxTableReader::kPages;
}

int ImxNfcScheme::BB_TableQueryPage(int index, int& block, int& page) {
    return bbm::ImxTableReader::QueryPage(*this, index, block, page);
}

int ImxNfcScheme::BB_TableAnalyzeResult(int index, uint8_t** pages) {
    if (m_variant.tables == bbm::ImxTables::kNone) return 0;
    // m_pages is shared with PageDataGet, which fills it anew before each table it builds.
    return m_reader.Analyze(*this, index, pages, m_pages, m_gate, m_variant.read);
}

int ImxNfcScheme::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    if (m_variant.tables == bbm::ImxTables::kNone) return 0;
    // The reader can record a stop in m_stop, the same state the mapping uses.
    return m_reader.GetBadBlockInfo(*this, bad_block_info, m_stop);
}

int ImxNfcScheme::QueryExpOnChipECCState(int block) {
    if (m_variant.tables != bbm::ImxTables::kNone) return BBMgr_Qualcomm::QueryExpOnChipECCState(block);
    // With a start of 10, block 9 gives 0 and block 10 gives 15.
    return static_cast<uint32_t>(block) < m_ecc_start ? 0 : 15;
}
