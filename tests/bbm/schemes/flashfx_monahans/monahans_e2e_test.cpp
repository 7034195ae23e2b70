// The Monahans schemes and "Boot Rom" through whole jobs on four simulated
// sockets with different factory bad blocks: each socket's own relocation
// table in the last page of block 0, the image on the blocks an independent
// replacement mapping gives, the codes of the table page, the erased pages
// before it, and the sockets the scheme cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codes/Monahans_ECC.h"
#include "tests/bbm/schemes/flashfx_monahans/MonahansTestUtil.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using montest::Bytes;
using montest::Slice;

// DUT 0: 3 and one pool block; DUT 1: 5, 6; DUT 2: none; DUT 3: 2 and blocks near the top.
const jobrig::BadSets kFour = {{{3, 1020}, {5, 6}, {}, {2, 700, 1022, 1023}}};

// A linear search, so the list need not be sorted.
bool Listed(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// The replacement rule written out: listed block b takes the c-th good
// block counted down from top (or up from bottom), c = listed blocks <= b.
uint32_t Replacement(const std::vector<uint32_t>& bad, uint32_t b, uint32_t top, uint32_t bottom, bool down) {
    // The count includes b itself, so a listed block starts with c of at least 1. Calling this for
    // an unlisted block below all others would give c = 0, and the decrement would wrap instead of
    // ending the search.
    uint32_t c = 0;
    for (uint32_t x : bad) c += x <= b ? 1 : 0;
    if (down) {
        for (uint32_t x = top;; --x) {
            // The decrement happens only for good blocks, because && stops at a listed one. For
            // DUT 3 with {2, 700, 1022, 1023} and top 1023, block 2 has c = 1 and skips 1023 and
            // 1022 to reach 1021; block 700 has c = 2 and gets 1020.
            if (!Listed(bad, x) && --c == 0) return x;
        }
    }
    for (uint32_t x = bottom;; ++x) {
        if (!Listed(bad, x) && --c == 0) return x;
    }
}

// One parameter set for the job test, holding the scheme's settings together with the numbers
// expected from them. In each set marked is top - reserved + 1, the first block of the pool: 1023
// - 16 + 1 = 1008, or 999 - 10 + 1 = 990. A change to the reserve must therefore be made in
// settings, reserved and marked alike.
struct Scheme {
    uint32_t id;
    std::vector<std::string> settings;
    uint32_t reserved;
    uint32_t top;     // first search start
    uint32_t marked;  // the table reads 0xFFFF from here
    bool bch;         // boot-ROM parity, else the 6-byte codes
};

std::string Dut(int d) { return "DUT " + std::to_string(d); }

// Reads page 63 of block 0 back from the simulated chip and accounts for all of its 2112 bytes:
// the table, the image behind it, and the spare area with the scheme's codes.
void ExpectTablePage(Checks& c, const JobRun& run, const Scheme& s, int d) {
    const std::vector<uint32_t>& bad = kFour[d];
    const Bytes got = jobrig::ReadPage(run.devices.dut(d), 0, 63);
    const Bytes image = jobrig::ImagePage(run.image, 0, 63);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    // Every bad block is listed, but those from marked upwards read 0xFFFF in place of a
    // replacement. For DUT 3 with the pool at the top, 2 gives 1021, 700 gives 1020, and 1022 and
    // 1023 both give 0xFFFF.
    for (uint32_t b : bad) entries.push_back({b, b >= s.marked ? 0xFFFF : Replacement(bad, b, s.top, 0, true)});
    const Bytes table = montest::Table(s.reserved, entries);
    const uint32_t t = static_cast<uint32_t>(table.size());
    c.eq(ref::ToHex(Slice(got, 0, t)), ref::ToHex(table), Dut(d) + " table");
    c.expect(Slice(got, t, 2048 - t) == Slice(image, t, 2048 - t), Dut(d) + " main area after the table");
    // Boot-ROM parity occupies spare bytes 32 to 61, so the image must survive on both sides of
    // it. The parity is checked by testing the whole page as a codeword, not byte by byte.
    if (s.bch) {
        c.expect(Slice(got, 2048, 32) == Slice(image, 2048, 32), Dut(d) + " spare 0..31");
        c.expect(montest::BootRomCodeword(got), Dut(d) + " table page is no codeword");
        c.expect(Slice(got, 2110, 2) == Slice(image, 2110, 2), Dut(d) + " spare 62, 63");
        return;
    }
    // Four codes of six bytes fill spare 40 to 63 exactly, which leaves 0 to 39 to the image.
    c.expect(Slice(got, 2048, 40) == Slice(image, 2048, 40), Dut(d) + " spare 0..39");
    for (int j = 0; j < 4; ++j) {
        uint8_t e[6];
        // Computed from the bytes read back, table included: a code made before the table was put
        // into the page would not match in the first sector.
        ECC_Monahans_6BYTE(got.data() + 512 * j, e, 1);
        c.eq(ref::ToHex(Slice(got, 2048 + 40 + 6 * j, 6)), ref::ToHex(Bytes(e, e + 6)),
             Dut(d) + " sector code " + std::to_string(j));
    }
}

// Each parameter set runs as a whole job of its own; the suite below supplies the sets.
class MonahansJob : public ::testing::TestWithParam<Scheme> {};

TEST_P(MonahansJob, EachSocketCarriesItsOwnTable) {
    const Scheme s = GetParam();
    jobrig::Job job;
    job.scheme = s.id;
    job.settings = s.settings;
    job.factory_bad = kFour;
    // Only image blocks 0 to 7 are in the job. The low bad blocks of DUT 0, 1 and 3 fall inside
    // this range, while their replacements lie near the top of the chip or in the moved pool, far
    // outside it.
    job.blocks = {{0, 7}};
    // The checks run inside the job and collect their messages in c; RunJob returns them as text,
    // and an empty string means that all of them held.
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            ExpectTablePage(c, run, s, d);
            // Page 63 is left out because it holds the socket's table, already checked above, and
            // not the image.
            for (uint32_t p = 0; p < 63; ++p) {
                c.expect(jobrig::PageHolds(run.devices.dut(d), 0, p, jobrig::ImagePage(run.image, 0, p)),
                         Dut(d) + " block 0 page " + std::to_string(p));
            }
            // Starts at 1 since block 0 differs from the image in its last page.
            for (uint32_t k = 1; k < 8; ++k) {
                // Each socket has its own mapping: on DUT 1 with top 1023, block 5 goes to 1023
                // and 6 to 1022, while DUT 2 keeps every block in place.
                const uint32_t phys = Listed(kFour[d], k) ? Replacement(kFour[d], k, s.top, 0, true) : k;
                jobrig::ExpectBlock(c, run, d, k, phys);
            }
            // Covers the high bad blocks too, such as 1020 on DUT 0, which a replacement search
            // that failed to skip bad pool blocks might use.
            for (uint32_t b : kFour[d]) c.expect(jobrig::Untouched(run.devices.dut(d), b), Dut(d) + " bad block touched");
        }
    });
    EXPECT_EQ(failures, "");
}

