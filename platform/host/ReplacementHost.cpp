#include "platform/host/ReplacementHost.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/board/busmap.h"
#include "platform/host/HostResources.h"
#include "platform/host/ImageStream.h"
#include "platform/host/SimPlatform.h"
#include "platform/ose/shell.h"

namespace host {

int job_type_of(const std::vector<std::string>& ops) {
    auto has = [&](const char* n) { return std::find(ops.begin(), ops.end(), n) != ops.end(); };
    if (has("program")) return 1;
    if (has("verify")) return 2;
    if (has("read")) return 3;
    return 0;
}

uint32_t op_code_of(const std::string& op, int job_type) {
    if (op == "blankcheck") return 1;
    if (op == "erase") return 2;
    if (op == "program") return 3;
    if (op == "verify") return job_type == 1 ? 10 : 13;
    if (op == "read") return 12;
    return 0;
}

ReplacementHost::ReplacementHost(const HostConfig& cfg, Settings settings)
    : cfg_(cfg),
      settings_(std::move(settings)),
      mem_(cfg.memory, diag_),
      sockets_(diag_, bus::BusAddr(kReg6Addr)),
      selection_(diag_),
      policy_(cfg.miscompare, sockets_),
      image_(cfg.image_blocks, cfg.block_bytes),
      stream_(new ImageStream(image_, selection_, diag_)),
      job_type_(job_type_of(cfg.ops)),
      work_space_(cfg.work_space_bytes, cfg.memory.fill) {
    op_record_ = {0, static_cast<uint32_t>(job_type_), 0, 0};
    info_image_size_ = "0";
    if (cfg.pins_available) pins_available_ = *cfg.pins_available;
    selection_.reset(cfg.image_blocks, cfg.erase_blocks, cfg.blocks);
    // The stream's CRC is a test aid, like the window check.
    stream_->set_crc(cfg.check_windows);
}

ReplacementHost::~ReplacementHost() = default;

void ReplacementHost::attach_model(PlatformModel* m) {
    model_ = m;
    sockets_.set_observer([this](int dut, bool on) {
        if (model_) model_->socket_active(dut, on);
    });
    if (auto* sim = dynamic_cast<SimPlatform*>(m)) attach_stream(&sim->fpga());
}

void ReplacementHost::attach_stream(fpga::FpgaController* engine) { stream_->attach(engine); }

void ReplacementHost::start_job() {
    sockets_.populate(cfg_.sockets);
    // The stream opens at 0 for every job that streams.
    if (cfg_.stream) stream_->open();
}

uint64_t ReplacementHost::calls(const std::string& name) const {
    auto it = calls_.find(name);
    return it == calls_.end() ? 0 : it->second;
}

// ---- supplies and pins ----

void ReplacementHost::supply(int n, uint16_t level, bool apply) {
    pending_[n - 1] = level;
    supply_calls_.push_back(SupplyCall{n, level, apply});
    if (apply) applied_ = pending_;
    if (model_) model_->supply(n, level, apply);
}

void ReplacementHost::Supply1LevelSet(uint16_t level, bool apply) {
    count("Supply1LevelSet");
    supply(1, level, apply);
}
void ReplacementHost::Supply2LevelSet(uint16_t level, bool apply) {
    count("Supply2LevelSet");
    supply(2, level, apply);
}
void ReplacementHost::Supply3LevelSet(uint16_t level, bool apply) {
    count("Supply3LevelSet");
    supply(3, level, apply);
}

uint16_t ReplacementHost::applied_supply(int n) const {
    return n >= 1 && n <= 3 ? applied_[n - 1] : 0;
}

int ReplacementHost::pin_level(uint32_t pin) const {
    auto it = pins_.find(pin);
    return it == pins_.end() ? -1 : it->second;
}

void ReplacementHost::PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, int, int) {
    count("PinLevelSet");
    const uint32_t p = static_cast<uint32_t>(pin);
    const int l = static_cast<int>(level);
    pin_calls_.push_back(PinCall{p, l});
    if (l != 0 && l != 1) {
        diag_.add("PinLevelSet(" + std::to_string(p) + ", " + std::to_string(l) + "): level not 0 or 1");
        return;
    }
    pins_[p] = l;
    if (model_) model_->pin_level(p, l);
}

void ReplacementHost::PinModeSet(PIN_NAME_E pin, int mode, PIN_LEVEL_E level) {
    count("PinModeSet");
    pin_modes_.push_back(PinMode{static_cast<uint32_t>(pin), mode, static_cast<int>(level)});
    if (model_) model_->pin_mode(static_cast<uint32_t>(pin), mode, static_cast<int>(level));
}

void ReplacementHost::PinsInit(int) {
    count("PinsInit");
    pin_modes_.clear();
    if (model_) model_->pins_init();
}

bool ReplacementHost::PinAvailable(PIN_NAME_E pin) {
    count("PinAvailable");
    const uint32_t p = static_cast<uint32_t>(pin);
    return p != 0 && pins_available_.count(p) != 0;
}

