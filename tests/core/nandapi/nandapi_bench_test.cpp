// NANDHardwareAPI against plain register storage: register effects, error
// paths, the self-tests' counts and the mends that need a fault to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "nandapi_rig.h"
#include "platform/board/board.h"
#include "platform/ose/shell.h"

using rig::Bench;

namespace {

// Drives NANDHardwareAPI against register pages and RAMs that are plain storage, so that a case
// can preset a register, call a method and read back what it left. Bench takes a version and a
// revision, make() creates and initialises the object, and release() deletes it. The self-tests
// run inside make(), so logs and watches for them are set up beforehand. stick() holds bits at a
// value whatever is written, and the bench host records its calls as text. Refusals arrive as
// FlashProgError and are checked by code and text.
PIN_NAME_E pin(int p) { return static_cast<PIN_NAME_E>(p); }

// Looks for a whole line, not a part of one, so expected texts must match to the last character.
bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Registers of the register self-test, in test order, as offsets in their page.
struct TestedReg {
    // The same offset can exist in both pages, so an offset alone does not name a register.
    bool socketPage;
    uint32_t off;
};
const TestedReg kTested[7] = {{false, 0x08}, {false, 0x10}, {false, 0x14}, {false, 0x18},
                              {false, 0x1C}, {false, 0x30}, {true, 0x1C}};

// Returns a reference, so that pokes and write counts act on the bench's own page.
rig::RegBank& bank_of(Bench& b, const TestedReg& r) { return r.socketPage ? b.sock : b.nand; }

}  // namespace

// Calls Initialize directly, because a missing host is answered by a return value and not by an
// exception. The object still has to be deleted afterwards.
TEST(Initialize, NullHostAnswersOne) {
    Bench b(0x0010, 0);
    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(api->Initialize(nullptr, false), 1);
    api->DeleteObj();
}

// The object lives in the wrapper's module buffer. Comparing with the count taken before keeps the
// test independent of elements that were already live.
TEST(Initialize, ObjectIsOneBufferElementReleasedByDeleteObj) {
    Bench b(0x0010, 0);
    const uint32_t before = LM_Phapi::LiveElements();
    b.make();
    EXPECT_EQ(LM_Phapi::LiveElements(), before + 1);
    b.release();
    EXPECT_EQ(LM_Phapi::LiveElements(), before);
}

// ---------------------------------------------------------------- register self-test

TEST(RegisterTest, PatternWritesPerRunAndRestoredValues) {
    Bench b(0xF111, 4);
    uint16_t saved[7];
    for (int j = 0; j < 7; ++j) {
        // A different value per register, 0x1100 to 0x1106, so that restoring one register with
        // another's contents would be noticed.
        saved[j] = static_cast<uint16_t>(0x1100 + j);
        bank_of(b, kTested[j]).poke(kTested[j].off, 2, saved[j]);
    }
    // Logging must be on before make(), which runs the self-test.
    b.nand.log(true);
    b.sock.log(true);
    b.make();
    uint64_t total = 0;
    for (int j = 0; j < 7; ++j) {
        rig::RegBank& r = bank_of(b, kTested[j]);
        // 4000 pattern writes and the restoring write.
        EXPECT_EQ(r.writes(kTested[j].off), 4001u) << "register " << j;
        // Leaves the restoring write out, so the sum counts patterns alone: 7 registers with 4000
        // each make 28000.
        total += r.writes(kTested[j].off) - 1;
        EXPECT_EQ(r.peek(kTested[j].off, 2), saved[j]) << "register " << j;
        // The restore has to be the last write. An equal value somewhere among the patterns would
        // not prove it.
        EXPECT_EQ(r.written(kTested[j].off).back(), saved[j]);
    }
    EXPECT_EQ(total, 28000u);
    // Nothing else of those registers' pages was written by the test.
    EXPECT_EQ(b.nand.writes(0x0C), 0u);
}

TEST(RegisterTest, SecondRunWritesPatternsOneThousandHigher) {
    Bench b(0xF111, 4);
    b.nand.log(true);
    b.make();
    // A copy, because the log is emptied before the second run.
    const std::vector<uint32_t> first = b.nand.written(0x10);  // per-DUT data 0: pattern[k + 1]
    // The object is deleted and made anew between the runs, so the higher patterns show that the
    // starting point outlives a single object.
    b.release();
    b.nand.clear_counts();
    b.make();
    const std::vector<uint32_t> second = b.nand.written(0x10);
    ASSERT_EQ(first.size(), 4001u);
    ASSERT_EQ(second.size(), 4001u);
    // Stops at 4000 because entry 4000 is the restoring write, which does not shift. The sum is
    // cut to 16 bits: 0xFFFF is followed a run later by 999.
    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(second[i], (first[i] + 1000) & 0xFFFF) << "write " << i;
}

// ---------------------------------------------------------------- block-RAM self-test


