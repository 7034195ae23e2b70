// The image loader and the image store over a small geometry: the input is
// the image (given inline and as a file, which must agree); windows and
// copies over it must stay inside the padded image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/host/ImageStore.h"

namespace {

// Gives the input to host::load_image_bytes twice, first as cfg.image_bytes and then as
// cfg.image_file, and aborts if the two outcomes or the loaded bytes differ. An accepted image
// goes into a store of 8 blocks of 64 bytes, 512 bytes in all. Its windows and copies are then
// compared byte by byte with the input, with 0xFF expected past the input's end. Runs in one
// process share one temporary file, which each run rewrites before the second load.
constexpr uint32_t kPageBytes = 16;
constexpr uint32_t kBlockBytes = 4 * kPageBytes;
constexpr uint32_t kBlocks = 8;

// The static is initialised on the first call, so one process makes one file and keeps its name.
// mkstemp overwrites the X characters in templ, which is why it gets the string's own buffer, and
// the descriptor is closed because the test reopens the file by name.
const std::string& image_path() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/fuzz-image-XXXXXX";
        const int fd = mkstemp(templ.data());
        if (fd < 0) std::abort();
        close(fd);
        return templ;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::HostConfig cfg;
    cfg.image_blocks = kBlocks;
    cfg.page_bytes = kPageBytes;
    cfg.block_bytes = kBlockBytes;
    cfg.image_bytes = std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> inline_bytes, file_bytes;
    bool given = false;
    std::string error;
    const bool inline_ok = host::load_image_bytes(cfg, &inline_bytes, &given, &error);

    FILE* f = std::fopen(image_path().c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // With the inline bytes gone, the second load has only the file to take the image from.
    cfg.image_bytes.reset();
    cfg.image_file = image_path();
    std::string file_error;
    const bool file_ok = host::load_image_bytes(cfg, &file_bytes, &given, &file_error);
    if (inline_ok != file_ok || (inline_ok && inline_bytes != file_bytes)) std::abort();
    if (!inline_ok) {
        if (error.empty() || file_error.empty()) std::abort();
        return 0;
    }
    // An accepted image is whole pages and fits the store: 48 bytes may pass, while 40 or 528 must
    // have been refused above.
    if (size % kPageBytes != 0 || size > uint64_t{kBlocks} * kBlockBytes) std::abort();

    host::ImageStore store(kBlocks, kBlockBytes);
    store.load(inline_bytes);
    if (store.user_size() != size) std::abort();
    // A selection and window size from the first bytes.
    std::vector<bool> sel(kBlocks);
    // Bit b of the first byte selects block b, so 0x05 selects blocks 0 and 2. Empty input selects
    // every block without touching data[0].
    for (uint32_t b = 0; b < kBlocks; ++b) sel[b] = size == 0 || ((data[0] >> b) & 1u) != 0;
    const uint32_t w = size > 1 ? data[1] % 10 : 0;
    uint32_t next = 0;
    for (const host::WindowRange& r : host::compute_windows(sel, w)) {
        // Windows must be non-empty, ascending and disjoint; next is the first block after the
        // previous window.
        if (r.count == 0 || r.start < next || r.start + r.count > kBlocks) std::abort();
        next = r.start + r.count;
        const ImagePageInfo info = store.window(r, false);
        const uint8_t* beg = static_cast<const uint8_t*>(info.beg_data_p);
        const uint8_t* end = static_cast<const uint8_t*>(info.end_data_p);
        // end_data_p points at the last byte itself, hence the + 1 here and the <= in the loop
        // below.
        if (end - beg + 1 != static_cast<std::ptrdiff_t>(r.count * kBlockBytes)) std::abort();
        for (const uint8_t* p = beg; p <= end; ++p) {
            const uint64_t off = uint64_t{info.beg_offset_lo} + static_cast<uint64_t>(p - beg);
            const uint8_t want = off < size ? data[off] : 0xFF;
            if (*p != want) std::abort();
        }
        (void)store.window_crc(r);
    }
    // Copies at offsets the input names, near and beyond the end.
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        // The modulus is 544, so an offset can lie up to 31 bytes past the end at 512. Offset 500
        // with length 100 must copy 12 bytes, and offset 520 none.
        const uint32_t offset = (uint32_t{data[i]} << 8 | data[i + 1]) % (kBlocks * kBlockBytes + 32);
        const uint32_t length = uint32_t{data[i + 2]} << 8 | data[i + 3];
        std::vector<uint8_t> out(length);
        const uint32_t n = store.copy_out(offset, out.data(), length);
        const uint64_t end = uint64_t{kBlocks} * kBlockBytes;
        const uint64_t want = offset >= end ? 0 : std::min<uint64_t>(length, end - offset);
        if (n != want) std::abort();
        for (uint32_t k = 0; k < n; ++k)
            if (out[k] != (offset + k < size ? data[offset + k] : 0xFF)) std::abort();
    }
    return 0;
}
