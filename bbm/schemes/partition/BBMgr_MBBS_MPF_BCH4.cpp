#include "bbm/schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "bbm/schemes/partition/MbbsTablePage.h"
#include "bbm/schemes/partition/SelectionWriter.h"

BB_DEFINE_SCHEME(BBMgr_MBBS_MPF_BCH4, 249, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4")

using bbm::MbbsTablePage;

namespace {

constexpr const char* kWindowError = "BB-Table location or reserved block number error.";
constexpr const char* kGroupError = "U-Boot Size must be multiple of Blocks Group.";

}  // namespace

void BBMgr_MBBS_MPF_BCH4::ReleaseOwned() {
    m_bbt_page.Release(*this);
    m_bbt_phys.Release(*this);
}

bool BBMgr_MBBS_MPF_BCH4::Active(int s) const {
    return m_flashapi_p->SocketStateGet(static_cast<uint16_t>(4 - s)) == 1;
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BBMgr_Qualcomm::Initialize();
    if (m_mainarea_sz_bytes != MbbsTablePage::kMapBytes) {
        Raise(553, __LINE__, kFile, "This BBM only support large page device.");
    }
    if (m_dev_blocks > MbbsTablePage::kMapBlocks) Raise(553, __LINE__, kFile, "BBTable format is wrong.");
    // The signature and the version lie in spare bytes 56..60.
    if (m_spare_sz_bytes < MbbsTablePage::kMinSpare) {
        Raise(553, __LINE__, kFile, "Device geometry not supported by this scheme.");
    }
    bbm::ReadMbbsPartitions(*this, m_parts, true, kFile);
    bbm::ReadMbbsRunBounds(*this, m_parts, m_bbs_part, 1, kFile);
    dbgprintf("BBS %d End block 0x%X\n", 0, m_bbs_part[0]);

    m_set.uboot_group = bbm::Optional(*this, "MBBS BCH4: Blocks Group for U-Boot", 3);
    if (m_set.uboot_group == 0 || m_parts.part[m_bbs_part[0]].length % m_set.uboot_group != 0) {
        Raise(553, __LINE__, kFile, kGroupError);
    }
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", m_set.uboot_group);
    m_set.init_version = bbm::Optional(*this, "MBBS BCH4: BB-Table Init Version", 0);
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", m_set.init_version);
    m_set.reset_version = bbm::Optional(*this, "MBBS BCH4: BB-Table Init Version", 0) != 0 ? 1 : 0;
    dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", m_set.reset_version);

    bbm::SelectionWriter(*this).QmpRuns(m_parts);
    ReadTableWindow();
    for (uint32_t j = 0; j < 2; ++j) {
        const uint32_t block = m_dev_blocks - 1 - j;
        if (m_flashapi_p->SectorEnableGet(bbm::kSelectProgram, block)) {
            char line[96];
            std::snprintf(line, sizeof line, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                          static_cast<int>(block));
            m_flashapi_p->EvtLogPost(line);
        }
        bbm::SelectRange(*this, bbm::kSelectProgram, block, block, true);
    }
    bbm::SelectCommit(*this);

    EnsureMaps(kFile);
    m_bbt_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, bbm::kMallocFailedText, kFile);
    m_bbt_phys.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, bbm::kMallocFailedText, kFile);
    m_bbt_page.Fill(0xFF);
    m_bbt_phys.Fill(0xFF);
}

void BBMgr_MBBS_MPF_BCH4::ReadTableWindow() {
    m_set.location = bbm::Optional(*this, "BB-Table location", m_dev_blocks - 1);
    dbgprintf("BB-Table location %d\n", m_set.location);
    m_set.reserved = bbm::Optional(*this, "BB-Table reserved block number", 4);
    dbgprintf("BB-Table reserved block number %d\n", m_set.reserved);
    if (m_set.location >= m_dev_blocks || m_set.reserved < 2 || m_set.location < m_set.reserved - 1) {
        Raise(553, __LINE__, kFile, kWindowError);
    }
    // The table blocks would overwrite partition blocks.
    const uint32_t floor = m_set.location - (m_set.reserved - 1);
    for (uint32_t j = 0; j < m_parts.count; ++j) {
        const bbm::PartitionSpan& p = m_parts.part[j];
        if (p.used && p.size != 0 && p.start <= m_set.location && uint64_t{p.start} + p.size - 1 >= floor) {
            Raise(553, __LINE__, kFile, kWindowError);
        }
    }
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    MbbsPartitionScheme::PageDataGet(block, page, mode, pointer, window);
    if (block + 2 < m_dev_blocks || block >= m_dev_blocks) return;
    const int j = static_cast<int>(m_dev_blocks - 1 - block);
    if (page != 0) {
        // Only page 0 of a table block is programmed.
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
        return;
    }
    mode = DATA_MODE_SET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        pointer[s] = nullptr;
        uint8_t* logical = m_bbt_page.Page(s);
        uint8_t* physical = m_bbt_phys.Page(s);
        if (m_maps.Get(s, block) == NO_BLOCK || logical == nullptr) continue;
        MbbsTablePage::Seal(logical, j);
        MbbsTablePage::ToPhysical(*this, logical, physical, kFile);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(physical, 0, nullptr, 0);
        pointer[s] = physical;
    }
}

