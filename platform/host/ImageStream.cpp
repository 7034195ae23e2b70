/*
 * Serves the image's selected blocks as one continuous byte stream, with unselected blocks left
 * out, to an engine that takes it sector by sector. Two positions are kept: pos_, which the state
 * query answers, and read_, the next byte a load takes; right after a prefetch read_ stands
 * kPrefetchBytes ahead. Opening or seeking sets pos_, do_prefetch moves the cursor there and hands
 * the first bytes to the engine, and read_sector then advances it through pull. An in-step report
 * moves pos_ up to read_ and leaves the next prefetch to the next state query.
 */
#include "platform/host/ImageStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {

ImageStream::ImageStream(ImageStore& image, const Selection& selection, Diagnostics& diag)
    : image_(image), sel_(selection), diag_(diag) {}

// The engine may already be gone (the runner drops the platform first), so
// it is not touched here; whoever outlives the other detaches.
ImageStream::~ImageStream() = default;

void ImageStream::attach(fpga::FpgaController* engine) {
    // The former engine lets go of this source before another gets it, so that two engines do not
    // draw on the one read cursor.
    if (engine_ && engine_ != engine) engine_->set_stream_source(nullptr);
    engine_ = engine;
    if (engine_) engine_->set_stream_source(this);
}

void ImageStream::open() {
    open_ = true;
    pos_ = 0;
    valid_ = false;
    half_ = fixed_half_ >= 0 ? fixed_half_ : 0;
    seek_to(0);
    run_start_ = 0;
    run_bytes_ = 0;
    run_crc_ = 0;
}

uint32_t ImageStream::image_blocks() const { return std::min(image_.blocks(), sel_.size()); }

uint64_t ImageStream::length() const {
    uint64_t n = 0;
    for (uint32_t b = 0; b < image_blocks(); ++b)
        if (sel_.selected(1, b)) ++n;
    return n * image_.block_bytes();
}

// Counts selected blocks until k runs out. With 0x20000-byte blocks and blocks 2 and 5 selected,
// pos 0x20010 gives k = 1: block 2 uses it up, and the answer is block 5, offset 0x10.
bool ImageStream::locate(uint64_t pos, uint32_t* block, uint32_t* offset) const {
    const uint64_t bb = image_.block_bytes();
    uint64_t k = pos / bb;
    for (uint32_t b = 0; b < image_blocks(); ++b) {
        if (!sel_.selected(1, b)) continue;
        if (k-- == 0) {
            *block = b;
            *offset = static_cast<uint32_t>(pos % bb);
            return true;
        }
    }
    return false;
}

void ImageStream::seek_to(uint64_t pos) {
    read_ = pos;
    const uint64_t bb = image_.block_bytes();
    uint32_t block = 0, off = 0;
    if (pos % bb != 0) {
        // Inside a block: it is entered now.
        entered_ = locate(pos, &block, &off);
        cur_block_ = block;
        cur_off_ = off;
        if (!entered_) next_block_ = image_blocks();
        return;
    }
    // At a block start: the block is chosen when the first load reaches it.
    entered_ = false;
    // The block before pos is looked up, not the one at pos, and the search goes on after it. This
    // also works at the stream's exact end, where no block holds pos.
    if (pos == 0) {
        next_block_ = 0;
    } else if (locate(pos - bb, &block, &off)) {
        next_block_ = block + 1;
    } else {
        next_block_ = image_blocks();
    }
}

