// The per-page choices of programming: scheme pages with null pointers in
// both data modes, the free-page settings, the image's mark check and the
// pre-programmed blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::AddFault;
using dataops::BlockErased;
using dataops::CompareBlock;
using dataops::DataJob;
using dataops::kPageBytes;
using dataops::MakeImage;
using dataops::PageErased;
using dataops::UseImage;
using nand::FaultSpec;
using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

struct PathCase {
    const char* name;
    const char* fpga;
};
const auto kPaths = ::testing::Values(PathCase{"Processor", "standard"}, PathCase{"StateMachine", "accelerated"});
std::string PathName(const ::testing::TestParamInfo<PathCase>& i) { return i.param.name; }
// The comparison goes through std::string because == on two const char pointers would compare
// addresses, not text.
bool IsSM(const PathCase& p) { return std::string(p.fpga) == "accelerated"; }

// Four distinct pages whose mark position is erased.
std::vector<std::vector<uint8_t>> FourPages() {
    std::vector<std::vector<uint8_t>> pages(4, std::vector<uint8_t>(kPageBytes));
    for (int i = 0; i < 4; ++i) {
        // At any offset two of the pages differ by 61, 122 or 183 modulo 256, so no byte taken
        // from the wrong page can match by chance. At offset 2048 the formula would give 3, 64,
        // 125 and 186, none of them erased, hence the explicit 0xFF there, which is the one byte
        // the pages share.
        for (uint32_t k = 0; k < kPageBytes; ++k) pages[i][k] = static_cast<uint8_t>(k * 7 + i * 61 + 3);
        pages[i][2048] = 0xFF;
    }
    return pages;
}

bool DeviceBlockIs(const nand::Device& d, uint32_t block, const std::vector<uint8_t>& page) {
    // The comparison covers length as well as content, so the page passed in must be exactly
    // kPageBytes long or the result is false. It holds only if the same page was written to every
    // page of the block.
    std::vector<uint8_t> buf(kPageBytes);
    for (uint32_t p = 0; p < dataops::kPages; ++p) {
        d.read_page(block, p, buf.data());
        if (buf != page) return false;
    }
    return true;
}

// ---------------------------------------------------------------- data modes

class SetModeOneNull : public ::testing::TestWithParam<PathCase> {};

TEST_P(SetModeOneNull, ThatDutStaysErasedTheOthersGetTheirOwnDataAllComeBack) {
    // The buffers are static because the script hands out raw pointers into them, and the data has
    // to stay in place while the job runs. It also lets the script lambda use them without a
    // capture.
    static const std::vector<std::vector<uint8_t>> pages = FourPages();
    Job j = DataJob(GetParam().fpga, 2, {"Bad block handling type=999"});
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        // In set mode each DUT has a pointer of its own, and the null one for DUT 2 takes that DUT
        // out of the page. As this is the answer for any page, DUT 2 receives nothing in either
        // block.
        for (int i = 0; i < 4; ++i) a.ptr[i] = i == 2 ? nullptr : const_cast<uint8_t*>(pages[i].data());
        s.any_page = a;
    };
    std::vector<int> statesAfterProgram;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h, SimState&) {
        if (rec.name != "program") return;
        // The states are taken straight after the program, while the later operations are still to
        // come, so they show that DUT 2's socket was put back by the program itself.
        for (uint16_t s = 1; s <= 4; ++s) statesAfterProgram.push_back(h.SocketStateGet(s));
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        c.expect(r.miscompares.empty(), MiscompareText(r));
        for (uint32_t b = 0; b < 2; ++b) {
            for (int dut : {0, 1, 3})
                c.expect(DeviceBlockIs(sim.devices->dut(dut), b, pages[dut]),
                         "DUT " + std::to_string(dut) + " block " + std::to_string(b) + " holds its own page");
            c.expect(BlockErased(sim.devices->dut(2), b), "DUT 2 block " + std::to_string(b) + " erased");
        }
        c.expect(statesAfterProgram == std::vector<int>({1, 1, 1, 1}), "every socket active after the program");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, SetModeOneNull, kPaths, PathName);

