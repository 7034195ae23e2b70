// nandhost: runs the load module as the programmer firmware would.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "tools/nandhost/Commands.h"
#include "tools/nandhost/Options.h"

namespace {

constexpr int kUsage = 2;

int usage_error(const std::string& text) {
    std::cerr << "nandhost: " << text << "\n";
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nandhost;
    CLI::App app{"nandhost: runs the NAND programming module as the programmer firmware does"};
    app.require_subcommand(1);

    RunOptions run;
    std::string ops_text = kDefaultOps;
    std::string sockets_text, blocks_text, erase_blocks_text, fpga_version_text, fpga_revision_text;
    std::string window_text;
    std::vector<std::string> set_texts, bad_texts;

    CLI::App* run_cmd = app.add_subcommand("run", "run one job: initialize, power up and the operations");
    run_cmd->add_option("--image", run.image, "image file: 2112-byte pages, main then spare");
    run_cmd->add_option("--settings", run.settings_file, "settings file of NAME=VALUE lines");
    run_cmd->add_option("--set", set_texts, "one setting NAME=VALUE (repeatable)");
    run_cmd->add_option("--ops", ops_text, "comma-separated operations");
    run_cmd->add_option("--sockets", sockets_text, "mask of populated DUTs (bit n = DUT n)");
    run_cmd->add_option("--blocks", blocks_text, "blocks selected for program/verify/read/blank check");
    run_cmd->add_option("--erase-blocks", erase_blocks_text, "blocks selected for erase");
    run_cmd->add_option("--devices", run.devices, "device folder (dut0.nand ... dut3.nand, devices.json)");
    run_cmd->add_option("--bad", bad_texts, "factory bad blocks DUT:BLOCK[,BLOCK...] (repeatable)");
    run_cmd->add_option("--fault", run.faults, "injected fault DUT:KIND[:ARG...] (repeatable)");
    run_cmd->add_option("--fpga", run.fpga, "FPGA kind: standard, accelerated or streaming")
        ->check(CLI::IsMember({"standard", "accelerated", "streaming"}));
    run_cmd->add_option("--fpga-version", fpga_version_text, "FPGA version word (hex)");
    run_cmd->add_option("--fpga-revision", fpga_revision_text, "FPGA revision");
    run_cmd->add_flag("--stream", run.stream, "present the image through the FPGA image stream");
    run_cmd->add_option("--window-blocks", window_text, "blocks per image window (0: one window)");
    run_cmd->add_option("--read-out", run.read_out, "file to receive the read-back image");
    run_cmd->add_option("--report", run.report, "JSON report file");
    run_cmd->add_option("--log", run.log, "event-log file");
    run_cmd->add_option("--debug-log", run.debug_log, "raw debug-print file");

    app.add_subcommand("handshake", "start the module, hand it a host and destroy it, printing the debug lines");
    std::string demo_out;
    CLI::App* demo_cmd = app.add_subcommand("demo", "run the demo job, writing its outputs under a folder");
    demo_cmd->add_option("--out", demo_out, "folder for the outputs (default: a fresh temporary folder)");
    app.add_subcommand("schemes", "list the selectable bad-block schemes");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kUsage;
    }

    if (app.got_subcommand("handshake")) return handshake_command();
    if (app.got_subcommand("demo")) return demo_command(demo_out);
    if (app.got_subcommand("schemes")) return schemes_command();

    std::string error;
    if (!parse_ops(ops_text, run.ops, error)) return usage_error(error);
    if (!sockets_text.empty() && (!parse_u32(sockets_text, run.sockets) || run.sockets > 0xF))
        return usage_error("--sockets must be a mask from 0 to 0xF");
    if (!blocks_text.empty()) {
        std::vector<BlockRange> r;
        if (!parse_ranges(blocks_text, r, error)) return usage_error("--blocks: " + error);
        run.blocks = r;
    }
    if (!erase_blocks_text.empty()) {
        std::vector<BlockRange> r;
        if (!parse_ranges(erase_blocks_text, r, error)) return usage_error("--erase-blocks: " + error);
        run.erase_blocks = r;
    }
    for (const std::string& s : set_texts) {
        std::pair<std::string, std::string> kv;
        if (!parse_set(s, kv, error)) return usage_error(error);
        run.sets.push_back(kv);
    }
    for (const std::string& b : bad_texts) {
        FactoryBad fb;
        if (!parse_bad(b, fb, error)) return usage_error(error);
        run.bad.push_back(fb);
    }
    if (!fpga_version_text.empty()) {
        uint32_t v = 0;
        const std::string t = fpga_version_text.rfind("0x", 0) == 0 ? fpga_version_text : "0x" + fpga_version_text;
        if (!parse_u32(t, v) || v > 0xFFFF) return usage_error("--fpga-version must be a 16-bit hex number");
        run.fpga_version = v;
    }
    if (!fpga_revision_text.empty()) {
        uint32_t v = 0;
        if (!parse_u32(fpga_revision_text, v) || v > 0xFF) return usage_error("--fpga-revision must be 0 to 255");
        run.fpga_revision = v;
    }
    if (run.fpga_revision && !run.fpga_version) return usage_error("--fpga-revision needs --fpga-version");
    if (!window_text.empty() && !parse_u32(window_text, run.window_blocks))
        return usage_error("--window-blocks must be a number");
    return run_command(run);
}