TEST(BramTest, RevisionThreeTouchesOnlyPageBufferZeroAndAddressRam) {
    Bench b(0xF110, 3);  // page buffer 1 is not mapped on this kind
    b.make();
    EXPECT_GT(b.pb0->accesses(), 0u);
    EXPECT_GT(b.addr->accesses(), 0u);
    // An access outside the mapped ranges would raise this count, so an equal count shows that
    // page buffer 1 was left alone.
    EXPECT_EQ(bus::the_map().diagnostic_count(), b.map_diags_at_start);
}

TEST(BramTest, NoWorkBufferIsRefusedBeforeAnyRamAccess) {
    Bench b(0xF112, 2);
    // The host refuses the memory for the work buffer. The self-test must then stop with error
    // 553, before it has changed any RAM.
    b.host.fail_alloc = true;
    FlashProgError err;
    b.make(false, &err);
    EXPECT_EQ(err.code, 553u);
    EXPECT_EQ(err.text, "No Enough Memory!");
    EXPECT_EQ(b.vqram->accesses(), 0u);
    EXPECT_EQ(b.addr->accesses(), 0u);
}

TEST(BramTest, UpperStreamingWordsGetThePatternAndFreshDataEachPass) {
    Bench b(0xF112, 2);
    const uint32_t w = 4100;  // beyond the first 4096 words
    // The watch records the values of this one word, and has to be in place before make() runs the
    // passes.
    b.vqram->watch(w);
    b.make();
    const std::vector<uint32_t>& v = b.vqram->watched();
    // 1000 address passes, 100 data passes, the final clear.
    ASSERT_EQ(v.size(), 1000u + 100u + 1u);
    // In the address passes a word gets its own index times the pass number: 0 in pass 0, 4100 in
    // pass 1, 8200 in pass 2. Neighbouring words therefore differ in all passes but the first.
    for (uint32_t s = 0; s < 1000; ++s) ASSERT_EQ(v[s], w * s);
    EXPECT_EQ(v[1000], 0xAAAAAAAAu);  // pattern[4100 % 8]
    // The second data pass must not repeat the first one's value, or a stuck word could go
    // unnoticed.
    EXPECT_NE(v[1001], v[1000]);
    EXPECT_EQ(v[1101], 0u);
}

// ---------------------------------------------------------------- pins

TEST(InitPins, ThisDevicesPinsOnStandardAndAcceleratedKinds) {
    // The same five pins on both kinds. The accelerated one hands more lines to its state machine,
    // while the host calls have to be identical.
    for (uint16_t version : {uint16_t{0x0010}, uint16_t{0xF111}}) {
        Bench b(version, version == 0x0010 ? 0 : 4);
        b.sock.poke(0x18, 4, 0xABCD1234);  // pin function: its upper half is the 16-bit view
        NANDHardwareAPI* api = b.make();
        // Forgets the calls made during initialisation, so the list compared below belongs to
        // InitPins alone.
        b.host.calls.clear();
        b.nand.poke(0x40, 4, 0x3000000F);
        api->InitPins(pin(8), pin(10), pin(187), pin(188), pin(189));
        const bool sm = version != 0x0010;
        EXPECT_EQ(b.nand.peek(0xA0, 4), sm ? 0x0E400000u : 0x00400000u);
        // On the accelerated kind the mask also takes in the ALE and CLE bits: 0x08000000 +
        // 0x10000000 + 0x20000000 = 0x38000000.
        EXPECT_EQ(api->m_SM_PinBits, sm ? 0x38000000u : 0x08000000u);
        EXPECT_EQ(api->m_SM_PinFlags, 2u);
        EXPECT_EQ(api->m_AleBit, 0x10000000u);
        EXPECT_EQ(api->m_CleBit, 0x20000000u);
        // Only the upper half may change, from 0xABCD to 0xA800; the lower half 0x1234 belongs to
        // other pins.
        EXPECT_EQ(b.sock.peek(0x18, 4), 0xA8001234u);
        // The ALE and CLE bits, preset high, are driven low, while the low four bits stay set.
        EXPECT_EQ(b.nand.peek(0x40, 4), 0x0000000Fu);
        const std::vector<std::string> want{"init 16",     "mode 188 1 0", "mode 189 1 0",
                                            "mode 8 1 1",  "mode 10 4 1",  "mode 187 4 1"};
        EXPECT_EQ(b.host.calls, want);
    }
}

// With make(true) the control lines sit in the low byte of the registers, and InitPins leaves the
// host's pin modes alone.
TEST(InitPins, DutSpecificCEMode) {
    Bench b(0xF111, 5);
    b.sock.poke(0x14, 4, 0xC0);
    b.sock.poke(0x1C, 2, 0xFF);
    NANDHardwareAPI* api = b.make(true);
    b.host.calls.clear();
    api->InitPins(pin(8), pin(166), pin(167), pin(165), pin(164));
    EXPECT_EQ(b.sock.peek(0x14, 4), 0x3Fu);
    EXPECT_EQ(b.sock.peek(0x1C, 2), 0xFCu);
    EXPECT_EQ(b.sock.peek(0x08, 2) & 0x110u, 0x110u);  // legacy NAND mode and DUT-specific CE
    EXPECT_EQ(api->m_CleBit, 0x10u);
    EXPECT_EQ(api->m_AleBit, 0x20u);
    // The four control lines take bits 4 to 7, with CLE at 0x10 and ALE at 0x20 among them.
    EXPECT_EQ(api->m_SM_PinBits, 0xF0u);
    EXPECT_EQ(api->m_SM_PinFlags, 0u);
    EXPECT_EQ(b.host.calls, std::vector<std::string>{"init 16"});

    FlashProgError err;
    try {
        // The pins that the ordinary mode accepts are refused in this one, with error 32 and no
        // text.
        api->InitPins(pin(8), pin(10), pin(187), pin(188), pin(189));
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 32u);
    EXPECT_FALSE(err.has_text);
}

