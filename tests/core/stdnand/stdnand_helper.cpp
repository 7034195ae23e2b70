/*
 * Runs NAND algorithm jobs against a simulated FPGA controller and four simulated devices, and
 * turns whatever went wrong into a text of failures. RunJob goes through the job runner in a
 * forked child, while RunDirect gives its body a Direct object, which builds host, model and
 * algorithm itself so that steps can be called singly. Host pin, supply and socket calls reach the
 * controller through SimModel. The bad-block script is shared by the whole process, so a job
 * clears and refills it before the host is built. Algorithm, host and model depend on each other,
 * so the order of construction and teardown matters.
 */
#include "tests/core/stdnand/stdnand_helper.h"

#include <cstdlib>
#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "core/DeviceTables.h"
#include "core/include/LoadModule.h"
#include "platform/board/board.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"
#include "tests/support/ForkChild.h"

namespace stdnandtest {

// ---------------------------------------------------------------- marking scheme

namespace {
// The registered Construct receives no test data, so the request reaches the scheme through this
// process-wide object. Neither RunJob nor Direct resets it, unlike the script.
MarkRequest g_mark;
}  // namespace

MarkRequest& CurrentMarkRequest() { return g_mark; }

class MarkingScheme : public bbmtest::BBMgr_TestScript {
public:
    using BBMgr_TestScript::BBMgr_TestScript;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return new (ALIGNED_BUF) MarkingScheme(BB_SCHEME_ARGS(params), 0);
    }
    int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t* masks, int* flags) override {
        // The base runs first and its counts, pointers and flags are then overwritten. Mask bytes
        // beyond m.page.size() keep what the base left in them.
        BBMgr_TestScript::GetBlocksToMarkBad(count, blocks, masks, flags);
        MarkRequest& m = g_mark;
        for (int d = 0; d < 4; ++d) {
            count[d] = static_cast<int>(m.blocks[d].size());
            // The pointers lead into g_mark's own vectors, so these must not be resized or cleared
            // while the caller still uses the blocks.
            blocks[d] = m.blocks[d].empty() ? nullptr : m.blocks[d].data();
        }
        // Precondition: masks has room for at least m.page.size() bytes, since no length is passed
        // in.
        if (masks && !m.page.empty()) std::memcpy(masks, m.page.data(), m.page.size());
        *flags = m.pages;
        return m.answer;
    }
    void CleanUpGetBlocksToMarkBad(int* count, uint32_t** blocks) override {
        BBMgr_TestScript::CleanUpGetBlocksToMarkBad(count, blocks);
        for (int d = 0; d < 4; ++d) {
            // Nothing is freed, because g_mark owns the block lists. Only the caller's counts and
            // pointers are cleared.
            count[d] = 0;
            blocks[d] = nullptr;
        }
    }
};

}  // namespace stdnandtest

// The key is one past kTestSchemeKey, so this registration does not share the key itself.
BB_REGISTER_SCHEME_KEYED(bbmtest::kTestSchemeKey + 1, stdnandtest::kMarkingSchemeId, "Marking Test Scheme",
                         "..\\stdnand_helper", &stdnandtest::MarkingScheme::Construct)

namespace stdnandtest {

namespace {

// The FPGA controller and the four devices, fed by the host's pin, supply
// and socket calls.
class SimModel : public host::PlatformModel {
public:
    SimModel(const host::HostConfig& cfg) : devices_(), fpga_(cfg.fpga_version, cfg.fpga_revision, devices_) {
        for (int i = 0; i < 4; ++i) {
            nand::Profile p;
            // Bit i of sockets stands for device i: 0x5 populates devices 0 and 2 and leaves 1 and
            // 3 empty.
            p.populated = ((cfg.sockets >> i) & 1u) != 0;
            devices_.configure(i, p);
        }
        // Mapped last, when the four devices already have their profiles.
        fpga_.map();
    }
    ~SimModel() override { fpga_.unmap(); }

    void drivers_enabled(bool on) override { fpga_.set_drivers(on); }
    void pin_level(uint32_t pin, int level) override { fpga_.set_pin_level(static_cast<int>(pin), level); }
    void pin_mode(uint32_t pin, int mode, int level) override {
        fpga_.set_pin_mode(static_cast<int>(pin), mode, level);
    }
    void pins_init() override { fpga_.pins_init(); }
    void supply(int n, uint16_t level, bool apply) override { fpga_.set_supply(n, level, apply); }
    void read_phase(int phase, int read_dut) override { fpga_.set_read_phase(phase, read_dut); }
    void socket_active(int dut, bool on) override { fpga_.set_socket_active(dut, on); }
    std::vector<std::string> diagnostics() const override {
        std::vector<std::string> out;
        if (devices_.diag().counted()) out.push_back(devices_.diag().counted_text());
        return out;
    }

