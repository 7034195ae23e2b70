#include "core/LM_Phapi.h"
#include "nandapi_sim.h"
#include "platform/board/board.h"
#include "platform/ose/shell.h"

namespace sim {

namespace {

host::HostConfig config() {
    host::HostConfig c;
    c.sockets = 0xF;
    return c;
}

host::Settings settings_of(const std::string& text) {
    host::Settings s;
    if (!text.empty()) s.load_text(text, "test");
    return s;
}

PIN_NAME_E pin(int p) { return static_cast<PIN_NAME_E>(p); }

void set_mask(FlashProgAPI& h, uint16_t data, uint16_t mask) {
    bus::Reg16(h.CompareDataRegAddrGet()).write(data);
    bus::Reg16(h.CompareMaskRegAddrGet()).write(mask);
}

}  // namespace

Bench::Bench(uint16_t version, uint8_t revision, const std::string& settings)
    : ctl(version, revision, devs), host(config(), settings_of(settings)), model(ctl) {
    board::install(board::type1());
    ctl.map();
    host.attach_model(&model);
    host.start_job();
    theLM_Phapi.LMRegisterAPI(&host);
    ose::debug_clear();
}

Bench::~Bench() {
    if (api != nullptr) api->DeleteObj();
    ctl.unmap();
}

FlashProgError Bench::make(bool dutSpecificCE) {
    FlashProgError err;
    api = NANDHardwareAPI::CreateObj();
    try {
        api->Initialize(&host, dutSpecificCE);
    } catch (const FlashProgError& e) {
        err = e;
    }
    return err;
}

void Bench::bring_up() {
    host.PinLevelSet(pin(12), PIN_LOW, 0, 0);
    host.Supply1LevelSet(180, false);
    host.Supply2LevelSet(800, false);
    host.Supply3LevelSet(170, true);
    host.EnableDrivers(true);
    host.PinLevelSet(pin(12), PIN_HIGH, 0, 0);
    if (api->SpeedUpInstalled()) {
        NAND_API_PARMS p{kPageBytes, 4, 8, 0, 1, 0};
        api->SetFPGADefaults();
        api->SM_InitNandParameters(&p);
    }
    api->InitPins(pin(8), pin(10), pin(187), pin(188), pin(189));
    api->PinSet(pin(8), PIN_LOW);
    cmd(0xFF);
    wait_ready();
}

void Bench::cmd(uint8_t c) {
    api->SetCLE(true);
    api->m_GangSktData_p.write(c);
    api->SetCLE(false);
}

void Bench::addr_all(uint8_t a) {
    api->SetALE(true);
    api->m_GangSktData_p.write(a);
    api->SetALE(false);
}

void Bench::address(const uint32_t block[4], uint32_t page, bool rowOnly) {
    uint32_t row[4];
    for (int i = 0; i < 4; ++i) row[i] = block[i] * 64 + page;
    const uint16_t zero[4] = {0, 0, 0, 0};
    if (!rowOnly) {
        api->AddrWriteSet(zero);
        api->AddrWriteSet(zero);
    }
    for (int shift : {0, 8}) {
        uint16_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint16_t>((row[i] >> shift) & 0xFF);
        api->AddrWriteSet(b);
    }
}

uint16_t Bench::wait_ready(int polls) {
    set_mask(host, 0x40, 0xFFBF);
    cmd(0x70);
    uint16_t m = 0;
    for (int i = 0; i < polls; ++i) {
        m = api->m_GangSktData_p.read();
        if (m == 0) return 0;
        board::spin(10);
    }
    return m;
}

uint16_t Bench::prog_status() {
    set_mask(host, 0xC0, 0xFF3E);
    cmd(0x70);
    return api->m_GangSktData_p.read();
}

void Bench::program_page(const uint32_t block[4], uint32_t page, const uint8_t* data) {
    cmd(0x80);
    address(block, page);
    api->DataWriteBuff8(data, kPageBytes);
    cmd(0x10);
    board::spin(10);
}

void Bench::read_setup(const uint32_t block[4], uint32_t page) {
    cmd(0x00);
    address(block, page);
    cmd(0x30);
    wait_ready(300);
    cmd(0x00);
}

void Bench::erase_block(const uint32_t block[4]) {
    cmd(0x60);
    address(block, 0, true);
    cmd(0xD0);
    for (int i = 0; i < 3000; ++i) {
        set_mask(host, 0x40, 0xFFBF);
        cmd(0x70);
        if (api->m_GangSktData_p.read() == 0) return;
        board::spin(100);
    }
}

void Bench::sm_addr(uint32_t block, uint32_t page, uint32_t out[5]) const {
    const uint32_t row = block * 64 + page;
    const uint8_t bytes[5] = {0, 0, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), 0};
    for (int k = 0; k < 5; ++k) out[k] = bytes[k] * 0x01010101u;
}

std::vector<uint8_t> Bench::device_page(int dut, uint32_t block, uint32_t page) const {
    std::vector<uint8_t> v(kPageBytes);
    devs.dut(dut).read_page(block, page, v.data());
    return v;
}

std::vector<uint8_t> pattern_page(uint32_t seed) {
    std::vector<uint8_t> v(kPageBytes);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

}  // namespace sim