// A set of pins with one unsupported member, and the text that has to name it. The sm flag picks
// the accelerated kind, which has limits of its own.
struct BadPin {
    int we, oe, ale, cle;
    bool sm;
    const char* text;
};

class InitPinsRefusal : public ::testing::TestWithParam<BadPin> {};

TEST_P(InitPinsRefusal, Error33NamesThePin) {
    const BadPin& c = GetParam();
    Bench b(c.sm ? 0xF111 : 0x0010, c.sm ? 4 : 0);
    NANDHardwareAPI* api = b.make();
    FlashProgError err;
    try {
        // The order of arguments is CE, WE, OE, ALE, CLE. CE is the same in all rows.
        api->InitPins(pin(8), pin(c.we), pin(c.oe), pin(c.ale), pin(c.cle));
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 33u);
    EXPECT_EQ(err.text, c.text);
}

// The other pins of each row are supported, so the text can only come from the pin that is wrong.
// The last two rows repeat the ALE and CLE check on the accelerated kind.
INSTANTIATE_TEST_SUITE_P(
    Pins, InitPinsRefusal,
    ::testing::Values(BadPin{10, 100, 188, 189, false, "unsupported setting for OE pin"},
                      BadPin{11, 187, 188, 189, false, "unsupported setting for WE pin"},
                      BadPin{10, 187, 150, 189, false, "unsupported setting for ALE pin"},
                      BadPin{10, 187, 188, 200, false, "unsupported setting for CLE pin"},
                      BadPin{10, 187, 170, 189, true, "unsupported setting for ALE pin"},
                      BadPin{10, 187, 188, 176, true, "unsupported setting for CLE pin"}));

// In this mode the chip-enable pin is driven through the low four bits of register 0x40, one bit
// per DUT, and the host is not asked.
TEST(PinSet, DutSpecificCEDrivesOnlyTheActiveDuts) {
    Bench b(0xF111, 5);
    NANDHardwareAPI* api = b.make(true);
    b.sock.poke(0x00, 2, 0x5000);  // DUTs 0 and 2 active
    b.nand.poke(0x40, 4, 0x3000000F);
    api->PinSet(pin(8), PIN_LOW);
    // Active mask 0x5 clears bits 0 and 2, so 0xF becomes 0xA. DUTs 1 and 3 and the two top bits
    // keep their level.
    EXPECT_EQ(b.nand.peek(0x40, 4), 0x3000000Au);
    api->PinSet(pin(8), PIN_HIGH);
    EXPECT_EQ(b.nand.peek(0x40, 4), 0x3000000Fu);
    EXPECT_TRUE(b.host.calls.empty());
    FlashProgError err;
    try {
        // A level that is neither low nor high is refused with error 553.
        api->PinSet(pin(8), static_cast<PIN_LEVEL_E>(2));
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 553u);
    EXPECT_FALSE(err.has_text);
    // A pin that is not a chip enable still goes through the host, even in this mode.
    api->PinSet(pin(12), PIN_HIGH);
    EXPECT_EQ(b.host.calls, std::vector<std::string>{"level 12 1 0 0"});
}

TEST(ExtPins, EnableFieldsFollowPresenceBits) {
    Bench b(0xF111, 5);
    NANDHardwareAPI* api = b.make();
    // The presence bits have to be set before ExtPinEnable, which reads them to decide which
    // fields of register 0xA8 to enable.
    b.sock.poke(0x04, 2, 0x8000 | 0x10 | 0x4);
    api->ExtPinEnable(true);
    EXPECT_EQ(b.nand.peek(0xA8, 4), 0x00FF00F0u);
    // Enabling adds 0x4000 to the register and keeps the presence bits: 0x8014 becomes 0xC014.
    EXPECT_EQ(b.sock.peek(0x04, 2), 0xC014u);
    // The mask chooses lines inside the pin's own four-bit field: 0x5 sets bits 8 and 10.
    api->ExtPinSet(pin(227), PIN_HIGH, 0x5);
    EXPECT_EQ(b.nand.peek(0xA8, 4), 0x00FF05F0u);
    api->ExtPinSet(pin(4), PIN_LOW, 0xFF);  // only the field's four bits
    // Bits 16 to 19 are cleared, but bits 20 to 23 stay set although the mask was 0xFF. A mask
    // that is too wide must not spill into the next field.
    EXPECT_EQ(b.nand.peek(0xA8, 4), 0x00F005F0u);
    api->ExtPinEnable(false);
    EXPECT_EQ(b.sock.peek(0x04, 2), 0x8014u);
    // Two numbers that are not extension pins; both are refused with error 39.
    for (int bad : {229, 5}) {
        FlashProgError err;
        try {
            api->ExtPinSet(pin(bad), PIN_HIGH, 1);
        } catch (const FlashProgError& e) {
            err = e;
        }
        EXPECT_EQ(err.code, 39u);
    }
}

