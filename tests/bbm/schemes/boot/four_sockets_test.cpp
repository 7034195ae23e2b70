// A program pass on this device over four sockets with different bad
// blocks, as the core makes it: every selected logical block translated,
// its pages asked for. Every page is either the image's, handed to all
// sockets, or the scheme's own page for one socket; the scheme's pages are
// compared byte for byte with pages built here from their definitions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "bbm/common/BBWalk.h"
#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbm::SectorLayout528;
using bbmtest::SchemeHarness;

// Four sockets, four different lists; DUT 3 has the most.
const BadList kBad = {{0, 0x2},   {3, 0x1},   {5, 0x9},    {17, 0x4},   {300, 0x8},  {301, 0x8},
                      {511, 0x1}, {640, 0x4}, {1000, 0x8}, {1019, 0x2}, {1021, 0x9}, {1023, 0x4}};

using Key = std::tuple<int, uint32_t, uint32_t>;  // socket, physical block, page

// The pages a pass writes that are not the image's own.
std::map<Key, Bytes> ProgramPass(SchemeHarness& h, uint32_t pages) {
    // The scheme must already be built and powered up, since the listed blocks and the translation
    // used below come from the last scan.
    BadBlockMgr& s = *h.Scheme();
    const uint32_t d = h.Geo().dev_blocks;
    std::map<Key, Bytes> own;
    std::set<std::pair<int, uint32_t>> used;
    for (uint32_t lb = 0; lb < s.NumBlocksProgGet(); ++lb) {
        if (!h.Host().selection().selected(1, lb)) continue;
        const Phys phys = h.Translate(lb);
        for (int k = 0; k < 4; ++k) {
            // A value at or past the device size means the socket has no block for this logical
            // block, so neither the checks here nor the collection below apply to it.
            if (phys[k] >= d) continue;
            EXPECT_FALSE(s.IsListed(k, phys[k])) << "logical " << lb << " on a bad block of DUT " << k;
            // The insert fails when two logical blocks of the pass land on the same block of one
            // socket, where the second would be programmed over the first. Equal block numbers on
            // different sockets are fine, as the socket is part of the pair.
            EXPECT_TRUE(used.insert({k, phys[k]}).second) << "block " << phys[k] << " twice on DUT " << k;
        }
        ImagePageInfo w = h.Window(lb, 1);
        for (uint32_t p = 0; p < pages; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
            // The pointers start as null so that a socket left without a page can be told apart
            // and skipped further down.
            uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
            s.PageDataGet(lb, p, mode, ptr, w);
            if (mode == BadBlockMgr::DATA_MODE_GANG) {
                // Compares the pointer and not the bytes: a shared page has to be the image's own
                // buffer, so a copy with equal content would fail.
                EXPECT_EQ(ptr[0], ImagePtr(h, lb, p)) << lb << " " << p;
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                if (phys[k] >= d || ptr[k] == nullptr) continue;
                // Keyed by physical block, so a test can ask where a page landed. The bytes are
                // copied because the map outlives the call, whatever happens later to the buffer
                // behind the pointer.
                own[Key{k, phys[k], p}] = Bytes(ptr[k], ptr[k] + h.Geo().PageBytes());
            }
        }
    }
    return own;
}

// Physical block for a logical one when bad blocks are skipped upwards. Socket 0 loses 3 and 5, so
// logical 200 gives 202; socket 1 loses block 0, so logical 0 gives 1.
uint32_t Walk(SchemeHarness& h, int s, uint32_t lb) { return bbm::SkipWalk(*h.Scheme(), s, lb, 0); }
// Good blocks counted downwards from 1023, with k = 0 the highest. Socket 2 has 1023 bad, so k = 0
// gives 1022 there; socket 0 has 1021 bad, so k = 2 gives 1020.
uint32_t Down(SchemeHarness& h, int s, uint32_t k) { return bbm::NthGoodDown(*h.Scheme(), s, k, 1023, 0); }
// Bit s of the mask belongs to socket s. The result ascends because kBad does; socket 0 gets 3, 5,
// 511 and 1021.
std::vector<uint32_t> Listed(int s) {
    std::vector<uint32_t> v;
    for (const auto& b : kBad)
        if ((b.second >> s) & 1) v.push_back(b.first);
    return v;
}
void PutLe32(Bytes& b, uint64_t off, uint32_t v) { store_le32(b.data() + off, v); }
// The sum counts main bytes only. For j = 15 it is 820, beyond the 512 main bytes of the first
// 528-byte unit, so it has to go through the layout before it can serve as a page offset. Fields
// such as 52 and 68 lie in the first unit and are used directly.
uint64_t EntryA(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 4); }
uint64_t EntryB(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 8); }

