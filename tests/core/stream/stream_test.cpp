// Streaming program and verify end to end: the FPGA state machine takes the
// page data from the host's image stream. The run at a new position goes
// through the whole request and passes what it did not program through the
// buffer; later runs stop on the host's answer; the stream stays in step
// with the request in every case.
#include <gtest/gtest.h>

#include "core/DeviceTables.h"
#include "platform/fpga/AddressMap.h"
#include "platform/ose/shell.h"
#include "tests/core/stream/stream_helper.h"

namespace {

using namespace streamtest;

// Block 10 starts at 10 x 135168 = 1351680 bytes. A stream opened at 0 is not there yet, so a
// request from block 10 exercises the seek, unlike a job that starts with block 0.
constexpr uint64_t kPos10 = 10ull * kBlock;  // 0x14A000
// The position a run reports trails the end of its blocks by this prefetch, which is why Sectors
// subtracts it once per run and not once per block: ten blocks give 10 x 264 - 16 = 2624 sectors.
// Call Sectors with at least one block; the subtraction is unsigned, so 0 would wrap to a huge
// count.
constexpr uint32_t kL = host::ImageStream::kPrefetchBytes;
// Sectors of a run over n whole blocks after the 16-sector prefetch.
constexpr uint64_t Sectors(uint32_t blocks) { return blocks * (kBlock / 512) - kL / 512; }

// Blocks 10 to 19 requested, the scheme has blocks for 15: every block selected.
RigSpec Request10to19() {
    // The image reaches block 19 while the scripted scheme ends after 15 blocks, that is after
    // block 14. A request for 10 to 19 therefore splits in two: 10 to 14 are programmed and 15 to
    // 19 have image data but no place on the device. Many expected values below rest on this
    // split, so changing either number moves them.
    RigSpec s;
    s.cfg.image_bytes = PatternImage(20);
    // Scheme 999 takes its answers from the test script, so this setting and the script on the
    // next line belong together. Tests that replace the setting with 996 use the page list in
    // CurrentSetPages instead.
    s.settings = {"Bad block handling type=999"};
    s.script = [](bbmtest::TestScript& t) { t.num_blocks_prog = 15; };
    return s;
}

class StreamHalf : public ::testing::TestWithParam<int> {};

// The body runs in a forked child, where a failed gtest assertion would not reach the parent's
// result. Checks are therefore collected in c and come back as text, which the parent compares
// with the empty string.
TEST_P(StreamHalf, NewPositionProgramsTheSchemeBlocksAndStreamsTheRest) {
    const int half = GetParam();
    const std::string out = RunRig(Request10to19(), [&](Rig& rig, Checks& c) {
        // The half is pinned before the first operation, so one parameter value covers a whole run
        // on that half of the buffer. The expected values are the same for both parameters:
        // positions and data must not depend on the half.
        rig.stream().set_fixed_half(half);
        c.expect(rig.start(), "start: " + rig.error().text);
        ImagePageInfo w = rig.window(10, 10, true);
        c.eq(Hex(uint64_t{w.img_offset_hi} << 32 | w.img_offset_lo), Hex(kPos10), "window position");
        // Taken before the run and compared after it. The pass through handles five blocks of
        // stream data that no device receives, and this comparison shows that none of it landed in
        // the window.
        const uint32_t crc = rig.host().image().window_crc(host::WindowRange{10, 10});
        c.eq(rig.program(w), 0, "program " + rig.error().text);
        // The stream data passed through a private page: the window is as it was.
        c.eq(rig.host().image().window_crc(host::WindowRange{10, 10}), crc, "window CRC");
        const std::string dbg = Debug();
        for (const char* line : {"StdNand::PV_VQ runs blk 10 to 14\n", "StdNand::PV_VQ: runnning Seek\n",
                                 "StdNand::Program_VQ() blk 10 to 14\n",
                                 "StdNand::Program_VQ() blk 15 to 19 - Calc CRC\n"})
            c.expect(dbg.find(line) != std::string::npos, std::string("debug line ") + line);
        const auto& reps = rig.stream().reports();
        c.eq(reps.size(), size_t{1}, "reports");
        // A failed check is noted and the body goes on, so the element is read only when the count
        // shows it exists.
        if (!reps.empty()) {
            // 248 + 9 x 264 sectors after the prefetch: 0x14A000 + 512 x 2624.
            c.eq(Hex(reps[0].reported), Hex(kPos10 + 512 * Sectors(10)), "reported position");
            c.eq(reps[0].reported, uint64_t{0x292000}, "worked value");
            c.expect(reps[0].in_step, "report in step");
            c.eq(reps[0].start, kPos10, "stream read from");
            // Bytes read by the host side cover the ten requested blocks, while the state
            // machine's own count further down covers five. The difference is the 5 x 135168 bytes
            // that were passed through, so both counters are needed to tell programming from
            // draining.
            c.eq(reps[0].bytes, uint64_t{10} * kBlock, "stream bytes read");
            const auto img = PatternImage(20);
            c.eq(reps[0].crc, host::crc32_bytes(img.data() + kPos10, 10 * kBlock), "CRC of the stream read");
        }
        // This is the end of block 19, 20 x 135168 = 0x294000. It lies 0x2000 beyond the reported
        // 0x292000, exactly the 16-sector prefetch that has been read but is not yet part of the
        // report.
        c.eq(rig.stream().position(), uint64_t{0x294000}, "stream after the run");
        // The state machine took exactly the five programmed blocks from the stream.
        c.eq(rig.sim().fpga().stream_bytes_consumed(), uint64_t{5} * kBlock, "stream bytes programmed");
        for (int d = 0; d < 4; ++d) {
            for (uint32_t b = 10; b < 15; ++b)
                c.expect(BlockHolds(rig.sim().devices(), d, b, b), "DUT " + std::to_string(d) + " block " + std::to_string(b));
            for (uint32_t b = 15; b < 20; ++b)
                c.expect(BlockErased(rig.sim().devices(), d, b), "block " + std::to_string(b) + " left erased");
        }
        // Engine left at rest.
        const uint32_t ctrl = rig.sim().fpga().peek_reg(fpga::kVqCtrl);
        c.eq(ctrl & fpga::kVqWrap, 0u, "wrap mode off");
        // The six-bit field holds the sector count less one, so 15 stands for 16 sectors. Together
        // with the wrap bit being off, this shows that the engine settings used while streaming do
        // not leak into the next operation.
        c.eq((ctrl >> 24) & 0x3F, 15u, "16 sectors per load");

        // The same request verified: not a new position, so no pass through;
        // within the job the stream has moved on, so it seeks.
        ose::debug_clear();
        // The window is reused on purpose: the same start as the program run makes this a later
        // run and not a new position. Verify then ends with the scheme at block 14 and reports
        // 0x1ED000, which is the end of five blocks, 0x1EF000, less the 0x2000 prefetch.
        c.eq(rig.verify(w), 0, "verify " + rig.error().text);
        const std::string vdbg = Debug();
        c.expect(vdbg.find("StdNand::Verify _VQ() blk 10 to 14\n") != std::string::npos, "verify name");
        // This holds only because the debug text was cleared after the program run, whose own
        // pass-through line would otherwise still be found.
        c.expect(vdbg.find("Calc CRC") == std::string::npos, "no pass through on verify");
        // One seek moved the stream from 0 to block 10 for the program run. That run left it at
        // the end of block 19, so verify needs a second one to get back.
        c.eq(rig.stream().seeks(), 2u, "seeks");
        c.eq(rig.stream().reports().size(), size_t{2}, "reports");
        if (rig.stream().reports().size() == 2)
            c.eq(Hex(rig.stream().reports()[1].reported), Hex(kPos10 + 512 * Sectors(5)), "verify report");
        c.eq(rig.host().policy().records().size(), size_t{0}, "failure reports");
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Halves, StreamHalf, ::testing::Values(0, 1));

TEST(StreamSeek, CurrentHalfOne) {
    const std::string out = RunRig(Request10to19(), [&](Rig& rig, Checks& c) {
        rig.stream().set_fixed_half(1);
        c.expect(rig.start(), "start");
        // The starting values differ from the expected results, so an output that the seek leaves
        // unwritten shows up. The 7 in sectors is the reverse case: it must still be there
        // afterwards.
        int fill = -1, required = -1, sectors = 7;
        uint32_t pageAddr = 1;
        c.expect(rig.op("program", [&] { rig.alg().VQ_Seek(kPos10, fill, required, sectors, pageAddr); }),
                 "seek raised " + rig.error().text);
        // With half 1 the run starts at buffer address 0x2000. The fill mark is one prefetch
        // further on: 0x2000 + 16 x 512 = 0x4000.
        c.eq(Hex(fill), Hex(0x4000), "fill");
        c.eq(Hex(required), Hex(0x2000), "required");
        c.eq(Hex(pageAddr), Hex(0x2000), "page address");
        c.eq(sectors, 7, "sectors untouched");
        // The low three bits of the register are masked out, so only the address part is compared.
        c.eq(Hex(rig.sim().fpga().peek_reg(fpga::kVqBramAddr) & ~7u), Hex(0x8000), "load address register");
        c.expect(rig.sim().fpga().peek_reg(fpga::kVqCtrl) & fpga::kVqWrap, "wrap on");
        c.eq(rig.stream().position(), kPos10, "host position");
        c.eq(rig.stream().seeks(), 1u, "seeks");
        // At the position already: no second seek.
        c.expect(rig.op("program", [&] { rig.alg().VQ_Seek(kPos10, fill, required, sectors, pageAddr); }),
                 "second seek raised");
        c.eq(rig.stream().seeks(), 1u, "no seek at the position");
    });
    EXPECT_EQ(out, "");
}

// One case of a run that must be refused. The spec hook edits the rig description before the child
// starts; the before hook acts on the live rig after start() and before the window is made. Either
// may be null.
struct Refusal {
    const char* name;
    std::function<void(RigSpec&)> spec;
    std::function<void(Rig&)> before;
    uint32_t code;
    const char* text;  // null: raised without text
    const char* debug;
};

// The page script keeps a bare pointer to this buffer, so it needs static lifetime: a local in the
// case's lambda would be gone by the time the scheme answers. One full page is needed, and its
// address lies outside the image window.
std::vector<uint8_t> g_foreign(kPage, 0x5A);

class StreamRefusal : public ::testing::TestWithParam<Refusal> {};

// The refusal leaves the bus to the processor: the power-down re-check then
// reads the factory marks the devices still hold.
TEST_P(StreamRefusal, EndsTheRunWithItsError) {
    const Refusal& t = GetParam();
    RigSpec spec = Request10to19();
    // The case's hook runs first and the devices hook is assigned after it, so a case that sets
    // devices of its own would have them replaced by the factory marks below.
    if (t.spec) t.spec(spec);
    spec.devices = [](nand::NandArray& d) {
        // The two DUTs get different marks, and blocks 5, 7 and 9 lie below the requested range.
        // The marks therefore play no part in the refusal and matter only when power-down reads
        // them again.
        for (int dut : {0, 2}) {
            nand::Profile p = d.dut(dut).profile();
            p.factory_bad = dut == 0 ? std::vector<uint32_t>{5} : std::vector<uint32_t>{7, 9};
            d.configure(dut, p);
        }
    };
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        if (t.before) t.before(rig);
        ImagePageInfo w = rig.window(10, 10, true);
        // The helper returns -1 when the step raised, which keeps a refusal apart from a run that
        // ended with a failure result such as 6 or 11 in the stop tests.
        c.eq(rig.program(w), -1, "program raised");
        c.eq(rig.error().code, t.code, "error code");
        c.eq(rig.error().has_text, t.text != nullptr, "text given");
        if (t.text) c.eq(rig.error().text, std::string(t.text), "error text");
        if (t.debug) c.expect(Debug().find(t.debug) != std::string::npos, std::string("debug ") + t.debug);
        // Nothing of the request was programmed.
        c.expect(BlockErased(rig.sim().devices(), 0, 10), "block 10 erased");
        c.expect(rig.op("powerdown", [&] { rig.alg().PowerDown(); }), "powerdown raised " + rig.error().text);
        // If the refused run had kept the bus, the mark bytes read here would not match the table
        // built at start. That would surface as this log line or as a bad-block miscompare, so
        // both places are searched.
        for (const std::string& l : rig.host().event_log().entries())
            c.expect(l.find("Inconsistent Bad Block Info") == std::string::npos, "power-down: " + l);
        for (const auto& m : rig.host().policy().records())
            c.expect(m.op != AlgorithmTypes::DEV_OP_BBM, "bad-block miscompare at power-down");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefusal,
    ::testing::Values(
        Refusal{"seek refused", nullptr, [](Rig& r) { r.stream().set_seek_fault(true); }, 689, nullptr, nullptr},
        Refusal{"stream not ready", nullptr, [](Rig& r) { r.stream().set_not_ready(true); }, 552, nullptr, nullptr},
        Refusal{"partial page",
                [](RigSpec& s) { s.script = [](bbmtest::TestScript& t) { t.num_blocks_prog = 15; t.words_prog_per_page = 2048; }; },
                nullptr, 553, "VQ des not support  partial page yet\n", nullptr},
        Refusal{"gang page not at its image position",
                [](RigSpec& s) {
                    // The answer for block 10, page 0 points at a buffer that is not the image's
                    // own page. The stream can only deliver the image page in sequence, so the run
                    // must refuse and not program data that differs from what the scheme asked
                    // for.
                    s.script = [](bbmtest::TestScript& t) {
                        bbmtest::PageAnswer a;
                        a.ptr[0] = g_foreign.data();
                        t.pages[{10, 0}] = a;
                    };
                },
                nullptr, 553, "buf_p != data_pp[0]", "This special BBM might can't run with VQ\n"},
        Refusal{"set-mode scheme that composes its own pages",
                [](RigSpec& s) {
                    // Block 10, page 0 is handed over in set mode, and the false keeps the scheme
                    // from writing the page into the module's window. The offset in the expected
                    // debug line is that page's place in the image, 10 x 135168 = 0x14A000.
                    s.settings = {"Bad block handling type=996"};
                    CurrentSetPages() = SetPages{{{10, 0}}, 0, false, nullptr};
                },
                nullptr, 552, "VQ not compatible with this BBM\n", "blk_idx = #10 page_idx = #0 i = 0x14A000\n"}),
    [](const ::testing::TestParamInfo<Refusal>& i) {
        std::string n = i.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(StreamStop, NewPositionRunGoesOnAfterAStopAndFailsAtTheEnd) {
    RigSpec spec = Request10to19();
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    spec.devices = [](nand::NandArray& devs) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::ProgramFail;
        f.a = 11;
        f.page = 3;
        devs.dut(1).add_fault(f);
    };
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = rig.window(10, 10, true);
        // The host answers stop, yet this first run from a new position must still take the stream
        // to the end of block 19. The failure is kept until then and shows only in the result.
        c.eq(rig.program(w), 6, "program result");
        // The third field carries the block from bit 12 up and the page below it: block 11, page 3
        // gives 0xB003. The whole list is compared, so an additional report would fail the check
        // too.
        c.eq(Miscompares(rig.host().policy().records()), std::string("(3, 0x22, 0xB003, 0x0) "), "reports");
        // Blocks 12 to 14 still programmed on the sockets left, and the rest streamed.
        for (int d : {0, 2, 3})
            for (uint32_t b = 12; b < 15; ++b) c.expect(BlockHolds(rig.sim().devices(), d, b, b), "block " + std::to_string(b));
        c.expect(Debug().find("StdNand::Program_VQ() blk 15 to 19 - Calc CRC\n") != std::string::npos, "pass through");
        c.eq(rig.stream().reports().size(), size_t{1}, "reports");
        if (!rig.stream().reports().empty())
            c.eq(Hex(rig.stream().reports()[0].reported), Hex(kPos10 + 512 * Sectors(10)), "reported");
    });
    EXPECT_EQ(out, "");
}

TEST(StreamStop, LaterRunFromTheSamePositionStopsOnTheHostsAnswer) {
    RigSpec spec = Request10to19();
    spec.cfg.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = rig.window(10, 10, true);
        c.eq(rig.program(w), 0, "program");
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::Flip;
        f.a = 12;
        f.b = 4;
        f.c = 100;
        f.d = 3;
        // Added after the program run has passed, so the damage can show only in the verify run
        // that follows. It is expected at block 12, page 4 on DUT 2, hence mask 0x4 and place
        // 0xC004.
        rig.sim().devices().dut(2).add_fault(f);
        ose::debug_clear();
        c.eq(rig.verify(w), 11, "verify result");
        c.eq(Miscompares(rig.host().policy().records()), std::string("(5, 0x4, 0xC004, 0x0) "), "reports");
        c.expect(Debug().find("Prog/Verify fail @ blk 12, page 4\n") != std::string::npos, "failure line");
        c.expect(Debug().find("Calc CRC") == std::string::npos, "no pass through");
        // The run stopped in block 12: the report is short of the request's end.
        c.eq(rig.stream().reports().size(), size_t{2}, "reports");
        if (rig.stream().reports().size() == 2) {
            c.expect(rig.stream().reports()[1].in_step, "in step");
            // A run that finished block 12 would report 1351680 + 512 x (3 x 264 - 16) = 0x1AB000.
            // A lower value shows that the run ended inside the block and did not drain the
            // remainder of the request.
            c.expect(rig.stream().reports()[1].reported < kPos10 + 512 * Sectors(3), "stopped in block 12");
        }
    });
    EXPECT_EQ(out, "");
}

