// What every family's rows are written with: a row as one expression and
// the settings, images and host set-ups several rows share.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/bbm/conformance/SchemeRows.h"

namespace rows {

using conform::Geometry;
using conform::PageAt;
using conform::Row;

// A row written as one expression.
struct R : Row {
    explicit R(uint32_t scheme) { id = scheme; }
    R& Settings(std::string s) {
        settings = std::move(s);
        return *this;
    }
    R& Blocks(std::vector<host::BlockRange> b) {
        blocks = std::move(b);
        return *this;
    }
    R& Refuses(uint32_t code, std::string text, const Geometry& instead) {
        refusal = conform::Raise{code, std::move(text)};
        geometry = instead;
        return *this;
    }
    R& Host(std::function<void(host::HostConfig&)> f) {
        configure = std::move(f);
        return *this;
    }
    R& Image(std::function<void(const Geometry&, const PageAt&)> f) {
        image = std::move(f);
        return *this;
    }
    R& Known(const char* check, std::string why) {
        known[check] = std::move(why);
        return *this;
    }
};

inline Geometry Geo(uint32_t blocks, uint32_t pages, uint32_t main, uint32_t spare, uint32_t bad_max) {
    Geometry g;
    g.dev_blocks = blocks;
    g.img_blocks = blocks;
    g.pages_per_blk = pages;
    g.page_size = main;
    g.spare_size = spare;
    g.blk_bad_max = bad_max;
    return g;
}

inline std::function<void(host::HostConfig&)> WorkSpace(uint32_t bytes) {
    return [bytes](host::HostConfig& c) { c.work_space_bytes = bytes; };
}

// A data offset of a page of 512-byte units with `extra` bytes after each.
inline uint64_t InUnits(uint64_t d, uint32_t extra) { return d + extra * (d / 512); }

// The boot structure the MX schemes read from image block D - 4: its
// signature and no entry in use.
inline std::function<void(const Geometry&, const PageAt&)> BootStructure(uint32_t extra) {
    return [extra](const Geometry& g, const PageAt& at) {
        uint8_t* page = at(g.dev_blocks - 4, 0);
        const uint8_t signature[4] = {0xB1, 0xB1, 0x0D, 0x40};
        std::memcpy(page, signature, 4);
        for (uint32_t j = 0; j < 16; ++j) store_le32(page + InUnits(96 + 48 * j + 4, extra), 255);
    };
}

// The DPS structures of the four top logical blocks (1000..1003 here),
// naming blocks of the device.
inline void DpsStructures(const Geometry&, const PageAt& at) {
    for (uint32_t b = 1000; b < 1004; ++b) {
        uint8_t* page = at(b, 0);
        store_le32(page + 52, 0);
        for (uint32_t j = 0; j < 16; ++j) store_le32(page + InUnits(96 + 48 * j + 8, 16), j == 15 ? 1022 : 0);
    }
}

// The settings of numbered partitions: NAME n Start, End, Length.
inline std::string Partitions(const char* name, const std::vector<std::array<uint32_t, 3>>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string p = std::string(name) + " " + std::to_string(i + 1);
        s += p + " Start=" + std::to_string(parts[i][0]) + "\n" + p + " End=" + std::to_string(parts[i][1]) + "\n" + p +
             " Length=" + std::to_string(parts[i][2]) + "\n";
    }
    return s;
}

}  // namespace rows
