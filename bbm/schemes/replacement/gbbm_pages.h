// The partition control block (PCB) pages of the GBBM schemes: header, block
// map, partition and EPIA pages, their spare forms, the composition of 1 KB
// and 2 KB pages from 512-byte pieces and the target byte order. Every field
// goes through the little-endian writers; callers refill a buffer (0xFF)
// before each build.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace gbbm {

// The kind of a generated PCB page; one buffer per kind and socket.
enum SpecialBlock : uint8_t {
    kUnlockedHeader = 0,
    kPartitionPage = 1,
    kLockedHeader = 2,
    kUnlockedMap = 3,
    kLockedMap = 4,
    kSecondUnlockedHeader = 5,
    kEpiaPage = 6,
};

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kGroupBytes = 16;
constexpr uint32_t kMapEntriesPerSector = 127;
constexpr uint32_t kMaxPartitions = 31;
constexpr uint32_t kPartitionRecordBytes = 16;
constexpr uint32_t kEpiaTextBytes = 252;
constexpr uint32_t kEpiaInfBytes = 2 * kEpiaTextBytes;
constexpr uint32_t kXsrVersion = 0x00011000;

// Header page: signature, 01 00, the named PCB block (low 16 bits) and eight
// zero bytes in main bytes 0-19.
void WritePcbHeader(uint8_t* main, bool locked, uint32_t pcb_block);

// The bad blocks a map lists: lo <= block < hi.
struct MapSelect {
    uint32_t lo;
    uint32_t hi;
};

// Block map of `sectors` 512-byte sectors, capped at main_bytes / 512; each
// sector starts FE FC 01 00 and takes the next 127 selected entries of the
// list (block, replacement - RBA start) in list order; the rest are dropped.
// Returns the entries written.
uint32_t WritePcbMap(uint8_t* main, uint32_t main_bytes, uint32_t sectors, const BadBlkEntry* list, uint32_t listed,
                     MapSelect select, uint32_t rba_start);

// Where a 512-byte-form spare takes its page number from.
struct SpareNumbers {
    uint32_t rba_start;
    uint32_t pages_per_blk;
    uint32_t dev_blocks;
};

// The 512-byte form, over main bytes 0-511 of `page`, into the spare at
// page + main_bytes (at most spare_bytes written). Kinds 5 and 6 as 4; kind 1
// writes nothing.
void WriteSpare512(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, SpecialBlock kind, const SpareNumbers& n);
// 1 KB pages of a 16-bit bus: spare bytes 5 and 21 FE.
void WriteSpare1K16(uint8_t* spare, uint32_t spare_bytes);
// 2 KB pages: spare bytes 0-7 FF FF FF FF FF FE FF FF.
void WriteSpare2K(uint8_t* spare, uint32_t spare_bytes);

// One sector of a composed 2 KB page: its 512 main bytes and its 16-byte
// spare group; with `ecc` group bytes 8-10 become the complemented EccGen3
// of the sector as copied.
struct Piece {
    const uint8_t* sector = nullptr;
    const uint8_t* group = nullptr;
    bool ecc = false;
};

// Sector u of `work` (main offset 512u, spare group at main_bytes + 16u) from
// pieces[u]; a piece without sector (group) leaves those bytes as they are.
void Compose2K(uint8_t* work, uint32_t main_bytes, const Piece pieces[4]);
// A 1 KB page of a 16-bit bus: the whole of x, then main 512-1023 = x's 0-511.
void Compose1K16(uint8_t* work, const uint8_t* x, uint32_t page_bytes);

// The GBBM2 arrangements (no sector codes): header H H B B with groups
// H H B B; map M M B' B' with groups M M M M, B' the blank page starting with
// M's first four bytes.
void ArrangeHeaderV2(uint8_t* work, uint32_t main_bytes, const uint8_t* h, const uint8_t* blank);
void ArrangeMapV2(uint8_t* work, uint32_t main_bytes, const uint8_t* m, const uint8_t* blank);
// The v2.2 arrangement: sectors 0-1 the 512 bytes of `a` at a_offset, 2-3
// those of `b` at b_offset; each group the source buffer's first spare group
// with the sector's complemented code, except from the blank page (all FF).
void ArrangeV22(uint8_t* work, uint32_t main_bytes, const uint8_t* a, uint32_t a_offset, const uint8_t* b,
                uint32_t b_offset, const uint8_t* blank);

// XSR partition page from n records of 16 bytes (ID, attribute, start,
// length, each LE32); n above 31 is cut to 31.
void WriteXsrPartitionPage(uint8_t* main, uint32_t version, const uint8_t* records, uint32_t n);

// EPIA page: ID, size, then the two 252-byte text fields.
void WriteEpiaPage(uint8_t* main, uint32_t id, uint32_t size, const uint8_t inf[kEpiaInfBytes]);

// The target reads 16-bit words with their bytes exchanged.
bool TargetSwap(const BadBlockMgr& mgr);
// Exchanges the bytes of every 16-bit word of buf when TargetSwap.
void ToTargetOrder(const BadBlockMgr& mgr, uint8_t* buf, uint32_t bytes);

}  // namespace gbbm
