#include "platform/host/EventLog.h"

#include <cstdio>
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
    // Whole or not at all, through a temporary file and a rename.
    const std::string tmp = path + ".tmp";
    const std::string text = as_lines();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace host
