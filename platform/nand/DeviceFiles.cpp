// Loader and writer of the device folder.
#include "platform/nand/DeviceFiles.h"

#include "platform/nand/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace nand {

namespace {

using nlohmann::json;

constexpr const char* kDescription = "devices.json";

// Bounds a description may give; anything beyond is refused before a byte
// of storage is set up for it.
constexpr uint32_t kMaxBlocks = 65536;
constexpr uint32_t kMaxPages = 1024;
constexpr uint32_t kMaxPageBytes = 65536;
constexpr size_t kMaxIdBytes = 8;

std::string dut_name(int i) { return "dut" + std::to_string(i) + ".nand"; }
std::string dut_file(const std::string& dir, int i) { return dir + "/" + dut_name(i); }

// Throws the one exception type that peek_populated_mask turns into false, so errors raised as
// another type have to be converted to it first.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("device folder: " + what); }

std::string errno_text() { return std::strerror(errno); }

// Follows links, unlike lstat_path. It is used on the folder itself, which may therefore be
// reached through a symbolic link.
bool stat_path(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }
// The folder's own files are never followed through a link: the write-back
// would replace the link and leave its target stale.
bool lstat_path(const std::string& p, struct stat* st) { return ::lstat(p.c_str(), st) == 0; }
void require_regular(const std::string& p, const struct stat& st) {
    // Needs the result of lstat: after a plain stat the mode would be that of the link's target
    // and this test could not fire.
    if (S_ISLNK(st.st_mode)) fail(p + " is a symbolic link, not a regular file");
    if (!S_ISREG(st.st_mode)) fail(p + " is not a regular file");
}

std::string geometry_text(const Geometry& g) {
    return std::to_string(g.blocks) + " blocks of " + std::to_string(g.pages) + " pages of " +
           std::to_string(g.page_bytes) + " bytes (" + std::to_string(g.main_bytes) + " main" +
           (g.x16 ? ", 16-bit bus)" : ")");
}

bool same_geometry(const Geometry& a, const Geometry& b) {
    return a.blocks == b.blocks && a.pages == b.pages && a.page_bytes == b.page_bytes &&
           a.main_bytes == b.main_bytes && a.x16 == b.x16;
}

// ---- checked field access: every refusal names the file and the field ----

struct Reader {
    // A reference, not a copy: the string passed in must outlive the Reader.
    const std::string& file;

