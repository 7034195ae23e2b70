// A program job of Skip with DPS on four simulated sockets, each with its own
// bad blocks. The scheme's mark needs both spare bytes 0 and 53, so the test
// marks its blocks itself with raw pages (the devices' own factory marks sit
// at one byte only), and some blocks with one byte only: those are good.
// Afterwards the devices are compared with placements and DPS pages worked
// out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/bbm/schemes/boot/boot_util.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::kBlockBytes;
using jobrig::kMainBytes;
using jobrig::kPageBytes;
using jobrig::kPages;

constexpr uint32_t kDev = jobrig::kDevBlocks;
// "BB: max allowed" of 1008 leaves 16 logical blocks: 0..11 skipped, 12..15
// on the four highest good blocks. A small job on the real device size.
constexpr uint32_t kBadMax = 1008;
constexpr uint32_t kLogical = kDev - kBadMax;
constexpr uint32_t kTop = 4;
constexpr uint32_t kMarkA = kMainBytes;       // spare byte 0
constexpr uint32_t kMarkB = kMainBytes + 53;  // spare byte 53

// Bad on both bytes; none on block 0 (that fails the socket).
const jobrig::BadSets kBad = {{{3, 7, 1021}, {}, {1, 2, 1020, 1023}, {11, 12, 1018, 1022}}};
// Marked at one byte only: good blocks, erased and programmed as any.
struct HalfMark {
    int dut;
    uint32_t block;
    uint32_t byte;
};
const std::vector<HalfMark> kHalf = {{1, 5, kMarkA}, {1, 9, kMarkB}, {1, 1022, kMarkA}, {0, 1020, kMarkB}};

// The DPS fields the test writes (data offsets, 528-byte units in the page).
constexpr uint32_t kBlockValue = 40;
constexpr uint32_t kEntryB[16] = {0, 2, 8, 12, 500, 300, 301, 302, 303, 304, 305, 306, 307, 1023, 9, 1021};
constexpr uint32_t kRising = 5;  // entries 0..4 rise; entry 5 ends the run
uint32_t PageOff(uint32_t data) { return data + 16 * (data / 512); }
uint32_t EntryOff(uint32_t j) { return PageOff(96 + 48 * j + 8); }

bool IsBad(int d, uint32_t b) { return std::find(kBad[d].begin(), kBad[d].end(), b) != kBad[d].end(); }
// The k-th good block from the top.
uint32_t Down(int d, uint32_t k) {
    for (uint32_t b = kDev; b-- > 0;)
        if (!IsBad(d, b) && k-- == 0) return b;
    return kDev;
}
uint32_t PhysOf(int d, uint32_t logical) {
    return logical + kTop < kLogical ? jobrig::KthGood(kBad[d], logical) : Down(d, kLogical - 1 - logical);
}

using Bytes = std::vector<uint8_t>;

// Page 0 of the four top logical blocks of the pattern image: a DPS
// structure naming device blocks.
void AddDps(Bytes& img) {
    for (uint32_t l = kLogical - kTop; l < kLogical; ++l) {
        uint8_t* page = &img[size_t{l} * kBlockBytes];
        const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
        std::memcpy(page, sig, 4);
        store_le32(page + PageOff(52), kBlockValue);
        store_le32(page + PageOff(68), 0x12345678);
        for (uint32_t j = 0; j < 16; ++j) store_le32(page + EntryOff(j), kEntryB[j]);
    }
}

// Socket d's DPS page: its own blocks, its bad-block count, fresh NFC24 codes.
Bytes DpsPage(const Bytes& img, int d, uint32_t logical) {
    Bytes p = jobrig::ImagePage(img, logical, 0);
    store_le32(&p[PageOff(52)], jobrig::KthGood(kBad[d], kBlockValue));
    store_le32(&p[PageOff(68)], static_cast<uint32_t>(kBad[d].size()));
    for (uint32_t j = 0; j < kRising; ++j) store_le32(&p[EntryOff(j)], jobrig::KthGood(kBad[d], kEntryB[j]));
    store_le32(&p[EntryOff(15)], Down(d, kDev - 1 - kEntryB[15]));
    for (uint32_t u = 0; u < 4; ++u) {
        const Bytes c = boottest::Nfc24Bytes(&p[528 * u]);
        std::copy(c.begin(), c.end(), p.begin() + 528 * u + 518);
    }
    return p;
}

