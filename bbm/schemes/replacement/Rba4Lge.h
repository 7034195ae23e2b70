// The reserved-block design HYUNDAI and RBALGE25 share: bad user blocks get
// blocks handed out downwards from the top of the reserve, the block map
// follows, and the table page lists (bad block, replacement) pairs.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"

// The members both schemes of the design declare alike (their page buffers
// m_pPageBuf, their maps m_pdwBlockMap).
#define BB_RBA4LGE_MEMBERS                                                   \
    const uint8_t* TablePage(int s) const { return m_pPageBuf.Page(s); }    \
                                                                            \
private:                                                                    \
    void ReleaseOwned();                                                    \
    void MapBlocks(bbm::FailTally& tally);                                  \
    void BMPBufferGenerate();                                               \
    void SetSpareAreaValues(uint8_t* page) const;

// Their definitions alike: buffers given back, reads counted as programs,
// translation from the map, and at every power-up the base's checks, then
// the map and the table pages.
#define BB_RBA4LGE_DEFINE_COMMON(Class)                                                     \
    void Class::ReleaseOwned() {                                                            \
        m_pPageBuf.Release(*this);                                                          \
        m_pdwBlockMap.Release(*this);                                                       \
    }                                                                                       \
    uint32_t Class::NumBlocksReadGet() { return NumBlocksProgGet(); }                       \
    void Class::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {    \
        m_pdwBlockMap.Translate(logical, physical);                                         \
    }                                                                                       \
    int Class::BadBlocksReadNotify() {                                                      \
        const int r = BadBlockMgr::BadBlocksReadNotify();                                   \
        if (r != 0) return r;                                                               \
        bbm::FailTally tally;                                                               \
        MapBlocks(tally);                                                                   \
        BMPBufferGenerate();                                                                \
        return tally.result;                                                                \
    }

namespace rba4lge {

// The layout's two event-log lines, then the image check (553 with `file`).
void PostLayout(const BadBlockMgr& mgr, uint32_t capacity, uint32_t user_start, const char* file);
// Block maps and table pages, each made only when absent; the pages filled.
void EnsureBuffers(const BadBlockMgr& mgr, bbm::SocketBlockMaps& maps, bbm::DutPages& pages, uint8_t fill);
// Table blocks first..last selected, then the reserve rsv_first..rsv_last
// deselected, each run committed.
void SelectTables(const BadBlockMgr& mgr, uint32_t first, uint32_t last, uint32_t rsv_first, uint32_t rsv_last);
void DebugSocket(int s, uint32_t listed, uint32_t rba_start);

struct RunResult {
    uint32_t given = 0;    // replacements handed out
    uint32_t skipped = 0;  // listed candidates passed over
    uint32_t next = 0;     // the candidate after the last replacement
};

// In list order, each entry below user_end gets the next unlisted candidate
// from top down to lowest in its companion; entries at or above user_end are
// passed over. Entries left without one keep companion 0.
RunResult ReplaceDown(BadBlkEntry* list, uint32_t n, uint32_t top, uint32_t lowest, uint32_t user_end);

bool Listed(const BadBlkEntry* list, uint32_t n, uint32_t block);

// Fails the socket for a bad block that keeps no usable block
// ("Not enough reserved blocks for bad block %d on Skt%d").
void ReportUnserved(const BadBlockMgr& mgr, int s, uint32_t block, bbm::FailTally& tally);
// ReportUnserved for the first listed block below user_end without a
// replacement; true when there was one.
bool CheckServed(const BadBlockMgr& mgr, int s, const BadBlkEntry* list, uint32_t n, uint32_t user_end,
                 bbm::FailTally& tally);

// Logical b (b < count) on physical b + shift; a listed physical block below
// replace_below goes to its replacement, any other listed one has no block.
void MapShifted(bbm::SocketBlockMaps& maps, int s, const BadBlkEntry* list, uint32_t n, uint32_t count,
                uint32_t shift, uint32_t replace_below);

// The pairs of the entries below `below`, in list order, each field of
// field_bytes (2 or 4) little-endian; returns the bytes written.
uint32_t WritePairs(uint8_t* at, const BadBlkEntry* list, uint32_t n, uint32_t below, uint32_t field_bytes);

}  // namespace rba4lge