void ReplacementHost::set_device(const DEVPINS* pins, uint32_t num_sectors) {
    if (pins && !cfg_.pins_available) {
        pins_available_.clear();
        for (const DEVPIN_ENTRY& e : pins->entry)
            if (!(e.pin == kDevPinEmpty && e.function == 0) && e.pin != 0) pins_available_.insert(e.pin);
    }
    selection_.reset(num_sectors, cfg_.erase_blocks, cfg_.blocks);
}

// ---- events, time ----

int ReplacementHost::SysEvtChk() {
    count("SysEvtChk");
    ++sys_evt_calls_;
    if (cfg_.abort_after_calls != 0 && sys_evt_calls_ >= cfg_.abort_after_calls) abort_seen_ = true;
    if (cfg_.operator_abort && cfg_.operator_abort->load()) abort_seen_ = true;
    return abort_seen_ ? 1 : 0;
}

void ReplacementHost::Delay(uint32_t us) {
    count("Delay");
    ose::vclock_advance(uint64_t{us} * 1000u);
}

void ReplacementHost::ShortDelay(uint32_t units) {
    count("ShortDelay");
    ose::vclock_advance(uint64_t{units} * 100000u);
}

void ReplacementHost::AccessTimeSet(int t) {
    count("AccessTimeSet");
    access_times_.push_back(t);
}

// ---- addresses ----

uint32_t ReplacementHost::BaseAddrGet() {
    count("BaseAddrGet");
    return kNandBlockBase;
}
bus::BusAddr ReplacementHost::GangSktBaseAddrGet() {
    count("GangSktBaseAddrGet");
    return bus::BusAddr(kGangDataAddr);
}
bus::BusAddr ReplacementHost::SingleSktBaseAddrGet() {
    count("SingleSktBaseAddrGet");
    return bus::BusAddr(kSingleDataAddr);
}
bus::BusAddr ReplacementHost::CompareDataRegAddrGet() {
    count("CompareDataRegAddrGet");
    return bus::BusAddr(kCompareDataAddr);
}
bus::BusAddr ReplacementHost::CompareMaskRegAddrGet() {
    count("CompareMaskRegAddrGet");
    return bus::BusAddr(kCompareMaskAddr);
}

bus::BusAddr ReplacementHost::HWRegAddrGet(int id) {
    count("HWRegAddrGet");
    const uint32_t a = resource_address(id);
    if (a == 0) diag_.add("HWRegAddrGet(" + std::to_string(id) + "): unknown resource");
    return bus::BusAddr(a);
}

// ---- information ----

const char* ReplacementHost::InfoStringGet(int index) {
    count("InfoStringGet");
    if (index == 18) return info_image_size_.c_str();
    return "";
}

bool ReplacementHost::OptionGet(int id) {
    count("OptionGet");
    auto it = cfg_.options.find(id);
    if (it != cfg_.options.end()) return it->second;
    return id == kOptionImageWordsHighFirst;
}

int ReplacementHost::JobTypeGet() {
    count("JobTypeGet");
    return job_type_;
}

uint32_t* ReplacementHost::CurrentOpGet() {
    count("CurrentOpGet");
    return op_record_.data();
}

void ReplacementHost::begin_operation(const std::string& name) {
    operation_ = name;
    op_record_[0] = op_code_of(name, job_type_);
    op_record_[2] = 0;
    mem_.set_context(name);
}

// ---- failure reports, sockets, selection ----

uint8_t ReplacementHost::MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address,
                                    uint16_t data) {
    count("MisCompare");
    return policy_.report(static_cast<uint32_t>(op), dutMask, address, data, operation_, ose::vclock_now());
}

void ReplacementHost::SocketStateSet(int state, uint16_t socket) {
    count("SocketStateSet");
    sockets_.set(state, socket);
}

int ReplacementHost::SocketStateGet(uint16_t socket) {
    count("SocketStateGet");
    return sockets_.get(socket);
}

bool ReplacementHost::SectorEnableGet(int group, uint32_t block) {
    count("SectorEnableGet");
    return selection_.get(group, block);
}

void ReplacementHost::SectorEnableSet(int group, uint32_t block, bool on) {
    count("SectorEnableSet");
    selection_.set(group, block, on);
}

void ReplacementHost::SectorEnableCommit() {
    count("SectorEnableCommit");
    selection_.commit();
}

int ReplacementHost::choose_read_dut() {
    int dut = -1;
    if (cfg_.read_dut) {
        dut = *cfg_.read_dut & 3;
    } else {
        for (int d = 0; d < kNumDuts; ++d)
            if (sockets_.state(d) == kSocketActive) {
                dut = d;
                break;
            }
    }
    read_dut_ = dut;
    if (dut >= 0) {
        const bus::BusAddr r6(kReg6Addr);
        const uint32_t v = bus::peek(r6, 2);
        bus::poke(r6, 2, (v & ~0x0300u) | (static_cast<uint32_t>(dut) << 8));
    }
    return dut;
}