std::string Dut(int d) { return "DUT " + std::to_string(d); }

void Verify(const jobrig::JobRun& run, jobrig::Checks& c) {
    const host::JobReport& r = run.report;
    c.eq(r.scheme_id, 84u, "scheme");
    for (const host::OperationRecord& o : r.operations)
        c.expect(o.passed && !o.has_error, o.name + ": result " + std::to_string(o.result) + " " + o.error.text);
    c.eq(r.operations.size(), host::default_ops().size(), "operations run");
    c.eq(r.sockets.size(), size_t{4}, "socket reports");

    for (int d = 0; d < 4 && d < static_cast<int>(r.sockets.size()); ++d) {
        c.eq(r.sockets[d].verdict, std::string("pass"), Dut(d) + " verdict");
        const nand::Device& dev = run.devices.dut(d);
        for (uint32_t l = 0; l < kLogical; ++l) {
            const uint32_t phys = PhysOf(d, l);
            for (uint32_t p = 0; p < kPages; ++p) {
                const bool dps = l + kTop >= kLogical && p == 0;
                const Bytes want = dps ? DpsPage(run.image, d, l) : jobrig::ImagePage(run.image, l, p);
                const Bytes got = jobrig::ReadPage(dev, phys, p);
                if (got == want) continue;
                const size_t at =
                    static_cast<size_t>(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
                c.expect(false, Dut(d) + ": logical " + std::to_string(l) + " page " + std::to_string(p) +
                                    (dps ? " (DPS)" : "") + " on physical " + std::to_string(phys) +
                                    " differs from byte " + std::to_string(at) + ": got " + std::to_string(got[at]) +
                                    ", want " + std::to_string(want[at]));
                break;
            }
        }
        // Bad blocks keep their marks: never erased nor programmed.
        for (uint32_t b : kBad[d]) {
            const Bytes got = jobrig::ReadPage(dev, b, 0);
            c.expect(jobrig::Untouched(dev, b) && got[kMarkA] == 0x00 && got[kMarkB] == 0x00,
                     Dut(d) + ": bad block " + std::to_string(b) + " touched");
        }
    }
    // One marked byte is no mark: those blocks were erased like any other.
    for (const HalfMark& h : kHalf)
        c.expect(run.devices.dut(h.dut).erase_count(h.block) >= 1,
                 Dut(h.dut) + ": half-marked block " + std::to_string(h.block) + " not erased");
}

TEST(SkipWithDpsJob, FourSocketsGetTheirOwnPlacementsAndDpsPages) {
    // The test's own placements must differ between sockets, or the job
    // would prove nothing.
    Bytes img = jobrig::PatternImage(kLogical);
    AddDps(img);
    ASSERT_NE(DpsPage(img, 0, kLogical - 1), DpsPage(img, 3, kLogical - 1));
    ASSERT_NE(PhysOf(2, kLogical - 1), PhysOf(1, kLogical - 1));

    jobrig::Job job;
    job.scheme = 84;
    job.settings = {"BB: max allowed=" + std::to_string(kBadMax)};
    job.pattern_blocks = kLogical;
    job.shape_image = AddDps;
    job.blocks = {{0, kLogical - 1}};
    job.devices = [](nand::NandArray& devs) {
        for (int d = 0; d < 4; ++d)
            for (uint32_t b : kBad[d]) jobrig::WriteMark(devs.dut(d), b, {kMarkA, kMarkB});
        for (const HalfMark& h : kHalf) jobrig::WriteMark(devs.dut(h.dut), h.block, {h.byte});
    };
    EXPECT_EQ(jobrig::RunJob(job, Verify), "");
}

}  // namespace