// Even switching the pins off is refused below revision 5, so callers have to check for support
// first.
TEST(ExtPins, NeedRevisionFive) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    FlashProgError err;
    try {
        api->ExtPinEnable(false);
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 32u);
    EXPECT_EQ(err.text, "assert failed: IsDUTSpecificCESupported()==true");
}

TEST(DataPort, AddrWriteSetSequence) {
    Bench b(0x0010, 0);
    NANDHardwareAPI* api = b.make();
    // Needed before AddrWriteSet, because it sets the ALE bit that the sequence raises.
    api->InitPins(pin(8), pin(10), pin(187), pin(188), pin(189));
    b.nand.poke(0x30, 2, 0x0003);
    // Logging starts after the setup, so the list holds nothing but AddrWriteSet's own accesses.
    b.nand.log(true);
    const uint16_t a[4] = {0x11, 0x22, 0x33, 0x44};
    api->AddrWriteSet(a);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const auto& o : b.nand.ops())
        if (o.write) writes.emplace_back(o.off, o.value);
    // The order is the point: load the four address registers, open all of 0x30, raise ALE, write
    // the data port once, drop ALE, then put 0x30 back to 0x0003 and clear the address registers.
    // ALE is 0x10000000 on top of the low bits 0xF.
    const std::vector<std::pair<uint32_t, uint32_t>> want{
        {0x10, 0x11}, {0x14, 0x22}, {0x18, 0x33}, {0x1C, 0x44}, {0x30, 0xFFFF},
        {0x40, 0x1000000F}, {0x00, 0}, {0x40, 0x0000000F}, {0x30, 0x0003},
        {0x10, 0}, {0x14, 0}, {0x18, 0}, {0x1C, 0}};
    EXPECT_EQ(writes, want);
    // 13 writes and 3 reads. A further read would fail here even if the writes were right.
    EXPECT_EQ(b.nand.ops().size(), 16u);
}

TEST(DataPort, SetDataPinsOnlyInDutSpecificCEMode) {
    Bench b(0xF111, 5);
    NANDHardwareAPI* api = b.make(false);
    b.nand.log(true);
    // Outside DUT-specific mode the call must not touch a single register of this page, not even
    // to read it.
    api->SetDataPins(0xFFFF, true);
    EXPECT_TRUE(b.nand.ops().empty());
    b.release();
    // The mode is chosen when the object is made, so the first one has to be released.
    api = b.make(true);
    b.nand.clear_counts();
    b.nand.log(true);
    api->SetDataPins(0xFFFF, true);
    EXPECT_EQ(b.nand.written(0x00), std::vector<uint32_t>{0xFFFF});
    EXPECT_EQ(b.nand.peek(0x40, 4) & 0x40u, 0x40u);
    EXPECT_EQ(b.sock.peek(0x14, 4) & 0x40u, 0u);
}

TEST(DataPort, Writes16BitWordsHighByteFirst) {
    Bench b(0x0010, 0);
    NANDHardwareAPI* api = b.make();
    b.nand.log(true);
    const uint8_t buf[4] = {0x12, 0x34, 0xAB, 0xCD};
    // The count is in words: 2 words use all 4 bytes, and 0x12, 0x34 become 0x1234.
    api->DataWriteBuff16(buf, 2);
    EXPECT_EQ(b.nand.written(0x00), (std::vector<uint32_t>{0x1234, 0xABCD}));
    b.nand.clear_counts();
    b.nand.log(true);
    // Here the count is in bytes, so the fourth byte of the buffer is not sent.
    api->DataWriteBuff8(buf, 3);
    EXPECT_EQ(b.nand.written(0x00), (std::vector<uint32_t>{0x12, 0x34, 0xAB}));
}

// ---------------------------------------------------------------- state machine registers

TEST(StateMachine, StartRegisterOfBufferOneOnRevisionFourX8) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    NAND_API_PARMS p{2112, 4, 8, 0, 1, 0};
    // The defaults come first, since the parameters are written into the registers that this call
    // resets.
    api->SetFPGADefaults();
    api->SM_InitNandParameters(&p);
    EXPECT_EQ(b.nand.peek(0x84, 4), 0x0314u);
    EXPECT_EQ(b.nand.peek(0x88, 4), 0x840u);
    api->SM_DataWriteBuff8(2112, true);
    // The page size stays in the low bits, 0x840 = 2112, and the transfer adds two flags at the
    // top, 0x60000000.
    EXPECT_EQ(b.nand.peek(0x88, 4), 0x60000840u);
    EXPECT_EQ(b.nand.peek(0x80, 4) & 0x100u, 0x100u);
    EXPECT_TRUE(has_line(rig::debug_texts(),
                         "NandAPI params: PageSize=2112\tNumAddrBytes=4\tTwoByteReadCmd=1\tWaitStates=0"));
}

