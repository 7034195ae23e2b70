// The Qualcomm EFS pattern: a code partition from block 0 and a file system
// from a configured device block, each skipping its own bad blocks, the
// image padding between them not programmed. The registered members differ
// by their checks and by whether the padding is placed too.
#pragma once

#include <cstdint>

#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"
#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

namespace bbm {

enum class EfsKind : uint8_t {
    kMsm6100,  // FS start block good, bad blocks up to F within the padding
    kMsm6280,  // all listed bad blocks within the padding
    kSkip,     // as 6100 without the FS start check; the padding is placed
};

}  // namespace bbm

class QualcommEfsScheme : public BBMgr_Qualcomm {
public:
    QualcommEfsScheme(const BB_SCHEME_PARAMS& p, bbm::EfsKind kind);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    int BadBlocksReadNotify() override;
    int BB_InitialHandleBBMark() override;

private:
    // The socket's line when it fails the checks, else false.
    bool CheckSocket(int s, char* line, uint32_t size) const;
    void MapBlocks();
    // One walk step: the next good block at or after j, below `end`.
    uint32_t NextGood(int s, uint64_t& j, uint64_t end) const;

    const bbm::EfsKind m_kind;
    uint32_t m_code_blocks = 900;    // B
    uint32_t m_fs_img_start = 1023;  // I
    uint32_t m_fs_dev_start = 1023;  // F
    uint32_t m_fs_padding = 0;
    bbm::SocketSkipMaps m_efs_map;
    bbm::FailTally m_stop;
};

#define BB_EFS_MEMBER(Class, kind) \
    Class::Class(const BB_SCHEME_PARAMS& p) : QualcommEfsScheme(p, kind) {}
