// Loader and writer of the device folder.
#include "platform/nand/DeviceFiles.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace nand {

namespace {

using nlohmann::json;

std::string dut_file(const std::string& dir, int i) { return dir + "/dut" + std::to_string(i) + ".nand"; }

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("device folder: " + what); }

// Writes through `path + ".tmp"` and renames over path.
template <class Fill>
void write_atomically(const std::string& path, Fill fill) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) fail("cannot create " + tmp);
        fill(out);
        out.flush();
        if (!out) fail("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        fail("cannot rename " + tmp + " to " + path);
    }
}

json dut_json(const Device& d, int i) {
    const Profile& p = d.profile();
    json j;
    j["dut"] = i;
    j["populated"] = p.populated;
    j["id"] = p.id;
    j["factory_bad"] = p.factory_bad;
    j["mark"] = {{"value", p.mark_value}, {"column", p.mark_column}, {"pages", p.mark_pages}};
    j["nop"] = p.nop;
    json erases = json::array();
    for (uint32_t b = 0; b < p.geo.blocks; ++b) {
        if (d.erase_count(b) != 0) erases.push_back({b, d.erase_count(b)});
    }
    j["erase_counts"] = erases;
    return j;
}

}  // namespace

std::string devices_json(const NandArray& a) {
    const Geometry& g = a.dut(0).geo();
    json root;
    root["format"] = 1;
    root["geometry"] = {{"blocks", g.blocks}, {"pages", g.pages}, {"page_bytes", g.page_bytes},
                        {"main_bytes", g.main_bytes}, {"x16", g.x16}};
    root["duts"] = json::array();
    for (int i = 0; i < kDuts; ++i) root["duts"].push_back(dut_json(a.dut(i), i));
    return root.dump(2) + "\n";
}

bool load_device_folder(const std::string& dir, NandArray& a) {
    const std::string jpath = dir + "/devices.json";
    if (!exists(jpath)) return false;
    json root;
    try {
        std::ifstream in(jpath);
        root = json::parse(in);
    } catch (const json::exception& e) {
        fail(jpath + ": " + e.what());
    }
    try {
        Geometry g;
        const json& jg = root.at("geometry");
        g.blocks = jg.at("blocks").get<uint32_t>();
        g.pages = jg.at("pages").get<uint32_t>();
        g.page_bytes = jg.at("page_bytes").get<uint32_t>();
        g.main_bytes = jg.at("main_bytes").get<uint32_t>();
        g.x16 = jg.at("x16").get<bool>();
        const json& duts = root.at("duts");
        if (!duts.is_array() || duts.size() != static_cast<size_t>(kDuts)) fail(jpath + ": \"duts\" must list 4 DUTs");
        for (int i = 0; i < kDuts; ++i) {
            const json& jd = duts.at(static_cast<size_t>(i));
            Profile p;
            p.geo = g;
            p.populated = jd.at("populated").get<bool>();
            p.id = jd.at("id").get<std::vector<uint8_t>>();
            p.factory_bad = jd.at("factory_bad").get<std::vector<uint32_t>>();
            const json& m = jd.at("mark");
            p.mark_value = m.at("value").get<uint8_t>();
            p.mark_column = m.at("column").get<uint32_t>();
            p.mark_pages = m.at("pages").get<std::vector<uint32_t>>();
            p.nop = jd.at("nop").get<uint32_t>();
            a.configure(i, p);
            Device& d = a.dut(i);
            for (const json& e : jd.at("erase_counts")) {
                const uint32_t b = e.at(0).get<uint32_t>();
                if (b < g.blocks) d.set_erase_count(b, e.at(1).get<uint32_t>());
            }
            if (!p.populated) continue;
            const std::string f = dut_file(dir, i);
            std::ifstream in(f, std::ios::binary);
            if (!in) fail("cannot open " + f);
            std::vector<uint8_t> blk(g.block_bytes());
            for (uint32_t b = 0; b < g.blocks; ++b) {
                in.read(reinterpret_cast<char*>(blk.data()), static_cast<std::streamsize>(blk.size()));
                if (static_cast<size_t>(in.gcount()) != blk.size()) fail(f + " is shorter than the device");
                d.load_block(b, blk.data());
            }
        }
    } catch (const json::exception& e) {
        fail(jpath + ": " + e.what());
    }
    return true;
}

void save_device_folder(const std::string& dir, const NandArray& a) {
    if (!exists(dir) && ::mkdir(dir.c_str(), 0777) != 0) fail("cannot create " + dir);
    for (int i = 0; i < kDuts; ++i) {
        const Device& d = a.dut(i);
        if (!d.profile().populated) continue;
        write_atomically(dut_file(dir, i), [&](std::ofstream& out) {
            std::vector<uint8_t> blk(d.geo().block_bytes());
            for (uint32_t b = 0; b < d.geo().blocks; ++b) {
                d.store_block(b, blk.data());
                out.write(reinterpret_cast<const char*>(blk.data()), static_cast<std::streamsize>(blk.size()));
            }
        });
    }
    const std::string text = devices_json(a);
    write_atomically(dir + "/devices.json", [&](std::ofstream& out) { out << text; });
}

}  // namespace nand