TEST(FourSockets, DpsPagesNameEachSocketsOwnBlocks) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(84));
    for (uint32_t b = 1000; b < 1004; ++b) {
        // Seeded by the block number, so the four boot blocks differ and a page built from the
        // wrong block's image would show. The fields are written afterwards because this fills the
        // whole page.
        WriteImage(h, b, 0, 0, ref::Random(2112, b));
        WriteLe32(h, b, 0, 52, 200);
        // Entries 6 to 14 hold 7, which the expected page leaves alone. On socket 0 a walk would
        // turn 7 into 9, so a rewrite of these entries would be noticed.
        for (uint32_t j = 0; j < 15; ++j) WriteLe32(h, b, 0, EntryB(j), j < 6 ? 100 * j + 1 : 7);
        WriteLe32(h, b, 0, EntryB(15), 1022);
    }
    h.Build();
    ASSERT_EQ(h.PowerUp(kBad), 0);
    // Two pages are asked for, so the count of 16 also shows that page 1 came from the image.
    const auto own = ProgramPass(h, 2);
    ASSERT_EQ(own.size(), 16u);  // page 0 of four blocks on four sockets
    for (int s = 0; s < 4; ++s) {
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t lb = 1000 + i;
            // The order is kept: logical 1003 goes to the highest good block and 1000 to the
            // fourth highest, which on socket 0 is 1019.
            const auto it = own.find(Key{s, Down(h, s, 3 - i), 0});
            ASSERT_NE(it, own.end()) << s << " " << lb;
            Bytes want = ImagePage(h, lb, 0);
            PutLe32(want, 52, Walk(h, s, 200));
            PutLe32(want, 68, static_cast<uint32_t>(Listed(s).size()));
            for (uint32_t j = 0; j < 6; ++j) PutLe32(want, EntryB(j), Walk(h, s, 100 * j + 1));
            // The image's 1022 is one below the last block, so it becomes the second highest good
            // block: 1022 on socket 0, 1021 on socket 2.
            PutLe32(want, EntryB(15), Down(h, s, 1));
            // The codes come last because they are computed over the bytes changed above.
            for (uint32_t u = 0; u < 4; ++u) {
                const Bytes c = Nfc24Bytes(want.data() + 528 * u);
                std::copy(c.begin(), c.end(), want.begin() + 528 * u + 518);
            }
            EXPECT_EQ(ToHexOf(it->second), ToHexOf(want)) << s << " " << lb;
        }
    }
}

TEST(FourSockets, Mx31BootCopiesInTheFourHighestGoodBlocks) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(134));
    for (uint32_t p = 0; p < 8; ++p) WriteImage(h, 1020, p, 0, ref::Random(2112, 300 + p));
    WriteImage(h, 1020, 0, 0, Bytes{0xB1, 0xB1, 0x0D, 0x40});
    const uint32_t b[5] = {0, 17, 640, 999, 1023};
    for (uint32_t j = 0; j < 16; ++j) {
        WriteLe32(h, 1020, 0, EntryA(j), j < 5 ? j : 255);
        // 5000 is beyond the device, but these entries carry 255 in their first word, so the build
        // has to accept them and the copies keep the value.
        WriteLe32(h, 1020, 0, EntryB(j), j < 5 ? b[j] : 5000);
    }
    h.Build();
    ASSERT_EQ(h.PowerUp(kBad), 0);
    // Nine pages are asked for and eight per block expected, so page 8 must come from the image.
    const auto own = ProgramPass(h, 9);
    ASSERT_EQ(own.size(), 4u * 4 * 8);
    for (int s = 0; s < 4; ++s) {
        // The copy the socket's four boot blocks all receive.
        Bytes copy;
        for (uint32_t p = 0; p < 8; ++p) {
            const Bytes page = ImagePage(h, 1020, p);
            copy.insert(copy.end(), page.begin(), page.end());
        }
        PutLe32(copy, 52, Walk(h, s, 1000));
        PutLe32(copy, 68, static_cast<uint32_t>(Listed(s).size()));
        // Block 1023 is in the boot area and becomes the socket's highest good block; the other
        // four take the skip walk. Logical 640 becomes 643 on socket 0, and 642 on socket 2, where
        // 17 and 640 itself are bad.
        for (uint32_t j = 0; j < 5; ++j) PutLe32(copy, EntryB(j), j < 4 ? Walk(h, s, b[j]) : Down(h, s, 0));
        // Twelve units are the first three pages of four units each. Pages 3 to 7 keep the codes
        // the image brought.
        for (uint32_t u = 0; u < 12; ++u) {
            const Bytes c = Nfc24Bytes(copy.data() + 528 * u);
            std::copy(c.begin(), c.end(), copy.begin() + 528 * u + 518);
            const Bytes e = Nfc3Bytes(copy.data() + 528 * u + 512);
            std::copy(e.begin(), e.end(), copy.begin() + 528 * u + 521);
        }
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t p = 0; p < 8; ++p) {
                const auto it = own.find(Key{s, Down(h, s, i), p});
                ASSERT_NE(it, own.end()) << s << " " << i << " " << p;
                EXPECT_EQ(ToHexOf(it->second), ToHexOf(Slice(copy, 2112 * p, 2112))) << s << " " << i << " " << p;
            }
        }
    }
}

