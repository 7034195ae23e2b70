// The SG bad-block table: two copies per socket (BBT0 in the highest good
// block, BBT1 in the next good block below), each a header page and a map
// page with two bits per block, every 256-byte stretch of the main area
// protected by a 16-bit code in the spare area. The table scheme and its
// partitioned variant write byte-identical tables through this component.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

// The 16-bit code of each 256-byte block of data (length a multiple of 256),
// one value per block into out; returns the position after the last value.
uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* out, uint32_t length);

namespace bbm {

class SgBbtTables {
public:
    // Pages per socket in the work space: BBT0 header, BBT0 map, BBT1 header, BBT1 map.
    static constexpr uint32_t kPagesPerSocket = 4;
    static constexpr uint32_t kMainWords = 2048;
    static constexpr uint32_t kCodeBytes = 16;

    // True when the table fits the geometry: 2048 main words, room for the
    // codes in the spare, and every block inside one map page.
    static bool GeometryFits(const BadBlockMgr& mgr);
    // The work space the four sockets' tables need.
    static uint64_t WorkSpaceBytes(const BadBlockMgr& mgr) {
        return uint64_t{MAX_SOCKET_NUM} * kPagesPerSocket * mgr.PageBytes();
    }

    // The work-space page of socket s: copy 0 or 1, page 0 (header) or 1 (map).
    static uint8_t* Page(const BadBlockMgr& mgr, uint8_t* ws, int s, uint32_t copy, uint32_t page) {
        return ws + (uint64_t{static_cast<uint32_t>(s)} * kPagesPerSocket + 2 * copy + page) * mgr.PageBytes();
    }

    // Every power-up before the scan: header bytes 0..30 zero, all else 0xFF.
    static void Prefill(const BadBlockMgr& mgr, uint8_t* ws);
    // After the scan: socket s's header fields, map and codes from its list.
    static void Build(const BadBlockMgr& mgr, uint8_t* ws, int s);

    // Sets block's two bits in the BBT0 map page at `offset` in the work space
    // and copies the byte into the BBT1 map page two pages further.
    static void SetMarkerInBBT0_and_BBT1(const BadBlockMgr& mgr, uint8_t* ws, uint8_t status, uint32_t block,
                                         uint32_t offset);

    // The physical block of copy 0 (highest good block) or copy 1 (the good
    // block below it) on socket s; NO_BLOCK when the socket has no such block.
    static uint32_t TableBlock(const BadBlockMgr& mgr, int s, uint32_t copy);

private:
    static void WriteCodes(const BadBlockMgr& mgr, uint8_t* page);
};

}  // namespace bbm
