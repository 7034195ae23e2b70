// Samsung GBBM2.2 for PIA files: the GBBM v2.2 blocks and replacements, its
// partitions read until the first missing one (in blocks or bytes), one-sector
// maps, no EPIA page nor second UPCB, a 4-byte code in its 2 KB spares, and
// the PCB blocks read back in read jobs.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm22_core.h"

class BBMgr_GBBM2_PIA_RFS121 : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM2_PIA_RFS121)

public:
    uint8_t PartitionNum() const { return m_core.PartitionNum(); }
    GBBM22_SCHEME_CLASS(BBMgr_GBBM2_PIA_RFS121)
};
