/*
 * Cuts a block selection into windows, reads and checks the image, and serves both image and
 * read-out memory. The two buffers are created on first use and filled with 0xFF block by block,
 * tracked by a ready flag per block. Loading copies the image in and marks its blocks ready;
 * windows, copies and checksums then prepare whatever other blocks they touch. Pointers handed out
 * lead straight into these buffers, so writes through a window stay visible to later calls.
 */
#include "platform/host/ImageStore.h"

#include "bbm/codes/Crc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "platform/nand/OutputFile.h"

namespace host {

// Each window is a run of selected blocks that does not cross a multiple of window_blocks. An
// empty selection, or one with nothing selected, gives no windows.
std::vector<WindowRange> compute_windows(const std::vector<bool>& selected, uint32_t window_blocks) {
    std::vector<WindowRange> out;
    const uint32_t n = static_cast<uint32_t>(selected.size());
    if (std::find(selected.begin(), selected.end(), true) == selected.end()) return out;
    // 0 (or a size past the image) only lifts the cut; the runs still follow
    // the selection, so unselected blocks are never part of a window.
    if (window_blocks == 0 || window_blocks >= n) window_blocks = n;
    uint32_t b = 0;
    while (b < n) {
        if (!selected[b]) {
            ++b;
            continue;
        }
        const uint32_t start = b;
        // The next multiple of the window size after start. With 16-block windows and blocks 10 to
        // 20 selected, the first cut is 16, giving 10 to 15 and then 16 to 20.
        const uint32_t cut = (start / window_blocks + 1) * window_blocks;
        while (b < n && b < cut && selected[b]) ++b;
        out.push_back(WindowRange{start, b - start});
    }
    return out;
}

namespace {

// Accepts whole pages up to the device size, including an image of 0 bytes. Testing page_bytes for
// zero first keeps the remainder from dividing by zero.
bool image_size_ok(const HostConfig& cfg, const std::string& name, uint64_t size, std::string* error) {
    if (cfg.page_bytes == 0 || size % cfg.page_bytes != 0) {
        *error = name + ": image size " + std::to_string(size) + " is not a whole number of " +
                 std::to_string(cfg.page_bytes) + "-byte pages";
        return false;
    }
    // Multiplied in 64 bits, since blocks times block size can pass 4 GiB.
    const uint64_t padded = uint64_t{cfg.image_blocks} * cfg.block_bytes;
    if (size > padded) {
        *error = name + ": image size " + std::to_string(size) + " exceeds the device size " + std::to_string(padded);
        return false;
    }
    return true;
}

}  // namespace

// Bytes given directly win over a file. With neither, the result is success with given false and
// no bytes; on failure given is false and the output empty.
bool load_image_bytes(const HostConfig& cfg, std::vector<uint8_t>* out, bool* given, std::string* error) {
    *given = false;
    out->clear();
    if (cfg.image_bytes) {
        if (!image_size_ok(cfg, "image", cfg.image_bytes->size(), error)) return false;
        *out = *cfg.image_bytes;
        *given = true;
        return true;
    }
    if (cfg.image_file.empty()) return true;
    const std::string& name = cfg.image_file;
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        *error = name + ": cannot read image file: " + std::strerror(errno);
        return false;
    }
    // Only for a regular file does st_size tell how many bytes there are to read.
    if (!S_ISREG(st.st_mode)) {
        *error = name + ": cannot read image file: not a regular file";
        return false;
    }
    // Checked before the resize, so an oversized file costs no memory.
    if (!image_size_ok(cfg, name, static_cast<uint64_t>(st.st_size), error)) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!f) {
        *error = name + ": cannot read image file: " + std::strerror(errno);
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    if (!out->empty() && std::fread(out->data(), 1, out->size(), f.get()) != out->size()) {
        *error = name + ": cannot read image file" + (std::ferror(f.get()) ? ": " + std::string(std::strerror(errno)) : ": it ended early");
        out->clear();
        return false;
    }
    // The file was sized before it was opened; one more byte here means it no longer matches the
    // size that was checked.
    if (std::fgetc(f.get()) != EOF) {
        *error = name + ": image file grew while it was read";
        out->clear();
        return false;
    }
    *given = true;
    return true;
}

uint32_t crc32_bytes(const uint8_t* p, size_t n, uint32_t crc) {
    // Built on the first call and shared by later ones. A crc argument of 0 is complemented to the
    // all-ones start value.
    static const Crc engine(Crc::kCrc32);
    return engine.Finish(engine.Update(~crc, p, n));
}

ImageStore::ImageStore(uint32_t blocks, uint32_t block_bytes) : blocks_(blocks), block_bytes_(block_bytes) {}

// Buffers are left untouched until a block is used, so a job that reaches only
// a few blocks commits only their memory.
uint8_t* ImageStore::ensure(Buffer& b, uint32_t first, uint32_t count) {
    for (uint32_t i = first; i < first + count && i < blocks_; ++i) {
        // Blocks already in use are skipped, or a second request would wipe the image or data
        // written through a window. The return value is the start of the whole buffer, so callers
        // add their own block offset.
        if (b.ready[i]) continue;
        std::memset(b.bytes.get() + uint64_t{i} * block_bytes_, 0xFF, block_bytes_);
        b.ready[i] = true;
    }
    return b.bytes.get();
}

