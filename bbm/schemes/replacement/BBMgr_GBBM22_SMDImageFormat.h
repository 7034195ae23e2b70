// GBBM v2.2 for the SMD image format: the GBBM2 layout with six PCB blocks
// per socket (four from the RBA start up, two from the device end down),
// four-sector block maps, an XSR partition page from the partition settings
// and an EPIA page, the page buffers laid in the host work space.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm_rules.h"

class BBMgr_GBBM22_SMDImageFormat : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM22_SMDImageFormat)
    explicit BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& p);

    GBBM_SCHEME_SLOTS
    uint32_t NumBlocksProgGet() override { return m_areas.uba_blocks + kPcbBlocks; }

    // PCB block n (0 to 5) of a socket: two blank, first and second UPCB,
    // first and second LPCB.
    static constexpr uint32_t kPcbBlocks = 6;
    static const gbbm::Plan kPlan;
    uint32_t PcbBlock(int s, uint32_t n) const { return m_pcb_blk[s][n]; }
    const gbbm::Areas& Areas() const { return m_areas; }
    const uint8_t* PcbPage(gbbm::SpecialBlock kind, int s) const { return m_pages.Page(kind, s); }

private:
    void InitializePartInfo();
    void ReadEpia();
    void ReleaseOwned();
    // A PCB page on 2 KB pages into the socket's work page; false: blank.
    bool Compose2K(int s, uint32_t n, uint32_t page);

    uint8_t m_bus_width;
    gbbm::Areas m_areas;
    // Per socket, by PCB block number n.
    uint32_t m_pcb_blk[MAX_SOCKET_NUM][kPcbBlocks] = {};
    uint32_t m_EPIAID = 0;
    uint32_t m_EPIASize = 0;
    uint8_t m_EPIAInf[gbbm::kSectorBytes] = {};
    uint32_t m_NumOfPartEntry = 0;
    uint32_t m_dwDevicePartitionID[gbbm::kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionAttribute[gbbm::kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionStart[gbbm::kMaxPartitions] = {};
    uint32_t m_dwDevicePartitionLength[gbbm::kMaxPartitions] = {};
    uint8_t* m_partition_table_p = nullptr;
    gbbm::PcbBuffers m_pages;
};
