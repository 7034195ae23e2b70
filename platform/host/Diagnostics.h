// Host-side diagnostics: every misuse of the host interface is recorded here,
// never a crash. Some findings (the module writing into an image window) fail
// the job; the rest are reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Diagnostics {
public:
    struct Entry {
        std::string text;
        bool fails_job;
    };

    void add(std::string text, bool fails_job = false) {
        if (fails_job) ++fatal_;
        entries_.push_back(Entry{std::move(text), fails_job});
    }
    const std::vector<Entry>& entries() const { return entries_; }
    uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
    bool any_fatal() const { return fatal_ != 0; }
    bool contains(const std::string& part) const {
        for (const Entry& e : entries_)
            if (e.text.find(part) != std::string::npos) return true;
        return false;
    }
    void clear() {
        entries_.clear();
        fatal_ = 0;
    }

private:
    std::vector<Entry> entries_;
    uint32_t fatal_ = 0;
};

}  // namespace host
