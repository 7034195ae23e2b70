// The job's image, padded with 0xFF to whole device size, the read-out buffer
// and the windows the program, verify and read operations are given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/include/FlashProgAPI.h"
#include "platform/host/HostConfig.h"

namespace host {

struct WindowRange {
    uint32_t start;
    uint32_t count;
};

// The windows over a group-1 selection: maximal runs of selected blocks, cut
// at multiples of window_blocks; window_blocks 0 or at least the image size
// leaves the runs uncut. Nothing selected gives no window.
std::vector<WindowRange> compute_windows(const std::vector<bool>& selected, uint32_t window_blocks);

// The image bytes a request gives (file or inline); false with a message
// naming the file when it is unreadable, not a regular file, not a whole
// number of pages, or larger than the padded image. A file too large is
// refused before it is read.
bool load_image_bytes(const HostConfig& cfg, std::vector<uint8_t>* out, bool* given, std::string* error);

uint32_t crc32_bytes(const uint8_t* p, size_t n, uint32_t crc = 0);

class ImageStore {
public:
    static constexpr uint32_t kSlackBytes = 16;

    ImageStore(uint32_t blocks, uint32_t block_bytes);
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // The operator's image; must fit the padded size (the runner checks).
    void load(const std::vector<uint8_t>& bytes);

    uint32_t blocks() const { return blocks_; }
    uint32_t block_bytes() const { return block_bytes_; }
    uint64_t padded_size() const { return uint64_t{blocks_} * block_bytes_; }
    // Bytes the operator gave, before padding (0 without an image).
    uint64_t user_size() const { return user_size_; }

    // Copies min(length, end - offset) bytes; 0 at or beyond the end.
    uint32_t copy_out(uint32_t offset, uint8_t* dest, uint32_t length);

    // The window record over the image (or over the read-out buffer).
    ImagePageInfo window(const WindowRange& r, bool read_out);
    // CRC-32 of the window's bytes in the image.
    uint32_t window_crc(const WindowRange& r);

    // The read-out buffer, 0xFF where nothing was read.
    const uint8_t* read_out_bytes();
    bool read_out_used() const { return read_out_ != nullptr; }
    // False with `error` naming the file when it cannot be written.
    bool write_read_out(const std::string& path, std::string& error);

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        std::vector<bool> ready;  // block filled
    };
    uint8_t* ensure(Buffer& b, uint32_t first, uint32_t count);
    Buffer& image_buffer();
    Buffer& read_out_buffer();

    uint32_t blocks_;
    uint32_t block_bytes_;
    uint64_t user_size_ = 0;
    std::unique_ptr<Buffer> image_;
    std::unique_ptr<Buffer> read_out_;
};

}  // namespace host
