// Two partitions that each skip their own bad blocks: a boot partition in
// blocks 0 .. 7 holding image blocks 0 .. 3, and a file-system partition from
// block 8 to the device end holding image blocks 4 .. L + 3.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeKit.h"
#include "bbm/common/DutPages.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_PhoenixSkipType)
    static constexpr int kParts = 2;

    explicit BBMgr_PhoenixSkipType(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    int BadBlocksReadNotify() override;

    static const char* const m_spec_func_fs_length;

    uint32_t PartLength(int part) const { return m_part_length[part]; }
    uint32_t PartMaxBad(int part) const { return m_part_max_bad[part]; }
    uint32_t PartBadCount(int s, int part) const { return m_part_bad_count[s][part]; }

private:
    void BuildMap(int s);
    void ReleaseOwned() { m_maps.Release(*this); }

    uint32_t m_part_start[kParts] = {0, 0};
    uint32_t m_part_end[kParts] = {0, 0};
    uint32_t m_part_length[kParts] = {0, 0};
    uint32_t m_part_max_bad[kParts] = {0, 0};
    uint32_t m_part_bad_count[MAX_SOCKET_NUM][kParts] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // Per socket, one 32-bit entry per logical block (high byte first).
    bbm::DutPages m_maps;
};