TEST(StreamStop, AFailureOnALastPageIsReportedOnce) {
    const std::string out = RunRig(Request10to19(), [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = rig.window(10, 10, true);
        c.eq(rig.program(w), 0, "program");
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::Flip;
        f.a = 12;
        f.b = 63;
        f.c = 5;
        f.d = 1;
        // The flip is expected on page 63, the last of block 12. A failure there is found by the
        // closing check of the run over the block and has its own debug line, so the exact
        // one-entry list below guards against reporting it in both places.
        rig.sim().devices().dut(0).add_fault(f);
        // The host takes the socket out and lets the run go on.
        c.eq(rig.verify(w), 0, "verify");
        c.eq(Miscompares(rig.host().policy().records()), std::string("(5, 0x1, 0xC03F, 0x0) "), "reports");
        c.expect(Debug().find("Final Prog/Verify fail @ blk 12, page 63\n") != std::string::npos, "failure line");
    });
    EXPECT_EQ(out, "");
}

TEST(StreamPassThrough, DrainsOnlyTheBlocksTheHostStreams) {
    const std::string out = RunRig(Request10to19(), [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = rig.window(10, 10, true);
        // Block 17 is deselected after the window was made. The window's position stays right
        // because it depends on the selection at block 10. Nine blocks remain in the stream, and
        // 248 + 8 x 264 = 2360 sectors puts the report at 0x271000.
        rig.host().selection().set(1, 17, false);
        c.eq(rig.program(w), 0, "program");
        c.eq(rig.stream().reports().size(), size_t{1}, "reports");
        if (!rig.stream().reports().empty()) {
            const auto& r = rig.stream().reports()[0];
            c.eq(Hex(r.reported), Hex(kPos10 + 512 * (248 + 8 * 264)), "reported");
            c.expect(r.in_step, "in step");
        }
    });
    EXPECT_EQ(out, "");
}

