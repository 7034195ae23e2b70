// "MTK File Trans format": up to 16 operator partitions; code partitions on
// the skip walk, one FS area of 256-block regions whose blocks the image's
// placement table distributes per socket; the boot block table, the ENFB
// page, block-map pages and a pattern page per region are generated. The
// format names no byte exchange, so on a 16-bit device the fields go into
// the page buffer as they are.
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/FailedSockets.h"
#include "bbm/schemes/mtk_icera/MtkPlacement.h"
#include "bbm/schemes/mtk_icera/MtkSpare.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

class BBMgr_MTK : public BBMgr_Qualcomm {
    BB_SCHEME_MEMBERS(BBMgr_MTK)
    explicit BBMgr_MTK(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;

    // Every socket's maps; 1 when the host asked to stop after a report.
    int MapBlocks();
    void SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool pattern, int value);
    static void GetECCVal(const uint8_t* data, uint8_t* out);
    static uint32_t SwapEndian(uint32_t v);
    static uint16_t SwapEndian(uint16_t v);

    // For tests and the later MediaTek schemes.
    uint32_t MapAt(int s, uint32_t b) const { return m_dwBlockMap.MapAt(s, b); }
    uint32_t FsStart() const { return m_FS_Start; }
    uint32_t Regions() const { return m_region_num; }
    uint32_t FsLogical() const { return m_logical_blk_num; }
    uint32_t CodeParts() const { return m_Codepart_num; }
    bool HasFs() const { return m_has_fs != 0; }
    uint32_t BadInRegion(int s, uint32_t r) const;
    const bbm::FailedSockets& Failed() const { return m_failed; }

private:
    void ReleaseOwned();
    void ReadPartitions();
    void CheckLayout();
    void Allocate();
    void Select();
    bool Defined(uint32_t j) const { return m_dwPartitionStartBlock[j] != NO_BLOCK; }
    // The block after the last defined code partition; NO_BLOCK without one.
    uint32_t CodeEnd() const;
    int MapSocket(int s, bbm::FailTally& tally);
    uint64_t BlockBytes() const { return uint64_t{m_pages_per_blk} * m_page_sz_bytes; }
    // The generated page of every socket: image page copied, fields, spare.
    template <typename Fields>
    void Generate(DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], bool pattern, Fields fields);
    int MapPartitionAt(uint32_t block) const;

    uint32_t m_dwPartitionStartBlock[16] = {};
    uint32_t m_dwPartitionSize[16] = {};
    uint32_t m_dwPartitionCodeFlag[16] = {};
    uint32_t m_dwPartitionMFlag[16] = {};
    bbm::MtkBlockMap m_dwBlockMap;
    bbm::DutPages m_page_buf_p;
    uint32_t m_Codepart_num = 0;
    uint32_t m_FS_Start = 0;
    uint32_t m_region_num = 0;
    uint32_t m_logical_blk_num = 0;
    uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t m_has_fs = 0;
    bbm::FailedSockets m_failed;
};