    // Must stay declared before fpga_, whose constructor receives it; members are built in
    // declaration order and destroyed in reverse.
    nand::NandArray devices_;
    fpga::FpgaController fpga_;
};

class SimFactory : public host::PlatformFactory {
public:
    explicit SimFactory(const Job& job) : job_(job) {}
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs&) override {
        auto m = std::make_unique<SimModel>(cfg);
        // A borrowed pointer: ownership leaves with the returned unique_ptr, so this is valid only
        // as long as the receiver keeps the model.
        model_ = m.get();
        // Contents, marks and faults go in before the model is handed over, and after configure()
        // has set the profiles.
        if (job_.devices) job_.devices(m->devices_);
        return m;
    }
    SimModel* model_ = nullptr;

private:
    const Job& job_;
};

std::string SettingsText(const std::vector<std::string>& settings) {
    std::string t;
    for (const std::string& s : settings) t += s + "\n";
    return t;
}

}  // namespace

// Both callbacks run in the child, so variables they change keep their old values in the parent.
// Only the returned text comes back.
std::string RunJob(const Job& job, const Verify& verify) {
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        host::HostConfig cfg;
        cfg.ops = job.ops;
        cfg.settings_text = SettingsText(job.settings);
        cfg.sockets = job.sockets;
        cfg.fpga_kind = job.fpga_kind;
        cfg.fpga_version = job.fpga_version;
        cfg.fpga_revision = job.fpga_revision;
        cfg.miscompare = job.miscompare;
        cfg.abort_after_calls = job.abort_after_calls;
        cfg.memory = job.memory;
        // Called after the fields are copied from the job, so it can override any of them.
        if (job.configure) job.configure(cfg);
        bbmtest::CurrentScript().Clear();
        if (job.script) job.script(bbmtest::CurrentScript());

        SimFactory factory(job);
        // Without a factory no model is built, factory.model_ stays null, and so do the pointers
        // in sim.
        host::JobRunner runner(cfg, job.simulate ? &factory : nullptr);
        SimState sim;
        runner.set_after_operation([&](const host::OperationRecord& rec, host::ReplacementHost& h) {
            // The model appears only once build() has been called, so sim is filled here rather
            // than before the run.
            if (factory.model_) {
                sim.devices = &factory.model_->devices_;
                sim.fpga = &factory.model_->fpga_;
            }
            if (job.after_op) job.after_op(rec, h, sim);
        });
        const host::JobReport r = runner.run();
        // Repeated so that verify gets the pointers even if no operation completed. They lead into
        // the model, so runner has to outlive the checks below.
        if (factory.model_) {
            sim.devices = &factory.model_->devices_;
            sim.fpga = &factory.model_->fpga_;
        }
        Checks c;
        if (sim.devices)
            c.eq(sim.devices->diag().counted(), uint64_t{0},
                 "counted device diagnostics " + sim.devices->diag().counted_text().substr(0, 600));
        c.eq(r.module_buffer_live, 0u, "module buffer elements left");
        c.expect(r.handshake_ok, "handshake");
        c.expect(r.destruction_answered, "destruction answered");
        for (const std::string& m : r.messages) c.expect(m.find("host-side failure") == std::string::npos, m);
        if (verify) verify(r, *runner.host(), sim, c);
        std::string text = c.text();
        // For looking into a job by hand: STDNAND_DUMP=1 makes every job report its record.
        if (std::getenv("STDNAND_DUMP")) {
            // The added text makes the result non-empty, so a test expecting "" fails and prints
            // the record.
            for (const host::OperationRecord& o : r.operations) text += "op: " + OpSummary(&o) + "\n";
            for (const std::string& l : r.event_log) text += "log: " + l + "\n";
            text += "miscompares: " + MiscompareText(r) + "\n";
            for (const std::string& m : r.messages) text += "message: " + m + "\n";
            if (std::getenv("STDNAND_DUMP")[0] == '2') text += ose::debug_raw();
        }
        return text;
    });
    // The prefix keeps a child that died without a report from looking like a success.
    if (!forkchild::Succeeded(res)) return "child: " + res.describe() + "\n" + res.report;
    return res.report;
}

// Keeps SimModel, which is local to this source file, out of the header.
struct Direct::Impl {
    std::unique_ptr<SimModel> model;
};