TEST(StreamPassThrough, ResumesAtThePageWhereAReadSetUpFailed) {
    RigSpec spec = Request10to19();
    spec.settings = {"Bad block handling type=996"};
    // Set in the parent before the fork, so the child inherits it. The object is shared by the
    // tests of this process; each test that selects scheme 996 assigns its own list first and must
    // keep doing so.
    CurrentSetPages() = SetPages{{{12, 5}}, 0, true, nullptr};
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        ImagePageInfo w = rig.window(10, 10, true);
        c.eq(rig.program(w), 0, "program");
        // A verify of blocks 11-19: a new position. The set-mode page's read
        // set-up never sees the device ready.
        nand::NandArray& devs = rig.sim().devices();
        // Installed only after the program run, which asks for the same page and would otherwise
        // meet the fault itself. The hook plants the fault at the moment block 12, page 5 is
        // requested, so the gang pages before it are verified normally.
        CurrentSetPages().on_page = [&devs](uint32_t, uint32_t) {
            nand::FaultSpec f;
            f.kind = nand::FaultSpec::Kind::BusyForever;
            f.busy_mask = nand::kBusyRead;
            f.once = true;
            for (int d = 0; d < 4; ++d) devs.dut(d).add_fault(f);
        };
        // Starting at block 11 and not 10 makes this verify a new position, which is what entitles
        // it to a pass through. The report must then reach 1486848 + 512 x 2360 = 0x292000, the
        // same end as a run over 10 to 19, even though the failure came in the middle of block 12.
        ImagePageInfo v = rig.window(11, 9, true);
        ose::debug_clear();
        c.eq(rig.verify(v), 2, "verify");
        c.expect(Debug().find("StdNand::Verify _VQ() blk 12 to 19 - Calc CRC\n") != std::string::npos, "pass through");
        c.eq(rig.stream().reports().size(), size_t{2}, "reports");
        if (rig.stream().reports().size() == 2) {
            const auto& r = rig.stream().reports()[1];
            c.eq(Hex(r.reported), Hex(11ull * kBlock + 512 * Sectors(9)), "reported");
            c.expect(r.in_step, "in step");
        }
        // The hook refers to the rig's devices, so it is dropped before the rig is destroyed.
        CurrentSetPages().on_page = nullptr;
    });
    EXPECT_EQ(out, "");
}

