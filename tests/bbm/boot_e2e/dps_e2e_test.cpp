// A program job of Skip with DPS on four simulated sockets, each with its own
// bad blocks, run in a forked child through the job runner on the simulated
// FPGA and devices. The scheme's mark needs both spare bytes 0 and 53, so
// the test marks its blocks itself with raw pages (the devices' own factory
// marks sit at one byte only), and some blocks with one byte only: those are
// good. Afterwards the devices are compared with placements and DPS pages
// worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "core/include/SchemeRegistry.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "platform/nand/NandDevice.h"
#include "tests/bbm/boot/boot_util.h"
#include "tests/support/ForkChild.h"

namespace {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;
constexpr uint32_t kDev = 1024;
// "BB: max allowed" of 1008 leaves 16 logical blocks: 0..11 skipped, 12..15
// on the four highest good blocks. A small job on the real device size.
constexpr uint32_t kBadMax = 1008;
constexpr uint32_t kLogical = kDev - kBadMax;
constexpr uint32_t kTop = 4;
constexpr uint32_t kMarkA = kMainBytes;       // spare byte 0
constexpr uint32_t kMarkB = kMainBytes + 53;  // spare byte 53

// Bad on both bytes; none on block 0 (that fails the socket).
const std::array<std::vector<uint32_t>, 4> kBad = {
    std::vector<uint32_t>{3, 7, 1021},
    std::vector<uint32_t>{},
    std::vector<uint32_t>{1, 2, 1020, 1023},
    std::vector<uint32_t>{11, 12, 1018, 1022},
};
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
// The k-th good block from the bottom (the skip walk) and from the top.
uint32_t Up(int d, uint32_t k) {
    for (uint32_t b = 0; b < kDev; ++b)
        if (!IsBad(d, b) && k-- == 0) return b;
    return kDev;
}
uint32_t Down(int d, uint32_t k) {
    for (uint32_t b = kDev; b-- > 0;)
        if (!IsBad(d, b) && k-- == 0) return b;
    return kDev;
}
uint32_t PhysOf(int d, uint32_t logical) {
    return logical + kTop < kLogical ? Up(d, logical) : Down(d, kLogical - 1 - logical);
}

using Bytes = std::vector<uint8_t>;

// Pattern data, the spare bytes the core checks for marks left 0xFF; page 0
// of the four top logical blocks a DPS structure naming device blocks.
Bytes MakeImage() {
    Bytes img(size_t{kLogical} * kBlockBytes);
    uint32_t x = 0x2545F491u;
    for (uint8_t& v : img) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    for (size_t p = 0; p < img.size() / kPageBytes; ++p) std::memset(&img[p * kPageBytes + kMainBytes], 0xFF, 16);
    for (uint32_t l = kLogical - kTop; l < kLogical; ++l) {
        uint8_t* page = &img[size_t{l} * kBlockBytes];
        const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
        std::memcpy(page, sig, 4);
        store_le32(page + PageOff(52), kBlockValue);
        store_le32(page + PageOff(68), 0x12345678);
        for (uint32_t j = 0; j < 16; ++j) store_le32(page + EntryOff(j), kEntryB[j]);
    }
    return img;
}

Bytes ImagePage(const Bytes& img, uint32_t logical, uint32_t page) {
    const auto at = img.begin() + static_cast<std::ptrdiff_t>(size_t{logical} * kBlockBytes + size_t{page} * kPageBytes);
    return Bytes(at, at + kPageBytes);
}

// Socket d's DPS page: its own blocks, its bad-block count, fresh NFC24 codes.
Bytes DpsPage(const Bytes& img, int d, uint32_t logical) {
    Bytes p = ImagePage(img, logical, 0);
    store_le32(&p[PageOff(52)], Up(d, kBlockValue));
    store_le32(&p[PageOff(68)], static_cast<uint32_t>(kBad[d].size()));
    for (uint32_t j = 0; j < kRising; ++j) store_le32(&p[EntryOff(j)], Up(d, kEntryB[j]));
    store_le32(&p[EntryOff(15)], Down(d, kDev - 1 - kEntryB[15]));
    for (uint32_t u = 0; u < 4; ++u) {
        const Bytes c = boottest::Nfc24Bytes(&p[528 * u]);
        std::copy(c.begin(), c.end(), p.begin() + 528 * u + 518);
    }
    return p;
}

void WriteMark(nand::Device& dev, uint32_t block, const std::vector<uint32_t>& at) {
    Bytes page(kPageBytes, 0xFF);
    for (uint32_t b : at) page[b] = 0x00;
    for (uint32_t p : {0u, 1u}) dev.write_page_raw(block, p, page.data());
}

// The simulated hardware, marked once built and before the module sees it.
class MarkedFactory : public host::PlatformFactory {
public:
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs& out) override {
        std::unique_ptr<host::PlatformModel> m = inner_.build(cfg, out);
        if (inner_.last()) {
            nand::NandArray& devs = inner_.last()->devices();
            for (int d = 0; d < 4; ++d)
                for (uint32_t b : kBad[d]) WriteMark(devs.dut(d), b, {kMarkA, kMarkB});
            for (const HalfMark& h : kHalf) WriteMark(devs.dut(h.dut), h.block, {h.byte});
        }
        return m;
    }
    host::SimPlatform* last() const { return inner_.last(); }

private:
    host::SimPlatformFactory inner_;
};