ImageStore::Buffer& ImageStore::image_buffer() {
    if (!image_) {
        image_.reset(new Buffer);
        const size_t size = static_cast<size_t>(padded_size()) + kSlackBytes;
        // new without an initializer leaves the bytes unset, which is what postpones the cost to
        // ensure. The slack after the last block has no ready flag and is therefore filled right
        // here.
        image_->bytes.reset(new uint8_t[size]);
        image_->ready.assign(blocks_, false);
        std::memset(image_->bytes.get() + padded_size(), 0xFF, kSlackBytes);
    }
    return *image_;
}

// Kept apart from the image, so that data written to a read-out window leaves the image and its
// checksum unchanged.
ImageStore::Buffer& ImageStore::read_out_buffer() {
    if (!read_out_) {
        read_out_.reset(new Buffer);
        const size_t size = static_cast<size_t>(padded_size()) + kSlackBytes;
        read_out_->bytes.reset(new uint8_t[size]);
        read_out_->ready.assign(blocks_, false);
        std::memset(read_out_->bytes.get() + padded_size(), 0xFF, kSlackBytes);
    }
    return *read_out_;
}

void ImageStore::load(const std::vector<uint8_t>& bytes) {
    Buffer& b = image_buffer();
    const uint64_t n = std::min<uint64_t>(bytes.size(), padded_size());
    // Records the size given, even when the copy above was cut to the device size.
    user_size_ = bytes.size();
    if (n != 0) std::memcpy(b.bytes.get(), bytes.data(), static_cast<size_t>(n));  // an empty image has no data()
    // With 135168-byte blocks and 200000 bytes, one block is full and block 1 gets 64832 image
    // bytes, then 70336 of 0xFF. The partial block must be marked ready as well, or ensure would
    // overwrite its image bytes.
    const uint32_t full = static_cast<uint32_t>(n / block_bytes_);
    for (uint32_t i = 0; i < full; ++i) b.ready[i] = true;
    if (n % block_bytes_ != 0) {
        std::memset(b.bytes.get() + n, 0xFF, static_cast<size_t>(uint64_t{full + 1} * block_bytes_ - n));
        b.ready[full] = true;
    }
}

// Returns the number of bytes copied: fewer than asked when the range passes the padded end, 0
// when it starts there or beyond.
uint32_t ImageStore::copy_out(uint32_t offset, uint8_t* dest, uint32_t length) {
    if (offset >= padded_size()) return 0;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, padded_size() - offset));
    // A zero count must leave before the last block is worked out, where count - 1 at offset 0
    // would wrap.
    if (count == 0) return 0;
    const uint32_t first = offset / block_bytes_;
    // Block of the last byte copied: 16 bytes from offset 135160 with 135168-byte blocks touch
    // blocks 0 and 1, so both are prepared.
    const uint32_t last = static_cast<uint32_t>((uint64_t{offset} + count - 1) / block_bytes_);
    const uint8_t* src = ensure(image_buffer(), first, last - first + 1);
    std::memcpy(dest, src + offset, count);
    return count;
}

// Describes a block range by pointers into the chosen buffer, without copying. The end pointer is
// inclusive: three blocks of 135168 bytes end 405503 bytes after their start.
ImagePageInfo ImageStore::window(const WindowRange& r, bool read_out) {
    Buffer& b = read_out ? read_out_buffer() : image_buffer();
    uint8_t* base = ensure(b, r.start, r.count);
    ImagePageInfo w{};
    w.beg_data_p = base + uint64_t{r.start} * block_bytes_;
    // An empty window keeps both ends at its start.
    w.end_data_p = r.count == 0 ? w.beg_data_p : w.beg_data_p + uint64_t{r.count} * block_bytes_ - 1;
    w.beg_offset_lo = static_cast<uint32_t>(uint64_t{r.start} * block_bytes_);
    w.beg_offset_hi = 0;
    w.start_blk = r.start;
    w.num_blks = r.count;
    w.rsvd_14 = 0;
    w.rsvd_15 = 1;
    w.rsvd_16 = 1;
    w.rsvd_18 = 1;
    w.rsvd_1a = 0;
    w.data_kind = kDataKindMemory;
    w.rsvd_24 = 0;
    w.img_offset_hi = 0xFFFFFFFFu;
    w.img_offset_lo = 0xFFFFFFFFu;
    return w;
}

// Covers the whole blocks of the window, so 0xFF padding counts as data. It is computed from the
// buffer as it is now, and an empty window gives 0.
uint32_t ImageStore::window_crc(const WindowRange& r) {
    if (r.count == 0) return 0;
    const uint8_t* base = ensure(image_buffer(), r.start, r.count);
    return crc32_bytes(base + uint64_t{r.start} * block_bytes_, size_t{r.count} * block_bytes_);
}

// Prepares every block, so those never used read as 0xFF; this commits the memory of the full
// device size.
const uint8_t* ImageStore::read_out_bytes() { return ensure(read_out_buffer(), 0, blocks_); }

bool ImageStore::write_read_out(const std::string& path, std::string& error) {
    // Writes the padded size only; the slack bytes stay out of the file.
    return nand::write_output(path, read_out_bytes(), padded_size(), error);
}

}  // namespace host