// The delay in the last parameter is 150 microseconds. At 48 clocks each that makes 7200, which
// revision 6 writes to its register. Revision 5 leaves the register at 0 and prints a warning
// instead of failing.
TEST(StateMachine, BusyWaitRegisterOnRevisionSixOnly) {
    for (uint8_t rev : {uint8_t{5}, uint8_t{6}}) {
        Bench b(0xF111, rev);
        NANDHardwareAPI* api = b.make();
        NAND_API_PARMS p{2112, 4, 8, 0, 1, 150};
        api->SM_InitNandParameters(&p);
        EXPECT_EQ(b.nand.peek(0xAC, 4), rev == 6 ? 7200u : 0u);
        const auto lines = rig::debug_texts();
        EXPECT_EQ(has_line(lines, "*m_SM_BUSYWAIT_REG = #7200(clks at 48Mhz)"), rev == 6);
        EXPECT_EQ(has_line(lines, "*WARNNING, Delay before busy poll NOT supportted while "
                                  "uSdelayBusyPoll = #150!!!!!"),
                  rev == 5);
    }
}

// The room needed depends on both size fields: 2112 words take 2112 bytes at width 8 and 4224
// bytes at width 16.
struct PageRoom {
    uint16_t version;
    uint8_t revision;
    uint32_t words, width;
    bool refused;
};

class PageBufferRoom : public ::testing::TestWithParam<PageRoom> {};

TEST_P(PageBufferRoom, PagesLargerThanABufferAreRefused) {
    const PageRoom& c = GetParam();
    Bench b(c.version, c.revision);
    NANDHardwareAPI* api = b.make();
    NAND_API_PARMS p{c.words, 5, c.width, 0, 1, 0};
    FlashProgError err;
    try {
        api->SM_InitNandParameters(&p);
    } catch (const FlashProgError& e) {
        err = e;
    }
    // An error that was never raised has code 0, so the same line covers the accepted pages.
    EXPECT_EQ(err.code, c.refused ? 32u : 0u);
    if (c.refused) {
        EXPECT_EQ(err.text, "assert failed: page exceeds FPGA page buffer");
    }
}

// Page buffers differ by kind. 4224 bytes are too many for revision 3 but fit on the other two,
// which refuse 8320 and 9400 bytes.
INSTANTIATE_TEST_SUITE_P(Rooms, PageBufferRoom,
                         ::testing::Values(PageRoom{0xF110, 3, 2112, 8, false},
                                           PageRoom{0xF110, 3, 2112, 16, true},
                                           PageRoom{0xF111, 4, 2112, 16, false},
                                           PageRoom{0xF111, 4, 4160, 16, true},
                                           PageRoom{0xF112, 2, 2112, 16, false},
                                           PageRoom{0xF112, 2, 4700, 16, true}));

TEST(StateMachine, VqStartOpOnX16) {
    Bench b(0xF112, 2);
    NANDHardwareAPI* api = b.make();
    NAND_API_PARMS p{2112, 5, 16, 0, 1, 0};
    api->SM_InitNandParameters(&p);
    // An arbitrary value that tells an untouched register from one that was written with zero.
    b.nand.poke(0x228, 4, 0x77);
    b.nand.poke(0x80, 4, 0);
    api->VQ_StartOp(AlgorithmTypes::DEV_OP_VERIFY, 2112, 0x4A00, true, false, false);
    // The start address wraps at the 0x4800-byte window: 0x4A00 becomes 0x200 bytes, which is
    // 0x100 words of 16 bits.
    EXPECT_EQ(b.nand.peek(0xB0, 4), 0x100u);
    EXPECT_EQ(b.nand.peek(0x88, 4), 0x840u);
    EXPECT_EQ(b.nand.peek(0x80, 4), 0x200u);
    EXPECT_EQ(b.nand.peek(0x228, 4), 0x77u);
    api->VQ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 0x100, true, true, true);
    // The program operation sets the two length registers in bytes: 2112 words of 16 bits are
    // 4224.
    EXPECT_EQ(b.nand.peek(0x228, 4), 4224u);
    EXPECT_EQ(b.nand.peek(0x240, 4), 4224u);
    EXPECT_EQ(b.nand.peek(0x88, 4), 0x20000840u);
    // Bit 0 marks the state machine as busy. A new operation must be refused while one is running.
    b.nand.poke(0x80, 4, 1);
    FlashProgError err;
    try {
        api->VQ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 0, true, true, false);
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.text, "VQ_StartOp: SM is busy!");
}

// The status and compare values read from the hardware, and the byte they combine to. The low four
// bits name the failing DUTs and the high four those that timed out.
struct ResultCase {
    uint32_t ctrlStatus, compq;
    uint8_t result;
};

class VerifyResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(VerifyResult, TimeoutNibblesOrCompareResult) {
    const ResultCase& c = GetParam();
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    // The bits are stuck, not poked, so that they survive whatever the method writes to this
    // register.
    b.nand.stick(0x80, 0xFF, c.ctrlStatus);
    b.nand.poke(0x8C, 4, c.compq);
    EXPECT_EQ(api->SM_VerData_GetResult(), c.result);
}

// Status 0x40 is a timeout of DUT 2, put in both halves as 0x44; a miscompare of DUT 1 adds 0x02
// and gives 0x46. Status bits 0 and 3 concern no single DUT, so the result is 0xFF.
INSTANTIATE_TEST_SUITE_P(Results, VerifyResult,
                         ::testing::Values(ResultCase{0x40, 0, 0x44}, ResultCase{0x40, 0x02, 0x46},
                                           ResultCase{0, 0x05, 0x05}, ResultCase{0x01, 0, 0xFF},
                                           ResultCase{0x08, 0, 0xFF}));

TEST(StateMachine, InvalidCompareResultIsRefused) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    // A bit above the result's byte makes the value impossible, so it is printed and refused
    // instead of being cut to 0, which would read as a pass.
    b.nand.poke(0x8C, 4, 0x100);
    FlashProgError err;
    try {
        api->SM_VerData_GetResult();
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 32u);
    EXPECT_EQ(err.text, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(has_line(rig::debug_texts(), "VerData_GetResult: SM_COMP_Q_REG return 0x100"));
}

// Programming resets the state machine once it has its result, which would wipe the verify data.
// The method therefore copies the compare and bit-error registers into members first.
TEST(StateMachine, ProgramResultKeepsInterleavedVerifyBeforeItsReset) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    api->SM_SetInterleavedVerify(true);
    EXPECT_EQ(b.nand.peek(0x84, 4) & 0x20u, 0x20u);
    b.nand.stick(0x80, 0xFF, 0x40);  // DUT 2 timed out
    b.nand.poke(0x8C, 4, 0x02);      // DUT 1 miscompared
    b.nand.poke(0xA4, 4, 0x30);
    b.nand.clear_counts();
    // 0x44 and not 0x46: the miscompare of DUT 1 is not part of the program result and is found in
    // m_SM_LastCompQ instead.
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0x44);
    EXPECT_EQ(api->m_SM_LastCompQ, 0x02u);
    EXPECT_EQ(api->m_SM_LastBitErr, 0x30u);
    // The state-machine reset: set, then cleared.
    EXPECT_EQ(b.nand.writes(0x80), 2u);
    // Reads the stuck timeout bit alone, so the reset bit has been taken back.
    EXPECT_EQ(b.nand.peek(0x80, 4), 0x40u);
    EXPECT_TRUE(has_line(rig::debug_texts(), "ProgData_GetResult: DUT timeout, mask 0x4"));
}

TEST(StateMachine, ClearEndsOnAStoppedBoardTimer) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    // With the timer frozen, a wait that ended by elapsed time alone would never return.
    board::timer_freeze(true);
    api->SM_Clear();  // returns: the wait is bounded and the checks pass
    // The timer has to run again for the cases that follow.
    board::timer_freeze(false);
    EXPECT_EQ(b.nand.peek(0x80, 4), 0u);
}

// Bits to hold at a wrong value, and the text of the check that must notice them.
struct ClearFault {
    uint32_t off, mask, value;
    const char* text;
};

class ClearCheck : public ::testing::TestWithParam<ClearFault> {};

TEST_P(ClearCheck, ReportsTheFirstFailingCheck) {
    const ClearFault& c = GetParam();
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    // Set after make(), so the wrong bit meets this call to SM_Clear and not the initialisation.
    b.nand.stick(c.off, c.mask, c.value);
    FlashProgError err;
    try {
        api->SM_Clear();
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 32u);
    EXPECT_EQ(err.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Checks, ClearCheck,
                         ::testing::Values(ClearFault{0x80, 1, 1, "Clear: SM busy fail"},
                                           ClearFault{0x80, 0x10, 0x10, "Clear: SM reset failed"},
                                           ClearFault{0x8C, 1, 1, "Clear: Compare result reset failed"},
                                           ClearFault{0xA4, 1, 1, "Clear: BitError result reset failed"}));

TEST(StateMachine, SetFPGADefaultsChecksTheSwitchRegisters) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    // Holds one switch register at 1. SetFPGADefaults reads back what it has reset, and has to
    // refuse instead of going on with a switch left closed.
    b.nand.stick(0x94, 1, 1);
    FlashProgError err;
    try {
        api->SetFPGADefaults();
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.text, "SetFPGADefaults: Register reset fail");
}

