// The OTP-area steps on a test device table with two OTP pages (host sectors
// 1024 and 1025, block 2 pages 5 and 6, columns 0 and 0x100) and simulated
// devices that open their OTP page set on the table's command sequence.
#include <gtest/gtest.h>

#include "platform/ose/shell.h"
#include "tests/core/stream/stream_helper.h"

namespace {

using namespace streamtest;

constexpr uint32_t kRow0 = 2 * 64 + 5, kRow1 = 2 * 64 + 6;
const std::vector<uint8_t> kOpen = {0x29, 0x17, 0x04, 0x19};

NAND_OTP_Info OtpTable(uint32_t column1 = 0x100) {
    NAND_OTP_Info t{};
    t.count = 2;
    t.commandCount = 4;
    for (size_t i = 0; i < kOpen.size(); ++i) t.commands[i] = kOpen[i];
    t.flags = kOtpFlagReadConfirm | kOtpFlagProgramConfirm;
    t.readConfirm = 0x30;
    t.programConfirm = 0x10;
    t.pages[0] = NAND_OTP_Page{1024, 2, 5, 0};
    t.pages[1] = NAND_OTP_Page{1025, 2, 6, column1};
    return t;
}

NAND_OTP_Info g_table;

RigSpec OtpSpec(const NAND_OTP_Info& table = OtpTable()) {
    g_table = table;
    RigSpec s;
    s.cfg.fpga_kind = "accelerated";
    s.cfg.stream = false;
    s.cfg.image_blocks = 1026;  // the OTP sectors' slots follow the image
    s.cfg.blocks = std::vector<host::BlockRange>{{0, 1}, {1024, 1025}};
    s.settings = {"Bad block handling type=1"};
    s.otp = &g_table;
    s.devices = [](nand::NandArray& devs) {
        for (int d = 0; d < 4; ++d) {
            nand::Profile p;
            p.otp_open = kOpen;
            p.otp_rows = {kRow0, kRow1};
            devs.configure(d, p);
        }
    };
    return s;
}

// The OTP window with its slots filled.
ImagePageInfo OtpWindow(Rig& rig, uint32_t count = 2) {
    ImagePageInfo w = rig.window(1024, count, false);
    for (uint32_t s = 0; s < count; ++s)
        for (uint32_t i = 0; i < kPage; ++i) w.beg_data_p[s * kBlock + i] = ImageByte(1024 + s, i);
    return w;
}

// The OTP page as programmed from sector s's slot at its column.
std::vector<uint8_t> Expected(uint32_t s, uint32_t column) {
    std::vector<uint8_t> p(kPage, 0xFF);
    for (uint32_t i = column; i < kPage; ++i) p[i] = ImageByte(1024 + s, i - column);
    return p;
}

std::vector<uint8_t> OtpPage(Rig& rig, int d, uint32_t row) {
    const uint8_t* p = rig.sim().devices().dut(d).otp_page(row);
    return p ? std::vector<uint8_t>(p, p + kPage) : std::vector<uint8_t>();
}

nand::FaultSpec Flip(uint32_t page, uint32_t byte) {
    nand::FaultSpec f;
    f.kind = nand::FaultSpec::Kind::Flip;
    f.a = 2;
    f.b = page;
    f.c = byte;
    f.d = 0;
    return f;
}

int BlankCheck(Rig& rig) {
    int r = -1;
    if (!rig.op("blankcheck", [&] { r = rig.alg().BlankCheck(); })) return -1;
    return r;
}

TEST(OtpSteps, BlankProgramVerifyRead) {
    const std::string out = RunRig(OtpSpec(), [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start " + rig.error().text);
        c.eq(BlankCheck(rig), 0, "blank check");
        c.expect(Debug().find("StdNand::BlankCheckOTP()\n") != std::string::npos, "blank check line");
        c.expect(Debug().find("StdNand::BlankCheck()  BlankCheck OTP pages finished\n") != std::string::npos,
                 "blank check end line");
        ImagePageInfo w = OtpWindow(rig);
        c.eq(rig.program(w), 0, "program " + rig.error().text);
        c.expect(Debug().find("StdNand::ProgramOTP() sector #0\n") != std::string::npos, "program line 0");
        c.expect(Debug().find("StdNand::ProgramOTP() sector #1\n") != std::string::npos, "program line 1");
        for (int d = 0; d < 4; ++d) {
            c.expect(OtpPage(rig, d, kRow0) == Expected(0, 0), "OTP page 0 of DUT " + std::to_string(d));
            c.expect(OtpPage(rig, d, kRow1) == Expected(1, 0x100), "OTP page 1 of DUT " + std::to_string(d));
            // The array behind them is untouched.
            c.eq(unsigned{rig.sim().devices().dut(d).byte_at(2, 5, 0)}, 0xFFu, "array page");
        }
        // The address cycles of the second page: column 0x0100, row 2 x 64 + 6.
        nand::Device& dut0 = rig.sim().devices().dut(0);
        dut0.trace_clear();
        dut0.trace_enable(true);
        c.eq(rig.verify(w), 0, "verify " + rig.error().text);
        dut0.trace_enable(false);
        c.expect(Debug().find("StdNand_MT29FOTP::VerifyOTP() sector #1\n") != std::string::npos, "verify line");
        using T = nand::TraceEntry;
        const std::vector<std::pair<T::Type, uint16_t>> want = {
            {T::Cmd, 0x29}, {T::Cmd, 0x17}, {T::Cmd, 0x04}, {T::Cmd, 0x19}, {T::Cmd, 0x00},
            {T::Addr, 0x00}, {T::Addr, 0x01}, {T::Addr, 0x86}, {T::Addr, 0x00}, {T::Cmd, 0x30}};
        const auto& tr = dut0.trace();
        size_t hits = 0;
        for (size_t i = 0; i + want.size() <= tr.size(); ++i) {
            bool ok = true;
            for (size_t k = 0; k < want.size() && ok; ++k) ok = tr[i + k].type == want[k].first && tr[i + k].value == want[k].second;
            if (ok) ++hits;
        }
        c.eq(hits, size_t{1}, "OTP address sequence of page 1");
        // Read back into the read-out buffer.
        rig.host().choose_read_dut();
        ImagePageInfo rw = rig.host().image().window(host::WindowRange{1024, 2}, true);
        int r = -1;
        c.expect(rig.op("read", [&] { r = rig.alg().Read(rw); }), "read raised " + rig.error().text);
        c.eq(r, 0, "read");
        const uint8_t* ro = rig.host().image().read_out_bytes();
        bool same = true;
        for (uint32_t i = 0; i < kPage; ++i) same = same && ro[uint64_t{1024} * kBlock + i] == ImageByte(1024, i);
        for (uint32_t i = 0; i < kPage - 0x100; ++i) same = same && ro[uint64_t{1025} * kBlock + i] == ImageByte(1025, i);
        c.expect(same, "read-out of the OTP pages");
        c.eq(rig.host().policy().records().size(), size_t{0}, "failure reports");
    });
    EXPECT_EQ(out, "");
}

TEST(OtpSteps, VerifyWithAFailingSocket) {
    RigSpec spec = OtpSpec();
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = OtpWindow(rig);
        c.eq(rig.program(w), 0, "program");
        rig.sim().devices().dut(2).add_fault(Flip(5, 7));
        c.eq(rig.verify(w), 11, "verify");
        // Reported as the OTP page itself, with the expected word.
        c.eq(Miscompares(rig.host().policy().records()),
             "(5, 0x4, 0x2005, " + Hex(ImageByte(1024, 7)) + ") ", "reports");
    });
    EXPECT_EQ(out, "");
}