TEST(StreamSetMode, PagesGoThroughTheProcessorWithTheSocketFilter) {
    RigSpec spec = Request10to19();
    spec.settings = {"Bad block handling type=996"};
    // Mask 0x2 leaves out DUT 1 for both pages. Two neighbouring set-mode pages in the middle of a
    // block make the run switch from the stream to the processor and back again.
    CurrentSetPages() = SetPages{{{11, 5}, {11, 6}}, 0x2, true, nullptr};
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        c.expect(rig.start(), "start");
        // The scheme's own count (all its blocks) is the request.
        ImagePageInfo w = rig.window(10, 4, true);
        c.eq(rig.program(w), 0, "program " + rig.error().text);
        nand::NandArray& devs = rig.sim().devices();
        std::vector<uint8_t> page(kPage);
        for (int d = 0; d < 4; ++d) {
            for (uint32_t p : {5u, 6u}) {
                devs.dut(d).read_page(11, p, page.data());
                bool erased = true, image = true;
                for (uint32_t i = 0; i < kPage; ++i) {
                    erased = erased && page[i] == 0xFF;
                    image = image && page[i] == ImageByte(11, p * kPage + i);
                }
                // DUT 1 must have stayed erased on these two pages while its other pages are
                // programmed. The final verify passes only if the same filter applies there, since
                // the erased pages differ from the image.
                if (d == 1)
                    c.expect(erased, "DUT 1 left out of page " + std::to_string(p));
                else
                    c.expect(image, "DUT " + std::to_string(d) + " page " + std::to_string(p));
            }
            // The gang pages around them come from the stream, in step.
            devs.dut(d).read_page(11, 7, page.data());
            // Page 7 shows whether the stream was moved past the two pages the processor wrote.
            // Its first byte is 0x10; a stream left two pages behind would deliver page 5 instead,
            // which begins with 0x80.
            c.eq(unsigned{page[0]}, unsigned{ImageByte(11, 7 * kPage)}, "page 7 after the set-mode pages");
            c.expect(BlockHolds(devs, d, 13, 13), "block 13");
        }
        c.eq(rig.stream().reports().size(), size_t{1}, "reports");
        if (!rig.stream().reports().empty()) c.expect(rig.stream().reports()[0].in_step, "in step");
        c.eq(rig.host().policy().records().size(), size_t{0}, "failure reports");
        // Verified the same way.
        c.eq(rig.verify(w), 0, "verify " + rig.error().text);
    });
    EXPECT_EQ(out, "");
}

