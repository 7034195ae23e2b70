#include "platform/host/Selection.h"

#include <cstdlib>

namespace host {

namespace {

bool parse_u32(const std::string& s, uint32_t* v) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t x = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + static_cast<uint64_t>(c - '0');
    }
    if (x > 0xFFFFFFFFull) return false;
    *v = static_cast<uint32_t>(x);
    return true;
}

}  // namespace

bool parse_block_list(const std::string& text, std::vector<BlockRange>* out, std::string* error) {
    out->clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) {
            if (text.empty()) return true;  // an empty list selects nothing
            *error = "empty item in block list \"" + text + "\"";
            return false;
        }
        const size_t dash = item.find('-');
        BlockRange r{};
        bool ok;
        if (dash == std::string::npos) {
            ok = parse_u32(item, &r.first);
            r.last = r.first;
        } else {
            ok = parse_u32(item.substr(0, dash), &r.first) && parse_u32(item.substr(dash + 1), &r.last) &&
                 r.first <= r.last;
        }
        if (!ok) {
            *error = "bad block range \"" + item + "\"";
            return false;
        }
        out->push_back(r);
        if (comma == text.size()) break;
    }
    return true;
}

void Selection::reset(uint32_t blocks, const std::optional<std::vector<BlockRange>>& erase,
                      const std::optional<std::vector<BlockRange>>& data) {
    size_ = blocks;
    const std::optional<std::vector<BlockRange>>* src[2] = {&erase, &data};
    for (int g = 0; g < 2; ++g) {
        const auto& ranges = *src[g];
        bits_[g].assign(blocks, !ranges.has_value());
        if (!ranges) continue;
        for (const BlockRange& r : *ranges)
            for (uint64_t b = r.first; b <= r.last && b < blocks; ++b) bits_[g][b] = true;
    }
    commits_ = 0;
    calls_.clear();
}

bool Selection::get(int group, uint32_t block) {
    if (group != 0 && group != 1) {
        diag_.add("SectorEnableGet(" + std::to_string(group) + ", " + std::to_string(block) +
                  "): no such group");
        return false;
    }
    if (block >= size_) {
        diag_.add("SectorEnableGet(" + std::to_string(group) + ", " + std::to_string(block) +
                  "): block beyond the selection");
        return false;
    }
    return bits_[group][block];
}

void Selection::set(int group, uint32_t block, bool on) {
    const bool bad = (group != 0 && group != 1) || block >= size_;
    calls_.push_back(Call{Call::kSet, group, block, on, bad});
    if (bad) {
        diag_.add("SectorEnableSet(" + std::to_string(group) + ", " + std::to_string(block) + ", " +
                  (on ? "true" : "false") + "): ignored, out of range");
        return;
    }
    bits_[group][block] = on;
}

void Selection::commit() {
    ++commits_;
    calls_.push_back(Call{Call::kCommit, 0, 0, false, false});
}

}  // namespace host
