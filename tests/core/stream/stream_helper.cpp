#include "tests/core/stream/stream_helper.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "core/DeviceTables.h"
#include "core/include/LoadModule.h"
#include "platform/board/board.h"
#include "platform/ose/shell.h"
#include "tests/support/ForkChild.h"

namespace streamtest {

namespace {
SetPages g_set_pages;
uint8_t g_set_buffers[4][kPage];
}  // namespace

SetPages& CurrentSetPages() { return g_set_pages; }

class SetPageScheme : public bbmtest::BBMgr_TestScript {
public:
    using BBMgr_TestScript::BBMgr_TestScript;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return new (ALIGNED_BUF) SetPageScheme(BB_SCHEME_ARGS(params), 0);
    }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override {
        bool listed = false;
        for (const auto& bp : g_set_pages.pages) listed = listed || (bp.first == block && bp.second == page);
        if (!listed) {
            BBMgr_TestScript::PageDataGet(block, page, mode, pointer, window);
            return;
        }
        uint8_t* at[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
        DATA_MODE_E m = DATA_MODE_GANG;
        BadBlockMgr::PageDataGet(block, page, m, at, window);
        const bool own = window.data_kind == kDataKindMemory && window.num_blks == 1;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            for (uint32_t i = 0; i < kPage; ++i) g_set_buffers[d][i] = ImageByte(block, page * kPage + i);
            pointer[d] = (g_set_pages.null_mask >> d) & 1u ? nullptr : g_set_buffers[d];
        }
        if (own && g_set_pages.write_pseudo && at[0]) std::memcpy(at[0], g_set_buffers[0], kPage);
        if (!own && g_set_pages.on_page) g_set_pages.on_page(block, page);
        mode = DATA_MODE_SET;
    }
};

}  // namespace streamtest

BB_REGISTER_SCHEME_KEYED(bbmtest::kTestSchemeKey + 2, streamtest::kSetPageSchemeId, "Set Page Test Scheme",
                         "..\\stream_helper", &streamtest::SetPageScheme::Construct)

namespace streamtest {

namespace {

std::string SettingsText(const std::vector<std::string>& settings) {
    std::string t;
    for (const std::string& s : settings) t += s + "\n";
    return t;
}

void StreamingDefaults(host::HostConfig& cfg) {
    cfg.fpga_kind = "streaming";
    cfg.stream = true;
    cfg.window_blocks = 16;
}

}  // namespace

std::vector<uint8_t> PatternImage(uint32_t blocks) {
    std::vector<uint8_t> img(size_t{blocks} * kBlock);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t i = 0; i < kBlock; ++i) img[size_t{b} * kBlock + i] = ImageByte(b, i);
    return img;
}

JobSpec::JobSpec() { StreamingDefaults(cfg); }
RigSpec::RigSpec() { StreamingDefaults(cfg); }

std::string RunJob(const JobSpec& job, const JobVerify& verify) {
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        host::HostConfig cfg = job.cfg;
        cfg.settings_text = SettingsText(job.settings);
        bbmtest::CurrentScript().Clear();
        if (job.script) job.script(bbmtest::CurrentScript());
        host::SimPlatformFactory factory;
        host::JobRunner runner(cfg, &factory);
        if (job.after_op) runner.set_after_operation(job.after_op);
        const host::JobReport r = runner.run();
        Checks c;
        host::SimPlatform* sim = factory.last();
        if (!sim) return std::string("no platform built");
        c.eq(sim->counted_diagnostics(), uint64_t{0},
             "counted diagnostics " + sim->devices().diag().counted_text().substr(0, 600));
        c.eq(r.module_buffer_live, 0u, "module buffer elements left");
        c.eq(r.leaked_bytes, uint64_t{0}, "host memory left");
        c.expect(r.handshake_ok, "handshake");
        c.expect(r.destruction_answered, "destruction answered");
        for (const std::string& m : r.messages) c.expect(m.find("host-side failure") == std::string::npos, m);
        if (verify) verify(r, *runner.host(), *sim, c);
        std::string text = c.text();
        if (std::getenv("STREAM_DUMP")) {
            for (const host::OperationRecord& o : r.operations)
                text += "op: " + o.name + " " + std::to_string(o.result) + (o.has_error ? " error " + std::to_string(o.error.code) + " " + o.error.text : "") + "\n";
            for (const std::string& l : r.event_log) text += "log: " + l + "\n";
            for (const std::string& l : r.diagnostics) text += "diag: " + l + "\n";
            text += "miscompares: " + Miscompares(r.miscompares) + "\n";
            if (std::getenv("STREAM_DUMP")[0] == '2') text += ose::debug_raw();
        }
        return text;
    });
    if (!forkchild::Succeeded(res)) return "child: " + res.describe() + "\n" + res.report;
    return res.report;
}

Rig::Rig(const RigSpec& spec) {
    host::HostConfig cfg = spec.cfg;
    uint16_t version = 0;
    uint8_t revision = 0;
    host::fpga_version_of(cfg, &version, &revision);
    cfg.fpga_version = version;
    cfg.fpga_revision = revision;
    bbmtest::CurrentScript().Clear();
    if (spec.script) spec.script(bbmtest::CurrentScript());
    host::Settings settings;
    settings.load_text(SettingsText(spec.settings), "settings");
    ose::vclock_set(0);
    board::install(*board::profile_by_name("type1"));
    host_.reset(new host::ReplacementHost(cfg, std::move(settings)));
    if (cfg.image_bytes) host_->load_image(*cfg.image_bytes);
    sim_.reset(new host::SimPlatform(cfg));
    if (spec.devices) spec.devices(sim_->devices());
    host_->attach_model(sim_.get());
    host_->start_job();
    if (spec.otp) otp_.reset(new NAND_OTP_Info(*spec.otp));
    dies_ = spec.dies;
    groups_ = spec.groups;
    if (!groups_.empty())
        alg_ = StdNand::CreateObj(&_parms, &_pins, groups_.data(), &alg_params, otp_.get(),
                                  dies_.empty() ? nullptr : dies_.data(), nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND,
                                  0, 0, 0, 0, 0, false);
    else if (dies_.empty())
        alg_ = StdNand::CreateObj(&_parms, &_pins, &_sects, &alg_params, otp_.get(), 0, 0, 0, 0, 0, false);
    else
        alg_ = StdNand::CreateObj(&_parms, &_pins, &_sects, &alg_params, otp_.get(), dies_.data(), 0, 0, 0, 0, 0,
                                  false);
    if (alg_) alg_->ProgApiPtrSet(host_.get());
}