TEST(StateMachine, CopyData2BramPadsATailAndPlacesBufferOne) {
    Bench b(0xF110, 3);
    NANDHardwareAPI* api = b.make();
    std::vector<uint8_t> src{1, 2, 3, 4, 5, 6, 7};  // exactly 7 bytes: no over-read
    api->CopyData2BRAM(src.data(), false, 7);
    EXPECT_EQ(b.pb0->word(0), 0x01020304u);
    // Bytes are packed with the first one highest. The three left over fill the top of the word
    // and the gap is padded with 0xFF, the value of erased flash.
    EXPECT_EQ(b.pb0->word(1), 0x050607FFu);
    api->CopyData2BRAM(src.data(), true, 4);
    // Buffer one starts at word 1024 on this revision, which is 4096 bytes after buffer zero.
    EXPECT_EQ(b.pb0->word(1024), 0x01020304u);
}

TEST(StateMachine, SwitchMaskAndStreamingSelectors) {
    Bench b(0xF112, 2);
    NANDHardwareAPI* api = b.make();
    NAND_API_PARMS p{2112, 4, 8, 0, 1, 0};
    api->SM_InitNandParameters(&p);
    // Sets the control-line mask 0x38000000, which SM_SetSwitchMask then writes to register 0x94.
    api->InitPins(pin(8), pin(10), pin(187), pin(188), pin(189));
    b.nand.poke(0x218, 4, 0x0F000000);
    api->SM_SetSwitchMask(2, 1);
    EXPECT_EQ(b.nand.peek(0x90, 4), 0xFFu);
    EXPECT_EQ(b.nand.peek(0x94, 4), 0x38000000u);
    EXPECT_EQ(b.nand.peek(0x98, 4), 0x2u);
    EXPECT_EQ(b.nand.peek(0x80, 4) & 0x20000u, 0x20000u);
    // The top bit is added and the preset 0x0F000000 is kept.
    EXPECT_EQ(b.nand.peek(0x218, 4), 0x8F000000u);
    api->SD_MassStorageLoad(4);
    // The sector count is stored less one in bits 24 to 27, so 4 gives 3. The start bit 0x20000 is
    // added and the top bit kept.
    EXPECT_EQ(b.nand.peek(0x218, 4), 0x83020000u);
    api->VQ_Reset();
    // The reset drops the top bit and puts the count field back to its highest value, but leaves
    // the start bit.
    EXPECT_EQ(b.nand.peek(0x218, 4), 0x0F020000u);
    EXPECT_EQ(b.nand.peek(0x90, 4), 0u);
    // The plus signs turn the lambdas into plain function pointers, which gives both the same type
    // for the list. Both selectors get a value they do not support.
    for (auto call : {+[](NANDHardwareAPI* a) { a->VQ_SetBRAM_Mux(1); },
                      +[](NANDHardwareAPI* a) { a->VQ_DataInputSel(2); }}) {
        FlashProgError err;
        try {
            call(api);
        } catch (const FlashProgError& e) {
            err = e;
        }
        EXPECT_EQ(err.text, "assert failed: false");
    }
    // With bit 0x400 already set, a load must be refused, with error 553 and no text.
    b.nand.poke(0x218, 4, 0x400);
    FlashProgError err;
    try {
        api->SD_MassStorageLoad(1);
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 553u);
    EXPECT_FALSE(err.has_text);
}

// The load twin that picks the buffer half: bit 0x4000 set or cleared, the
// start bit set, the sector count kept.
TEST(StateMachine, HalfLoadSetsOrClearsTheHalfBit) {
    Bench b(0xF112, 2);
    NANDHardwareAPI* api = b.make();
    b.nand.poke(0x218, 4, 0x0F000000);
    // A bool argument picks the overload for the half; the integer 4 in the case above picks the
    // one that takes a sector count.
    api->SD_MassStorageLoad(true);
    EXPECT_EQ(b.nand.peek(0x218, 4), 0x0F024000u);
    // The half bit is preset here, so that clearing it can be seen.
    b.nand.poke(0x218, 4, 0x0F004000);
    api->SD_MassStorageLoad(false);
    EXPECT_EQ(b.nand.peek(0x218, 4), 0x0F020000u);
}

TEST(StateMachine, CopyFromTheStreamWindowWraps) {
    Bench b(0xF112, 2);
    NANDHardwareAPI* api = b.make();
    uint8_t* s = b.stream->bytes();
    // The window is 0x4800 bytes long. These are its last four bytes, and a copy of 8 from 0x47FC
    // has to go on at offset 0.
    s[0x47FC] = 0xA1;
    s[0x47FD] = 0xA2;
    s[0x47FE] = 0xA3;
    s[0x47FF] = 0xA4;
    s[0] = 0xB1;
    uint8_t out[8];
    api->VQ_CopyBRAMBuffer(out, 8, 0x47FC, true);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[3], 0xA4);
    EXPECT_EQ(out[4], 0xB1);
    // The number of bytes copied is reported to the hardware in this register.
    EXPECT_EQ(b.nand.peek(0x228, 4), 8u);
    FlashProgError err;
    try {
        // Copies go by whole 32-bit words, so 6 bytes are refused.
        api->VQ_CopyBRAMBuffer(out, 6, 0, false);
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.text, "assert failed: (nBytes%4)==0");
}