// ---- through the job runner ----

const std::vector<std::vector<uint32_t>> kBad = {{3}, {5, 6}, {}, {1, 12}};

JobSpec FourSocketJob() {
    JobSpec j;
    j.cfg.image_bytes = PatternImage(20);
    j.cfg.blocks = std::vector<host::BlockRange>{{0, 19}};
    // The erase range is wider than the image because bad blocks push data upwards. DUTs 1 and 3
    // have two each, so logical block 19 lands on block 21 there, and a range ending at 19 would
    // leave its target unerased.
    j.cfg.erase_blocks = std::vector<host::BlockRange>{{0, 23}};
    for (int d = 0; d < 4; ++d)
        if (!kBad[d].empty()) j.cfg.factory_bad.push_back(host::HostConfig::FactoryBad{d, kBad[d]});
    j.settings = {"Bad block handling type=1"};
    return j;
}

TEST(StreamJob, FullJobOnFourSocketsThroughTheSkipMapping) {
    // Two jobs, each a module life of its own: each opens the stream at 0,
    // so the first program run of either needs no seek.
    for (int job = 0; job < 2; ++job) {
        JobSpec j = FourSocketJob();
        std::vector<std::pair<std::string, uint32_t>> seeks;
        const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, host::SimPlatform& sim, Checks& c) {
            c.eq(r.exit_status, 0, "exit status");
            for (const host::OperationRecord& o : r.operations)
                c.expect(o.passed, o.name + " result " + std::to_string(o.result) + " " + o.error.text);
            c.expect(Debug().find("StdNand::Program_VQ() blk 0 to 15\n") != std::string::npos, "streaming program");
            c.expect(Debug().find("StdNand::Verify _VQ() blk 16 to 19\n") != std::string::npos, "streaming verify");
            for (int d = 0; d < 4; ++d)
                for (uint32_t l = 0; l < 20; ++l)
                    c.expect(BlockHolds(sim.devices(), d, SkipMap(l, kBad[d]), l),
                             "DUT " + std::to_string(d) + " logical " + std::to_string(l));
            // Program: windows 0-15 and 16-19 follow each other in the stream.
            // Verify: back to 0 once, then in step again.
            c.eq(h.image_stream().seeks(), 1u, "seeks in the job");
            c.expect(Debug().find("runnning Seek") != std::string::npos, "verify seeks");
            for (const auto& rep : h.image_stream().reports()) c.expect(rep.in_step, "report in step");
            c.eq(h.image_stream().reports().size(), size_t{4}, "one report per window");
            c.eq(r.miscompares.size(), size_t{0}, "failure reports");
        });
        EXPECT_EQ(out, "") << "job " << job;
    }
}

