// Pantech bad-block management: three partitions at fixed blocks (Boot/DMSS
// from 0, Data 1 from 384, Data 2 from 1024), each filled from its first
// block with a skip walk; an NFS system block listing the bad blocks the
// walks met goes into pages 0..7 of logical block 0, each 528-byte sector
// with its Reed-Solomon code.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"

// The block counts are the plain skip's; the translation is the partitions' own.
class BBMgr_PantechH9_Skip : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_PantechH9_Skip)
    using BBSkipBase::BBSkipBase;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;

    const uint8_t* SystemBlock(int s) const { return m_system.Page(s); }
    const uint8_t* PageImage(int s) const { return m_image.Page(s); }

    static const char* const m_sBootDMSSSize;
    static const char* const m_sData1Size;
    static const char* const m_sData2Size;
    static const char* const m_nand_nfs_id;
    static const char* const m_OKNFS_SYS_VER;

private:
    void ReleaseOwned();
    void BMPBufferGenerate();
    void init_system_block(int s);
    void fill_h9_system_parameters(int s);
    void MapBlocks(int s);
    void gen_nand_system_block_image(int s);
    void add_bad_block(int s, uint32_t drive, uint32_t block);
    static uint32_t getLogicalPartion(uint32_t block);
    // One partition's walk: logical first..last from physical `from`.
    uint32_t WalkPartition(int s, uint32_t first, uint32_t last, uint32_t from);

    uint32_t m_boot_size = 0;
    uint32_t m_data1_size = 0;
    uint32_t m_data2_size = 0;
    uint32_t m_data1_start = 0;
    uint32_t m_data2_start = 0;
    uint32_t m_data2_end = 0;
    uint32_t m_count[MAX_SOCKET_NUM][3] = {};
    bbm::SocketBlockMaps m_maps;
    bbm::DutPages m_system;
    bbm::DutPages m_image;
};