    [[noreturn]] void bad(const std::string& field, const std::string& what) const {
        fail(file + ": " + field + " " + what);
    }
    // The returned reference points into obj, so the parsed document must stay alive and unchanged
    // while it is used. An empty where stands for the top level, where a missing key is named
    // alone; below that the path is given, as in geometry.blocks.
    const json& member(const json& obj, const char* key, const std::string& where) const {
        if (!obj.is_object()) bad(where, "must be an object");
        auto it = obj.find(key);
        if (it == obj.end()) bad(where.empty() ? std::string("\"") + key + "\"" : where + "." + key, "is missing");
        return *it;
    }
    uint32_t number(const json& v, const std::string& field, uint64_t lo, uint64_t hi) const {
        // The JSON library keeps whole numbers as signed or unsigned, and both are taken when not
        // negative. 4.0 is a float and is refused, as are "4" and -1. This has to come before
        // get<uint64_t>(), which would truncate a float or wrap a negative number silently.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
            bad(field, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        const uint64_t x = v.get<uint64_t>();
        if (x < lo || x > hi)
            bad(field, "is " + std::to_string(x) + ", not from " + std::to_string(lo) + " to " + std::to_string(hi));
        // Loses nothing, because no caller passes a hi above 0xFFFFFFFF.
        return static_cast<uint32_t>(x);
    }
    uint32_t number_at(const json& obj, const char* key, const std::string& where, uint64_t lo, uint64_t hi) const {
        return number(member(obj, key, where), where + "." + key, lo, hi);
    }
    bool boolean_at(const json& obj, const char* key, const std::string& where) const {
        const json& v = member(obj, key, where);
        if (!v.is_boolean()) bad(where + "." + key, "must be true or false");
        return v.get<bool>();
    }
    const json& array_at(const json& obj, const char* key, const std::string& where, size_t max) const {
        const json& v = member(obj, key, where);
        if (!v.is_array()) bad(where + "." + key, "must be a list");
        // Checked before the caller walks the list, so an overlong one is refused without looking
        // at its entries.
        if (v.size() > max) bad(where + "." + key, "has " + std::to_string(v.size()) + " entries, at most " +
                                                    std::to_string(max) + " allowed");
        return v;
    }
};

// A null expected skips the comparison with a given device; the range and consistency checks run
// either way.
Geometry read_geometry(const Reader& rd, const json& root, const Geometry* expected) {
    const json& jg = rd.member(root, "geometry", "");
    Geometry g;
    g.blocks = rd.number_at(jg, "blocks", "geometry", 1, kMaxBlocks);
    g.pages = rd.number_at(jg, "pages", "geometry", 1, kMaxPages);
    g.page_bytes = rd.number_at(jg, "page_bytes", "geometry", 1, kMaxPageBytes);
    // The page size is the upper limit here, so page_bytes has to be read first. Equal values are
    // accepted and mean a page without spare bytes.
    g.main_bytes = rd.number_at(jg, "main_bytes", "geometry", 1, g.page_bytes);
    g.x16 = rd.boolean_at(jg, "x16", "geometry");
    // Against this device first: the field that differs is the one to name,
    // not a later check it happens to upset.
    if (expected) {
        const struct {
            const char* field;
            uint32_t got, want;
            const char* unit;
        } fields[] = {{"blocks", g.blocks, expected->blocks, " blocks"},
                      {"pages", g.pages, expected->pages, " pages per block"},
                      {"page_bytes", g.page_bytes, expected->page_bytes, " bytes per page"},
                      {"main_bytes", g.main_bytes, expected->main_bytes, " main bytes per page"}};
        for (const auto& f : fields)
            if (f.got != f.want)
                rd.bad(std::string("geometry.") + f.field,
                       "is " + std::to_string(f.got) + ", but this device has " + std::to_string(f.want) + f.unit);
        if (g.x16 != expected->x16)
            rd.bad("geometry.x16", std::string("is ") + (g.x16 ? "true" : "false") + ", but this device has " +
                                       (expected->x16 ? "a 16-bit bus" : "an 8-bit bus"));
    }
    if (g.x16 && g.page_bytes % 2 != 0) rd.bad("geometry.page_bytes", "must be even on a 16-bit bus");
    // The limits on single fields do not cover their product: 1024 blocks of 64 pages make exactly
    // 65536 rows and pass, 2048 blocks of 64 make 131072 and are refused. Two 8-bit address cycles
    // can number rows 0 to 0xFFFF.
    if (uint64_t{g.blocks} * g.pages > 0x10000u)
        rd.bad("geometry", "has " + std::to_string(uint64_t{g.blocks} * g.pages) +
                               " pages, more than two row address cycles reach (65536)");
    return g;
}

}  // namespace

// Bit i stands for DUT i: with DUTs 0 and 2 populated the result is 0x5.
uint8_t FolderDescription::populated_mask() const {
    uint8_t m = 0;
    for (int i = 0; i < kDuts; ++i)
        if (profiles[static_cast<size_t>(i)].populated) m = static_cast<uint8_t>(m | 1u << i);
    return m;
}

// Reads the format, then the geometry, then the DUT entries; the order matters because the limits
// for blocks, pages and columns come from the geometry. The first error throws, so a caller gets a
// complete description or none. Keys that are not asked for are ignored.
FolderDescription parse_devices_json(const std::string& text, const std::string& name, const Geometry* expected) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // The library's exceptions do not derive from std::runtime_error, so without this
        // conversion a syntax error would slip past callers that catch only that type.
        fail(name + ": not valid JSON (" + e.what() + ")");
    }
    const Reader rd{name};
    if (!root.is_object()) rd.bad("the description", "must be a JSON object");
    // The number itself is dropped; the call is there to throw unless format is 1, the value
    // devices_json writes.
    rd.number_at(root, "format", "", 1, 1);
    FolderDescription out;
    out.geo = read_geometry(rd, root, expected);
    const Geometry& g = out.geo;
    const json& duts = rd.array_at(root, "duts", "", kDuts);
    // Too many entries were already refused by array_at, so this catches a list that is too short.
    if (duts.size() != static_cast<size_t>(kDuts))
        rd.bad("\"duts\"", "must list " + std::to_string(kDuts) + " DUTs, not " + std::to_string(duts.size()));
    for (int i = 0; i < kDuts; ++i) {
        const json& jd = duts[static_cast<size_t>(i)];
        const std::string where = "duts[" + std::to_string(i) + "]";
        if (!jd.is_object()) rd.bad(where, "must be an object");
        const uint32_t dut = rd.number_at(jd, "dut", where, 0, kDuts - 1);
        // Entries must stand in DUT order, which makes the list position, the index into profiles
        // and the written number the same. Swapped entries are refused, not sorted.
        if (dut != static_cast<uint32_t>(i)) rd.bad(where + ".dut", "is " + std::to_string(dut) + ", not " + std::to_string(i));
        Profile& p = out.profiles[static_cast<size_t>(i)];
        p.geo = g;
        p.populated = rd.boolean_at(jd, "populated", where);
        const json& id = rd.array_at(jd, "id", where, kMaxIdBytes);
        if (id.empty()) rd.bad(where + ".id", "must hold at least one byte");
        p.id.clear();
        for (size_t k = 0; k < id.size(); ++k)
            p.id.push_back(static_cast<uint8_t>(rd.number(id[k], where + ".id[" + std::to_string(k) + "]", 0, 255)));
        const json& fb = rd.array_at(jd, "factory_bad", where, g.blocks);
        p.factory_bad.clear();
        // The set only detects repeats; the profile's vector keeps the blocks in the order the
        // file lists them.
        std::set<uint32_t> seen_bad;
        for (size_t k = 0; k < fb.size(); ++k) {
            const uint32_t b = rd.number(fb[k], where + ".factory_bad[" + std::to_string(k) + "]", 0, g.blocks - 1);
            if (!seen_bad.insert(b).second) rd.bad(where + ".factory_bad", "lists block " + std::to_string(b) + " twice");
            p.factory_bad.push_back(b);
        }
        const json& m = rd.member(jd, "mark", where);
        p.mark_value = static_cast<uint8_t>(rd.number_at(m, "value", where + ".mark", 0, 255));
        p.mark_column = rd.number_at(m, "column", where + ".mark", 0, g.page_words() - 1);
        const json& mp = rd.array_at(m, "pages", where + ".mark", g.pages);
        p.mark_pages.clear();
        for (size_t k = 0; k < mp.size(); ++k)
            p.mark_pages.push_back(rd.number(mp[k], where + ".mark.pages[" + std::to_string(k) + "]", 0, g.pages - 1));
        p.nop = rd.number_at(jd, "nop", where, 1, 255);
        const json& ec = rd.array_at(jd, "erase_counts", where, g.blocks);
        // Blocks may come in any order and may be left out, as dut_json does for a count of zero.
        // A block listed twice would have two competing counts, so it is refused.
        std::set<uint32_t> seen;
        for (size_t k = 0; k < ec.size(); ++k) {
            const std::string f = where + ".erase_counts[" + std::to_string(k) + "]";
            const json& e = ec[k];
            if (!e.is_array() || e.size() != 2) rd.bad(f, "must be a pair [BLOCK, COUNT]");
            const uint32_t b = rd.number(e[0], f + "[0]", 0, g.blocks - 1);
            const uint32_t n = rd.number(e[1], f + "[1]", 0, 0xFFFFFFFFu);
            if (!seen.insert(b).second) rd.bad(where + ".erase_counts", "lists block " + std::to_string(b) + " twice");
            out.erase_counts[static_cast<size_t>(i)].emplace_back(b, n);
        }
    }
    return out;
}