TEST(FourSockets, IMx51TablesOnTheTwoHighestGoodBlocks) {
    // The partition ends at 1024 * 131072 - 1, the last byte of the device. Its length of
    // 100000000 bytes needs 763 blocks of that size, counting the started one.
    const std::string settings = Select(197) +
                                 "SMP Partition Number=1\nSMP Partition 1 Start=0\n"
                                 "SMP Partition 1 End=134217727\nSMP Partition 1 Length=100000000\n";
    SchemeHarness h(bbmtest::ThisDevice(), settings);
    h.Build();
    ASSERT_EQ(h.PowerUp(kBad), 0);
    const auto own = ProgramPass(h, 1);
    ASSERT_EQ(own.size(), 8u);
    for (int s = 0; s < 4; ++s) {
        for (uint32_t copy = 0; copy < 2; ++copy) {
            Bytes want(2112, 0xFF);
            // Two bits per block, four blocks per byte, cleared when the block is bad. Block 1021
            // is in byte 255 at bits 2 and 3, which leaves 0xF3 there on socket 0.
            for (uint32_t b : Listed(s)) want[b / 4] = static_cast<uint8_t>(want[b / 4] & ~(3u << (2 * (b % 4))));
            const char* sig = copy == 0 ? "1tbB" : "Bbt0";
            std::memcpy(want.data() + 512, sig, 4);
            want[516] = 0x01;
            // The code covers the first 520 bytes, so the signature and the byte at 516 must be in
            // place before it is computed.
            const Bytes code = ImxWordsRef(want.data(), 520, 4, 8);
            std::copy(code.begin(), code.end(), want.begin() + 520);
            const auto it = own.find(Key{s, Down(h, s, copy == 0 ? 1 : 0), 0});
            ASSERT_NE(it, own.end()) << s << " " << copy;
            EXPECT_EQ(ToHexOf(it->second), ToHexOf(want)) << s << " " << copy;
        }
    }
}

TEST(FourSockets, AvayaHeaderByteExact) {
    std::string settings = Select(267);
    const uint32_t starts[10] = {0, 4, 8, 16, 24, 64, 128, 256, 512, 900};
    for (uint32_t i = 0; i < 9; ++i) {
        const std::string p = "QMP Partition " + std::to_string(i + 1);
        // Each partition ends one block before the next one starts, and its length is half its
        // size in blocks: partition 4 runs from 16 to 23 with length 4.
        settings += p + " Start=" + std::to_string(starts[i]) + "\n" + p +
                    " End=" + std::to_string(starts[i + 1] - 1) + "\n" + p +
                    " Length=" + std::to_string((starts[i + 1] - starts[i]) / 2) + "\n";
    }
    SchemeHarness h(bbmtest::ThisDevice(), settings);
    h.Build();
    ASSERT_EQ(h.PowerUp(kBad), 0);
    const auto own = ProgramPass(h, 2);
    ASSERT_EQ(own.size(), 4u);
    uint32_t lengths[9];
    for (uint32_t j = 0; j < 9; ++j) lengths[j] = (starts[j + 1] - starts[j]) / 2;
    for (int s = 0; s < 4; ++s) {
        const Bytes want = AvayaHeaderPage([&](uint32_t lb) { return Walk(h, s, lb); }, starts, lengths);
        // The header belongs to logical block 0, which on socket 1 is physical block 1 because
        // block 0 is bad there.
        const auto it = own.find(Key{s, Walk(h, s, 0), 0});
        ASSERT_NE(it, own.end()) << s;
        EXPECT_EQ(ToHexOf(it->second), ToHexOf(want)) << s;
    }
}

}  // namespace