void ReplacementHost::ReadPhaseSet(int phase) {
    count("ReadPhaseSet");
    const bus::BusAddr r5(kReg5Addr);
    if (phase == 2) {
        if (read_dut_ < 0) choose_read_dut();
        const bus::BusAddr r6(kReg6Addr);
        const uint32_t v6 = bus::peek(r6, 2);
        bus::poke(r6, 2, (v6 & ~0x0300u) | (static_cast<uint32_t>(read_dut_ < 0 ? 0 : read_dut_) << 8));
        bus::poke(r5, 2, bus::peek(r5, 2) | 0x0200u);
        if (model_) model_->read_phase(2, read_dut_ < 0 ? 0 : read_dut_);
    } else if (phase == 1) {
        bus::poke(r5, 2, bus::peek(r5, 2) & ~0x0200u);
        if (model_) model_->read_phase(1, read_dut_ < 0 ? 0 : read_dut_);
    } else {
        diag_.add("ReadPhaseSet(" + std::to_string(phase) + "): phase not 1 or 2");
    }
}

// ---- memory ----

void* ReplacementHost::MemAlloc(uint32_t bytes) {
    count("MemAlloc");
    return mem_.alloc(bytes);
}

void ReplacementHost::MemFree(void* p) {
    count("MemFree");
    mem_.free(p);
}

uint32_t ReplacementHost::WorkSpaceGet(void** buf) {
    count("WorkSpaceGet");
    const uint32_t size = static_cast<uint32_t>(work_space_.size());
    if (buf) *buf = size == 0 ? nullptr : work_space_.data();
    return size;
}

// ---- settings ----

bool ReplacementHost::SFValueGet(const char* name, uint32_t* value) {
    count("SFValueGet");
    if (name == nullptr) {
        diag_.add("SFValueGet with a null name");
        return false;
    }
    const Settings::Entry* e = settings_.read(name);
    if (e == nullptr) return false;
    uint32_t v = 0;
    if (!Settings::parse_number(e->value, &v)) {
        const std::string msg = "setting \"" + e->name + "\" has value \"" + e->value + "\", which is not a number";
        usage_errors_.push_back(msg);
        ExceptionThrow(553, static_cast<uint16_t>(e->line), e->file.c_str(), msg.c_str());
    }
    if (value == nullptr) {
        diag_.add(std::string("SFValueGet(\"") + name + "\") with a null value pointer");
        return true;
    }
    *value = v;
    return true;
}

bool ReplacementHost::SFStringGet(const char* name, char** text) {
    count("SFStringGet");
    if (name == nullptr || text == nullptr) {
        diag_.add("SFStringGet with a null argument");
        return false;
    }
    const Settings::Entry* e = settings_.read(name);
    if (e == nullptr) return false;
    if (*text == nullptr) {
        std::vector<char>& copy = string_copies_[e->name];
        copy.assign(std::max<size_t>(257, e->value.size() + 1), '\0');
        std::memcpy(copy.data(), e->value.data(), e->value.size());
        *text = copy.data();
    } else {
        const size_t n = std::min<size_t>(256, e->value.size());
        std::memcpy(*text, e->value.data(), n);
        (*text)[n] = '\0';
    }
    return true;
}

// ---- event log, errors ----

void ReplacementHost::EvtLogPost(const char* text) {
    count("EvtLogPost");
    if (text == nullptr) {
        diag_.add("EvtLogPost with a null text");
        return;
    }
    log_.post(text);
}

void ReplacementHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
    count("ExceptionThrow");
    ++exceptions_thrown_;
    FlashProgError e;
    e.code = code;
    e.line = line;
    e.file = file ? file : "";
    e.text = text ? text : "";
    e.has_text = text != nullptr;
    throw e;
}

// ---- image ----

void ReplacementHost::load_image(const std::vector<uint8_t>& bytes) {
    image_.load(bytes);
    info_image_size_ = std::to_string(bytes.size());
}

uint32_t ReplacementHost::ImageBufGet(uint32_t offset, uint8_t** data, uint32_t length) {
    count("ImageBufGet");
    if (data == nullptr || *data == nullptr) {
        diag_.add("ImageBufGet(" + std::to_string(offset) + ") without a destination buffer");
        return 0;
    }
    try {
        return image_.copy_out(offset, *data, length);
    } catch (const std::bad_alloc&) {
        // The module is told by a short count, never by an exception.
        diag_.add("ImageBufGet(" + std::to_string(offset) + "): no memory for the image");
        return 0;
    }
}

bool ReplacementHost::VQ_ImageStreamCtrl(int cmd, uint64_t* a, uint64_t* position, uint64_t* c) {
    count("VQ_ImageStreamCtrl");
    return stream_->control(cmd, a, position, c);
}

// ---- scan, drivers ----

void ReplacementHost::ScanFailSet(int state) {
    count("ScanFailSet");
    scan_fail_calls_.push_back(state);
    if (state == 0) {
        scan_open_ = true;
    } else if (state == 1) {
        scan_open_ = false;
    } else {
        diag_.add("ScanFailSet(" + std::to_string(state) + "): state not 0 or 1");
    }
}

void ReplacementHost::EnableDrivers(bool on) {
    count("EnableDrivers");
    drivers_ = on;
    driver_calls_.push_back(on);
    if (model_) model_->drivers_enabled(on);
}

}  // namespace host
