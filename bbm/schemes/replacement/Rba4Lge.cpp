#include "bbm/schemes/replacement/Rba4Lge.h"

#include <cstdio>

#include "bbm/common/BBSelect.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace rba4lge {

void PostLayout(const BadBlockMgr& mgr, uint32_t capacity, uint32_t user_start, const char* file) {
    char line[96];
    std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks = %d",
                  static_cast<int>(mgr.DevBlocks()), static_cast<int>(capacity));
    mgr.FlashApi()->EvtLogPost(line);
    std::snprintf(line, sizeof line, "User Block Start=%d", static_cast<int>(user_start));
    mgr.FlashApi()->EvtLogPost(line);
    if (mgr.ImgBlocks() > mgr.DevBlocks()) mgr.Raise(553, __LINE__, file, "Image blks exceed device blks");
}

void EnsureBuffers(const BadBlockMgr& mgr, bbm::SocketBlockMaps& maps, bbm::DutPages& pages, uint8_t fill) {
    maps.Ensure(mgr, mgr.DevBlocks(), bbm::Source::kHostMemory, "No enough memory m_pdwBlockMap");
    pages.Ensure(mgr, mgr.PageBytes(), bbm::Source::kHostMemory, "No enough memory m_pPageBuf");
    pages.Fill(fill);
}

void SelectTables(const BadBlockMgr& mgr, uint32_t first, uint32_t last, uint32_t rsv_first, uint32_t rsv_last) {
    for (uint32_t b = first; b <= last; ++b) {
        mgr.FlashApi()->SectorEnableSet(bbm::kSelectProgram, b, true);
        dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(b));
    }
    bbm::SelectCommit(mgr);
    bbm::SelectRange(mgr, bbm::kSelectProgram, rsv_first, rsv_last, false);
    bbm::SelectCommit(mgr);
}

void DebugSocket(int s, uint32_t listed, uint32_t rba_start) {
    dbgprintf("BadBlockNum[%d] = %d\n", s, static_cast<int>(listed));
    dbgprintf("m_usRBAStart#%d\n", static_cast<int>(rba_start));
}

bool Listed(const BadBlkEntry* list, uint32_t n, uint32_t block) {
    for (uint32_t i = 0; i < n; ++i) {
        if (list[i].block == block) return true;
    }
    return false;
}

RunResult ReplaceDown(BadBlkEntry* list, uint32_t n, uint32_t top, uint32_t lowest, uint32_t user_end) {
    RunResult r;
    uint32_t c = top;
    uint32_t i = 0;
    while (i < n && c >= lowest) {
        if (list[i].block >= user_end) {
            ++i;
            continue;
        }
        while (c >= lowest && Listed(list, n, c)) {
            --c;
            ++r.skipped;
        }
        if (c < lowest) break;
        list[i].companion = c;
        ++r.given;
        ++i;
        --c;
    }
    r.next = c;
    return r;
}

void ReportUnserved(const BadBlockMgr& mgr, int s, uint32_t block, bbm::FailTally& tally) {
    char line[80];
    std::snprintf(line, sizeof line, "Not enough reserved blocks for bad block %d on Skt%d", static_cast<int>(block),
                  static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)));
    tally.add(bbm::ReportSocketFailed(mgr, s, line));
}

bool CheckServed(const BadBlockMgr& mgr, int s, const BadBlkEntry* list, uint32_t n, uint32_t user_end,
                 bbm::FailTally& tally) {
    for (uint32_t i = 0; i < n; ++i) {
        if (list[i].block >= user_end || list[i].companion != 0) continue;
        ReportUnserved(mgr, s, list[i].block, tally);
        return true;
    }
    return false;
}

void MapShifted(bbm::SocketBlockMaps& maps, int s, const BadBlkEntry* list, uint32_t n, uint32_t count,
                uint32_t shift, uint32_t replace_below) {
    for (uint32_t b = 0; b < count; ++b) {
        uint32_t p = b + shift;
        for (uint32_t i = 0; i < n; ++i) {
            if (list[i].block != p) continue;
            p = p < replace_below && list[i].companion != 0 ? list[i].companion : NO_BLOCK;
            break;
        }
        maps.Set(s, b, p);
    }
}

uint32_t WritePairs(uint8_t* at, const BadBlkEntry* list, uint32_t n, uint32_t below, uint32_t field_bytes) {
    uint32_t off = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (list[i].block >= below) continue;
        if (field_bytes == 2) {
            store_le16(at + off, static_cast<uint16_t>(list[i].block));
            store_le16(at + off + 2, static_cast<uint16_t>(list[i].companion));
        } else {
            store_le32(at + off, list[i].block);
            store_le32(at + off + 4, list[i].companion);
        }
        off += 2 * field_bytes;
    }
    return off;
}

}  // namespace rba4lge
