/*
 * Turns the posted entries into text, one line feed after each, and passes it to the shared output
 * writer.
 */
#include "platform/host/EventLog.h"

#include "platform/nand/OutputFile.h"

namespace host {

std::string EventLog::as_lines() const {
    std::string out;
    for (const std::string& e : entries_) {
        // Line breaks inside an entry stay; an entry of only CR/LF becomes an empty line.
        size_t end = e.size();
        while (end > 0 && (e[end - 1] == '\n' || e[end - 1] == '\r')) --end;
        out.append(e, 0, end);
        out.push_back('\n');
    }
    return out;
}

bool EventLog::write_file(const std::string& path, std::string& error) const {
    const std::string text = as_lines();
    return nand::write_output(path, text.data(), text.size(), error);
}

}  // namespace host
