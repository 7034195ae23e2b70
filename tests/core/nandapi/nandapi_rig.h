// A bench for NANDHardwareAPI without the controller model: plain register
// storage that counts and logs writes and can hold bits stuck, RAMs with one
// faulty word, and a host double that records what the object asks of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/NANDAPI.h"
#include "core/include/FlashProgAPI.h"
#include "platform/board/busmap.h"

namespace rig {

// Register storage (big-endian bytes) answered through the virtual path so
// every access is seen.
class RegBank final : public bus::Region {
public:
    explicit RegBank(uint32_t bytes) : mem_(bytes, 0) {}
    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;
    uint32_t peek(uint32_t off, unsigned width) override { return raw(off, width); }
    void poke(uint32_t off, unsigned width, uint32_t value) override { store(off, width, value); }

    struct Stuck {
        uint32_t mask;
        uint32_t value;
    };
    // Bits of the register at off read as value (masks in the register's width).
    void stick(uint32_t off, uint32_t mask, uint32_t value) { stuck_[off] = Stuck{mask, value}; }
    void read_only(uint32_t off) { ro_[off] = true; }
    // The read-back of off carries a counter 0..7 in bits 0-2 (and an xor).
    void counter_bits(uint32_t off, uint32_t xor_mask = 0) {
        counter_off_ = off;
        counter_xor_ = xor_mask;
    }

    uint64_t writes(uint32_t off) const;
    uint64_t reads(uint32_t off) const;
    struct Op {
        bool write;
        uint32_t off;
        uint32_t value;
    };
    void log(bool on) { log_on_ = on; }
    std::vector<Op>& ops() { return ops_; }
    std::vector<uint32_t> written(uint32_t off) const;  // values written to off, in order
    void clear_counts();

private:
    uint32_t raw(uint32_t off, unsigned width) const;
    void store(uint32_t off, unsigned width, uint32_t v);

    std::vector<uint8_t> mem_;
    std::map<uint32_t, Stuck> stuck_;
    std::map<uint32_t, bool> ro_;
    std::map<uint32_t, uint64_t> writes_, reads_;
    uint32_t counter_off_ = ~0u, counter_xor_ = 0, counter_ = 0;
    bool log_on_ = false;
    std::vector<Op> ops_;
};

// Word RAM (32-bit words, big-endian) with one optional faulty word and a
// record of every value written to one watched word.
class WordRam final : public bus::Region {
public:
    explicit WordRam(uint32_t bytes, uint8_t fill = 0) : mem_(bytes, fill) {}
    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;
    void bad_word(uint32_t word, uint32_t mask, uint32_t value) {
        bad_ = true;
        bad_word_ = word;
        bad_mask_ = mask;
        bad_value_ = value;
    }
    void watch(uint32_t word) { watch_ = word; }
    const std::vector<uint32_t>& watched() const { return watched_; }
    uint64_t accesses() const { return accesses_; }
    uint32_t word(uint32_t i) const;
    uint8_t* bytes() { return mem_.data(); }
    bool all_zero() const;

private:
    std::vector<uint8_t> mem_;
    bool bad_ = false;
    uint32_t bad_word_ = 0, bad_mask_ = 0, bad_value_ = 0;
    uint32_t watch_ = ~0u;
    std::vector<uint32_t> watched_;
    uint64_t accesses_ = 0;
};

// Host double: everything the object asks is recorded; errors throw.
class FakeHost final : public FlashProgAPI {
public:
    ~FakeHost() override;
    void Supply1LevelSet(uint16_t, bool) override {}
    void Supply2LevelSet(uint16_t, bool) override {}
    void Supply3LevelSet(uint16_t, bool) override {}
    uint32_t BaseAddrGet() override { return 0xFA800000; }
    bus::BusAddr GangSktBaseAddrGet() override { return bus::BusAddr(0xFA800000); }
    bus::BusAddr SingleSktBaseAddrGet() override { return bus::BusAddr(0xFA800004); }
    bus::BusAddr CompareDataRegAddrGet() override { return bus::BusAddr(0xFA800008); }
    bus::BusAddr CompareMaskRegAddrGet() override { return bus::BusAddr(0xFA80000C); }
    void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) override;
    int SysEvtChk() override { return 0; }
    void PinModeSet(PIN_NAME_E pin, int mode, PIN_LEVEL_E level) override;
    void Delay(uint32_t) override {}
    void ShortDelay(uint32_t) override {}
    const char* InfoStringGet(int) override { return ""; }
    bool OptionGet(int) override { return false; }
    void PinsInit(int count) override;
    uint8_t MisCompare(AlgorithmTypes::DEV_OP_E, uint8_t, uint32_t, uint16_t) override { return 1; }
    bool SectorEnableGet(int, uint32_t) override { return true; }
    void SectorEnableSet(int, uint32_t, bool) override {}
    void SectorEnableCommit() override {}
    void AccessTimeSet(int t) override;
    void* MemAlloc(uint32_t bytes) override;
    void MemFree(void* p) override;
    bool SFValueGet(const char*, uint32_t*) override { return false; }
    bool SFStringGet(const char*, char**) override { return false; }
    void EvtLogPost(const char* text) override { events.emplace_back(text ? text : "(null)"); }
    bool PinAvailable(PIN_NAME_E) override { return true; }
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text) override;
    void SocketStateSet(int, uint16_t) override {}
    int SocketStateGet(uint16_t) override { return kSocketActive; }
    uint32_t* CurrentOpGet() override { return &current_op; }
    uint32_t WorkSpaceGet(void** buf) override {
        *buf = nullptr;
        return 0;
    }
    uint32_t ImageBufGet(uint32_t, uint8_t**, uint32_t) override { return 0; }
    void ReadPhaseSet(int) override {}
    bus::BusAddr HWRegAddrGet(int id) override;
    void ScanFailSet(int) override {}
    void EnableDrivers(bool) override {}
    int JobTypeGet() override { return 0; }
    bool VQ_ImageStreamCtrl(int, uint64_t*, uint64_t*, uint64_t*) override { return false; }

    std::vector<std::string> events;
    std::vector<std::string> calls;  // pin and access-time calls, as text
    bool fail_alloc = false;
    bool raise_on_access_time = false;
    uint32_t allocs = 0, frees = 0;
    uint32_t current_op = 0;

private:
    std::vector<void*> live_;
};

// Offsets of the bench's two register pages.
constexpr uint32_t kS = 0xFA400000;
constexpr uint32_t kB = 0xFA800000;

enum class Layout { Standard, Accel3, Accel4, Streaming };
Layout layout_of(uint16_t version, uint8_t revision);

// One bench: the register pages and the RAMs of the FPGA kind mapped, the
// board installed, the host registered with the module's wrapper.
class Bench {
public:
    Bench(uint16_t version, uint8_t revision);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // CreateObj + Initialize; the error, if any, is returned in *err.
    NANDHardwareAPI* make(bool dutSpecificCE = false, FlashProgError* err = nullptr);
    void release();  // DeleteObj of the object made

    FakeHost host;
    RegBank sock{0x20};
    RegBank nand{0x300};
    std::unique_ptr<WordRam> pb0, addr, pb1, vqram, stream;
    NANDHardwareAPI* api = nullptr;
    uint64_t map_diags_at_start = 0;
};

// The debug lines printed since the last debug_clear(), without line feeds.
std::vector<std::string> debug_texts();

}  // namespace rig