void ImageStream::pull(uint8_t* out, uint32_t n) {
    const uint32_t bb = image_.block_bytes();
    uint8_t* const start = out;
    const uint32_t total = n;
    while (n > 0) {
        if (!entered_) {
            uint32_t b = next_block_;
            while (b < image_blocks() && !sel_.selected(1, b)) ++b;
            if (b >= image_blocks()) {
                // Past the stream's end.
                next_block_ = b;
                std::memset(out, 0xFF, n);
                // The read point moves on past the end too; otherwise a report near the end would
                // not find it kPrefetchBytes ahead and would count as out of step.
                read_ += n;
                break;
            }
            entered_ = true;
            cur_block_ = b;
            cur_off_ = 0;
        }
        const uint32_t chunk = std::min(n, bb - cur_off_);
        const uint32_t got = image_.copy_out(cur_block_ * bb + cur_off_, out, chunk);
        if (got < chunk) std::memset(out + got, 0xFF, chunk - got);
        cur_off_ += chunk;
        if (cur_off_ >= bb) {
            entered_ = false;
            next_block_ = cur_block_ + 1;
        }
        out += chunk;
        n -= chunk;
        read_ += chunk;
    }
    // The CRC and the byte count include the 0xFF fill, so they describe what was delivered, not
    // what the image holds.
    if (crc_on_) run_crc_ = crc32_bytes(start, total, run_crc_);
    run_bytes_ += total;
}

void ImageStream::do_prefetch() {
    valid_ = false;
    if (pos_ == kUnknown) return;
    if (fixed_half_ >= 0) half_ = fixed_half_;
    seek_to(pos_);
    run_start_ = pos_;
    run_bytes_ = 0;
    run_crc_ = 0;
    std::vector<uint8_t> data(kPrefetchBytes);
    pull(data.data(), kPrefetchBytes);
    if (engine_) engine_->prefetch(data.data(), kPrefetchBytes, half_);
    valid_ = true;
}

bool ImageStream::read_sector(uint8_t* out512) {
    if (source_fault_) return false;
    if (!open_) {
        std::memset(out512, 0xFF, kSectorBytes);
        return true;
    }
    pull(out512, kSectorBytes);
    return true;
}

bool ImageStream::control(int cmd, uint64_t* a, uint64_t* position, uint64_t* c) {
    if (a == nullptr || position == nullptr || c == nullptr) {
        diag_.add("VQ_ImageStreamCtrl(" + std::to_string(cmd) + ") with a null argument");
        return false;
    }
    switch (cmd) {
        case kState:
            ++queries_;
            if (!open_) {
                *a = 0;
                *position = kUnknown;
                *c = 0;
                return true;
            }
            // Loads beyond the prefetch that no report followed: a run ended
            // by an error; where the stream stands is not known.
            if (valid_ && read_ != pos_ + kPrefetchBytes) {
                pos_ = kUnknown;
                valid_ = false;
            }
            if (!valid_) do_prefetch();
            *a = not_ready_ ? 0 : 1;
            *position = pos_;
            *c = 0;
            return true;
        case kSeek: {
            ++seeks_;
            // A position equal to length() is accepted; the prefetch that follows is then all
            // 0xFF.
            if (!open_ || seek_fault_ || *position > length()) return false;
            pos_ = *position;
            if (engine_) engine_->stream_invalidate();
            do_prefetch();
            return true;
        }
        case kReport: {
            // After a prefetch at 0 and 32 sector loads read_ is 0x6000, so a report of 0x4000 is
            // in step: 0x4000 + 0x2000 = 0x6000.
            Report r{*position, read_, *position + kPrefetchBytes == read_, run_start_, run_bytes_, run_crc_};
            reports_.push_back(r);
            if (!r.in_step) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "stream report out of step: reported 0x%" PRIX64 ", loads reached 0x%" PRIX64,
                              r.reported, read_);
                diag_.add(text, true);
            }
            // With the position unknown do_prefetch returns at once, so state queries answer
            // kUnknown until a seek or open sets a position again.
            pos_ = r.in_step ? read_ : kUnknown;
            valid_ = false;
            half_ = fixed_half_ >= 0 ? fixed_half_ : 1 - half_;
            return true;
        }
        default:
            diag_.add("VQ_ImageStreamCtrl(" + std::to_string(cmd) + "): unknown command");
            return false;
    }
}

}  // namespace host
