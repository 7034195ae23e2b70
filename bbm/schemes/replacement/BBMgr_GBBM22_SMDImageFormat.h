// GBBM v2.2 for the SMD image format: the GBBM2 layout with six PCB blocks
// per socket (four from the RBA start up, two from the device end down),
// four-sector block maps, an XSR partition page from the partition settings
// and an EPIA page, the page buffers laid in the host work space.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm22_core.h"

class BBMgr_GBBM22_SMDImageFormat : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM22_SMDImageFormat)
    GBBM22_SCHEME_CLASS(BBMgr_GBBM22_SMDImageFormat)
};