class GangModeNull : public ::testing::TestWithParam<PathCase> {};

TEST_P(GangModeNull, PageLeftOutOnEveryDut) {
    static const std::vector<std::vector<uint8_t>> pages = FourPages();
    Job j = DataJob(GetParam().fpga, 2, {"Bad block handling type=999"});
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer gang;
        // The mode is left at its default, in which pointer 0 supplies the data for all four DUTs;
        // the other pointers are not needed.
        gang.ptr[0] = const_cast<uint8_t*>(pages[0].data());
        s.any_page = gang;
        // Pointer 0 null, the others set: still nothing for anybody.
        bbmtest::PageAnswer none;
        none.ptr = {nullptr, const_cast<uint8_t*>(pages[1].data()), const_cast<uint8_t*>(pages[1].data()),
                    const_cast<uint8_t*>(pages[1].data())};
        // The entry for a particular block and page takes precedence over any_page, so page 9 is
        // left out in both blocks while its neighbours still get the gang data. Page 8 is checked
        // below as the counterpart, to show that programming did run around the gap.
        for (uint32_t b = 0; b < 2; ++b) s.pages[{b, 9}] = none;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t b = 0; b < 2; ++b) {
                c.eq(sim.devices->dut(dut).program_count(b, 9), 0u, "page 9 not programmed");
                c.eq(sim.devices->dut(dut).program_count(b, 8), 1u, "page 8 programmed");
            }
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, GangModeNull, kPaths, PathName);

// The status of a page is read with the DUTs that took part in it, also when
// the next page leaves one of them out.
class NarrowedNextPage : public ::testing::TestWithParam<PathCase> {};

TEST_P(NarrowedNextPage, FailureOfThePageBeforeIsReported) {
    const std::vector<uint8_t> image = MakeImage(2, 11);
    // The buffers are refilled for each parameter but keep static storage, since the scheme's
    // answers point into them for the length of the job.
    static std::vector<std::vector<uint8_t>> pages;
    pages = FourPages();
    Job j = DataJob(GetParam().fpga, 2, {"Bad block handling type=999"});
    UseImage(j, image);
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        for (int i = 0; i < 4; ++i) a.ptr[i] = i == 2 ? nullptr : pages[i].data();
        s.pages[{1, 6}] = a;
    };
    // The fault hits DUT 2 at block 1, page 5, the page just before the one that leaves DUT 2 out.
    // If the status of page 5 were read with the DUTs chosen for page 6, the failure would be
    // lost.
    j.devices = [](nand::NandArray& d) { AddFault(d, 2, FaultSpec::Kind::ProgramFail, 1, 0, 0, 0, 5); };
    const bool sm = IsSM(GetParam());
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        // With the default miscompare settings of the job a failing page is reported and the
        // program still passes. The pre-programmed failure test at the end sets kStop and gets a
        // failing result instead.
        c.expect(FindOp(r, "program") && FindOp(r, "program")->passed, OpSummary(FindOp(r, "program")));
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        if (r.miscompares.empty()) return;
        c.eq(r.miscompares[0].op, 3u, "op");
        // DUT 2 is bit 2, so the processor path reports 0x04. The state-machine path reports bit 6
        // as well, giving 0x44. The failing page is an ordinary one here, so its status is read by
        // the path under test.
        c.eq(unsigned{r.miscompares[0].mask}, sm ? 0x44u : 0x04u, "DUT 2");
        c.eq(r.miscompares[0].address, 0x1005u, "block 1 page 5");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, NarrowedNextPage, kPaths, PathName);

