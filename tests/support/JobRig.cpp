/*
 * Turns a Job into a host configuration, runs it in a forked child and returns what went wrong as
 * text. RunJob puts the test's device changes in through a factory around the simulated platform,
 * runs the job, checks that it ended clean and then calls verify. Report, host and devices live in
 * the child, so verify must look at them there; the parent gets just the string. The other helpers
 * work out the expected pages and placements, compare them with the devices, or search the report.
 */
#include "tests/support/JobRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "core/include/SchemeRegistry.h"
#include "platform/host/SimPlatform.h"
#include "platform/ose/shell.h"
#include "tests/support/ForkChild.h"

namespace jobrig {

namespace {

// The simulated hardware of the job, with the test's changes to the devices
// made once they are built and before the module sees them.
class PreparedFactory : public host::PlatformFactory {
public:
    // Keeps a reference to the callable, not a copy, so the callable must outlive the factory;
    // RunJob passes a member of its Job, which does.
    explicit PreparedFactory(const std::function<void(nand::NandArray&)>& prep) : prep_(prep) {}
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs& out) override {
        std::unique_ptr<host::PlatformModel> m = inner_.build(cfg, out);
        if (prep_ && inner_.last()) prep_(inner_.last()->devices());
        return m;
    }
    host::SimPlatform* last() const { return inner_.last(); }

private:
    host::SimPlatformFactory inner_;
    const std::function<void(nand::NandArray&)>& prep_;
};

}  // namespace

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// A xorshift generator with a fixed seed gives one byte per step and runs on across pages and
// blocks, so the same block count gives the same image each time.
std::vector<uint8_t> PatternImage(uint32_t blocks) {
    std::vector<uint8_t> img(size_t{blocks} * kBlockBytes);
    uint32_t x = 0x9E3779B9u;
    for (size_t i = 0; i < img.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        img[i] = static_cast<uint8_t>(x);
    }
    // Overwrites bytes 2048 to 2063 of each page after the fill; spare bytes 16 to 63 keep their
    // pattern.
    for (size_t p = 0; p < img.size() / kPageBytes; ++p) std::memset(&img[p * kPageBytes + kMainBytes], 0xFF, 16);
    return img;
}

// Walks up from block 0 and counts the blocks not in the list. With bad {0, 5}, k = 0 gives 1 and
// k = 4 gives 6, as the good blocks are 1, 2, 3, 4, 6. The device size is not considered, so the
// caller keeps k within the good blocks.
uint32_t KthGood(const std::vector<uint32_t>& bad, uint32_t k) {
    for (uint32_t b = 0, good = 0;; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        if (good == k) return b;
        ++good;
    }
}

std::vector<uint8_t> ImagePage(const std::vector<uint8_t>& image, uint32_t block, uint32_t page) {
    std::vector<uint8_t> p(kPageBytes, 0xFF);
    const size_t at = size_t{block} * kBlockBytes + size_t{page} * kPageBytes;
    // With a 16-block image, block 16 page 0 starts at 2162688, which is the image's size, so
    // nothing is copied and the page stays 0xFF.
    if (at + kPageBytes <= image.size()) std::memcpy(p.data(), &image[at], kPageBytes);
    return p;
}

std::vector<uint8_t> ReadPage(const nand::Device& d, uint32_t block, uint32_t page) {
    std::vector<uint8_t> got(kPageBytes);
    d.read_page(block, page, got.data());
    return got;
}

bool PageHolds(const nand::Device& d, uint32_t block, uint32_t page, const std::vector<uint8_t>& want) {
    return ReadPage(d, block, page) == want;
}

// The program count is needed as well as the contents: a page programmed with all 0xFF reads the
// same as an erased one.
bool PageErased(const nand::Device& d, uint32_t block, uint32_t page) {
    return d.program_count(block, page) == 0 && PageHolds(d, block, page, std::vector<uint8_t>(kPageBytes, 0xFF));
}

