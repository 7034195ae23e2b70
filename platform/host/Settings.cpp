#include "platform/host/Settings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

namespace host {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    if (e > 0 && s[e - 1] == '\r') --e;
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && (is_blank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string where(const std::string& file, uint32_t line) {
    return file + ":" + std::to_string(line) + ": ";
}

// Splits "NAME=VALUE"; throws with the place on a usage error.
void split(const std::string& text, const std::string& file, uint32_t line, std::string* name,
           std::string* value) {
    if (text.find('\0') != std::string::npos)
        throw SettingsError(where(file, line) + "zero byte in setting line");
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        throw SettingsError(where(file, line) + "setting line has no \"=\": \"" + trim(text) + "\"");
    *name = trim(text.substr(0, eq));
    *value = trim(text.substr(eq + 1));
    if (name->empty()) throw SettingsError(where(file, line) + "setting line has an empty name");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool Settings::parse_number(const std::string& s, uint32_t* out) {
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (s.size() == 2) return false;
        uint64_t v = 0;
        unsigned significant = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            const int d = hex_digit(s[i]);
            if (d < 0) return false;
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return false;
            v = (v << 4) | static_cast<uint64_t>(d);
        }
        *out = static_cast<uint32_t>(v);
        return true;
    }
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) i = 1;
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<uint64_t>(s[i] - '0');
        if (v > 0xFFFFFFFFull) return false;
    }
    if (negative) {
        if (v > 0x80000000ull) return false;
        *out = static_cast<uint32_t>(0u - static_cast<uint32_t>(v));
    } else {
        *out = static_cast<uint32_t>(v);
    }
    return true;
}

Settings::Entry* Settings::find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const Settings::Entry* Settings::peek(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const Settings::Entry* Settings::read(const std::string& name) {
    Entry* e = find(name);
    if (e) ++e->reads;
    return e;
}

void Settings::put(const std::string& name, const std::string& value, const std::string& file,
                   uint32_t line, bool from_set) {
    Entry* e = find(name);
    if (e == nullptr) {
        index_[name] = entries_.size();
        entries_.push_back(Entry{name, value, file, line, 0});
        return;
    }
    if (!from_set) {
        throw SettingsError(where(file, line) + "setting \"" + name + "\" given twice (first at " +
                            e->file + ":" + std::to_string(e->line) + ")");
    }
    e->value = value;
    e->file = file;
    e->line = line;
}

void Settings::load_text(const std::string& text, const std::string& file_name) {
    // Check the whole text before keeping any of it, so an error leaves the
    // store as it was.
    Settings staged = *this;
    size_t pos = 0;
    uint32_t line_no = 0;
    std::map<std::string, uint32_t> in_file;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        const std::string t = trim(line);
        if (t.empty() && line.find('\0') == std::string::npos) continue;
        if (!t.empty() && t[0] == '#' && line.find('\0') == std::string::npos) continue;
        std::string name, value;
        split(line, file_name, line_no, &name, &value);
        auto seen = in_file.find(name);
        if (seen != in_file.end()) {
            throw SettingsError(where(file_name, line_no) + "setting \"" + name +
                                "\" given twice (first at " + file_name + ":" +
                                std::to_string(seen->second) + ")");
        }
        in_file[name] = line_no;
        // A --set option already given wins over the file.
        if (staged.set_names_.count(name)) continue;
        staged.put(name, value, file_name, line_no, false);
    }
    *this = std::move(staged);
}

void Settings::load_file(const std::string& path) {
    // A folder opens and reads as empty; a FIFO could block the job.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw SettingsError(path + ": cannot read settings file: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw SettingsError(path + ": cannot read settings file: not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SettingsError(path + ": cannot read settings file");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw SettingsError(path + ": cannot read settings file");
    load_text(ss.str(), path);
}

void Settings::apply_set(const std::string& option) {
    const uint32_t n = ++set_count_;
    std::string name, value;
    split(option, "--set", n, &name, &value);
    auto it = set_names_.find(name);
    if (it != set_names_.end()) {
        throw SettingsError(where("--set", n) + "setting \"" + name + "\" given twice (first at --set:" +
                            std::to_string(it->second) + ")");
    }
    set_names_[name] = n;
    put(name, value, "--set", n, true);
}

std::vector<std::string> Settings::unread() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        if (e.reads == 0) out.push_back(e.name);
    return out;
}

}  // namespace host
