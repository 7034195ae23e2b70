// Reading back the i.MX table pages at power-up: page 0 of the four top
// physical blocks of every active socket, the bad blocks of each valid main
// table gathered per block, and the refusal to mix tabled devices with fresh
// ones.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/ImxDebugGate.h"

namespace bbm {

struct TableReadTexts {
    const char* searching;  // index, block, main words; null: no such line
    const char* hello;      // DUT, block, index, main words, active mask, DUT, bytes 512 and 513
    const char* found;      // socket number, block, index
    const char* own;        // socket number, block, index
    // A table naming its own block bad selects that block (else the last
    // device block) for erase and programming.
    bool select_read_block;
};

class ImxTableReader {
public:
    static constexpr int kPages = 4;

    // The per-block bits, once (553 "Malloc is not successful.").
    void Ensure(const BadBlockMgr& mgr, const char* file);
    // A scan starts: nothing found.
    void Begin();
    // Index i of 0..3 reads physical block dev - 4 + i.
    static int QueryPage(const BadBlockMgr& mgr, int index, int& block, int& page);
    // One page of every active socket; 0 past the last index.
    int Analyze(const BadBlockMgr& mgr, int index, uint8_t** pages, DutPages& work, const ImxDebugGate& gate,
                const TableReadTexts& texts);
    // 0 when no socket held a table; else every active socket without one is
    // failed (address 0x4242) into `stop` and the bits go to `info`.
    int GetBadBlockInfo(const BadBlockMgr& mgr, uint8_t* info, FailTally& stop) const;

    int FoundIndex() const { return found_index_; }
    uint32_t FoundBlock(int s) const { return found_block_[s]; }

private:
    HostBuffer bits_;
    int found_index_ = -1;
    uint32_t found_block_[MAX_SOCKET_NUM] = {0, 0, 0, 0};
};

}  // namespace bbm