TEST(StreamJob, FirstProgramOfAJobRunsWithoutASeek) {
    JobSpec j = FourSocketJob();
    j.cfg.ops = {"initialize", "powerup", "erase", "program"};
    // The start value cannot be taken for a real result, so a hook that did not run is noticed.
    // The hook and the check below share the child's copy of this variable; the parent's copy
    // stays at 99 after RunJob returns.
    uint32_t seeks_after_program = 99;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h) {
        if (rec.name == "program") seeks_after_program = h.image_stream().seeks();
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, host::SimPlatform&, Checks& c) {
        c.eq(r.exit_status, 0, "exit status");
        c.eq(seeks_after_program, 0u, "seeks of the program");
        c.eq(h.image_stream().state_queries(), 2u, "one state query per window");
        c.expect(Debug().find("runnning Seek") == std::string::npos, "no seek line");
    });
    EXPECT_EQ(out, "");
}

struct SwitchOff {
    const char* name;
    std::vector<std::string> settings;
    std::function<void(bbmtest::TestScript&)> script;
    const char* line;
};

class StreamSwitchOff : public ::testing::TestWithParam<SwitchOff> {};

TEST_P(StreamSwitchOff, TakesTheStateMachinePathWithItsLogLine) {
    const SwitchOff& t = GetParam();
    JobSpec j;
    j.cfg.image_bytes = PatternImage(2);
    j.cfg.blocks = std::vector<host::BlockRange>{{0, 1}};
    j.cfg.erase_blocks = std::vector<host::BlockRange>{{0, 1}};
    j.cfg.ops = {"initialize", "powerup", "erase", "program", "verify"};
    j.settings = {"Bad block handling type=999"};
    // The settings of the case are added after the scheme selection, so the cause under test is
    // what sets these jobs apart from a plain scripted one.
    for (const std::string& s : t.settings) j.settings.push_back(s);
    j.script = t.script;
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, host::SimPlatform& sim, Checks& c) {
        c.eq(r.exit_status, 0, "exit status");
        bool found = false;
        for (const std::string& l : r.event_log) found = found || l.find(t.line) != std::string::npos;
        c.expect(found, std::string("event-log line ") + t.line);
        // The log line alone would not prove that streaming is off. The host's call count shows
        // that the stream was not touched, and the debug line after it names the path that ran
        // instead.
        c.eq(h.calls("VQ_ImageStreamCtrl"), uint64_t{0}, "stream calls");
        c.expect(Debug().find("StdNand::Program_SM() blk 0 to 1\n") != std::string::npos, "state-machine program");
        c.expect(BlockHolds(sim.devices(), 0, 1, 1), "block 1 programmed");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StreamSwitchOff,
    ::testing::Values(
        SwitchOff{"skip_free_pages", {"Skip Free Pages=1"}, nullptr, "Disable VQ as Skip Free Pages enabled."},
        SwitchOff{"skip_last_free_space", {"Skip Last Free Space=1"}, nullptr, "Disable VQ as Skip Free Pages enabled."},
        SwitchOff{"on_chip_ecc", {}, [](bbmtest::TestScript& t) { t.on_chip_ecc[1] = 0x1; },
                  "Disable VQ as On-Chip ECC enabled."},
        SwitchOff{"setting", {"Disable Veloquix=1"}, nullptr, "Disable VQ as special feature disabled it"}),
    [](const ::testing::TestParamInfo<SwitchOff>& i) { return std::string(i.param.name); });