// A set-mode page on the state-machine path is programmed by the processor;
// its status is read there.
TEST(SetModePageOnStateMachine, FailStatusIsReportedForThatPage) {
    const std::vector<uint8_t> image = MakeImage(2, 12);
    static std::vector<std::vector<uint8_t>> pages;
    pages = FourPages();
    Job j = DataJob("accelerated", 2, {"Bad block handling type=999"});
    UseImage(j, image);
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        for (int i = 0; i < 4; ++i) a.ptr[i] = pages[i].data();
        s.pages[{1, 6}] = a;
    };
    j.devices = [](nand::NandArray& d) { AddFault(d, 1, FaultSpec::Kind::ProgramFail, 1, 0, 0, 0, 6); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        if (!r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 3u, "op");
            // The mask is the plain DUT bit, 1 << 1, without the second bit that the state-machine
            // path reports in the test above. This is how the test sees that the processor read
            // the status of this page.
            c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
            c.eq(r.miscompares[0].address, 0x1006u, "block 1 page 6");
            c.eq(r.miscompares[0].data, 0xC0u, "data");
        }
        // The pages after it went on through the state machine.
        std::vector<uint8_t> buf(kPageBytes);
        // Page 7 must hold image data again, and page 6 the buffer given by the scheme, so a
        // set-mode answer may not leak into the next page. DUT 0 is read because the fault sits on
        // DUT 1.
        sim.devices->dut(0).read_page(1, 7, buf.data());
        c.expect(std::memcmp(buf.data(), dataops::ImagePage(image, 1, 7), kPageBytes) == 0, "page 7 programmed");
        sim.devices->dut(0).read_page(1, 6, buf.data());
        c.expect(buf == pages[0], "DUT 0 page 6 from its own buffer");
    });
    EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- free pages

