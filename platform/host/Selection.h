// The operator's block selections: group 0 erase, group 1 program, verify,
// read and blank check. Changes take effect at once; every call is logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Diagnostics.h"

namespace host {

struct BlockRange {
    uint32_t first;
    uint32_t last;  // inclusive
};

// "0-15,20,30-31" -> ranges; false with a message on a syntax error.
bool parse_block_list(const std::string& text, std::vector<BlockRange>* out, std::string* error);

class Selection {
public:
    struct Call {
        enum Kind { kSet, kCommit } kind;
        int group;
        uint32_t block;
        bool value;
        bool ignored;  // out of range
    };

    explicit Selection(Diagnostics& diag) : diag_(diag) {}

    // Sizes both groups; nullopt selects everything. Ranges beyond the size
    // are cut off.
    void reset(uint32_t blocks, const std::optional<std::vector<BlockRange>>& erase,
               const std::optional<std::vector<BlockRange>>& data);

    bool get(int group, uint32_t block);
    void set(int group, uint32_t block, bool on);
    void commit();

    uint32_t size() const { return size_; }
    // Without diagnostics or logging, for the host's own use.
    bool selected(int group, uint32_t block) const {
        return (group == 0 || group == 1) && block < size_ && bits_[group][block];
    }
    const std::vector<bool>& group_bits(int group) const { return bits_[group]; }
    uint32_t commits() const { return commits_; }
    const std::vector<Call>& calls() const { return calls_; }

private:
    Diagnostics& diag_;
    uint32_t size_ = 0;
    std::array<std::vector<bool>, 2> bits_;
    uint32_t commits_ = 0;
    std::vector<Call> calls_;
};

}  // namespace host