TEST(StreamSwitchOffDies, SeveralDiesSwitchStreamingOff) {
    // The only cause that needs another device table: the die count.
    RigSpec spec = Request10to19();
    // The two dies split blocks 0 to 511 and 512 to 1023 without a gap. The table goes together
    // with the option bit set in the body, which must be in place before Initialize reads it.
    spec.dies = {NandDieInfo{0xA1, 8, 0, 511}, NandDieInfo{0xA1, 8, 512, 1023}};
    const std::string out = [&] {
        return RunRig(spec, [&](Rig& rig, Checks& c) {
            // Before Initialize: the table says two dies.
            _parms.devOptions |= 0x100u;
            // The outcome of Initialize is kept and not required: the log line is expected either
            // way, and the support query is made only when the object was initialized. On a failed
            // check the message carries the error code and text.
            const bool init = rig.op("initialize", [&] { rig.alg().Initialize(); });
            bool found = false;
            for (const std::string& l : rig.host().event_log().entries())
                found = found || l.find("Disable VQ as Multi-Dies not supported yet") != std::string::npos;
            c.expect(found, "event-log line; initialize " + std::to_string(rig.error().code) + " " + rig.error().text);
            if (init) c.expect(!rig.alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_STREAMING, nullptr), "streaming off");
            _parms.devOptions &= ~0x100u;
        });
    }();
    EXPECT_EQ(out, "");
}

}  // namespace