struct FreeCase {
    const char* name;
    const char* fpga;
    const char* setting;
    // Tells the two settings apart. Skip Free Pages leaves out an erased page wherever it lies,
    // while Skip Last Free Space leaves out just the erased run at the end of a block.
    bool innerFreePageLeftOut;
};
class FreePages : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreePages, AllErasedPagesStayUnprogrammed) {
    const FreeCase& fc = GetParam();
    std::vector<uint8_t> image = MakeImage(3, 13);
    // Block 1 gets a free tail, pages 10 to 63, which both settings drop. Block 2 gets a single
    // free page 5 with written pages after it, which is dropped under Skip Free Pages only.
    for (uint32_t p = 10; p < 64; ++p) dataops::SetImagePage(image, 1, p, 0xFF);
    dataops::SetImagePage(image, 2, 5, 0xFF);
    Job j = DataJob(fc.fpga, 3, {"Bad block handling type=1", fc.setting});
    UseImage(j, image);
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        for (int dut = 0; dut < 4; ++dut) {
            const nand::Device& d = sim.devices->dut(dut);
            for (uint32_t p = 0; p < 64; ++p)
                c.eq(d.program_count(1, p), p < 10 ? 1u : 0u, "block 1 page " + std::to_string(p));
            // The program counts are what reveals a skipped page. The content comparison further
            // down cannot, because an erased page reads as 0xFF just like a programmed page of
            // 0xFF.
            c.eq(d.program_count(2, 5), fc.innerFreePageLeftOut ? 0u : 1u, "block 2 page 5");
            c.eq(d.program_count(2, 63), 1u, "block 2 last page");
            c.expect(CompareBlock(d, 1, image, 1).empty(), CompareBlock(d, 1, image, 1));
            c.expect(CompareBlock(d, 2, image, 2).empty(), CompareBlock(d, 2, image, 2));
        }
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(
    Settings, FreePages,
    ::testing::Values(FreeCase{"SkipFreePagesProcessor", "standard", "Skip Free Pages=1", true},
                      FreeCase{"SkipFreePagesStateMachine", "accelerated", "Skip Free Pages=1", true},
                      FreeCase{"SkipLastFreeSpaceProcessor", "standard", "Skip Last Free Space=1", false},
                      FreeCase{"SkipLastFreeSpaceStateMachine", "accelerated", "Skip Last Free Space=1", false}),
    [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- mark check

class ImageMark : public ::testing::TestWithParam<PathCase> {};

TEST_P(ImageMark, MarkBytesNotErasedEndTheProgramWith553AfterTwoLines) {
    std::vector<uint8_t> image = MakeImage(5, 17);
    // Clears the mark position of block 3, page 1: three whole blocks, one page, then 2048 bytes
    // into that page.
    image[3 * dataops::kBlockBytes + 1 * kPageBytes + 2048] = 0x00;
    Job j = DataJob(GetParam().fpga, 5, {"Bad block handling type=1"});
    UseImage(j, image);
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        const host::OperationRecord* p = FindOp(r, "program");
        const std::string second =
            "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";
        // The error carries just the second of the two lines; the first, with block and page, is
        // found in the log alone. Both texts are compared exactly, including spacing and the
        // closing newline.
        c.expect(p && p->has_error && p->error.code == 553 && p->error.text == second, OpSummary(p));
        c.eq(LogCount(r, "Datafile has invalid bad block mark: blk=3, page=1\n"), 1, "first line");
        c.eq(LogCount(r, second), 1, "second line");
        // Nothing of block 3 beyond its first page was written.
        c.eq(sim.devices->dut(0).program_count(3, 1), 0u, "mark page not programmed");
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket active");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, ImageMark, kPaths, PathName);

// Set-mode pages from the data file are checked per socket; pages a scheme
// composes in buffers of its own are not data-file content and pass.
TEST(ImageMark, SetModeChecksEveryImageBufferAndNamesTheSocket) {
    std::vector<uint8_t> image = MakeImage(1, 23);
    // Clears the mark position in each of the 64 pages, so that the one byte set on the next line
    // is the sole mark in the image.
    for (uint32_t p = 0; p < 64; ++p) image[p * 2112 + 2048] = 0xFF;
    image[1 * 2112 + 2048] = 0x00;  // page 1 of the image carries a mark
    static std::vector<std::vector<uint8_t>> own;
    own = FourPages();
    own[3][2048] = 0x00;
    Job j = DataJob("standard", 1, {"Bad block handling type=999"});
    UseImage(j, image);
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        // DUT 3 gets its own marked buffer, DUT 2 image page 0, DUT 0 image page 1.
        a.ptr[3] = own[3].data();
        // An offset refers to a position in the image window: 0 is page 0 and 2112 is page 1, the
        // marked one. DUT 1 gets neither a pointer nor an offset.
        a.window_offset[2] = 0;
        a.window_offset[0] = 2112;
        s.any_page = a;
        s.special_mark = {4, 15};
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        // The page in the message is the device page being programmed, 0, although the offending
        // buffer is page 1 of the image. The socket is counted from 0 here.
        const std::string text = "Datafile has invalid bad block mark: blk=0, page=0 skt=0 BBmark != NULL i =  1\n";
        const host::OperationRecord* p = FindOp(r, "program");
        c.expect(p && p->has_error && p->error.code == 553 && p->error.text == text, OpSummary(p));
        c.eq(LogCount(r, text), 1, "posted once");
        c.eq(LogCount(r, "Datafile has invalid bad block mark: blk=0, page=0 skt=3 BBmark != NULL i =  1\n"), 0,
             "the scheme's own page is not checked");
    });
    EXPECT_EQ(out, "");
}

// Mark descriptions with the 16-bit codes on an 8-bit bus: code 1 passes on
// an erased word, code 2 fails on a written one and passes when nothing else
// decides; the count names the codes applied.
struct DescCase {
    const char* name;
    // Each list in the cases ends with 15, which is not included in the number of codes applied.
    std::vector<uint16_t> desc;
    std::vector<uint8_t> spare;  // page 1's first spare bytes
    int applied;                 // 0: passes
};

class ImageMarkDesc : public ::testing::TestWithParam<DescCase> {};

TEST_P(ImageMarkDesc, WordCodes) {
    const DescCase& t = GetParam();
    std::vector<uint8_t> image = MakeImage(2, 29);
    // Three spare bytes are erased because the second word of a description covers the second and
    // third byte. Cases that give just two bytes rely on the third staying 0xFF.
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t p = 0; p < 2; ++p)
            for (uint32_t k = 0; k < 3; ++k) image[b * dataops::kBlockBytes + p * kPageBytes + 2048 + k] = 0xFF;
    for (size_t k = 0; k < t.spare.size(); ++k) image[kPageBytes + 2048 + k] = t.spare[k];
    Job j = DataJob("standard", 2, {"Bad block handling type=999"});
    UseImage(j, image);
    // The hook captures nothing and reads this static, which is why it is assigned anew for each
    // case before the job starts.
    static std::vector<uint16_t> desc;
    desc = t.desc;
    // The description takes effect after the power-up scan, which reads the
    // same codes with meanings of its own.
    j.after_op = [](const host::OperationRecord& rec, host::ReplacementHost&, SimState&) {
        if (rec.name == "powerup") bbmtest::CurrentScript().special_mark = desc;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* p = FindOp(r, "program");
        if (t.applied == 0) {
            c.expect(p && p->passed, OpSummary(p));
            // The text stops before the block number, so a mark line for any block or page would
            // be counted.
            c.eq(LogCount(r, "Datafile has invalid bad block mark"), 0, "no line");
        } else {
            const std::string text = "Datafile has invalid bad block mark: blk=0, page=1 BBmark != NULL i =  " +
                                     std::to_string(t.applied) + "\n";
            c.expect(p && p->has_error && p->error.code == 553 && p->error.text == text, OpSummary(p));
            c.eq(LogCount(r, text), 1, "posted once");
        }
    });
    EXPECT_EQ(out, "") << t.name;
}