TEST(OtpSteps, BlankCheckWithAFailingSocket) {
    RigSpec spec = OtpSpec();
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        rig.sim().devices().dut(1).add_fault(Flip(6, 300));
        c.eq(BlankCheck(rig), 3, "blank check");
        c.eq(Miscompares(rig.host().policy().records()), std::string("(1, 0x2, 0x2006, 0xFFFF) "), "reports");
    });
    EXPECT_EQ(out, "");
}

TEST(OtpSteps, ProgramFailureIsSeenBeforeTheNextReset) {
    RigSpec spec = OtpSpec();
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::ProgramFail;
        f.a = 2;
        f.page = 5;
        rig.sim().devices().dut(3).add_fault(f);
        ImagePageInfo w = OtpWindow(rig);
        c.eq(rig.program(w), 6, "program");
        c.eq(Miscompares(rig.host().policy().records()), std::string("(3, 0x8, 0x2005, 0xC0) "), "reports");
        c.expect(OtpPage(rig, 0, kRow0) == Expected(0, 0), "the page holds its data on the other sockets");
        // The first failure ends the step.
        c.expect(OtpPage(rig, 0, kRow1) == std::vector<uint8_t>(kPage, 0xFF), "second page not programmed");
    });
    EXPECT_EQ(out, "");
}

