// The settings store: NAME=VALUE text from a settings file and --set options,
// values kept as text and parsed on request.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// A usage error in the settings sources; the message names file and line.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Settings {
public:
    struct Entry {
        std::string name;
        std::string value;
        std::string file;  // settings file name, or "--set"
        uint32_t line;     // line in the file, or position among the --set options (1-based)
        uint32_t reads;
    };

    // Loads settings file text; a second load adds to the first. Throws
    // SettingsError on a usage error.
    void load_text(const std::string& text, const std::string& file_name);
    // Reads and loads a file; an unreadable file is a usage error.
    void load_file(const std::string& path);
    // One --set NAME=VALUE option: replaces a value the file gave; the same name
    // twice among the options is a usage error.
    void apply_set(const std::string& option);

    // Without counting a read.
    const Entry* peek(const std::string& name) const;
    // Counts a read of a present setting.
    const Entry* read(const std::string& name);

    std::vector<std::string> unread() const;
    const std::vector<Entry>& entries() const { return entries_; }

    // The number syntax: decimal -?[0-9]+ in -2147483648 .. 4294967295 (negative
    // values in two's complement), or 0x / 0X with at most 8 significant hex
    // digits. Anything else is not a number.
    static bool parse_number(const std::string& text, uint32_t* out);

private:
    Entry* find(const std::string& name);
    void put(const std::string& name, const std::string& value, const std::string& file,
             uint32_t line, bool from_set);

    std::vector<Entry> entries_;             // in first-given order
    std::map<std::string, size_t> index_;    // name -> entries_ index
    std::map<std::string, uint32_t> set_names_;  // names given by --set -> option number
    uint32_t set_count_ = 0;
};

}  // namespace host
