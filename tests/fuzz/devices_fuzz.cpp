// The device-folder loader: the input is a devices.json; when it passes and
// describes a small device, a folder is laid out for it (device files of the
// described size, one of them off by the input's last byte), loaded, saved
// and loaded again, which must give the same description.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/nand/DeviceFiles.h"

namespace {

const std::string& work_dir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/fuzz-devices-XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        return templ;
    }();
    return dir;
}

void write_sized(const std::string& path, uint64_t size, uint8_t fill) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    for (uint64_t i = 0; i < size; ++i) std::fputc(static_cast<int>(i % 3 == 0 ? fill : 0xFF), f);
    std::fclose(f);
}

void clear_folder(const std::string& dir) {
    for (int i = 0; i < nand::kDuts; ++i) {
        const std::string f = dir + "/dut" + std::to_string(i) + ".nand";
        std::remove(f.c_str());
        std::remove((f + ".tmp").c_str());
    }
    std::remove((dir + "/devices.json").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    nand::FolderDescription desc;
    try {
        desc = nand::parse_devices_json(text, "devices.json");
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (desc.geo.device_bytes() > (64u << 10)) return 0;
    const std::string& dir = work_dir();
    clear_folder(dir);
    {
        FILE* f = std::fopen((dir + "/devices.json").c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const int skew = size ? static_cast<int>(data[size - 1] % 3) - 1 : 0;  // -1, 0, +1 bytes on DUT 0
    for (int i = 0; i < nand::kDuts; ++i) {
        if (!desc.profiles[static_cast<size_t>(i)].populated) continue;
        const uint64_t n = desc.geo.device_bytes() + (i == 0 ? skew : 0);
        write_sized(dir + "/dut" + std::to_string(i) + ".nand", n, static_cast<uint8_t>(i * 37));
    }
    nand::NandArray a;
    bool loaded = false;
    try {
        loaded = nand::load_device_folder(dir, a);
    } catch (const std::runtime_error&) {
        // Only the skewed file may be refused.
        if (skew == 0 || (desc.populated_mask() & 1u) == 0) std::abort();
        return 0;
    }
    if (!loaded || (skew != 0 && (desc.populated_mask() & 1u))) std::abort();
    const std::string first = nand::devices_json(a);
    nand::save_device_folder(dir, a);
    nand::NandArray b;
    if (!nand::load_device_folder(dir, b) || nand::devices_json(b) != first) std::abort();
    return 0;
}