FolderState device_folder_state(const std::string& dir) {
    struct stat st;
    if (!stat_path(dir, &st)) {
        // Only ENOENT counts as missing. A permission error, for example, has to throw, or the
        // caller would take an existing folder for a new one.
        if (errno == ENOENT) return FolderState::kMissing;
        fail(dir + ": " + errno_text());
    }
    if (!S_ISDIR(st.st_mode)) fail(dir + " is not a folder");
    // Succeeds on a dangling link too, so such a devices.json still counts as present and is
    // refused in read_description, instead of the folder passing for empty.
    if (lstat_path(dir + "/" + kDescription, &st)) return FolderState::kDevices;
    // Without a description the geometry of these arrays is unknown, and calling the folder empty
    // would present it as free for new devices.
    for (int i = 0; i < kDuts; ++i) {
        if (lstat_path(dut_file(dir, i), &st))
            fail(dir + " holds " + dut_name(i) + " but no " + kDescription + " describing it");
    }
    return FolderState::kEmpty;
}

namespace {

std::string read_description(const std::string& jpath) {
    struct stat st;
    if (!lstat_path(jpath, &st)) fail("cannot read " + jpath + ": " + errno_text());
    require_regular(jpath, st);
    // A description is a few kilobytes; a huge one is not ours.
    if (st.st_size > (16 << 20)) fail(jpath + " is " + std::to_string(st.st_size) + " bytes, too large for a description");
    std::ifstream in(jpath, std::ios::binary);
    if (!in) fail("cannot read " + jpath + ": " + errno_text());
    std::ostringstream ss;
    // An empty file inserts nothing and yields an empty string, which the JSON parser then
    // refuses.
    ss << in.rdbuf();
    if (in.bad()) fail("cannot read " + jpath);
    return ss.str();
}

// Reads one whole device file into the device, block by block.
void read_device_file(const std::string& path, Device& d) {
    const Geometry& g = d.geo();
    // The path was checked with lstat earlier; O_NOFOLLOW makes the open fail if a link has taken
    // its place since then.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fail("cannot read " + path + ": " + errno_text());
    // On success the stream owns the descriptor and fclose closes both, also when fail throws
    // below. If fdopen fails, the descriptor still has to be closed by hand.
    std::unique_ptr<FILE, int (*)(FILE*)> f(::fdopen(fd, "rb"), &std::fclose);
    if (!f) {
        ::close(fd);
        fail("cannot read " + path + ": " + errno_text());
    }
    // One buffer is reused for all blocks, so a large device never needs a second full copy in
    // memory.
    std::vector<uint8_t> blk(g.block_bytes());
    for (uint32_t b = 0; b < g.blocks; ++b) {
        if (std::fread(blk.data(), 1, blk.size(), f.get()) != blk.size())
            fail("cannot read " + path + (std::ferror(f.get()) ? ": " + errno_text() : ": it ended early"));
        d.load_block(b, blk.data());
    }
    // The size matched before the open, so a byte past the last block means the file has changed
    // since.
    if (std::fgetc(f.get()) != EOF) fail(path + " grew while it was read");
}

}  // namespace

