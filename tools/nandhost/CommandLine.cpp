/*
 * Turns nandhost's arguments into an Invocation and checks the options of a run before the job
 * starts. CLI11 first stores most values as plain text; parse_command_line then converts them and
 * checks them against each other, and the first bad one ends it with a message and a usage exit
 * status. resolve_run_options is a separate, later step on the parsed options, since it needs to
 * know whether --sockets was given. It looks at the file system to refuse outputs that clash with
 * each other or with an input, and may take the socket mask from the device folder.
 */
#include "tools/nandhost/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/host/HostConfig.h"
#include "platform/nand/DeviceFiles.h"

namespace nandhost {

namespace {

// Exit status for a command line that is refused, kept apart from the 1 that a failed job gives.
constexpr int kUsage = 2;

// Prints the message and returns an Invocation with just exit_status set, so a caller can refuse
// with a single return statement.
Invocation usage(std::ostream& err, const std::string& text) {
    err << "nandhost: " << text << "\n";
    Invocation inv;
    inv.exit_status = kUsage;
    return inv;
}

bool listed(const std::vector<std::string>& ops, const char* op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// The first block of the ranges beyond the device, if any.
bool beyond_device(const std::vector<BlockRange>& ranges, uint32_t* block) {
    for (const BlockRange& r : ranges) {
        // The last block of a range is part of it, and the block count is itself the first number
        // beyond the device. With 1024 blocks, 1000-1030 reports 1024 and 1100-1200 reports 1100.
        // When every range fits, *block is left untouched.
        if (r.last >= host::kDefaultImageBlocks) {
            *block = std::max(r.first, host::kDefaultImageBlocks);
            return true;
        }
    }
    return false;
}

// The kind the module takes a version word for; null for the others.
const char* fpga_kind_of(uint32_t version) {
    // A clear top digit is enough here: 0x0010 and 0x0FFF are both standard, while 0x1000 falls
    // through to null. The names returned must be spelled as --fpga accepts them, because
    // parse_command_line compares the two as text.
    if ((version & 0xF000u) == 0) return "standard";
    if (version == 0xF110 || version == 0xF111) return "accelerated";
    if (version == 0xF112) return "streaming";
    return nullptr;
}

}  // namespace

// Help goes to out and refusals to err. argv is laid out as main receives it, with the program
// name first. Each refusal returns at once, so a command line with several mistakes reports one at
// a time.
Invocation parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"nandhost: runs the NAND programming module as the programmer firmware does"};
    // Exactly one subcommand: a bare "nandhost" makes parse throw and is answered in the catch
    // block.
    app.require_subcommand(1);

    Invocation inv;
    // A reference into the value that is returned. CLI11 keeps references to the bound variables
    // and writes to them during parse, so inv must stay in place until then.
    RunOptions& run = inv.run;
    // The default goes through parse_ops just as typed text does, so it has to be a valid list
    // itself.
    std::string ops_text = kDefaultOps;
    // Kept as text because masks, ranges and hex words need their own parsers. Further down an
    // empty string means the option was not given, which holds only because empty values are
    // refused before that.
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
    run_cmd->add_option("--bad", bad_texts, "factory bad blocks DUT:BLOCK[,BLOCK...] of new devices (repeatable)");
    // Fault texts are stored as typed and not checked in this function, so a wrong kind or number
    // passes here.
    run_cmd->add_option("--fault", run.faults, "injected fault DUT:KIND[:ARG...][:once] (repeatable; kinds below)");
    run_cmd->footer(
        "Fault kinds (numbers decimal or 0x-hex; a trailing :once acts on the first occurrence only):\n"
        "  id-byte:INDEX:VALUE[:FROM_READ]   ID byte INDEX (0-11) reads VALUE from the FROM_READ-th ID read on\n"
        "  program-fail:BLOCK[:PAGE]         programs of that page (every page without PAGE) fail\n"
        "  erase-fail:BLOCK                  erases of that block fail\n"
        "  wear-out:BLOCK:ERASES             erases of that block fail from the ERASES-th on\n"
        "  grow-bad:BLOCK[:AFTER_ERASES]     the block reads as marked bad after that many erases (default 1)\n"
        "  stuck-bit:BLOCK:PAGE:BYTE:BIT     that bit always reads 0\n"
        "  flip:BLOCK:PAGE:BYTE:BIT          that bit reads inverted at every page load\n"
        "  busy-forever[:read|program|erase|reset]        the device stays busy\n"
        "  ready-after:POLLS[:read|program|erase|reset]   each busy period lasts POLLS status reads\n"
        "  write-protect                     programs and erases fail (WP# held low)\n"
        "  absent                            nothing answers in the socket\n"
        "BLOCK 0-1023, PAGE 0-63, BYTE 0-2111, BIT 0-7.");
    run_cmd->add_option("--fpga", run.fpga, "FPGA kind: standard, accelerated or streaming")
        ->check(CLI::IsMember({"standard", "accelerated", "streaming"}));
    run_cmd->add_option("--fpga-version", fpga_version_text, "FPGA version word (hex)");
    run_cmd->add_option("--fpga-revision", fpga_revision_text, "FPGA revision");
    run_cmd->add_flag("--stream", run.stream, "present the image through the FPGA image stream");
    run_cmd->add_option("--window-blocks", window_text, "blocks per image window (0: no limit)");
    run_cmd->add_option("--read-out", run.read_out, "file to receive the read-back image");
    run_cmd->add_option("--report", run.report, "JSON report file");
    run_cmd->add_option("--log", run.log, "event-log file");
    run_cmd->add_option("--debug-log", run.debug_log, "raw debug-print file");