// In SecondWordWritten the spare bytes are FF FF 00. The first code 2 sees FF FF and does not
// decide, the second sees FF 00 and fails, so the message says 2. In HalfWrittenWordUndecidedFails
// code 1 cannot pass FF 00 and the list ends undecided, which counts as a failure after one code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageMarkDesc,
    ::testing::Values(DescCase{"ErasedWordPasses", {1, 15}, {0xFF, 0xFF}, 0},
                      DescCase{"HalfWrittenWordUndecidedFails", {1, 15}, {0xFF, 0x00}, 1},
                      DescCase{"WrittenWordFails", {2, 15}, {0x00, 0xFF}, 1},
                      DescCase{"ErasedWordUnderCodeTwoPasses", {2, 15}, {0xFF, 0xFF}, 0},
                      // The second code's word starts at the second byte.
                      DescCase{"SecondWordWritten", {2, 2, 15}, {0xFF, 0xFF, 0x00}, 2},
                      DescCase{"SecondWordErasedPassesByCodeOne", {2, 1, 15}, {0xFF, 0xFF, 0xFF}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- pre-programmed blocks

TEST(PreProgrammed, ProgrammedAndVerifiedFirstAtTheImageOffsetOfItsBlock) {
    const std::vector<uint8_t> image = MakeImage(4, 19);
    Job j = DataJob("accelerated", 4, {"Bad block handling type=997"});
    UseImage(j, image);
    // Logical block 1 goes to physical block 900, yet its data still comes from block 1 of the
    // image, as the comparison below shows.
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{1, 900}}; };
    bool deselectedDuringVerify = false;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h, SimState&) {
        // The selection has to be looked at while the job runs, because the block is selected
        // again by the time the check callback sees it.
        if (rec.name == "verify") deselectedDuringVerify = !h.selection().group_bits(1)[1];
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        for (int dut = 0; dut < 4; ++dut) {
            const nand::Device& d = sim.devices->dut(dut);
            const std::string diff = CompareBlock(d, 900, image, 1);
            c.expect(diff.empty(), "pre-programmed: " + diff);
            c.expect(BlockErased(d, 1), "the main pass leaves block 1 alone");
            for (uint32_t k : {0u, 2u, 3u}) c.expect(CompareBlock(d, k, image, k).empty(), CompareBlock(d, k, image, k));
        }
        // Its 64 program and 64 verify pages come before any other block.
        const auto calls = bbmtest::CurrentScript().CallsOf("PageDataGet");
        // Requiring more than 128 calls makes sure that the main pass asked for pages too. The
        // loop is bounded by the list size as well, so a short list fails the check without being
        // read past its end.
        bool first = calls.size() > 128;
        for (size_t k = 0; k < 128 && k < calls.size(); ++k) first = first && calls[k].args[0] == 1;
        c.expect(first, "block 1 first");
        c.expect(deselectedDuringVerify, "taken out of the selection for the main pass");
        c.expect(h.selection().group_bits(1)[1], "back in the selection after power-down");
    });
    EXPECT_EQ(out, "");
}