Direct::Direct(const Job& job) : impl_(new Impl) {
    host::HostConfig cfg;
    cfg.ops = job.ops;
    cfg.sockets = job.sockets;
    cfg.fpga_version = job.fpga_version;
    cfg.fpga_revision = job.fpga_revision;
    cfg.miscompare = job.miscompare;
    cfg.abort_after_calls = job.abort_after_calls;
    cfg.memory = job.memory;
    if (job.configure) job.configure(cfg);
    bbmtest::CurrentScript().Clear();
    if (job.script) job.script(bbmtest::CurrentScript());
    host::Settings settings;
    settings.load_text(SettingsText(job.settings), "settings");
    // Clock and board profile are set before the host is created. The profile pointer is
    // dereferenced unchecked, so "type1" has to exist.
    ose::vclock_set(0);
    board::install(*board::profile_by_name("type1"));
    host_.reset(new host::ReplacementHost(cfg, std::move(settings)));
    if (cfg.image_bytes) host_->load_image(*cfg.image_bytes);
    impl_->model.reset(new SimModel(cfg));
    if (job.devices) job.devices(impl_->model->devices_);
    // The host gets a plain pointer; impl_ keeps ownership.
    host_->attach_model(impl_->model.get());
    host_->start_job();
    alg_ = StdNand::CreateObj(&_parms, &_pins, &_sects, &alg_params, 0, 0, 0, 0, 0, false);
    if (alg_) alg_->ProgApiPtrSet(host_.get());
}

Direct::~Direct() {
    if (alg_) {
        // A destructor must not let an exception out, or the process terminates. The algorithm
        // goes first, while its host and the model still exist.
        try {
            QSAlgorithm::AlgorithmDestruct(alg_);
        } catch (const FlashProgError&) {
        }
    }
    // Members die in reverse order, which would destroy host_ before impl_; the explicit reset
    // removes the model first.
    impl_->model.reset();
}

nand::NandArray& Direct::devices() { return impl_->model->devices_; }
fpga::FpgaController& Direct::fpga() { return impl_->model->fpga_; }

bool Direct::op(const std::string& name, const std::function<void()>& step) {
    host_->begin_operation(name);
    try {
        step();
        return true;
    } catch (const FlashProgError& e) {
        // Only FlashProgError is caught. A later successful step does not clear the stored error,
        // so read it only after a false return.
        error_ = e;
        return false;
    }
}

std::string Direct::log_text() const {
    std::string t;
    for (const std::string& l : host_->event_log().entries()) t += l + "|";
    return t;
}

std::string RunDirect(const Job& job, const std::function<void(Direct&, Checks&)>& body) {
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        Checks c;
        {
            // The inner scope destroys the algorithm before the module buffer is counted below;
            // counting earlier would include elements it still holds.
            Direct d(job);
            if (!d.alg_ok()) return std::string("no algorithm object");
            body(d, c);
            c.eq(d.devices().diag().counted(), uint64_t{0},
                 "counted device diagnostics " + d.devices().diag().counted_text().substr(0, 600));
        }
        c.eq(lm_buffer_live_elements(), 0u, "module buffer elements left");
        return c.text();
    });
    if (!forkchild::Succeeded(res)) return "child: " + res.describe() + "\n" + res.report;
    return res.report;
}

// nth counts from zero among operations of that name: 1 gives the second one, or null if there was
// only one.
const host::OperationRecord* FindOp(const host::JobReport& r, const std::string& name, int nth) {
    for (const host::OperationRecord& o : r.operations) {
        if (o.name != name) continue;
        if (nth-- == 0) return &o;
    }
    return nullptr;
}

bool LogHas(const host::JobReport& r, const std::string& part) { return LogCount(r, part) > 0; }

// Counts matching entries, not occurrences: an entry containing part twice adds one.
int LogCount(const host::JobReport& r, const std::string& part) {
    int n = 0;
    for (const std::string& l : r.event_log)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

std::string OpSummary(const host::OperationRecord* o) {
    // Accepts null so that a FindOp result can be passed on unchecked.
    if (!o) return "(not run)";
    std::ostringstream s;
    s << o->name << " result " << o->result;
    if (o->has_error) s << " error " << o->error.code << " \"" << o->error.text << "\"";
    return s.str();
}

std::string MiscompareText(const host::JobReport& r) {
    std::ostringstream s;
    // Without the conversion an 8-bit mask would print as a character. Hex stays on through the
    // data and is switched off for the next op number.
    for (const auto& m : r.miscompares)
        s << "(" << m.op << ", 0x" << std::hex << unsigned{m.mask} << ", 0x" << m.address << ", 0x" << m.data
          << std::dec << ") ";
    return s.str();
}

}  // namespace stdnandtest
