// A minimal platform for module-level tests run inside a forked child: a
// board profile, plain registers where the wrapper reads and writes, and a
// replacement host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/board/board.h"
#include "platform/board/busmap.h"
#include "platform/host/HostResources.h"
#include "platform/host/ReplacementHost.h"
#include "platform/ose/shell.h"

namespace coretest {

struct MiniPlatform {
    explicit MiniPlatform(const char* profile = "type1", const std::string& settings = "",
                          uint16_t fpga_version = 0x0010) {
        board::install(*board::profile_by_name(profile));
        bus::the_map().map(bus::BusAddr(host::kSocketCtrlBase), host::kSocketCtrlBytes, socket_page);
        bus::the_map().map(bus::BusAddr(host::kNandBlockBase), host::kNandRegsBytes, nand_regs);
        bus::poke(bus::BusAddr(host::kReg12Addr), 4, fpga_version);
        host::Settings s;
        if (!settings.empty()) s.load_text(settings, "test");
        cfg.ops.clear();
        host_p.reset(new host::ReplacementHost(cfg, std::move(s)));
        host_p->start_job();
    }
    ~MiniPlatform() {
        host_p.reset();
        bus::the_map().unmap(bus::BusAddr(host::kNandBlockBase));
        bus::the_map().unmap(bus::BusAddr(host::kSocketCtrlBase));
    }
    host::ReplacementHost& host() { return *host_p; }

    bus::MemRegion socket_page{host::kSocketCtrlBytes};
    bus::MemRegion nand_regs{host::kNandRegsBytes};
    host::HostConfig cfg;
    std::unique_ptr<host::ReplacementHost> host_p;
};

// The debug lines printed so far, texts only.
inline std::vector<std::string> debug_texts() {
    ose::debug_flush();
    std::vector<std::string> out;
    for (const auto& l : ose::debug_lines()) out.push_back(l.text);
    return out;
}

// Joins lines with '\n' for compact child reports.
inline std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace coretest