// Works in two passes: the first compares the presence, type and size of the device files with the
// description, the second fills the array. A mismatch found in the first pass, say in DUT 3,
// leaves the array untouched.
bool load_device_folder(const std::string& dir, NandArray& a, const Geometry* expected) {
    const std::string jpath = dir + "/" + kDescription;
    struct stat st;
    if (!lstat_path(jpath, &st)) return false;
    const FolderDescription desc = parse_devices_json(read_description(jpath), jpath, expected);
    const Geometry& g = desc.geo;
    if (expected && !same_geometry(g, *expected))
        fail(jpath + " describes " + geometry_text(g) + ", but this device has " + geometry_text(*expected));
    // Every file is checked against the description before any is read.
    for (int i = 0; i < kDuts; ++i) {
        const std::string f = dut_file(dir, i);
        const bool present = lstat_path(f, &st);
        // A file for an unpopulated DUT is refused, not skipped, since otherwise its contents
        // would be ignored without a word.
        if (!desc.profiles[static_cast<size_t>(i)].populated) {
            if (present)
                fail(jpath + " lists DUT " + std::to_string(i) + " as not populated, but " + f + " exists");
            continue;
        }
        if (!present) fail(jpath + " lists DUT " + std::to_string(i) + " as populated, but " + f + " is missing");
        require_regular(f, st);
        // The size must match exactly; a file that is too long is as wrong as a truncated one,
        // because the geometry would then place rows differently from the file's writer.
        if (static_cast<uint64_t>(st.st_size) != g.device_bytes())
            fail(f + " has " + std::to_string(static_cast<uint64_t>(st.st_size)) + " bytes, but " + jpath +
                 " describes " + std::to_string(g.device_bytes()) + " (" + geometry_text(g) + ")");
    }
    for (int i = 0; i < kDuts; ++i) {
        const Profile& p = desc.profiles[static_cast<size_t>(i)];
        // The profile goes in first because read_device_file takes the block size and count from
        // the device's own geometry.
        a.configure(i, p);
        Device& d = a.dut(i);
        // Done for unpopulated DUTs as well, so their counts are not lost at the next save.
        for (const auto& e : desc.erase_counts[static_cast<size_t>(i)]) d.set_erase_count(e.first, e.second);
        if (p.populated) read_device_file(dut_file(dir, i), d);
    }
    return true;
}