// A pre-programmed block handled first does not stop the free-page scan of
// the blocks after it.
TEST(PreProgrammed, FreePagesOfTheMainPassStillLeftOut) {
    std::vector<uint8_t> image = MakeImage(6, 23);
    for (uint32_t p = 10; p < 64; ++p) dataops::SetImagePage(image, 5, p, 0xFF);
    Job j = DataJob("standard", 6, {"Bad block handling type=997", "Skip Free Pages=1"});
    UseImage(j, image);
    // The configure in place so far is copied into the lambda and run first, so its settings are
    // kept and just the block ranges change. Capturing j by reference instead would make the
    // lambda call itself without end.
    j.configure = [before = j.configure](host::HostConfig& cfg) {
        before(cfg);
        cfg.blocks = std::vector<host::BlockRange>{{0, 5}, {20, 20}};
    };
    // Block 20 is handled before blocks 0 to 5 arrive.
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{20, 1000}}; };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        const nand::Device& d = sim.devices->dut(0);
        for (uint32_t p = 0; p < 64; ++p) c.eq(d.program_count(5, p), p < 10 ? 1u : 0u, "block 5 page " + std::to_string(p));
        // The all-0xFF pre-programmed block is left erased as well.
        c.eq(d.program_count(1000, 0), 0u, "pre-programmed erased page");
    });
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

// A failing pre-programmed block ends the first program with its code, and
// the next program request repeats the first-program work.
TEST(PreProgrammed, FailureReturnsItsCodeAndTheNextRequestRepeatsIt) {
    Job j;
    j.ops = {"initialize", "powerup", "program"};
    j.settings = {"Bad block handling type=997"};
    // With kStop a reported failure ends the program with a result, which is what the first
    // request below depends on.
    j.miscompare.kind = host::MisCompareConfig::kStop;
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{1, 900}}; };
    j.devices = [](nand::NandArray& d) { AddFault(d, 0, FaultSpec::Kind::ProgramFail, 900, 0, 0, 0, 3); };
    const std::string out = RunDirect(j, [](stdnandtest::Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
        c.expect(d.op("powerup", [&] { d.alg().PowerUp(); }), "powerup");
        // One window serves both requests, so what changes between them is the state left by the
        // first and not the input.
        ImagePageInfo info = d.host().image().window(host::WindowRange{0, 2}, false);
        int first = -1;
        int second = -1;
        c.expect(d.op("program", [&] { first = d.alg().Program(info); }), "first program");
        // The result 6 is a returned value: d.op still reports success for that call. The start
        // value -1 would show that Program had not returned at all.
        c.eq(first, 6, "first result");
        // The main pass did not run.
        c.eq(d.devices().dut(1).program_count(0, 0), 0u, "main pass not run");
        // The number of queries so far is kept because the script's record goes on growing; a
        // larger number after the second request shows that the scheme was asked again.
        const size_t calls = bbmtest::CurrentScript().CallsOf("GetPreProgBlock").size();
        // The host took DUT 0 out: the repeated pre-programmed block passes on the others.
        c.expect(d.op("program", [&] { second = d.alg().Program(info); }), "second program");
        c.eq(second, 0, "second result");
        c.expect(bbmtest::CurrentScript().CallsOf("GetPreProgBlock").size() > calls, "pre-programmed again");
        c.eq(d.devices().dut(1).program_count(0, 0), 1u, "main pass ran");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
