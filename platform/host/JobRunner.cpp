/*
 * Runs one whole job against the algorithm module: checks the request, sets up clock, board, host
 * and controller model, obtains the algorithm by a signal exchange, calls the listed operations in
 * order and gathers the findings in a JobReport. JobRunner::run drives the steps in a fixed order,
 * with the module's destruction before the after-job checks and these before the output files. The
 * steps share flags on the runner, such as stopped_by_usage_ and host_side_failure_, and the end
 * of run weighs them into the exit status. Module state lasts as long as the process, so once a
 * module start has been tried a second job is refused.
 */
#include "platform/host/JobRunner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "core/include/ByteOrder.h"
#include "core/include/FlashAlg.h"
#include "core/include/FlashAlg64.h"
#include "core/include/SchemeRegistry.h"
#include "core/include/LoadModule.h"
#include "core/include/QSAlgorithm.h"
#include "platform/board/board.h"
#include "platform/host/HostResources.h"
#include "platform/ose/shell.h"

namespace host {

namespace {

constexpr SIGSELECT kProgApiPtrSig = 3;
constexpr SIGSELECT kAlgDestructSig = 4;

// Module-wide state lives from static initialisation to process exit.
std::atomic<bool> g_job_ran{false};

bool needs_powerup(const std::string& op) {
    return op == "idcheck" || op == "erase" || op == "blankcheck" || op == "program" || op == "verify" ||
           op == "read" || op == "protect";
}

// A module text as one line: its trailing line ends dropped, inner ones blanks.
std::string one_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The top bit of the type word is ignored, so 0x80000005 counts as type 5. The types listed are
// driven window by window through AlgImagePaging.
bool is_paging_type(uint32_t type_word) {
    const uint32_t t = type_word & 0x7FFFFFFFu;
    return t == 5 || t == 6 || t == 8 || t == 9;
}

}  // namespace

const std::vector<std::string>& known_ops() {
    static const std::vector<std::string> ops = {"initialize", "powerup", "idcheck", "erase", "blankcheck",
                                                 "program",    "verify",  "read",    "protect", "powerdown"};
    return ops;
}

// Walks the list once while tracking the power state the operations would leave, so a bad order is
// refused before any hardware is set up. For initialize, powerup, erase, powerdown, read it stops
// at read. An empty list passes.
bool check_op_list(const std::vector<std::string>& ops, std::string* error) {
    bool powered = false;
    bool powered_down = false;
    for (size_t i = 0; i < ops.size(); ++i) {
        const std::string& op = ops[i];
        const auto& known = known_ops();
        if (std::find(known.begin(), known.end(), op) == known.end()) {
            *error = "unknown operation \"" + op + "\"";
            return false;
        }
        if (i == 0 && op != "initialize") {
            *error = "operation \"" + op + "\" listed before \"initialize\"";
            return false;
        }
        if (op == "powerup") powered = true;
        if ((needs_powerup(op) || op == "powerdown") && !powered) {
            // powered_down only selects the wording: it tells devices switched off again from
            // devices that were never powered.
            if (powered_down)
                *error = "operation \"" + op + "\" comes after \"powerdown\" with no \"powerup\" between: the "
                         "devices are not powered";
            else if (op == "powerdown")
                *error = "operation \"powerdown\" without an earlier \"powerup\"";
            else
                *error = "operation \"" + op + "\" needs an earlier \"powerup\"";
            return false;
        }
        if (op == "powerdown") {
            powered = false;
            powered_down = true;
        }
    }
    return true;
}

// One algorithm object seen through its interfaces. The pointers are not owned here; the module is
// asked by signal to destroy the object. A null paging makes run_one call the flash interface
// directly, without windows.
struct JobRunner::Algorithm {
    QSAlgorithm* qs = nullptr;
    FlashAlg* flash = nullptr;
    AlgImagePaging* paging = nullptr;
};

JobRunner::JobRunner(HostConfig cfg, PlatformFactory* factory) : cfg_(std::move(cfg)), factory_(factory) {}

JobRunner::~JobRunner() {
    // The model and the fallback regions take themselves out of the map.
    model_.reset();
    nand_regs_.reset();
    socket_page_.reset();
}

void JobRunner::fail_usage(JobReport& r, const std::string& msg) {
    // check_host_usage hands over the host's whole error list after each operation, so texts
    // already recorded must be dropped here.
    if (std::find(r.usage_errors.begin(), r.usage_errors.end(), msg) == r.usage_errors.end())
        r.usage_errors.push_back(msg);
}

void JobRunner::check_host_usage(JobReport& r) {
    if (!host_) return;
    for (const std::string& m : host_->usage_errors()) {
        fail_usage(r, m);
        stopped_by_usage_ = true;
    }
}

// Returns false with a usage error recorded, which run turns into exit status 2. The checks that
// need no host come before the clock, the board and the host are touched; only the factory can
// still refuse the request after that.
bool JobRunner::build_platform(JobReport& r) {
    std::string err;
    if (!check_op_list(cfg_.ops, &err)) {
        fail_usage(r, err);
        return false;
    }
    Settings settings;
    try {
        // The sources are applied in a fixed order: the file, the inline text, then the single
        // options.
        if (!cfg_.settings_file.empty()) settings.load_file(cfg_.settings_file);
        if (!cfg_.settings_text.empty()) settings.load_text(cfg_.settings_text, cfg_.settings_name);
        for (const std::string& s : cfg_.set_options) settings.apply_set(s);
    } catch (const SettingsError& e) {
        fail_usage(r, e.what());
        return false;
    }
    std::vector<uint8_t> image;
    bool image_given = false;
    if (!load_image_bytes(cfg_, &image, &image_given, &err)) {
        fail_usage(r, err);
        return false;
    }
    const board::Profile* profile = board::profile_by_name(cfg_.board_profile.c_str());
    if (profile == nullptr) {
        fail_usage(r, "unknown board profile \"" + cfg_.board_profile + "\"");
        return false;
    }

    uint16_t version = 0;
    uint8_t revision = 0;
    // The preset is looked up even when the request names a version, so that an unknown kind is
    // refused in either case.
    if (!fpga_preset(cfg_.fpga_kind, &version, &revision)) {
        fail_usage(r, "unknown FPGA kind \"" + cfg_.fpga_kind + "\"");
        return false;
    }
    // The models and the host see the version in effect.
    if (cfg_.fpga_version == 0) {
        // The revision is replaced only together with the version: a request with its own version
        // keeps its own revision, even if that is 0.
        cfg_.fpga_version = version;
        cfg_.fpga_revision = revision;
    }

    ose::vclock_set(cfg_.start_ns);
    start_ns_ = cfg_.start_ns;
    board::install(*profile);
    host_.reset(new ReplacementHost(cfg_, std::move(settings)));
    if (image_given) host_->load_image(image);
    if (factory_) {
        // A bad fault spec or device folder is the operator's mistake.
        try {
            model_ = factory_->build(cfg_, *host_);
        } catch (const std::exception& e) {
            fail_usage(r, e.what());
            return false;
        }
    }
    if (!model_) {
        // No controller model: plain registers where the module's wrapper
        // reads and writes, with the version the request names.
        socket_page_.reset(new bus::MemRegion(kSocketCtrlBytes));
        nand_regs_.reset(new bus::MemRegion(kNandRegsBytes));
        bus::the_map().map(bus::BusAddr(kSocketCtrlBase), kSocketCtrlBytes, *socket_page_);
        bus::the_map().map(bus::BusAddr(kNandBlockBase), kNandRegsBytes, *nand_regs_);
        // The version fills the low 16 bits and the revision the top byte: version 0x0102 with
        // revision 3 gives 0x03000102. The regions have to be mapped first, because the write goes
        // through the bus map.
        bus::poke(bus::BusAddr(kReg12Addr), 4,
                  uint32_t{cfg_.fpga_version} | (uint32_t{cfg_.fpga_revision} << 24));
    } else {
        host_->attach_model(model_.get());
    }
    host_->start_job();
    return true;
}

QSAlgorithm* JobRunner::handshake(JobReport& r, PROCESS lm) {
    SIGNAL* sig = alloc(8, kProgApiPtrSig);
    // The word carries the address of the ProgAPI base, which need not equal the address of the
    // host object; without the cast the wrong address could be sent.
    store_be32(sig_bytes(sig) + 4, ptr_to_word(static_cast<ProgAPI*>(host_.get())));
    send(&sig, lm);
    static const SIGSELECT kSel[] = {1, kProgApiPtrSig};
    SIGNAL* answer = ose::wait_answer_or_idle(kSel, lm);
    QSAlgorithm* qs = nullptr;
    if (answer) {
        // Size and signal number are checked before the second word is taken as a pointer. A
        // missing, malformed or null answer ends the same way, with qs null and the message below.
        if (sigsize(&answer) == 8 && load_be32(sig_bytes(answer)) == kProgApiPtrSig)
            qs = static_cast<QSAlgorithm*>(word_to_ptr(load_be32(sig_bytes(answer) + 4)));
        free_buf(&answer);
    }
    if (!qs) r.messages.push_back("handshake: no algorithm");
    return qs;
}

// Calls the operation once for each window over the selected blocks and returns the first nonzero
// result, or 0 when all windows went through.
int32_t present_windows(ReplacementHost& h, const HostConfig& cfg, const std::string& op,
                        const std::function<int32_t(ImagePageInfo&)>& call) {
    const bool read = op == "read";
    std::vector<bool> sel = h.selection().group_bits(1);
    // The device may have more blocks than the image; cutting the selection here keeps the windows
    // inside the image buffer.
    if (sel.size() > h.image().blocks()) sel.resize(h.image().blocks());
    std::vector<WindowRange> windows = compute_windows(sel, cfg.window_blocks);
    if (windows.empty()) {
        // With nothing selected, program is still called once with an empty window, while verify
        // and read count as done without a call.
        if (op != "program") return 0;
        windows.push_back(WindowRange{0, 0});
    }
    if (read) h.choose_read_dut();
    for (size_t i = 0; i < windows.size(); ++i) {
        const WindowRange& w = windows[i];
        h.set_window_index(static_cast<uint32_t>(i));
        ImagePageInfo info = h.image().window(w, read);
        if (cfg.stream && !read) {
            // The stream holds the selected blocks only.
            uint64_t pos = 0;
            // The stream skips unselected blocks, so the position counts just the selected ones
            // before the window. With 0x20000-byte blocks and blocks 2 and 5 selected, a window
            // starting at block 5 gets position 0x20000.
            for (uint32_t b = 0; b < w.start && b < sel.size(); ++b)
                if (sel[b]) pos += cfg.block_bytes;
            info.data_kind = kDataKindStream;
            info.img_offset_hi = static_cast<uint32_t>(pos >> 32);
            info.img_offset_lo = static_cast<uint32_t>(pos);
        }
        // Reads are exempt because their window lies in the read-out buffer, which the module is
        // meant to fill. An empty window has no bytes to compare.
        const bool check = cfg.check_windows && !read && w.count != 0;
        const uint32_t before = check ? h.image().window_crc(w) : 0;
        // Checked also when the call raised.
        struct CrcCheck {
            ReplacementHost& h;
            WindowRange w;
            bool on;
            uint32_t before;
            ~CrcCheck() {
                if (on && h.image().window_crc(w) != before)
                    h.diagnostics().add("module wrote into the image window", true);
            }
        } crc_check{h, w, check, before};
        const int32_t res = call(info);
        // Later windows are not presented after a failure; the CRC comparison for this window
        // still runs on the way out.
        if (res != 0) return res;
    }
    return 0;
}

// Only program, verify and read arrive here, as run_one handles the other operations before it
// looks at paging; the last line can therefore take read for granted.
int32_t JobRunner::run_windows(const std::string& op, Algorithm& alg) {
    return present_windows(*host_, cfg_, op, [&](ImagePageInfo& info) -> int32_t {
        if (op == "program") return alg.paging->Program(info);
        if (op == "verify") return alg.paging->Verify(info);
        return alg.paging->Read(info);
    });
}

// Carries out one operation and records it whatever happens: exceptions from the call are caught
// here and become part of the record, so the caller needs to look only at the result and the
// flags.
OperationRecord JobRunner::run_one(const std::string& op, Algorithm& alg, JobReport& r) {
    ReplacementHost& h = *host_;
    OperationRecord rec;
    rec.name = op;
    h.begin_operation(op);
    rec.log_first = h.event_log().entries().size();
    const uint64_t t0 = ose::vclock_now();
    try {
        int32_t res = 0;
        if (op == "initialize") {
            alg.qs->Initialize();
        } else if (op == "powerup") {
            alg.qs->PowerUp();
        } else if (op == "powerdown") {
            alg.qs->PowerDown();
        } else if (op == "idcheck") {
            res = alg.flash->IDCheck();
        } else if (op == "erase") {
            res = alg.flash->Erase();
        } else if (op == "blankcheck") {
            res = alg.flash->BlankCheck();
        } else if (op == "protect") {
            res = alg.flash->Protect();
        } else if (alg.paging) {
            res = run_windows(op, alg);
        } else if (op == "program") {
            res = alg.flash->Program();
        } else if (op == "verify") {
            res = alg.flash->Verify();
        } else {
            res = alg.flash->Read();
        }
        rec.result = res;
    } catch (const FlashProgError& e) {
        rec.has_error = true;
        rec.error = e;
        r.exceptions.push_back(ExceptionRecord{op, e, ose::vclock_now() / 1000});
    } catch (const std::exception& e) {
        // A FlashProgError fails just the operation. Other exceptions land here or in the handler
        // below and set host_side_failure_, which also keeps the device files from being written
        // as allowed.
        host_side_failure_ = true;
        rec.has_error = true;
        rec.error.text = e.what();
        r.messages.push_back("operation \"" + op + "\": host-side failure: " + e.what());
    } catch (...) {
        host_side_failure_ = true;
        rec.has_error = true;
        r.messages.push_back("operation \"" + op + "\": host-side failure: unknown exception");
    }
    rec.device_time_us = (ose::vclock_now() - t0) / 1000;
    rec.log_count = h.event_log().entries().size() - rec.log_first;
    // The ID check answers nonzero for success, the others 0. Operations without a return value
    // leave res at 0 and so pass unless they raise.
    rec.passed = !rec.has_error && (op == "idcheck" ? rec.result != 0 : rec.result == 0);
    r.operations.push_back(rec);
    if (after_op_) after_op_(rec, h);
    return rec;
}

void JobRunner::run_operations(JobReport& r, QSAlgorithm* qs) {
    Algorithm alg;
    alg.qs = qs;
    try {
        // The interface type must be known before the cast below: static_cast checks nothing at
        // run time, and calls through a wrong interface would be undefined.
        if (qs->APITypeGet() != PROG_API_FLASH) {
            r.messages.push_back("handshake: algorithm interface type " + std::to_string(qs->APITypeGet()) +
                                 ", not 2; operations skipped");
            operations_skipped_ = true;
            return;
        }
        alg.flash = static_cast<FlashAlg*>(qs);
        const uint32_t sectors = alg.flash->GetNumSectors();
        host_->set_device(qs->GetDevPins(), sectors);
        // A differing block count is only reported and does not stop the job.
        if (sectors != host_->image().blocks())
            r.messages.push_back("device has " + std::to_string(sectors) + " blocks, the image " +
                                 std::to_string(host_->image().blocks()) + "; windows stop at the image end");
        if (is_paging_type(qs->AlgoTypeGet())) alg.paging = FlashAlg64::FromQSAlgorithm(qs);
    } catch (const FlashProgError& e) {
        r.messages.push_back("reading the device tables raised error " + std::to_string(e.code) + " " + e.text);
        operations_skipped_ = true;
        return;
    }

    bool powered = false;  // PowerUp entered, no PowerDown since
    bool stopped = false;
    size_t i = 0;
    for (; i < cfg_.ops.size(); ++i) {
        const std::string& op = cfg_.ops[i];
        // The flag changes before the call, so a powerup that fails halfway still gets its
        // powerdown, and a powerdown that fails is not tried a second time.
        if (op == "powerup") powered = true;
        if (op == "powerdown") powered = false;
        const OperationRecord rec = run_one(op, alg, r);
        if (op == "initialize" && rec.passed) initialize_passed_ = true;
        check_host_usage(r);
        // The abort flag is looked at between operations; one that is running is left to finish.
        if (cfg_.operator_abort && cfg_.operator_abort->load()) operator_aborted_ = true;
        if (!rec.passed || stopped_by_usage_ || operator_aborted_ || host_side_failure_) {
            stopped = true;
            // The order ranks the causes: an abort or a usage error is named even when the
            // operation itself failed too.
            if (operator_aborted_)
                stop_reason_ = "the job was stopped by the operator at \"" + op + "\"";
            else if (stopped_by_usage_)
                stop_reason_ = "the job was stopped at \"" + op + "\" by a usage error";
            else if (rec.has_error)
                stop_reason_ = "the job stopped at \"" + op + "\": error " + std::to_string(rec.error.code) +
                               (rec.error.text.empty() ? "" : " \"" + one_line(rec.error.text) + "\"");
            else
                stop_reason_ = "the job stopped at \"" + op + "\": result " + std::to_string(rec.result);
            break;
        }
    }
    ran_to_end_ = !stopped;
    if (operator_aborted_) r.messages.push_back("stopped by the operator");
    // The devices are not left powered after an early stop.
    const bool skipped_powerdown =
        stopped && std::find(cfg_.ops.begin() + static_cast<std::ptrdiff_t>(i) + 1, cfg_.ops.end(), "powerdown") !=
                       cfg_.ops.end();
    // If erase fails in initialize, powerup, erase, program, powerdown, the skipped powerdown is
    // run here. A list without one gets none. The search above depends on stopped being tested
    // first: after a full run i equals the list size, and i + 1 would point past the end.
    if (skipped_powerdown && powered) {
        run_one("powerdown", alg, r);
        check_host_usage(r);
    }
}

// Called after a failed handshake too, as long as the module process was started. The algorithm
// pointer must not be used afterwards.
void JobRunner::destroy(JobReport& r, PROCESS lm) {
    SIGNAL* sig = alloc(4, kAlgDestructSig);
    send(&sig, lm);
    static const SIGSELECT kSel[] = {1, kAlgDestructSig};
    SIGNAL* answer = ose::wait_answer_or_idle(kSel, lm);
    if (answer && sigsize(&answer) == 4 && load_be32(sig_bytes(answer)) == kAlgDestructSig)
        r.destruction_answered = true;
    if (answer) free_buf(&answer);
    if (!r.destruction_answered) r.messages.push_back("destruction: no answer");
}

// Must follow destroy, since objects the module still holds before that would show up as live. It
// runs also when the module was not started, so the report is filled in either way.
void JobRunner::after_checks(JobReport& r) {
    ReplacementHost& h = *host_;
    r.module_buffer_live = lm_buffer_live_elements();
    if (r.module_buffer_live != 0)
        r.messages.push_back("module object buffer: " + std::to_string(r.module_buffer_live) +
                             " elements still live");
    h.memory().check_all();
    // Leaked blocks, an unclosed scan and the guard depth are recorded here, but run does not test
    // these fields when it works out the exit status.
    r.leaks = h.memory().live_blocks();
    for (const HostMemory::Block& b : r.leaks) r.leaked_bytes += b.size;
    r.scan_unclosed = h.scan_open();
    if (r.scan_unclosed) r.messages.push_back("ScanFailSet(0) not closed by ScanFailSet(1)");
    r.irq_depth = board::irq_stats().depth;
    if (r.irq_depth != 0)
        r.messages.push_back("interrupt guard depth " + std::to_string(r.irq_depth) + " after the job");
    for (const Diagnostics::Entry& d : h.diagnostics().entries()) r.diagnostics.push_back(d.text);
    for (const ose::Diagnostic& d : ose::diagnostics()) r.platform_diagnostics.push_back("shell: " + d.text);
    for (const std::string& d : board::diagnostics()) r.platform_diagnostics.push_back("board: " + d);
    if (model_)
        for (const std::string& d : model_->diagnostics()) r.platform_diagnostics.push_back(d);
    r.bus_diagnostic_count = bus::the_map().diagnostic_count();
    for (const bus::BusMap::Diag& d : bus::the_map().diagnostics()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "bus: %s at 0x%08X (%u bytes)", d.what, d.a.value(), d.width);
        r.platform_diagnostics.push_back(buf);
    }
    r.settings_unread = h.settings().unread();
    r.miscompares = h.policy().records();
    r.selection_commits = h.selection().commits();
    r.host_memory_refused = static_cast<uint32_t>(h.memory().refusals().size());
    r.host_calls.insert(h.call_counts().begin(), h.call_counts().end());
    r.event_log = h.event_log().entries();
    // A socket passes only when the job ran its operations to the end and the
    // host never failed it.
    std::string not_run = stop_reason_;
    // The first cause found is kept, so a stop reason from run_operations outranks the general
    // texts.
    if (not_run.empty() && !r.handshake_ok) not_run = "the job did not run: the handshake gave no algorithm";
    if (not_run.empty() && operations_skipped_) not_run = "the job did not run its operations";
    // Covers a usage error raised during the handshake: run_operations is then not called, and
    // neither a stop reason nor operations_skipped_ is set.
    if (not_run.empty() && !ran_to_end_ && !cfg_.ops.empty()) not_run = "the job did not run its operations";
    for (int d = 0; d < kNumDuts; ++d) {
        SocketReport s{d, h.sockets().populated(d), "empty", h.sockets().failures(d), ""};
        if (s.populated) {
            // A socket's own failures come before the job's stop reason, so the report shows what
            // went wrong on that socket. A populated socket without failures still fails when the
            // job did not reach its end.
            if (h.sockets().failed(d)) {
                s.verdict = "fail";
                for (const SocketFailure& f : s.failures)
                    s.reason += (s.reason.empty() ? "" : "; ") + describe_failure(f);
                if (s.reason.empty()) s.reason = "failed by the host";
            } else if (!not_run.empty()) {
                s.verdict = "fail";
                s.reason = not_run;
            } else {
                s.verdict = "pass";
            }
        }
        r.sockets.push_back(s);
    }
    // The scheme the module built, also when a later step refused the job.
    uint32_t built = 0;
    if (lm_scheme_built(&built)) {
        r.has_scheme = true;
        r.scheme_id = built;
        if (scheme_namer_) r.scheme_name = scheme_namer_(r.scheme_id);
    }
}

