// The event log: each posted text is kept whole as one entry.
#pragma once

#include <string>
#include <vector>

namespace host {

class EventLog {
public:
    void post(const std::string& text) { entries_.push_back(text); }
    const std::vector<std::string>& entries() const { return entries_; }
    // One entry per line: an entry's trailing run of CR/LF becomes one line feed.
    std::string as_lines() const;
    // Written as every output is (see nand::write_output); false with
    // `error` naming the file when it cannot be written.
    bool write_file(const std::string& path, std::string& error) const;
    void clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

}  // namespace host