TEST(OtpSteps, SelectionByRequestAndByHost) {
    const std::string out = RunRig(OtpSpec(), [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        // A request of sector 1024 only: sector 1025's page is left alone.
        ImagePageInfo w = OtpWindow(rig, 1);
        c.eq(rig.program(w), 0, "program");
        c.expect(OtpPage(rig, 0, kRow0) == Expected(0, 0), "page 0 programmed");
        c.expect(OtpPage(rig, 0, kRow1) == std::vector<uint8_t>(kPage, 0xFF), "page 1 not programmed");
        // Blank check takes the selected sectors, whatever a request would be.
        rig.host().selection().set(1, 1024, false);
        c.eq(BlankCheck(rig), 0, "blank check of sector 1025 only");
        rig.sim().devices().dut(0).add_fault(Flip(6, 300));
        c.eq(BlankCheck(rig), 0, "");
        c.eq(rig.host().policy().records().size(), size_t{1}, "the flip on page 6 was found");
    });
    EXPECT_EQ(out, "");
}

TEST(OtpSteps, ForcedBlankCheckTakesEveryPage) {
    RigSpec spec = OtpSpec();
    spec.cfg.blocks = std::vector<host::BlockRange>{{0, 1}};
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    spec.settings.push_back("Force OTP Blank Check=1");
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        rig.sim().devices().dut(3).add_fault(Flip(6, 2000));
        c.eq(BlankCheck(rig), 3, "blank check");
        c.eq(Miscompares(rig.host().policy().records()), std::string("(1, 0x8, 0x2006, 0xFFFF) "), "reports");
    });
    EXPECT_EQ(out, "");
}

struct BadPlace {
    const char* name;
    NAND_OTP_Info table;
    uint32_t window_bytes;  // 0: the whole window
};

class OtpPlace : public ::testing::TestWithParam<BadPlace> {};