void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(int s) {
    const uint32_t floor = m_set.location - (m_set.reserved - 1);
    const uint32_t main = bbm::NthGoodDown(*this, s, 0, m_set.location, floor);
    const uint32_t mirror = main == NO_BLOCK ? NO_BLOCK : bbm::NthGoodDown(*this, s, 1, m_set.location, floor);
    m_maps.Set(s, m_dev_blocks - 1, main);
    m_maps.Set(s, m_dev_blocks - 2, mirror);
    if (main != NO_BLOCK) return;
    char line[96];
    std::snprintf(line, sizeof line, "Not enough blocks to store BBTable on SKT %d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    m_stop.add(bbm::ReportSocketFailed(*this, s, line));
}

void BBMgr_MBBS_MPF_BCH4::Remap() {
    const bbm::InPlaceRun groups{0, m_bbs_part[0], m_set.uboot_group, false, true};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_flags.Fill(*this, s);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_maps.Clear(s);
        bbm::MapInPlace(*this, s, m_parts, groups, m_flags, m_maps, m_stop);
        bbm::MapSkipRun(*this, s, m_parts, m_bbs_part[0] + 1, m_maps, m_stop, kFile);
        // The table blocks replace whatever the walks gave them.
        MapTableBlocks(s);
    }
    CreateBBT();
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* page = m_bbt_page.Page(s);
        if (page == nullptr) continue;
        // A table read but not taken would disagree with the factory list.
        const bool rebuild = (m_BBTExist & (1u << s)) == 0 || (!m_tables_taken && Active(s));
        if (rebuild) std::memset(page, 0xFF, m_bbt_page.Bytes());
        page[MbbsTablePage::kVersionAt] = static_cast<uint8_t>(page[MbbsTablePage::kVersionAt] + 1);
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", s, page[MbbsTablePage::kVersionAt]);
        if (rebuild) {
            dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", s);
            for (uint32_t b = 0; b < m_dev_blocks; ++b) {
                if (m_flags.Bad(s, b)) MbbsTablePage::Clear(page, b);
            }
        }
        if (m_set.reset_version == 1) page[MbbsTablePage::kVersionAt] = static_cast<uint8_t>(m_set.init_version);
    }
}

int BBMgr_MBBS_MPF_BCH4::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_stop.result = 0;
    m_tables_taken = false;
    m_BBTExist = 0xF0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!Active(s)) m_BBTExist = static_cast<uint8_t>(m_BBTExist | (1u << s));
    }
    m_bbt_page.Fill(0xFF);
    m_bbt_phys.Fill(0xFF);
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", m_BBTExist);
    return 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    block = static_cast<int>(m_set.location) - index;
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, uint8_t** pages) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* logical = m_bbt_page.Page(s);
        uint8_t* physical = m_bbt_phys.Page(s);
        if ((m_BBTExist & (1u << s)) != 0 || pages == nullptr || pages[s] == nullptr || logical == nullptr) continue;
        BBTable_Flexmemcpy(physical, pages[s], 0, 0);
        MbbsTablePage::ToLogical(*this, logical, physical, kFile);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(logical, 0, nullptr, 0);
        if (MbbsTablePage::SignatureOf(logical) < 0) {
            // Only a page with a signature is a table.
            std::memset(logical, 0xFF, m_bbt_page.Bytes());
            continue;
        }
        dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
        m_BBTExist = static_cast<uint8_t>(m_BBTExist | (1u << s));
    }
    return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages() { return static_cast<int>(m_set.reserved); }

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(uint8_t* bad_block_info) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    if ((m_BBTExist & 0x0F) != 0x0F || bad_block_info == nullptr) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint8_t* page = m_bbt_page.Page(s);
        if (!Active(s) || page == nullptr) continue;
        for (uint32_t b = 0; b < m_dev_blocks; ++b) {
            if (MbbsTablePage::IsBad(page, b, m_dev_blocks)) {
                bad_block_info[b] = static_cast<uint8_t>(bad_block_info[b] | (1u << s));
            }
        }
    }
    m_tables_taken = true;
    return 1;
}
