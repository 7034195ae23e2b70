// Pantech bad-block management: three partitions at fixed blocks (Boot/DMSS
// from 0, Data 1 from 384, Data 2 from 1024), each filled from its first
// block with a skip walk; an NFS system block listing the bad blocks the
// walks met goes into pages 0..7 of logical block 0, each 528-byte sector
// with its Reed-Solomon code.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/common/DutPages.h"

class BBMgr_PantechH9_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    static constexpr uint32_t kSystemBlockBytes = 16384;
    static constexpr uint32_t kImagePages = 8;
    static constexpr uint32_t kImagePageBytes = 2112;
    static constexpr uint32_t kListRoom = 507;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_PantechH9_Skip() override;

    const uint8_t* SystemBlock(int s) const { return m_system.Page(s); }
    const uint8_t* PageImage(int s) const { return m_image.Page(s); }

    static const char* const m_sBootDMSSSize;
    static const char* const m_sData1Size;
    static const char* const m_sData2Size;
    static const char* const m_nand_nfs_id;
    static const char* const m_OKNFS_SYS_VER;

private:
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
    bbm::DutPages m_maps;
    bbm::DutPages m_system;
    bbm::DutPages m_image;
};
