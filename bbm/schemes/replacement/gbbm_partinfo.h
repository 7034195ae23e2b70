// The partitions of the XSR partition page as the later GBBM variants read
// them: "Partition %d ID", "... Attribute", "... Start", "... Length" until
// the first partition with a setting missing, starts and lengths in blocks or
// in bytes ("Partition Table Format start size").
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/replacement/gbbm_pages.h"

namespace gbbm {

struct PartInfo {
    uint32_t id[kMaxPartitions] = {};
    uint32_t attribute[kMaxPartitions] = {};
    uint32_t start[kMaxPartitions] = {};
    uint32_t length[kMaxPartitions] = {};
    uint32_t read = 0;  // partitions read whole
    uint8_t num = 0;    // entries of the page

    // Reads until the first miss, posts the two lines when one ended the list.
    void ReadUntilMissing(BadBlockMgr& mgr, const char* file);
    // The first `num` records into `table` (16 bytes each, LE32 fields), with
    // the format setting read for each; byte values become whole blocks.
    void WriteRecords(BadBlockMgr& mgr, uint8_t* table, const char* file) const;
};

}  // namespace gbbm