// ---------------------------------------------------------------- destruction

TEST(Destruction, RestoresDefaultsAndSurvivesARaisingStep) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make(true);
    api->InitPins(pin(8), pin(166), pin(167), pin(165), pin(164));
    const uint32_t live = LM_Phapi::LiveElements();
    b.nand.stick(0x80, 1, 1);  // the state machine never leaves busy
    b.host.calls.clear();
    // Clears earlier lines, so that the error found below was printed during the release.
    ose::debug_clear();
    b.release();  // must not throw out of the destructor
    // The buffer element is given back even though one of the restoring steps raised.
    EXPECT_EQ(LM_Phapi::LiveElements(), live - 1);
    EXPECT_EQ(b.sock.peek(0x08, 2) & 0x110u, 0u);
    // The access time is restored as well, so the failing step did not end the sequence.
    EXPECT_EQ(b.host.calls, std::vector<std::string>{"access 0"});
    bool printed = false;
    // The line number can change, so the start and the end of the message are matched apart.
    for (const std::string& l : rig::debug_texts())
        if (l.find("Error at NANDAPI line ") == 0 && l.find(": Clear: SM busy fail") != std::string::npos)
            printed = true;
    EXPECT_TRUE(printed);
}

// The same restoring steps on demand, the object kept.
TEST(Destruction, RestoreOnDemandKeepsTheObject) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make(true);
    api->InitPins(pin(8), pin(166), pin(167), pin(165), pin(164));
    const uint32_t live = LM_Phapi::LiveElements();
    b.host.calls.clear();
    // Leaves switch data behind, so the zero read afterwards comes from the restoring steps.
    b.nand.poke(0x90, 4, 0xFF);
    api->RestoreHWDefaults();
    // The live count is unchanged: restoring on demand does not release the object.
    EXPECT_EQ(LM_Phapi::LiveElements(), live);
    EXPECT_EQ(b.sock.peek(0x08, 2) & 0x110u, 0u);
    EXPECT_EQ(b.nand.peek(0x90, 4), 0u);
    EXPECT_EQ(b.host.calls, std::vector<std::string>{"access 0"});
}

TEST(Destruction, StepsAfterARaisingStepStillRun) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make(true);
    api->InitPins(pin(8), pin(166), pin(167), pin(165), pin(164));
    // This time it is the host that raises, in the access-time step. The mode bit and the switch
    // data must still be cleared, and the error ends up as a debug line.
    b.host.raise_on_access_time = true;
    b.nand.poke(0x90, 4, 0xFF);  // switch data still set
    b.release();
    EXPECT_EQ(b.sock.peek(0x08, 2) & 0x100u, 0u);
    EXPECT_EQ(b.nand.peek(0x90, 4), 0u);
    EXPECT_TRUE(has_line(rig::debug_texts(), "Error at host line 1: access time refused"));
}

// ---------------------------------------------------------------- failure bytes and the fail status

TEST(FailStatus, TimeoutBytesRecordOnlyTheirFourDuts) {
    Bench b(0xF111, 4);
    NANDHardwareAPI* api = b.make();
    b.nand.stick(0x80, 0xFF, 0x40);  // DUT 2 timed out
    const uint8_t dut2 = api->SM_ProgData_GetResult();
    // Replaces the earlier stuck value, so DUT 2 no longer reports a timeout and the 0xFF comes
    // from bit 0 alone.
    b.nand.stick(0x80, 0xFF, 0x01);  // the state machine itself timed out
    const uint8_t all = api->SM_ProgData_GetResult();
    ASSERT_EQ(dut2, 0x44);
    ASSERT_EQ(all, 0xFF);

    theLM_Phapi.SocketFailStatusClear();
    // Passes the result byte on as the DUT mask. 0x44 has bits 2 and 6; bit 2 marks DUT 2 and bit
    // 6 lies beyond the four entries.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, dut2, 0x5003);
    for (int d = 0; d < 4; ++d) {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t a;
        theLM_Phapi.SocketFailStatusGet(d, op, a);
        // The other three entries must still be in the cleared state, with no operation and
        // address 0.
        EXPECT_EQ(op, d == 2 ? AlgorithmTypes::DEV_OP_PROGRAM : AlgorithmTypes::DEV_OP_NONE) << d;
        EXPECT_EQ(a, d == 2 ? 0x5003u : 0u) << d;
    }
    // 0xFF marks all four DUTs, and the entry of DUT 2 is overwritten with the newer operation and
    // address.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_VERIFY, all, 0x7001);
    for (int d = 0; d < 4; ++d) {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t a;
        theLM_Phapi.SocketFailStatusGet(d, op, a);
        EXPECT_EQ(op, AlgorithmTypes::DEV_OP_VERIFY) << d;
        EXPECT_EQ(a, 0x7001u) << d;
    }
    // The status belongs to the shared wrapper object, so it is cleared again for the cases that
    // follow.
    theLM_Phapi.SocketFailStatusClear();
    EXPECT_TRUE(has_line(rig::debug_texts(), "ProgData_GetResult: SM timeout"));
}
