// One row per registered scheme: the least it needs to run a whole job (its
// settings, a few selected blocks, the image pages it reads), and where this
// device is not one it runs on, its refusal and the geometry it is driven on
// instead. A new scheme joins the conformance table with its row here.
#include <cstring>

#include "core/include/ByteOrder.h"
#include "tests/bbm/conformance/SchemeRows.h"

namespace {

using conform::Geometry;
using conform::PageAt;
using conform::Row;

Geometry Geo(uint32_t blocks, uint32_t pages, uint32_t main, uint32_t spare, uint32_t bad_max) {
    Geometry g;
    g.dev_blocks = blocks;
    g.img_blocks = blocks;
    g.pages_per_blk = pages;
    g.page_size = main;
    g.spare_size = spare;
    g.blk_bad_max = bad_max;
    return g;
}

std::function<void(host::HostConfig&)> WorkSpace(uint32_t bytes) {
    return [bytes](host::HostConfig& c) { c.work_space_bytes = bytes; };
}

// A data offset of a page of 512-byte units with `extra` bytes after each.
uint64_t InUnits(uint64_t d, uint32_t extra) { return d + extra * (d / 512); }

// The boot structure the MX schemes read: its signature and no entry in use.
void BootStructure(uint8_t* page, uint32_t extra) {
    const uint8_t signature[4] = {0xB1, 0xB1, 0x0D, 0x40};
    std::memcpy(page, signature, 4);
    for (uint32_t j = 0; j < 16; ++j) store_le32(page + InUnits(96 + 48 * j + 4, extra), 255);
}

// The settings of numbered partitions NAME n Start/End/Length.
std::string Partitions(const char* name, const std::vector<std::array<uint32_t, 3>>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string p = std::string(name) + " " + std::to_string(i + 1);
        s += p + " Start=" + std::to_string(parts[i][0]) + "\n" + p + " End=" + std::to_string(parts[i][1]) + "\n" +
             p + " Length=" + std::to_string(parts[i][2]) + "\n";
    }
    return s;
}

std::vector<Row> MakeRows() {
    std::vector<Row> rows;
    const auto add = [&rows](uint32_t id) -> Row& {
        rows.emplace_back();
        rows.back().id = id;
        return rows.back();
    };

    {
        Row& r = add(0);
        r.known[conform::kPowerUp] = "no bad-block handling: logical blocks sit on bad blocks";
        r.known[conform::kJob] = "no bad-block handling: bad blocks are erased and programmed, their sockets fail";
    }
    {
        Row& r = add(238);
        r.blocks = {{0, 3}, {10, 13}, {1004, 1004}};  // the last one on the re-mark block
        r.known[conform::kJob] =
            "with \"BB: mark position\" absent (taken as 0), the power-down scan sees the re-mark block as bad on "
            "every socket (\"Inconsistent Bad Block Info: Block 1023\"), and every socket fails";
    }
    for (uint32_t id : {1u, 6u, 21u, 23u, 39u, 54u, 88u, 98u, 127u, 138u, 139u, 140u, 146u, 150u,
                        166u, 169u, 176u, 181u, 186u, 192u, 209u, 247u, 251u, 254u})
        add(id);

    // The last logical block carries the scheme's own pages.
    for (uint32_t id : {53u, 72u, 242u}) add(id).blocks = {{0, 3}, {10, 13}, {1004, 1004}};
    add(174).blocks = {{0, 3}, {10, 13}, {999, 1003}};  // the five table blocks

    add(60).settings = "Bad Block Marker Offset=0\n";
    add(94).settings = "Required good block area: Start block=40\nRequired good block area: Number of blocks=4\n";
    add(107).settings = "Blocks of Private Area=16\n";
    // The file-system partition short, so a job selects a few blocks, not the device.
    add(203).settings = "Phoenix FileSystem Partition Length=12\n";

    {
        Row& r = add(51);
        r.refusal = conform::Raise{553, "Voicemate2: device too small, needs at least 2037 blocks"};
        r.geometry = Geo(4096, 2, 2048, 64, 20);
        r.configure = WorkSpace(2u << 20);
    }
    {
        Row& r = add(65);
        r.settings = "Voicemate2 - language cnt=4\n";
        r.refusal = conform::Raise{553, "Voicemate2: device too small, needs at least 2041 blocks"};
        r.geometry = Geo(4096, 2, 2048, 64, 20);
        r.configure = WorkSpace(2u << 20);
    }
    {
        Row& r = add(84);
        r.blocks = {{0, 3}, {10, 13}, {1000, 1003}};
        r.image = [](const Geometry&, const PageAt& at) {
            // The four top logical blocks carry a DPS structure naming blocks of the device.
            for (uint32_t b = 1000; b < 1004; ++b) {
                uint8_t* page = at(b, 0);
                store_le32(page + 52, 0);
                for (uint32_t j = 0; j < 16; ++j) store_le32(page + InUnits(96 + 48 * j + 8, 16), j == 15 ? 1022 : 0);
            }
        };
    }
    {
        Row& r = add(118);
        r.settings =
            "Pantech_Skip: Boot and DMSS Size (in blocks)=20\nPantech_Skip: Data 1 Size (in blocks)=20\n"
            "Pantech_Skip: Data 2 Size (in blocks)=30\n";
        r.refusal = conform::Raise{
            553, "Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages and 8 pages per block"};
        r.geometry = Geo(2048, 8, 2048, 64, 40);
        // Blocks of the sized part of each partition (the rest is refused).
        r.blocks = {{0, 3}, {10, 13}, {384, 387}, {1024, 1027}};
    }
    {
        Row& r = add(134);
        // It selects its whole skip area (device - max - 4 blocks); a large
        // allowance keeps that area, and the job, small.
        r.settings = "BB: max allowed=1000\n";
        r.blocks = {{0, 3}, {10, 13}, {1020, 1023}};
        r.image = [](const Geometry& g, const PageAt& at) { BootStructure(at(g.dev_blocks - 4, 0), 16); };
    }
    {
        Row& r = add(177);
        r.refusal = conform::Raise{40, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size."};
        r.geometry = Geo(64, 4, 4096, 224, 8);
        r.blocks = {{0, 3}, {10, 13}, {60, 63}};
        r.image = [](const Geometry& g, const PageAt& at) { BootStructure(at(g.dev_blocks - 4, 0), 26); };
    }
    {
        Row& r = add(197);
        r.settings = "SMP Partition Number=1\n" + Partitions("SMP Partition", {{0, 262143, 131072}});
        r.blocks = {{0, 3}, {10, 13}, {1022, 1023}};
    }
    add(227).blocks = {{0, 3}, {10, 13}, {1022, 1023}};
    {
        Row& r = add(267);
        const uint32_t starts[10] = {0, 4, 8, 16, 24, 64, 128, 256, 512, 1000};
        std::vector<std::array<uint32_t, 3>> parts;
        for (uint32_t i = 0; i < 9; ++i) parts.push_back({starts[i], starts[i + 1] - 1, 1});
        r.settings = Partitions("QMP Partition", parts);
    }
    return rows;
}

}  // namespace

const std::vector<Row>& SchemeRows() {
    static const std::vector<Row> rows = MakeRows();
    return rows;
}
