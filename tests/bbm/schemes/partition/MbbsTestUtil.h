// The MBBS schemes' settings in tests: partitions from index 0 given by
// Start, Length and Size.
#pragma once

#include <string>
#include <vector>

#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace mbbstest {

struct MPart {
    uint32_t start, length, size;
};

inline std::string Mbbs(const std::vector<MPart>& parts) {
    std::string s;
    for (size_t j = 0; j < parts.size(); ++j) {
        const std::string base = "ALG_MBBS: Partition " + std::to_string(j) + " ";
        s += base + "Start=" + std::to_string(parts[j].start) + "\n" + base + "Length=" +
             std::to_string(parts[j].length) + "\n" + base + "Size=" + std::to_string(parts[j].size) + "\n";
    }
    return s;
}

inline std::vector<uint32_t> Ident(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back(b);
    return v;
}

}  // namespace mbbstest