// Scheme 225 has no "Spare area" setting here because it writes its parity without one. The index
// is part of the test name since id 108 occurs twice and gtest requires unique names.
INSTANTIATE_TEST_SUITE_P(
    Schemes, MonahansJob,
    ::testing::Values(Scheme{108, {"MON: Number of Reserved blocks=16", "Spare area=1"}, 16, 1023, 1008, false},
                      Scheme{248, {"MON: Number of Reserved blocks=16", "Spare area=1"}, 16, 1023, 1008, true},
                      Scheme{225, {"RBA area: Number of blocks=10"}, 10, 1023, 1014, true},
                      // A moved pool 990..999 (and the top 16 blocks deselected).
                      Scheme{108, {"MON: Number of Reserved blocks=10", "MON: Next Block of Reserved Area=1000", "Spare area=1"},
                             10, 999, 990, false}),
    [](const ::testing::TestParamInfo<Scheme>& i) { return "Id" + std::to_string(i.param.id) + "_" + std::to_string(i.index); });

TEST(MonahansJobs, ForcedFillLeavesPages40To62OfBlock0Erased) {
    jobrig::Job job;
    job.scheme = 108;
    // The value 1 switches the filling on. "Spare area" is not set, so this job is about which
    // pages are written, not about codes.
    job.settings = {"MON: Number of Reserved blocks=16", "MON: Force filling FF to reserved bad block tables=1"};
    job.factory_bad = kFour;
    job.blocks = {{0, 1}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            for (uint32_t p = 0; p < 63; ++p) {
                // Page 63 holds the table; the 23 pages before it, 40 to 62, must stay erased
                // although the image has data for them, and pages 0 to 39 are programmed as usual.
                const bool ok = p >= 40 ? jobrig::PageErased(run.devices.dut(d), 0, p)
                                        : jobrig::PageHolds(run.devices.dut(d), 0, p, jobrig::ImagePage(run.image, 0, p));
                c.expect(ok, Dut(d) + " block 0 page " + std::to_string(p));
            }
            // Looks only at the two head bytes, which is enough to show that the filling did not
            // suppress the table page itself.
            c.eq(ref::ToHex(Slice(jobrig::ReadPage(run.devices.dut(d), 0, 63), 0, 2)), std::string("4E 52"), Dut(d) + " table");
        }
    });
    EXPECT_EQ(failures, "");
}

