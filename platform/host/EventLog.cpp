#include "platform/host/EventLog.h"

#include <fstream>

namespace host {

std::string EventLog::as_lines() const {
    std::string out;
    for (const std::string& e : entries_) {
        size_t end = e.size();
        while (end > 0 && (e[end - 1] == '\n' || e[end - 1] == '\r')) --end;
        out.append(e, 0, end);
        out.push_back('\n');
    }
    return out;
}

bool EventLog::write_file(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = as_lines();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

}  // namespace host
