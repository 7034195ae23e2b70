// The demo job: a full program job on four simulated sockets with a few
// factory bad blocks each, an embedded deterministic image and the plain skip
// scheme; its outputs go under a folder it names.
#include "tools/nandhost/Demo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "core/include/SchemeRegistry.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "platform/ose/shell.h"
#include "tools/nandhost/Commands.h"

namespace nandhost {

namespace {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
// 2112 * 64 = 135168 bytes per block, so the 48-block image takes 6488064 bytes.
constexpr uint32_t kBlockBytes = kPageBytes * kPages;
constexpr uint32_t kImageBlocks = 48;
// Each DUT needs at least 48 good blocks within this selection. The worst case is DUT 2 with three
// bad blocks, where the last image block lands on block 50.
constexpr uint32_t kSelectedBlocks = 64;  // image blocks plus room for the skipped ones

// Indexed by DUT. The same table feeds the simulated devices, the expected layout in kth_good and
// the printed list, so a change here keeps all three in step.
const std::vector<uint32_t> kFactoryBad[4] = {{3, 17}, {9}, {5, 6, 40}, {}};

// An empty dir asks for a fresh temporary folder, whose path is passed back through dir. A given
// path is created if absent, but its parent must exist.
bool make_out_dir(std::string& dir, std::string& error) {
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nandhost-demo-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so dir may be taken from templ
        // only after the call succeeds.
        if (!mkdtemp(templ.data())) {
            error = "cannot create a temporary folder: " + std::string(std::strerror(errno));
            return false;
        }
        dir = templ;
        return true;
    }
    // EEXIST is accepted here even when the existing entry is a plain file; out_dir_usable, called
    // next, tells the two apart.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = dir + ": cannot create folder: " + std::strerror(errno);
        return false;
    }
    return true;
}

// The outputs cannot go under something that is not a folder.
bool out_dir_usable(const std::string& dir, std::string& error) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted.
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = "cannot write " + dir + ": not a folder";
    return false;
}

// Deterministic page data; the spare's mark byte stays 0xFF so no image page
// looks like a bad-block mark.
std::vector<uint8_t> demo_image() {
    std::vector<uint8_t> img(size_t{kImageBlocks} * kBlockBytes);
    // The state must start non-zero: shifts and XORs of zero would give zero forever. Each step
    // stores only the low byte of the 32-bit state.
    uint32_t x = 0x2545F491u;
    for (size_t i = 0; i < img.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        img[i] = static_cast<uint8_t>(x);
    }
    // Runs after the fill, which would otherwise overwrite the marks. The offset is relative to
    // each page, so page 1 has its mark at 2112 + 2048 = 4160.
    for (size_t p = 0; p < img.size() / kPageBytes; ++p) img[p * kPageBytes + 2048] = 0xFF;
    return img;
}

bool is_bad(int dut, uint32_t block) {
    for (uint32_t b : kFactoryBad[dut])
        if (b == block) return true;
    return false;
}

// Logical block k of the image on a socket lands on its k-th good block.
uint32_t kth_good(int dut, uint32_t k) {
    // On DUT 0, with block 3 bad, k = 3 counts down over blocks 0, 1 and 2, skips 3 and returns 4.
    // The test reads k before decrementing it, so k = 0 returns the first good block. Nothing
    // bounds the search by device size; the caller keeps k below kImageBlocks.
    uint32_t b = 0;
    for (;; ++b) {
        if (is_bad(dut, b)) continue;
        if (k-- == 0) return b;
    }
}

// Pages of the image that a socket's device does not hold where the skip
// layout puts them.
uint32_t mismatching_pages(nand::Device& dev, int dut, const std::vector<uint8_t>& img) {
    std::vector<uint8_t> page(kPageBytes);
    uint32_t bad = 0;
    for (uint32_t k = 0; k < kImageBlocks; ++k) {
        const uint32_t phys = kth_good(dut, k);
        for (uint32_t p = 0; p < kPages; ++p) {
            dev.read_page(phys, p, page.data());
            // Compares the whole page, spare bytes included. For k = 3, page 1 on DUT 0, physical
            // block 4 is checked against image offset 3 * 135168 + 2112 = 407616.
            if (std::memcmp(page.data(), img.data() + size_t{k} * kBlockBytes + size_t{p} * kPageBytes, kPageBytes))
                ++bad;
        }
    }
    return bad;
}

