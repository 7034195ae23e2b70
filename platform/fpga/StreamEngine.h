// The streaming FPGA's image-stream engine: the stream buffer with the time
// each byte becomes valid, sector loads from the host's stream source and the
// host's prefetch of a half, and the buffer's window on the bus.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/board/busmap.h"
#include "platform/fpga/ControllerCommon.h"
#include "platform/fpga/FpgaController.h"
#include "platform/nand/NandDevice.h"

namespace fpga {

class StreamEngine {
public:
    // The stream buffer as the processor reads it (writes are recorded).
    struct StreamRegion : bus::Region {
        StreamEngine* m;
        explicit StreamRegion(StreamEngine* mm) : m(mm) {}
        uint32_t read(uint32_t off, unsigned w) override;
        void write(uint32_t off, unsigned w, uint32_t v) override;
        uint32_t peek(uint32_t off, unsigned w) override;
        void poke(uint32_t off, unsigned w, uint32_t v) override;
    };

    StreamEngine(nand::NandArray& d, Registers& regs, FaultHooks& h, StateMachine& sm);
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    void put_stream(uint32_t at, const uint8_t* p, uint32_t n, uint64_t valid_t);
    void load_start(uint64_t t);
    // Puts bytes (at most 0x2000) at half * 0x2000 as a 16-sector load.
    void prefetch(const uint8_t* data, uint32_t bytes, int half);
    // Marks the whole buffer as never loaded.
    void invalidate();

    StreamRegion region{this};
    // the stream buffer and its validity stamps
    std::vector<uint8_t> sbuf = std::vector<uint8_t>(kStreamBytes, 0xFF);
    std::vector<uint64_t> stamp = std::vector<uint64_t>(kStreamBytes, kNever);
    StreamSource* src = nullptr;
    uint64_t consumed = 0;

private:
    nand::DiagLog& log;
    Registers& r;
    FaultHooks& hooks;
    StateMachine& machine;
};

}  // namespace fpga