    app.add_subcommand("handshake", "start the module, hand it a host and destroy it, printing the debug lines");
    CLI::App* demo_cmd = app.add_subcommand("demo", "run the demo job, writing its outputs under a folder");
    demo_cmd->add_option("--out", inv.demo_out, "folder for the outputs (default: a fresh temporary folder)");
    app.add_subcommand("schemes", "list the selectable bad-block schemes");
    app.add_subcommand("help", "print this help");

    try {
        // Throws for --help as well as for real mistakes, so the catch block has to tell the two
        // apart.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // An option that takes one value, given twice: say which.
        for (const CLI::App* sub : app.get_subcommands())
            for (const CLI::Option* opt : sub->get_options())
                if (opt->count() > 1 && opt->get_type_size_max() > 0 && opt->get_items_expected_max() == 1)
                    return usage(err, opt->get_name() + " is given " + std::to_string(opt->count()) +
                                          " times; it takes one value");
        const int rc = app.exit(e, out, err);
        // exit prints the help or the error and returns 0 for a help request. CLI11's various
        // other codes all become the one usage status.
        inv.exit_status = rc == 0 ? 0 : kUsage;
        return inv;
    }
    if (app.got_subcommand("help")) {
        // The whole program's help, not that of the "help" subcommand.
        out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        return inv;
    }
    // An empty value is a slip of the shell, never "not given".
    for (const CLI::App* sub : app.get_subcommands()) {
        // get_subcommands lists the subcommands found on the command line, so just the options of
        // the chosen one are looked at. A --report "$FILE" with FILE unset arrives here as an
        // empty value.
        for (const CLI::Option* opt : sub->get_options()) {
            if (opt->get_expected_min() == 0 || opt->get_type_size_max() == 0) continue;  // a flag
            // results holds every value of a repeatable option, so an empty second --set is caught
            // too.
            for (const std::string& v : opt->results())
                if (v.empty()) return usage(err, opt->get_name() + " needs a value");
        }
    }

    if (app.got_subcommand("handshake")) {
        inv.command = Invocation::Command::kHandshake;
        return inv;
    }
    if (app.got_subcommand("demo")) {
        inv.command = Invocation::Command::kDemo;
        return inv;
    }
    if (app.got_subcommand("schemes")) {
        inv.command = Invocation::Command::kSchemes;
        return inv;
    }

