// The i.MX NAND-controller partition family: up to 16 QMP partitions placed
// on their good blocks, the last used one the table partition whose two top
// logical blocks carry the main and mirror table pages, read back at the
// next power-up. The registered members differ only by an ImxVariant.
#pragma once

#include <cstdint>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/partition/ImxDebugGate.h"
#include "bbm/schemes/partition/ImxTableBlocks.h"
#include "bbm/schemes/partition/ImxTableReader.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

namespace bbm {

enum class ImxTables : uint8_t {
    kBySetting,     // "BBT Enabled" 0 (or absent) writes the tables, 1 does not
    kRefusedOff,    // as kBySetting, but without tables only: 0 is refused
    kNone,          // no table partition; on-chip ECC from a starting block
    kTopFour,       // always: the top four logical blocks on the four highest good ones
};

constexpr const char* kImxFoundText = "BB-Signature found in device: %d  block: %d  index: %d";
constexpr const char* kImxOwnText = "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.";

struct ImxVariant {
    const char* version_line;  // date, time, "BBT Enabled" (or the ECC block), level; null: none
    ImxTables tables;
    TableReadTexts read;
    bool page_line_with_tables_only;  // the "PageDataGet" line only where table pages are built
};

}  // namespace bbm

class ImxNfcScheme : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t kPartitions = 16;

    ImxNfcScheme(const BB_SCHEME_PARAMS& p, const bbm::ImxVariant& variant);
    ~ImxNfcScheme() override;

    void Initialize() override;
    int BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // The table page of each socket for page 0 of the top two logical blocks.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    int GetNumBlocksPreProg() override;
    uint32_t GetPreProgBlock(uint32_t index, uint32_t* aux) override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableGetNumPages() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint8_t** pages) override;
    int BB_GetBadBlockInfo(uint8_t* bad_block_info) override;
    int QueryExpOnChipECCState(int block) override;

    bool TablesWritten() const { return m_tables; }
    const bbm::PartitionTable& Partitions() const { return m_parts; }
    const bbm::ImxDebugGate& Gate() const { return m_gate; }

private:
    void CheckPartitions();
    void Select();
    void BuildMark();
    void BuildMarkTopFour();
    void MapTopFour(int s);
    bool TopFour() const { return m_variant.tables == bbm::ImxTables::kTopFour; }
    void ListPartitions();

    const bbm::ImxVariant& m_variant;
    bbm::PartitionTable m_parts;
    uint32_t m_last = 0;  // index of the last used partition
    bool m_tables = false;
    uint32_t m_bbt_enabled = 0;
    uint32_t m_ecc_start = 0;
    bbm::ImxDebugGate m_gate;
    bbm::PartitionBadCounts m_bad_counts;
    bbm::SocketSkipMaps m_maps;
    bbm::DutPages m_pages;
    bbm::ImxTableReader m_reader;
    bbm::MarkDesc m_mark;
    bbm::FailTally m_stop;
};

#define BB_IMX_MEMBER(Class, ...)                                                 \
    namespace {                                                                   \
    const bbm::ImxVariant k##Class##Variant{__VA_ARGS__};                         \
    }                                                                             \
    Class::Class(const BB_SCHEME_PARAMS& p) : ImxNfcScheme(p, k##Class##Variant) {}