bool BlockErased(const nand::Device& d, uint32_t block) {
    for (uint32_t p = 0; p < kPages; ++p)
        if (!PageErased(d, block, p)) return false;
    return true;
}

// Reads the expected data by logical block and the device by physical block. The wrong pages are
// gathered into one message per block, with the first wrong page, instead of up to 64 messages.
void ExpectBlock(Checks& c, const JobRun& run, int dut, uint32_t logical, uint32_t phys,
                 const std::function<bool(uint32_t)>& left_out) {
    const nand::Device& d = run.devices.dut(dut);
    // kPages is no valid page number and stands for no wrong page found yet.
    uint32_t wrong = 0, first = kPages;
    for (uint32_t p = 0; p < kPages; ++p) {
        const bool out = left_out && left_out(p);
        const bool ok = out ? PageErased(d, phys, p) : PageHolds(d, phys, p, ImagePage(run.image, logical, p));
        if (!ok) {
            ++wrong;
            if (first == kPages) first = p;
        }
    }
    c.expect(wrong == 0, "DUT " + std::to_string(dut) + ": logical block " + std::to_string(logical) +
                             " on physical " + std::to_string(phys) + ": " + std::to_string(wrong) +
                             " pages wrong, first page " + std::to_string(first));
}

bool Untouched(const nand::Device& d, uint32_t block) {
    if (d.erase_count(block) != 0) return false;
    for (uint32_t p = 0; p < kPages; ++p)
        if (d.program_count(block, p) != 0) return false;
    return true;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "jobrig-XXXXXX").string();
    // mkdtemp replaces the X characters in tmpl itself, so tmpl holds the real folder name
    // afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool LogHas(const host::JobReport& r, const std::string& part) { return LogCount(r, part) > 0; }