std::string Dut(int d) { return "DUT " + std::to_string(d); }

// Runs the job and checks it in the child; the text of what failed.
std::string RunAndCheck() {
    const Bytes image = MakeImage();
    host::HostConfig cfg;
    cfg.settings_text = "Bad block handling type=84\nBB: max allowed=" + std::to_string(kBadMax) + "\n";
    cfg.image_bytes = image;
    cfg.fpga_kind = "accelerated";
    cfg.blocks = std::vector<host::BlockRange>{{0, kLogical - 1}};
    cfg.erase_blocks = cfg.blocks;

    MarkedFactory factory;
    host::JobRunner runner(cfg, &factory);
    runner.set_scheme_namer([](uint32_t id) {
        const char* n = lm_scheme_name(id);
        return std::string(n ? n : "");
    });
    const host::JobReport r = runner.run();

    std::ostringstream out;
    auto expect = [&out](bool ok, const std::string& what) {
        if (!ok) out << what << "\n";
    };
    expect(r.handshake_ok, "handshake");
    expect(r.destruction_answered, "destruction answered");
    expect(r.module_buffer_live == 0, "module buffer elements left");
    expect(r.leaked_bytes == 0, "host memory left");
    for (const std::string& m : r.messages) expect(false, "message: " + m);
    for (const std::string& u : r.usage_errors) expect(false, "usage: " + u);
    expect(r.scheme_id == 84, "scheme " + std::to_string(r.scheme_id));
    for (const host::OperationRecord& o : r.operations)
        expect(o.passed && !o.has_error, o.name + ": result " + std::to_string(o.result) + " " + o.error.text);
    expect(r.operations.size() == host::default_ops().size(), "operations run");
    if (!factory.last()) return out.str() + "no simulated hardware\n";
    nand::NandArray& devs = factory.last()->devices();
    expect(devs.diag().counted() == 0, "counted device diagnostics");
    for (const auto& e : runner.host()->diagnostics().entries()) expect(!e.fails_job, "host diagnostic: " + e.text);
    expect(r.sockets.size() == 4, "socket reports");

    for (int d = 0; d < 4 && d < static_cast<int>(r.sockets.size()); ++d) {
        expect(r.sockets[d].verdict == "pass", Dut(d) + " verdict " + r.sockets[d].verdict);
        const nand::Device& dev = devs.dut(d);
        Bytes got(kPageBytes);
        for (uint32_t l = 0; l < kLogical; ++l) {
            const uint32_t phys = PhysOf(d, l);
            for (uint32_t p = 0; p < kPages; ++p) {
                const bool dps = l + kTop >= kLogical && p == 0;
                const Bytes want = dps ? DpsPage(image, d, l) : ImagePage(image, l, p);
                dev.read_page(phys, p, got.data());
                if (got != want) {
                    const size_t at = static_cast<size_t>(
                        std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
                    expect(false, Dut(d) + ": logical " + std::to_string(l) + " page " + std::to_string(p) +
                                      (dps ? " (DPS)" : "") + " on physical " + std::to_string(phys) +
                                      " differs from byte " + std::to_string(at) + ": got " +
                                      std::to_string(got[at]) + ", want " + std::to_string(want[at]));
                    break;
                }
            }
        }
        // Bad blocks keep their marks: never erased nor programmed.
        for (uint32_t b : kBad[d]) {
            bool touched = dev.erase_count(b) != 0;
            for (uint32_t p = 0; p < kPages; ++p) touched = touched || dev.program_count(b, p) != 0;
            dev.read_page(b, 0, got.data());
            expect(!touched && got[kMarkA] == 0x00 && got[kMarkB] == 0x00,
                   Dut(d) + ": bad block " + std::to_string(b) + " touched");
        }
    }
    // One marked byte is no mark: those blocks were erased like any other.
    for (const HalfMark& h : kHalf)
        expect(devs.dut(h.dut).erase_count(h.block) >= 1,
               Dut(h.dut) + ": half-marked block " + std::to_string(h.block) + " not erased");
    return out.str();
}

TEST(SkipWithDpsJob, FourSocketsGetTheirOwnPlacementsAndDpsPages) {
    // The test's own placements must differ between sockets, or the job
    // would prove nothing.
    ASSERT_NE(DpsPage(MakeImage(), 0, kLogical - 1), DpsPage(MakeImage(), 3, kLogical - 1));
    ASSERT_NE(PhysOf(2, kLogical - 1), PhysOf(1, kLogical - 1));
    const forkchild::Result res = forkchild::run(RunAndCheck);
    ASSERT_TRUE(forkchild::Succeeded(res)) << res.report;
    EXPECT_EQ(res.report, "");
}

}  // namespace