void Rig::finish() {
    if (!alg_) return;
    StdNand* a = alg_;
    alg_ = nullptr;
    op("destroy", [&] { QSAlgorithm::AlgorithmDestruct(a); });
}

Rig::~Rig() {
    finish();
    sim_->fpga().set_stream_source(nullptr);
    host_->attach_stream(nullptr);
    sim_.reset();
}

bool Rig::op(const std::string& name, const std::function<void()>& step) {
    host_->begin_operation(name);
    try {
        step();
        return true;
    } catch (const FlashProgError& e) {
        error_ = e;
        return false;
    }
}

bool Rig::start() {
    return op("initialize", [&] { alg_->Initialize(); }) && op("powerup", [&] { alg_->PowerUp(); });
}

ImagePageInfo Rig::window(uint32_t start, uint32_t count, bool stream) {
    ImagePageInfo w = host_->image().window(host::WindowRange{start, count}, false);
    if (stream) {
        uint64_t pos = 0;
        for (uint32_t b = 0; b < start; ++b)
            if (host_->selection().selected(1, b)) pos += kBlock;
        w.data_kind = kDataKindStream;
        w.img_offset_hi = static_cast<uint32_t>(pos >> 32);
        w.img_offset_lo = static_cast<uint32_t>(pos);
    }
    return w;
}

int Rig::program(ImagePageInfo& w) {
    int r = -1;
    if (!op("program", [&] { r = alg_->Program(w); })) return -1;
    return r;
}

int Rig::verify(ImagePageInfo& w) {
    int r = -1;
    if (!op("verify", [&] { r = alg_->Verify(w); })) return -1;
    return r;
}

std::string RunRig(const RigSpec& spec, const std::function<void(Rig&, Checks&)>& body) {
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        Checks c;
        std::unique_ptr<Rig> rig(new Rig(spec));
        if (!rig->alg_ok()) return std::string("no algorithm object");
        body(*rig, c);
        rig->finish();
        if (std::getenv("STREAM_DUMP") && std::getenv("STREAM_DUMP")[0] == '3') {
            std::string all;
            for (const nand::Diag& d : rig->sim().devices().diag().records())
                all += std::to_string(d.t_ns) + " dut " + std::to_string(d.dut) + (d.counted ? " C " : " n ") + d.kind +
                       ": " + d.text + "\n";
            c.expect(false, all);
        }
        c.eq(rig->sim().counted_diagnostics(), uint64_t{0},
             "counted diagnostics " + rig->sim().devices().diag().counted_text().substr(0, 600));
        for (const host::Diagnostics::Entry& e : rig->host().diagnostics().entries())
            c.expect(!e.fails_job, "host diagnostic " + e.text);
        rig->host().memory().check_all();
        c.eq(rig->host().memory().live_blocks().size(), size_t{0}, "host memory blocks left");
        c.eq(lm_buffer_live_elements(), 0u, "module buffer elements left");
        rig.reset();
        std::string text = c.text();
        if (std::getenv("STREAM_DUMP") && std::getenv("STREAM_DUMP")[0] == '2') text += Debug();
        return text;
    });
    if (!forkchild::Succeeded(res)) return "child: " + res.describe() + "\n" + res.report;
    return res.report;
}

uint32_t SkipMap(uint32_t l, const std::vector<uint32_t>& bad) {
    uint32_t phys = 0;
    for (;; ++phys) {
        bool isBad = false;
        for (uint32_t b : bad) isBad = isBad || b == phys;
        if (isBad) continue;
        if (l == 0) return phys;
        --l;
    }
}

bool BlockHolds(nand::NandArray& devs, int d, uint32_t phys, uint32_t img) {
    std::vector<uint8_t> page(kPage);
    for (uint32_t p = 0; p < 64; ++p) {
        devs.dut(d).read_page(phys, p, page.data());
        for (uint32_t i = 0; i < kPage; ++i)
            if (page[i] != ImageByte(img, p * kPage + i)) return false;
    }
    return true;
}

bool BlockErased(nand::NandArray& devs, int d, uint32_t phys) {
    std::vector<uint8_t> page(kPage);
    for (uint32_t p = 0; p < 64; ++p) {
        devs.dut(d).read_page(phys, p, page.data());
        for (uint8_t v : page)
            if (v != 0xFF) return false;
    }
    return true;
}

std::string Debug() {
    ose::debug_flush();
    return ose::debug_raw();
}

int DebugCount(const std::string& part) {
    const std::string all = Debug();
    int n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
}

std::string Miscompares(const std::vector<host::MisComparePolicy::Record>& r) {
    std::string s;
    for (const auto& m : r) {
        char b[96];
        std::snprintf(b, sizeof b, "(%u, 0x%X, 0x%X, 0x%X) ", m.op, unsigned{m.mask}, m.address, unsigned{m.data});
        s += b;
    }
    return s;
}

std::string Hex(uint64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%" PRIX64, v);
    return b;
}

}  // namespace streamtest
