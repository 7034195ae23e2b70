// The QMP partitions with a 64-entry mark description; programming leaves an
// image page that is all 0xFF (main and spare) erased.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_SkipMPF_MLC : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_SkipMPF_MLC)
    explicit BBMgr_SkipMPF_MLC(const BB_SCHEME_PARAMS& p);

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
};