TEST(MonahansJobs, ASocketBeyondTheReserveIsLeftOutAndTheOthersFinish) {
    jobrig::Job job;
    job.scheme = 248;
    // The reserve of two is met by DUT 0 with one bad block and exceeded by DUT 2 with three.
    job.settings = {"MON: Number of Reserved blocks=2", "Spare area=1"};
    job.factory_bad = {{{3}, {}, {4, 5, 6}, {}}};
    job.blocks = {{0, 7}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.expect(jobrig::LogHas(run.report, "Found too many bad blocks: 3, on DUT2, max allowed is 2 \n"), "event-log line");
        // The report carries operation 6, mask 0x4 for DUT 2, address 0 and data 1. It is the only
        // one: leaving a socket out must cause no further failures in program or verify.
        c.eq(jobrig::MiscompareText(run.report), std::string("(6, 0x4, 0x0, 0x1) "), "failure reports");
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        // Blocks 0 to 7 of the excluded socket are neither erased nor written, its good ones
        // included.
        for (uint32_t b = 0; b < 8; ++b) c.expect(jobrig::Untouched(run.devices.dut(2), b), "DUT 2 block touched");
        for (int d : {0, 1, 3}) {
            c.expect(montest::BootRomCodeword(jobrig::ReadPage(run.devices.dut(d), 0, 63)), Dut(d) + " table page");
            // Among the remaining sockets only DUT 0 has a bad block in the job, and 3 moves to
            // the top pool block 1023.
            for (uint32_t k = 1; k < 8; ++k) jobrig::ExpectBlock(c, run, d, k, d == 0 && k == 3 ? 1023 : k);
        }
    });
    EXPECT_EQ(failures, "");
}

TEST(MonahansJobs, AHostAnswerNoEndsThePowerUp) {
    jobrig::Job job;
    job.scheme = 108;
    job.settings = {"MON: Number of Reserved blocks=0"};
    job.factory_bad = {{{7}, {}, {}, {}}};
    // A single socket with one bad block against a reserve of zero: no socket is left to carry on
    // with, unlike in the four-socket job above.
    job.configure = [](host::HostConfig& cfg) { cfg.sockets = 0x1; };
    // The job is meant to end in an error, so a run that is not clean must not count as a failure
    // by itself.
    job.expect_clean = false;
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        // The log numbers sockets in reverse: index 0 appears as DUT4 here, and index 2 as DUT2 in
        // the job above.
        c.expect(jobrig::LogHas(run.report, "Found too many bad blocks: 1, on DUT4, max allowed is 0 \n"), "event-log line");
        c.eq(jobrig::OpText(run.report, "powerup"),
             std::string("error 553 unexpected number or position of bad blocks see eventlog"), "power-up");
        // The job must stop at power-up, before a single page is programmed.
        c.eq(run.devices.dut(0).counters().programs, uint64_t{0}, "programs");
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
