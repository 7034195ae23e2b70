// The host's image stream for the FPGA streaming mode: the selected blocks of
// the image, in block order, pulled by the streaming engine one 512-byte
// sector at a time, with the state query, seek and position report the
// module drives through VQ_ImageStreamCtrl and the 16-sector prefetch that
// fills the current buffer half.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fpga/FpgaController.h"
#include "platform/host/Diagnostics.h"
#include "platform/host/ImageStore.h"
#include "platform/host/Selection.h"

namespace host {

class ImageStream final : public fpga::StreamSource {
public:
    static constexpr uint32_t kSectorBytes = 512;
    // The prefetch the module's seek counts on: 16 sectors.
    static constexpr uint32_t kPrefetchBytes = 0x2000;
    static constexpr uint64_t kUnknown = ~uint64_t{0};

    enum Cmd { kState = 1, kReport = 2, kSeek = 3 };

    struct Report {
        uint64_t reported;    // the position the module reported
        uint64_t read_point;  // where the engine's loads had got to
        bool in_step;         // reported + prefetch = read point
        uint64_t start;       // stream position of the first byte delivered since the last prefetch
        uint64_t bytes;       // bytes delivered since then (prefetch and loads)
        uint32_t crc;         // CRC-32 of those bytes
    };

    ImageStream(ImageStore& image, const Selection& selection, Diagnostics& diag);
    ~ImageStream() override;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // The engine the prefetch goes to and the loads come from (null: none).
    void attach(fpga::FpgaController* engine);
    // Job start: position 0, prefetch pending, half 0.
    void open();
    bool is_open() const { return open_; }

    // VQ_ImageStreamCtrl.
    bool control(int cmd, uint64_t* a, uint64_t* position, uint64_t* c);
    // The engine's load of one sector; beyond the stream's end 0xFF.
    bool read_sector(uint8_t* out512) override;

    // ---- test aids ----
    // -1: the half toggles at each report (default); 0 or 1: always that half.
    void set_fixed_half(int half) { fixed_half_ = half; }
    void set_seek_fault(bool on) { seek_fault_ = on; }
    void set_not_ready(bool on) { not_ready_ = on; }
    void set_source_fault(bool on) { source_fault_ = on; }
    // The CRC of the bytes delivered (on by default; the benchmark turns it off).
    void set_crc(bool on) { crc_on_ = on; }

    // ---- records ----
    uint64_t position() const { return pos_; }
    uint64_t read_point() const { return read_; }
    int half() const { return half_; }
    bool prefetch_valid() const { return valid_; }
    uint32_t seeks() const { return seeks_; }
    uint32_t state_queries() const { return queries_; }
    const std::vector<Report>& reports() const { return reports_; }
    // Bytes of the stream as the selection stands now.
    uint64_t length() const;

private:
    uint32_t image_blocks() const;
    // The image block holding stream byte pos under the current selection,
    // and its offset there; false beyond the stream.
    bool locate(uint64_t pos, uint32_t* block, uint32_t* offset) const;
    // Moves the read point to pos; the block it lies in is chosen when the
    // read point enters it.
    void seek_to(uint64_t pos);
    void pull(uint8_t* out, uint32_t n);
    void do_prefetch();

    ImageStore& image_;
    const Selection& sel_;
    Diagnostics& diag_;
    fpga::FpgaController* engine_ = nullptr;

    bool open_ = false;
    uint64_t pos_ = kUnknown;  // P: what the state query answers
    uint64_t read_ = 0;        // R: the next stream byte a load takes
    bool valid_ = false;       // prefetch done at pos_
    int half_ = 0;
    int fixed_half_ = -1;
    bool seek_fault_ = false;
    bool not_ready_ = false;
    bool source_fault_ = false;
    bool crc_on_ = true;

    // Read cursor: inside image block cur_block_ at cur_off_, or (entered_
    // false) at the start of the next selected block from next_block_ on.
    bool entered_ = false;
    uint32_t cur_block_ = 0;
    uint32_t cur_off_ = 0;
    uint32_t next_block_ = 0;

    uint64_t run_start_ = 0;
    uint64_t run_bytes_ = 0;
    uint32_t run_crc_ = 0;

    uint32_t seeks_ = 0;
    uint32_t queries_ = 0;
    std::vector<Report> reports_;
};

}  // namespace host