TEST_P(OtpPlace, RefusedWithoutTouchingTheDevices) {
    const BadPlace& t = GetParam();
    const std::string out = RunRig(OtpSpec(t.table), [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = OtpWindow(rig);
        if (t.window_bytes) w.end_data_p = w.beg_data_p + t.window_bytes - 1;
        nand::Device& dut0 = rig.sim().devices().dut(0);
        dut0.trace_clear();
        dut0.trace_enable(true);
        c.eq(rig.program(w), -1, "program raised");
        dut0.trace_enable(false);
        c.eq(rig.error().code, 40u, "error");
        c.expect(!rig.error().has_text, "no text");
        bool opened = false;
        for (const auto& e : dut0.trace()) opened = opened || (e.type == nand::TraceEntry::Cmd && e.value == 0x29);
        c.expect(!opened, "no OTP access");
        c.expect(OtpPage(rig, 0, kRow0) == std::vector<uint8_t>(kPage, 0xFF), "page 0 untouched");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OtpPlace,
                         ::testing::Values(BadPlace{"window short of the second slot", OtpTable(), kBlock + 1000},
                                           BadPlace{"column beyond the page", OtpTable(2112), 0}),
                         [](const ::testing::TestParamInfo<BadPlace>& i) {
                             return std::string(i.index == 0 ? "window_short" : "column_beyond_page");
                         });

}  // namespace

namespace {

using namespace streamtest;

// With sector groups every sector's place and length come from its group:
// sectors 1024 and 1025 are 0x400 bytes each, one after the other.
constexpr uint32_t kGroupWords = 0x400;
constexpr uint64_t kOtpStart = uint64_t{1024} * kBlock;

std::vector<DEVSECTORGROUPS> OtpGroups(uint64_t otpSectors) {
    return {{0, kBlock, 1024}, {kOtpStart, kGroupWords, otpSectors}, {0, 0, 0}};
}

uint8_t GroupByte(uint32_t i) { return static_cast<uint8_t>(i * 13 + 7); }

ImagePageInfo GroupWindow(Rig& rig) {
    ImagePageInfo w = rig.window(1024, 2, false);
    for (uint32_t i = 0; i < 2 * kGroupWords; ++i) w.beg_data_p[i] = GroupByte(i);
    return w;
}

std::vector<uint8_t> GroupPage(uint32_t sectorIndex, uint32_t column) {
    std::vector<uint8_t> p(kPage, 0xFF);
    for (uint32_t k = 0; k < kGroupWords; ++k) p[column + k] = GroupByte(sectorIndex * kGroupWords + k);
    return p;
}

TEST(OtpGroups, PlaceAndLengthFromTheGroups) {
    RigSpec spec = OtpSpec();
    spec.groups = OtpGroups(2);
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start " + rig.error().text);
        ImagePageInfo w = GroupWindow(rig);
        c.eq(rig.program(w), 0, "program " + rig.error().text);
        for (int d = 0; d < 4; ++d) {
            c.expect(OtpPage(rig, d, kRow0) == GroupPage(0, 0), "OTP page 0 of DUT " + std::to_string(d));
            c.expect(OtpPage(rig, d, kRow1) == GroupPage(1, 0x100), "OTP page 1 of DUT " + std::to_string(d));
        }
        c.eq(rig.verify(w), 0, "verify " + rig.error().text);
        // A flip beyond the sector's length is not looked at; one inside it is.
        rig.sim().devices().dut(1).add_fault(Flip(6, 0x100 + kGroupWords + 5));
        c.eq(rig.verify(w), 0, "verify past the length");
        rig.sim().devices().dut(1).add_fault(Flip(6, 0x100 + 9));
        c.eq(rig.verify(w), 11, "verify inside the length");
        c.eq(Miscompares(rig.host().policy().records()), "(5, 0x2, 0x2006, " + Hex(GroupByte(kGroupWords + 9)) + ") ",
             "reports");
    });
    EXPECT_EQ(out, "");
}

// A sector no group holds is refused before any OTP access.
TEST(OtpGroups, SectorOutsideEveryGroupIsRefused) {
    RigSpec spec = OtpSpec();
    spec.groups = OtpGroups(1);
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start " + rig.error().text);
        ImagePageInfo w = GroupWindow(rig);
        nand::Device& dut0 = rig.sim().devices().dut(0);
        dut0.trace_clear();
        dut0.trace_enable(true);
        c.eq(rig.program(w), -1, "program raised");
        dut0.trace_enable(false);
        c.eq(rig.error().code, 40u, "error");
        bool opened = false;
        for (const auto& e : dut0.trace()) opened = opened || (e.type == nand::TraceEntry::Cmd && e.value == 0x29);
        c.expect(!opened, "no OTP access");
        c.eq(BlankCheck(rig), -1, "blank check raised");
        c.eq(rig.error().code, 40u, "blank check error");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