namespace {

// Flushes the directory entries, so that finished renames survive a power loss. This is best
// effort: the files are already in place, and a failure here is not reported.
void sync_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

// Calling mkdir first and accepting EEXIST shows without a race whether this job made the folder;
// only then is created_ set, and only then does the destructor try to remove it.
FolderLock::FolderLock(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0777) == 0) {
        created_ = dir;
    } else if (errno != EEXIST) {
        fail("cannot create " + dir + ": " + errno_text());
    }
    // O_DIRECTORY makes this fail when the path exists but is a plain file, which mkdir also
    // reports as EEXIST.
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) fail("cannot open " + dir + ": " + errno_text());
    // LOCK_NB refuses at once instead of waiting for the other job. The lock belongs to this open
    // descriptor, so the system drops it even when the process is killed.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno. The descriptor is closed here because a
        // constructor that throws never gets its destructor run.
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        if (e == EWOULDBLOCK) fail(dir + " is in use by another job");
        errno = e;
        fail("cannot lock " + dir + ": " + errno_text());
    }
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    // Only while still held: a folder another job locked is not ours to remove.
    if (!created_.empty()) (void)::rmdir(created_.c_str());  // fails unless left empty
    ::close(fd_);  // closing releases the lock
}

void make_device_folder(const std::string& dir) {
    struct stat st;
    if (!stat_path(dir, &st)) {
        // EEXIST is accepted because another process may create the folder between the stat and
        // this call.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) fail("cannot create " + dir + ": " + errno_text());
    } else if (!S_ISDIR(st.st_mode)) {
        fail(dir + " is not a folder");
    }
}

void save_device_folder(const std::string& dir, const NandArray& a) {
    make_device_folder(dir);
    // All files are complete under their temporary names before the first
    // rename, so a stop at any point leaves each file whole, old or new.
    try {
        // The order in this vector is the order of the renames. With DUTs 0 and 2 populated it
        // holds dut0.nand, dut2.nand and then devices.json.
        std::vector<std::unique_ptr<TempFile>> files;
        for (int i = 0; i < kDuts; ++i) {
            const Device& d = a.dut(i);
            // An unpopulated DUT gets no file; load_device_folder refuses a folder that has one.
            if (!d.profile().populated) continue;
            files.emplace_back(new TempFile(dut_file(dir, i)));
            TempFile& t = *files.back();
            std::vector<uint8_t> blk(d.geo().block_bytes());
            for (uint32_t b = 0; b < d.geo().blocks; ++b) {
                d.store_block(b, blk.data());
                t.write(blk.data(), blk.size());
            }
            t.close();
        }
        const std::string text = devices_json(a);
        files.emplace_back(new TempFile(dir + "/" + kDescription));
        files.back()->write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        files.back()->close();
        // The description last: a folder whose description is new has new arrays.
        for (auto& f : files) f->commit();
    } catch (const std::runtime_error& e) {
        // Rethrown to add the common prefix; the exception type stays the same for callers.
        fail(e.what());
    }
    // Has to follow the commits, since it is their renames that are to reach the disk.
    sync_folder(dir);
}

namespace {

json dut_json(const Device& d, int i) {
    const Profile& p = d.profile();
    json j;
    j["dut"] = i;
    j["populated"] = p.populated;
    // A vector of bytes becomes a list of numbers in JSON, the form the parser reads back.
    j["id"] = p.id;
    j["factory_bad"] = p.factory_bad;
    j["mark"] = {{"value", p.mark_value}, {"column", p.mark_column}, {"pages", p.mark_pages}};
    j["nop"] = p.nop;
    // Starts as an explicit list: a default json value is null, and a device without erases would
    // then be written as null, which array_at refuses on loading.
    json erases = json::array();
    for (uint32_t b = 0; b < p.geo.blocks; ++b) {
        // Two numbers in braces become a list, not an object: block 7 erased 3 times is written as
        // [7, 3]. Zero counts are left out to keep the file short.
        if (d.erase_count(b) != 0) erases.push_back({b, d.erase_count(b)});
    }
    j["erase_counts"] = erases;
    return j;
}

}  // namespace

std::string devices_json(const NandArray& a) {
    // The file has one geometry for all DUTs, and DUT 0 supplies it even when it is not populated.
    const Geometry& g = a.dut(0).geo();
    json root;
    root["format"] = 1;
    root["geometry"] = {{"blocks", g.blocks}, {"pages", g.pages}, {"page_bytes", g.page_bytes},
                        {"main_bytes", g.main_bytes}, {"x16", g.x16}};
    root["duts"] = json::array();
    for (int i = 0; i < kDuts; ++i) root["duts"].push_back(dut_json(a.dut(i), i));
    return root.dump(2) + "\n";
}

// Writes *mask only on success. No expected geometry is passed, so a description for a different
// device still gives its mask.
bool peek_populated_mask(const std::string& dir, uint8_t* mask) {
    try {
        const std::string jpath = dir + "/" + kDescription;
        struct stat st;
        if (!lstat_path(jpath, &st)) return false;
        *mask = parse_devices_json(read_description(jpath), jpath).populated_mask();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace nand