JobReport JobRunner::run() {
    JobReport r;
    // The exchange tests and sets the flag in one atomic step, so of two runs started at once only
    // one goes on.
    if (g_job_ran.exchange(true)) {
        r.messages.push_back("one job per module life: this process has already run a job");
        r.exit_status = 1;
        return r;
    }
    if (!build_platform(r)) {
        r.exit_status = 2;
        // Nothing of the module was started: a corrected request may still run.
        g_job_ran = false;
        return r;
    }

    const PROCESS lm = ose::load_module_start();
    QSAlgorithm* qs = nullptr;
    if (lm == 0) {
        r.messages.push_back("module: not started");
    } else {
        qs = handshake(r, lm);
        r.handshake_ok = qs != nullptr;
        check_host_usage(r);
        if (qs && !stopped_by_usage_) run_operations(r, qs);
        // Taken before destroy, so the time the module spends on its destruction is not counted as
        // device time.
        r.device_time_us = (ose::vclock_now() - start_ns_) / 1000;
        destroy(r, lm);
        // Usage errors that arise during destruction count as well: they suppress the outputs
        // below and give exit status 2.
        check_host_usage(r);
    }

    after_checks(r);

    // A usage error leaves every file as it was: no output is written either.
    const bool refused = !r.usage_errors.empty();
    // An output asked for and not written fails the job.
    bool outputs_failed = false;
    std::string error;
    // The file is written only when one was asked for and no usage error stands. A failure here
    // does not keep the read-out file from being tried next.
    if (!refused && !cfg_.log_file.empty() && !host_->event_log().write_file(cfg_.log_file, error)) {
        outputs_failed = true;
        r.output_errors.push_back(error);
        r.messages.push_back(error);
    }
    if (!refused && !cfg_.read_out_file.empty() && !host_->image().write_read_out(cfg_.read_out_file, error)) {
        outputs_failed = true;
        r.output_errors.push_back(error);
        r.messages.push_back(error);
    }

    // An operation that failed, or a stop by the operator, does not bar the device files. What
    // bars them is a usage error, a failure on the host side or a module that did not start and
    // end properly.
    r.device_files_allowed = r.usage_errors.empty() && !host_side_failure_ && r.handshake_ok &&
                             r.destruction_answered && !ose::guard_fired();
    bool files_failed = false;
    if (model_) {
        try {
            // The model is finished in both cases and is told by the argument whether the files
            // are allowed.
            model_->finish(r.device_files_allowed);
        } catch (const std::exception& e) {
            files_failed = true;
            r.messages.push_back(std::string("device files: ") + e.what());
        }
    }

    // An interrupt while the files were written lets the write end whole.
    if (!operator_aborted_ && cfg_.operator_abort && cfg_.operator_abort->load()) {
        operator_aborted_ = true;
        r.messages.push_back("interrupted by the operator while the outputs were written; they were written whole");
    }
    // Read after finish, so that diagnostics counted while finishing are included.
    const uint64_t counted = model_ ? model_->counted_diagnostics() : 0;
    if (counted != 0)
        r.messages.push_back(std::to_string(counted) + " counted platform diagnostic" + (counted == 1 ? "" : "s") +
                             " (controller, devices, bus) fail the job");

    bool failed = !r.handshake_ok || !r.destruction_answered || host_side_failure_ || operator_aborted_ ||
                  counted != 0 ||
                  operations_skipped_ || files_failed || outputs_failed ||
                  ose::guard_fired() || host_->diagnostics().any_fatal() || r.module_buffer_live != 0;
    // This takes in the powerdown added after an early stop, so its failure fails the job too.
    // Sockets with the verdict "empty" have no effect.
    for (const OperationRecord& o : r.operations) failed = failed || !o.passed;
    for (const SocketReport& s : r.sockets) failed = failed || s.verdict == "fail";
    if (ose::guard_fired()) r.messages.push_back("a process ended by an uncaught error");
    if (host_->diagnostics().any_fatal()) r.messages.push_back("host diagnostics fail the job");
    // Usage errors outrank other failures: a job with both ends with 2, not 1.
    r.exit_status = !r.usage_errors.empty() ? 2 : failed ? 1 : 0;

    // The shell is shut down last, after its diagnostics and guard state have gone into the
    // report.
    ose::shutdown();
    return r;
}

}  // namespace host