    // Only "run" can get this far: one subcommand is required and the others have returned.
    std::string error;
    if (!parse_ops(ops_text, run.ops, error)) return usage(err, error);
    if (!sockets_text.empty()) {
        // Bit n stands for DUT n and there are four, so 0xF is the largest mask; 0x3 means DUTs 0
        // and 1.
        if (!parse_u32(sockets_text, run.sockets) || run.sockets > 0xF)
            return usage(err, "--sockets must be a mask from 0 to 0xF");
        // Tells a mask the user typed from the default. The --bad check below and
        // resolve_run_options depend on it, so it must be set before either runs.
        run.sockets_given = true;
    }
    uint32_t beyond = 0;
    if (!blocks_text.empty()) {
        std::vector<BlockRange> r;
        if (!parse_ranges(blocks_text, r, error)) return usage(err, "--blocks: " + error);
        if (beyond_device(r, &beyond))
            return usage(err, "--blocks: block " + std::to_string(beyond) + " is beyond the device (" +
                                  std::to_string(host::kDefaultImageBlocks) + " blocks)");
        run.blocks = r;
    }
    if (!erase_blocks_text.empty()) {
        std::vector<BlockRange> r;
        if (!parse_ranges(erase_blocks_text, r, error)) return usage(err, "--erase-blocks: " + error);
        if (beyond_device(r, &beyond))
            return usage(err, "--erase-blocks: block " + std::to_string(beyond) + " is beyond the device (" +
                                  std::to_string(host::kDefaultImageBlocks) + " blocks)");
        run.erase_blocks = r;
    }
    for (const std::string& s : set_texts) {
        std::pair<std::string, std::string> kv;
        if (!parse_set(s, kv, error)) return usage(err, error);
        run.sets.push_back(kv);
    }
    for (const std::string& b : bad_texts) {
        FactoryBad fb;
        if (!parse_bad(b, fb, error)) return usage(err, error);
        // With --sockets 0x3, "--bad 2:7" is refused, since (0x3 >> 2) & 1 is 0. Without --sockets
        // nothing can be checked yet, as the mask may still come from the device folder.
        if (run.sockets_given && ((run.sockets >> fb.dut) & 1u) == 0)
            return usage(err, "--bad \"" + b + "\" names DUT " + std::to_string(fb.dut) + ", which --sockets " +
                                  sockets_text + " leaves empty");
        run.bad.push_back(fb);
    }
    if (!fpga_version_text.empty()) {
        uint32_t v = 0;
        // The word is hex with or without the prefix: F110 and 0xF110 are the same, and 1000 means
        // 0x1000. The revision below gets no such prefix.
        const std::string t = fpga_version_text.rfind("0x", 0) == 0 ? fpga_version_text : "0x" + fpga_version_text;
        if (!parse_u32(t, v) || v > 0xFFFF) return usage(err, "--fpga-version must be a 16-bit hex number");
        run.fpga_version = v;
    }
    if (!fpga_revision_text.empty()) {
        uint32_t v = 0;
        if (!parse_u32(fpga_revision_text, v) || v > 0xFF) return usage(err, "--fpga-revision must be 0 to 255");
        run.fpga_revision = v;
    }
    if (run.fpga_revision && !run.fpga_version) return usage(err, "--fpga-revision needs --fpga-version");
    // Asks whether a version was given, not whether it is nonzero, so version 0 is checked as
    // well.
    if (run.fpga_version) {
        // The version is at most 0xFFFF by now, so the text is six characters and a terminator,
        // which fits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", *run.fpga_version);
        const char* kind = fpga_kind_of(*run.fpga_version);
        // run.fpga holds a default even when --fpga is absent. Without this count that default
        // would be taken for the user's choice and could clash with the version.
        const bool kind_given = run_cmd->count("--fpga") != 0;
        if (kind_given && (kind == nullptr || run.fpga != kind))
            return usage(err, "--fpga " + run.fpga + " and --fpga-version " + hex + " disagree: " +
                                  (kind ? std::string("that version is the ") + kind + " FPGA"
                                        : std::string("that version is none of the three kinds")) +
                                  "; give one of them");
        // A version alone picks the kind: 0xF112 gives streaming. A version of no known kind
        // leaves run.fpga as it was and is not asked for a revision.
        if (kind) run.fpga = kind;
        // The module judges these kinds by their revision; the preset's would not fit another version.
        if (!run.fpga_revision && kind && std::strcmp(kind, "standard") != 0)
            return usage(err, "--fpga-version " + std::string(hex) + " (the " + kind +
                                  " FPGA) needs --fpga-revision");
    }
    if (!window_text.empty() && !parse_u32(window_text, run.window_blocks))
        return usage(err, "--window-blocks must be a number");
    if (run.read_out && !listed(run.ops, "read"))
        return usage(err, "--read-out needs a \"read\" operation in --ops");
    // Set last, so a refused run returns with command still at its initial value.
    inv.command = Invocation::Command::kRun;
    return inv;
}