std::string list(const std::vector<uint32_t>& v) {
    if (v.empty()) return "none";
    std::string s;
    for (uint32_t b : v) s += (s.empty() ? "" : ", ") + std::to_string(b);
    return s;
}

}  // namespace

// Drives JobRunner directly instead of using run_job, because the simulated devices must still be
// reachable after the job for the read-back. An output folder that cannot be created gives status
// 2, and a path that is not a folder gives 1; both end before the job starts.
int demo_command(const std::string& out_dir) {
    std::string dir = out_dir;
    std::string error;
    if (!make_out_dir(dir, error)) {
        std::cerr << "nandhost: " << error << "\n";
        return 2;
    }
    if (!out_dir_usable(dir, error)) {
        std::cerr << "nandhost: " << error << "\n";
        return 1;
    }
    std::cout << "nandhost demo: outputs in " << dir << "\n";

    const std::vector<uint8_t> image = demo_image();
    host::HostConfig cfg;
    cfg.ops = host::default_ops();
    cfg.set_options = {std::string(kSchemeSettingName) + "=1"};
    cfg.image_bytes = image;
    cfg.fpga_kind = "accelerated";
    cfg.fpga_version = 0;
    // The range includes both ends, so it covers blocks 0 to 63. Erasing the same range covers
    // every block the skip layout can reach.
    cfg.blocks = std::vector<host::BlockRange>{{0, kSelectedBlocks - 1}};
    cfg.erase_blocks = cfg.blocks;
    // DUT 3 has no bad blocks and so gets no entry.
    for (int d = 0; d < 4; ++d)
        if (!kFactoryBad[d].empty()) cfg.factory_bad.push_back({d, kFactoryBad[d]});
    cfg.log_file = dir + "/eventlog.txt";

    // Declared before the runner so that it is destroyed after it, and kept alive because last()
    // is used below to reach the devices.
    host::SimPlatformFactory hardware;
    host::JobRunner runner(cfg, &hardware);
    runner.set_scheme_namer([](uint32_t id) {
        const char* n = lm_scheme_name(id);
        return std::string(n ? n : "");
    });
    host::JobReport r = runner.run();
    int status = r.exit_status;

    for (const auto& e : r.output_errors) std::cerr << "nandhost: " << e << "\n";
    std::string werr;
    // Both texts are built before either file is written, and a failed write does not stop the
    // other one.
    for (const auto& out : {std::make_pair(dir + "/report.json", host::report_json(r)),
                            std::make_pair(dir + "/debug.log", ose::debug_raw())}) {
        if (write_text(out.first, out.second, werr)) continue;
        std::cerr << "nandhost: " << werr << "\n";
        if (status == 0) status = 1;
    }

    std::cout << "  scheme: " << (r.has_scheme ? r.scheme_name : "none") << ", image " << kImageBlocks
              << " blocks, blocks 0-" << kSelectedBlocks - 1 << " selected, accelerated FPGA\n";
    for (const auto& op : r.operations) {
        std::cout << "  " << op.name << ": "
                  << (op.has_error ? "error " + std::to_string(op.error.code) + " " + op.error.text
                                   : (op.passed ? "pass" : "fail, result " + std::to_string(op.result)))
                  << "\n";
    }
    host::SimPlatform* sim = hardware.last();
    for (const auto& s : r.sockets) {
        std::cout << "  socket " << 4 - s.dut << " (DUT " << s.dut << "): " << s.verdict
                  << ", factory bad blocks " << list(kFactoryBad[s.dut]);
        // Sockets without a device have nothing to read back. For the rest, the contents are
        // compared with the layout computed here, separately from the job's own verify operation.
        if (sim && s.populated) {
            nand::Device& dev = sim->devices().dut(s.dut);
            const uint32_t wrong = mismatching_pages(dev, s.dut, image);
            std::cout << ", " << dev.counters().programs << " pages programmed, image "
                      << (wrong == 0 ? "found intact through the skip layout"
                                     : std::to_string(wrong) + " pages differ from the skip layout");
        }
        std::cout << "\n";
    }
    for (const auto& m : r.messages)
        if (std::find(r.output_errors.begin(), r.output_errors.end(), m) == r.output_errors.end())
            std::cout << "  note: " << m << "\n";
    std::cout << "  report: " << dir << "/report.json, event log: " << dir << "/eventlog.txt\n";
    std::cout << "nandhost demo: " << (status == 0 ? "pass" : "FAIL") << "\n";
    return status;
}

}  // namespace nandhost