// Counts log lines, not occurrences: a line that holds the text twice adds 1.
int LogCount(const host::JobReport& r, const std::string& part) {
    int n = 0;
    for (const std::string& l : r.event_log)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

// Gives the first operation of that name, or null. The pointer leads into the report and is valid
// only as long as the report is.
const host::OperationRecord* FindOp(const host::JobReport& r, const std::string& name) {
    for (const host::OperationRecord& o : r.operations)
        if (o.name == name) return &o;
    return nullptr;
}

std::string OpText(const host::JobReport& r, const std::string& name) {
    const host::OperationRecord* o = FindOp(r, name);
    if (!o) return "not run";
    // An error is looked at before the pass flag, so an operation that raised one is shown by its
    // code and text, not as a plain fail.
    if (o->has_error) return "error " + std::to_string(o->error.code) + " " + o->error.text;
    return o->passed ? "pass" : "fail " + std::to_string(o->result);
}

std::string MiscompareText(const host::JobReport& r) {
    std::string t;
    for (const auto& m : r.miscompares)
        t += "(" + std::to_string(m.op) + ", " + Hex(m.mask) + ", " + Hex(m.address) + ", " + Hex(m.data) + ") ";
    return t.empty() ? "none" : t;
}

std::vector<host::MisComparePolicy::Record> ReportsFor(const host::JobReport& r, int dut) {
    std::vector<host::MisComparePolicy::Record> out;
    for (const auto& m : r.miscompares)
        if ((m.mask >> dut) & 1u) out.push_back(m);
    return out;
}

// Offsets count from the start of the main area, so spare byte 0 is 2048. Each must be below
// kPageBytes, as it indexes the page directly.
void WriteMark(nand::Device& d, uint32_t block, const std::vector<uint32_t>& bytes, uint8_t value) {
    std::vector<uint8_t> page(kPageBytes, 0xFF);
    for (uint32_t b : bytes) page[b] = value;
    for (uint32_t p : {0u, 1u}) d.write_page_raw(block, p, page.data());
}

std::string RunJob(const Job& job, const std::function<void(const JobRun&, Checks&)>& verify) {
    // The body works on the child's copy of memory, so variables that verify or the hooks change
    // keep their old values in the parent.
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        std::vector<uint8_t> given = job.image ? *job.image : PatternImage(job.pattern_blocks);
        // Shapes the rig's own copy, leaving the Job as it was. The same bytes go to the host and
        // to JobRun, so ExpectBlock compares with what the job was really given.
        if (job.shape_image) job.shape_image(given);

        host::HostConfig cfg;
        cfg.ops = job.ops;
        std::string text = std::string(kSchemeSettingName) + "=" + std::to_string(job.scheme) + "\n";
        for (const std::string& s : job.settings) text += s + "\n";
        cfg.settings_text = text;
        cfg.image_bytes = given;
        cfg.fpga_kind = job.fpga_kind;
        cfg.blocks = job.blocks;
        cfg.erase_blocks = job.erase_blocks ? *job.erase_blocks : job.blocks;
        for (int d = 0; d < 4; ++d)
            if (!job.factory_bad[d].empty()) cfg.factory_bad.push_back({d, job.factory_bad[d]});
        cfg.miscompare = job.miscompare;
        // Runs after every field above is set, so it can override any of them.
        if (job.configure) job.configure(cfg);

        PreparedFactory factory(job.devices);
        host::JobRunner runner(cfg, &factory);
        runner.set_scheme_namer([](uint32_t id) {
            // A std::string must not be built from a null pointer, so an id without a name becomes
            // the empty string.
            const char* n = lm_scheme_name(id);
            return std::string(n ? n : "");
        });
        if (job.after_op) {
            runner.set_after_operation([&](const host::OperationRecord& rec, host::ReplacementHost& h) {
                // The devices are looked up at each call, not when the hook is set, because the
                // platform may not be built yet.
                if (factory.last()) job.after_op(rec, h, factory.last()->devices());
            });
        }
        const host::JobReport r = runner.run();

        Checks c;
        if (!job.expect_clean) {
            // JobRun holds a reference to the devices, so without a platform verify cannot be
            // called and the job fails here.
            if (!factory.last()) return c.text() + "no simulated hardware\n";
            const JobRun run{r, *runner.host(), factory.last()->devices(), given, ose::debug_raw()};
            if (verify) verify(run, c);
            return c.text();
        }
        c.expect(r.handshake_ok, "handshake");
        c.expect(r.destruction_answered, "destruction answered");
        c.eq(r.module_buffer_live, 0u, "module buffer elements left");
        c.eq(r.leaked_bytes, uint64_t{0}, "host memory left");
        for (const std::string& m : r.messages) c.expect(false, "message: " + m);
        for (const std::string& u : r.usage_errors) c.expect(false, "usage: " + u);
        // Returns the failures gathered so far as well, since a failed handshake or a message may
        // explain why there is no platform.
        if (!factory.last()) return c.text() + "no simulated hardware\n";
        nand::NandArray& devices = factory.last()->devices();
        c.eq(devices.diag().counted(), uint64_t{0},
             "counted device diagnostics " + devices.diag().counted_text().substr(0, 600));
        for (const auto& e : runner.host()->diagnostics().entries())
            c.expect(!e.fails_job, "host diagnostic: " + e.text);

        const JobRun run{r, *runner.host(), devices, given, ose::debug_raw()};
        if (verify) verify(run, c);
        std::string out = c.text();
        // For looking into a job by hand: E2E_DUMP=1 adds the job's record to a failure.
        if (!out.empty() && std::getenv("E2E_DUMP")) {
            for (const host::OperationRecord& o : r.operations) out += "op: " + o.name + " " + OpText(r, o.name) + "\n";
            for (const std::string& l : r.event_log) out += "log: " + l + "\n";
            out += "miscompares: " + MiscompareText(r) + "\n";
            // A value that starts with 2 also adds the module's debug print.
            if (std::getenv("E2E_DUMP")[0] == '2') out += run.debug;
        }
        return out;
    });
    // The leading text keeps the result from being empty when a child crashed or timed out before
    // it could report, so a comparison with "" still fails.
    if (!forkchild::Succeeded(res)) return "child: " + res.describe() + "\n" + res.report;
    return res.report;
}

}  // namespace jobrig