namespace {

// A path as the file system resolves it: the file itself when it exists,
// else its resolved folder and its name.
std::string canonical(const std::string& path) {
    // realpath fails for a file that does not exist, which is normal for an output not yet
    // written. Its folder is then resolved instead and the name put back.
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    const size_t slash = path.rfind('/');
    // "r.json" gives ".", "/r.json" gives "/" and "out/r.json" gives "out". The root needs its own
    // case because the text before its slash is empty.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::realpath(dir.c_str(), buf)) return std::string(buf) + "/" + name;
    // Reached when the folder cannot be resolved either, as with a device folder still to be
    // created. Such a path is compared as typed.
    return path;
}

// Refuses what can be told without opening the file, and sets error only then. An existing file,
// FIFO or device passes, and a write that fails later is for the run to report.
bool output_ok(const char* option, const std::string& path, std::string& error) {
    const std::string what = std::string(option) + " " + path;
    if (path.empty()) {
        error = std::string(option) + " needs a file name";
        return false;
    }
    struct stat st;
    // stat follows links, so a link to a folder is refused like the folder. A failing stat is no
    // error here, because the output may be new.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = what + ": is a folder, not a file";
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = what + ": folder " + dir + " does not exist";
        return false;
    }
    return true;
}

}  // namespace

// Returns false with error set at the first problem. o.sockets is changed only after every check
// has passed. output_ok runs on all outputs first, so the folders that canonical resolves for them
// are known to exist.
bool resolve_run_options(RunOptions& o, std::string& error) {
    std::vector<std::pair<std::string, std::string>> outputs;  // option, path
    if (o.report) outputs.emplace_back("--report", *o.report);
    if (o.log) outputs.emplace_back("--log", *o.log);
    if (o.debug_log) outputs.emplace_back("--debug-log", *o.debug_log);
    if (o.read_out) outputs.emplace_back("--read-out", *o.read_out);
    for (const auto& out : outputs)
        if (!output_ok(out.first.c_str(), out.second, error)) return false;

    std::vector<std::pair<std::string, std::string>> inputs;
    if (o.image) inputs.emplace_back("--image", *o.image);
    if (o.settings_file) inputs.emplace_back("--settings", *o.settings_file);
    if (o.devices) {
        // The run writes these files as well as reading them, yet they count as inputs here so
        // that no report or log can replace a device. They are listed even if the folder does not
        // hold them yet.
        inputs.emplace_back("--devices", *o.devices + "/devices.json");
        for (int i = 0; i < 4; ++i)
            inputs.emplace_back("--devices", *o.devices + "/dut" + std::to_string(i) + ".nand");
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string c = canonical(outputs[i].second);
        // Starting at i + 1 compares each pair once. "--report a.json --log ./a.json" is refused,
        // as is a link to the other file, and so is /dev/null given twice.
        for (size_t k = i + 1; k < outputs.size(); ++k) {
            if (canonical(outputs[k].second) == c) {
                error = outputs[i].first + " and " + outputs[k].first + " name the same file " + outputs[i].second;
                return false;
            }
        }
        // Outputs are checked against inputs, but inputs are not checked against each other, so
        // two options may read the same file.
        for (const auto& in : inputs) {
            if (canonical(in.second) == c) {
                error = outputs[i].first + " " + outputs[i].second + " would overwrite the " + in.first + " file " +
                        in.second;
                return false;
            }
        }
    }

    // Without --sockets, the devices a folder holds are the populated ones.
    if (o.devices && !o.sockets_given) {
        // The mask goes to a local first, so o.sockets keeps its default when the folder tells
        // nothing. A folder holding DUTs 0 and 2 would give 0x5.
        uint8_t mask = 0;
        if (nand::peek_populated_mask(*o.devices, &mask)) o.sockets = mask;
    }
    return true;
}

}  // namespace nandhost
